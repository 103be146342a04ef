// A story object the player uses by its tag: painting pieces ("PaintingPart"), the frame
// ("PaintingFrame"), mirrors ("Mirror"), the drawers ("Interact1", and "Interact" for the
// quiz's) and the found items ("Hammer1", "Barrier1", "Mask", "Ball", "Rop", "Rop1",
// "Door1"). The tag decides what it offers and what the open button does with it.
#pragma once

#include "engine/assets/fields.h"
#include "game/player_state/interactable.h"

namespace quill {

class StoryObject : public QuillomarInteractable {
public:
    static void Describe(Fields<StoryObject>&) {}

    bool StoryPrompt(QuillomarFPSPlayer& player) override;
    void ItemPrompt(QuillomarFPSPlayer& player) override;
    bool OpenPending(QuillomarFPSPlayer& player) override;
    bool OpenCurrent(QuillomarFPSPlayer& player) override;
};

}  // namespace quill
