// The level list: buttons unlocked one by one, each opening the ghost hunt.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace quill {

class UIButton;
class UIText;

class QuillomarLevelSelection : public Component {
public:
    // Each button's first child is its lock image, its second its unlocked face.
    std::vector<Ref<UIButton>> levelButton;
    Ref<GameObject> loading;
    Ref<GameObject> levelSelectionPanel;
    Ref<GameObject> MainSelectionPanel;
    int levelNum = 1;
    int unlockLevelNum = 0;  // how many levels are open
    Asset<AudioClip> ClickSound;
    Ref<UIText> helpTextHuntingMode;
    std::string levelScene{"Level"};  // the scene every level opens: a build setting

    static void Describe(Fields<QuillomarLevelSelection>& f);

    void OnEnable() override;

    void LoadLevel(int level);
    void BackButton();
    void unlocklevelbutton();

private:
    void UnlockButtons();
    Routine BackAfterAFrame();
};

}  // namespace quill
