// A floor with the player rig on it, for tests that drive the player through the named controls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/time.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "tests/support/test_world.h"

namespace quill {

class PlayerRigFixture {
public:
    // extraObjects: more scene nodes, each followed by a comma; beforeStart runs between the
    // load and the first frame (the world's store is open then).
    explicit PlayerRigFixture(const std::string& extraObjects = "", const std::string& rigOverrides = "",
                              const std::function<void()>& beforeStart = {}) {
        const std::string text = R"([
            { "name": "Floor", "transform": { "position": [0, -0.5, 0] },
              "components": [ { "type": "BoxCollider", "size": [60, 1, 60] } ] },
            )" + extraObjects + R"(
            { "template": "PlayerRig" )" + rigOverrides + R"( }
        ])";
        error = t.Load(text);
        if (!error.empty()) return;
        if (beforeStart) beforeStart();
        t.Step();  // start-up lifts the rig out of its template root
        player = t.Find("Player");
        rig = t.Find("CameraRig");
        camera = t.Find("CameraRig/Main Camera");
    }

    QuillomarFPSPlayer& hub() const { return *player->GetComponent<QuillomarFPSPlayer>(); }
    QuillomarFPSRigidBodyWalker& walker() const { return *player->GetComponent<QuillomarFPSRigidBodyWalker>(); }
    QuillomarInputControl& input() const { return *player->GetComponent<QuillomarInputControl>(); }
    QuillomarSmoothMouseLook& look() const { return *rig->GetComponent<QuillomarSmoothMouseLook>(); }
    QuillomarCameraControl& cameraControl() const { return *camera->GetComponent<QuillomarCameraControl>(); }
    float now() const { return float(t.world.time.time); }

    // Holds a button for exactly one frame.
    void Tap(const std::string& button) {
        t.Hold(button);
        t.Step();
        t.Release(button);
    }

    TestWorld t;
    std::string error;
    GameObject* player = nullptr;
    GameObject* rig = nullptr;
    GameObject* camera = nullptr;
};

}  // namespace quill
