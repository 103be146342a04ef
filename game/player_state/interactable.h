// Things the player uses through the reach ray and the open button: key cards, doors,
// painting pieces and frames, mirrors, drawers and found items derive from this.
#pragma once

#include "engine/core/component.h"

namespace quill {

class QuillomarFPSPlayer;

// How the hub talks to them (use_action.cpp, use_prompts.cpp).
//
// Each frame the player is not busy and the reach ray hits an object within reach, the hub
//   1. hides the open button;
//   2. calls StoryPrompt on the hit object's interactables, in component order, until one
//      returns true. When none does, the hub clears the offer: detectedObject none,
//      interactionType empty, pendingInteraction none, the open button hidden and the prompt
//      " " (one space). When one does and has set interactionType, it becomes the hub's
//      pendingInteraction;
//   3. calls ItemPrompt on every interactable of the hit object (found items: each tests
//      its own condition, independently of step 2).
// Both write the hub's public state: SetPrompt(text), ShowOpenButton(shown),
// interactionType, detectedObject and CurrentObj. What they do not write stays as it was:
// the prompt and the offer persist while the ray finds nothing.
//
// The open button (QuillomarFPSPlayer::OpenButtonfn) then
//   1. when interactionType is not empty, calls OpenPending on pendingInteraction; false
//      stops here and keeps the offer (a drawer that needs a piece placed first);
//   2. hides the open button, sets currentPartIndex to -1 and clears interactionType and
//      pendingInteraction;
//   3. calls OpenCurrent on every interactable of CurrentObj (which may still hold an
//      object from an earlier look); false stops here (the quiz opened);
//   4. hides the open button.
//
// The hit object is the hit collider's own object. Interactables never need the "Usable"
// tag: that tag marks what a tap of the use input picks up ("PickUpItem").
class QuillomarInteractable : public Component {
public:
    // The first-match prompt: true when this object answered (a card, a door, a piece...).
    virtual bool StoryPrompt(QuillomarFPSPlayer& player) {
        (void)player;
        return false;
    }
    // A found item's prompt, tested after the story prompt.
    virtual void ItemPrompt(QuillomarFPSPlayer& player) { (void)player; }
    // The open button with this object's interactionType pending; false keeps it pending.
    virtual bool OpenPending(QuillomarFPSPlayer& player) {
        (void)player;
        return true;
    }
    // The open button while this object is the hub's CurrentObj; false stops the button.
    virtual bool OpenCurrent(QuillomarFPSPlayer& player) {
        (void)player;
        return true;
    }
};

}  // namespace quill
