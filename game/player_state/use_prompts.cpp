// The use action's prompts: the open button's dispatch, the crosshair's pickup sprite, the
// prompt line that empties itself and the key for on-screen buttons.
#include "game/player_state/use_prompts.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/interactable.h"

namespace quill {

// --- the hub's side -----------------------------------------------------------------------

void QuillomarFPSPlayer::SetPrompt(const std::string& text) {
    // Once the last rope is untied the line keeps the game-complete message: the reach ray's
    // prompts later in the frame would otherwise overwrite it.
    if (UIText* line = InfoText.get()) line->text = RopPickup1 ? kGameCompleted : text;
}

void QuillomarFPSPlayer::ShowOpenButton(bool shown) {
    openButtonShown_ = shown;
    if (collectingPrompts_) return;
    if (GameObject* button = OpenButton.get()) button->SetActive(shown);
}

void QuillomarFPSPlayer::OpenButtonfn() {
    if (!interactionType.empty())
        if (QuillomarInteractable* pending = pendingInteraction.get(); pending && !pending->OpenPending(*this)) return;
    ShowOpenButton(false);
    currentPartIndex = -1;
    interactionType.clear();
    pendingInteraction = nullptr;
    if (GameObject* current = CurrentObj.get())
        for (QuillomarInteractable* thing : current->GetComponents<QuillomarInteractable>())
            if (!thing->OpenCurrent(*this)) return;
    ShowOpenButton(false);
}

void QuillomarFPSPlayer::UpdateReticle(bool reticleType) {
    UIImage* image = crosshairUiImage.get();
    if (reticleType) {
        if (image) {
            image->sprite = aimingReticle;
            image->color = reticleColor;
        }
        crosshairTextureState = false;
    } else {
        if (image) {
            image->sprite = pickupTex;
            image->color = pickupReticleColor;
        }
        crosshairTextureState = true;
    }
}

// --- the prompt line ------------------------------------------------------------------------

void QuillomarInfoTextHelp::Describe(Fields<QuillomarInfoTextHelp>&) {}

void QuillomarInfoTextHelp::Start() {
    text_ = GetComponent<UIText>();
    StartRoutine("ClearEverySecond", ClearEverySecond());
}

Routine QuillomarInfoTextHelp::ClearEverySecond() {
    for (;;) {
        co_await WaitForSeconds{1};
        if (UIText* text = text_.get(); text && enabled()) text->text.clear();
        co_await WaitForSeconds{0};
    }
}

// --- keys for on-screen buttons ---------------------------------------------------------------

void QuillomarButtonKey::Describe(Fields<QuillomarButtonKey>& f) { f("button", &QuillomarButtonKey::button); }

void QuillomarButtonKey::Start() {
    Input& input = Input::Of(world());
    key_ = input.ButtonOf(button);
    if (input.IsButton(button)) return;
    Log::Error("QuillomarButtonKey on '" + gameObject().path() + "': \"" + button +
               "\" is not an input button; the key is off.");
    setEnabled(false);
}

void QuillomarButtonKey::Update() {
    if (!Input::Of(world()).buttonDown(key_)) return;
    if (UIButton* target = GetComponent<UIButton>()) target->Click();
}

}  // namespace quill
