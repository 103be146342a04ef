// The main menu's own buttons: New Game, Continue, the hint counter earned with rewarded
// advertisements, the remove-advertisements counter and the players' chat-group link.
#pragma once

#include <string>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace quill {

class UIText;

class QuillomarMainMenuScript : public Component {
public:
    Asset<AudioClip> click;
    Ref<GameObject> Loading;      // shown before a scene change
    Ref<GameObject> HelpPanel;    // the hint panel
    Ref<UIText> AdsCount;         // "n/5"
    Ref<UIText> helpTextHuntingMode;
    Ref<UIText> removeadscount;   // "n/45"
    Ref<GameObject> continueBtn;
    std::string chatGroupAddress;  // a build setting; empty opens nothing
    // Where the last opened address went (the desktop build has no browser to hand it to).
    std::string openedAddress;

    static void Describe(Fields<QuillomarMainMenuScript>& f);

    void Start() override;

    void NewGame();
    void ContinueGame();
    void WatchAds();
    void RemoveAds();
    void discord();

    static constexpr int kHintsForPanel = 5;
    static constexpr int kRemoveAdsTarget = 45;

private:
    void WriteHintCount();
    void WriteRemoveCount();
    Routine RefreshHints();
    Routine RefreshRemoveCount();
    bool leaving_ = false;
};

}  // namespace quill
