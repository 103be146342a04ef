// An escort: a chain of volumes along which one friendly character leads the player. Each
// time the player reaches the chain's current volume, the character goes to that volume's
// goal, turns to the player on arrival, and the next volume takes over.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace quill {

class QuillomarAI;

class QuillomarMoveTrigger : public Component {
public:
    Ref<QuillomarAI> npcToMove;        // scene: the character that leads
    Ref<Transform> movePosition;       // scene: the goal of this step
    bool runToGoal = false;            // given to the character's orderedMove
    bool moved = false;                // this step has started
    bool rotated = false;              // this step is complete
    Ref<QuillomarMoveTrigger> nextMoveTrigger;  // the chain's next step
    bool isStartingTrigger = false;    // the first step, active from the start
    std::vector<Asset<AudioClip>> followSnds;  // lines the character says setting off
    float followVol = 0.7f;

    static void Describe(Fields<QuillomarMoveTrigger>& f);

    void Start() override;
    void Update() override;
    void OnTriggerStay(Collider& other) override;

    // Makes this the chain's current step (the previous step's character is on its way).
    void Arm();

private:
    void SayFollowLine(QuillomarAI& npc);
    bool armed_ = false;  // activated by the chain before its own start: it stays active
};

}  // namespace quill
