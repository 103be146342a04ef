/*
 * Turns an object's tag into a prompt and then into an action on the player. StoryPrompt covers
 * pieces, frame, mirrors and one drawer: it records the offer in interactionType along with the
 * current object or piece index, and OpenPending later picks the player's method from that string.
 * Found items take the other path, where ItemPrompt sets only CurrentObj and the prompt, and
 * OpenCurrent hands the object to UseFoundItem, which tests the tag again. The strings set in one
 * method must therefore match those compared in the other.
 */
#include "game/player_state/story_object.h"

#include <charconv>

#include "engine/core/game_object.h"
#include "game/player_state/fps_player.h"

namespace quill {

namespace {

// The index in a piece's name: "Part7" is 7; -1 when the rest is not a number.
int PieceIndex(const std::string& name) {
    // rfind with position 0 can match only at the start, so this is a prefix test. A bare "Part"
    // has no digits to parse and gives -1.
    if (name.rfind("Part", 0) != 0 || name.size() == 4) return -1;
    int n = -1;
    const auto [end, error] = std::from_chars(name.data() + 4, name.data() + name.size(), n);
    return error == std::errc() && end == name.data() + name.size() ? n : -1;
}

// Still in its authored pose: the clock's rope and the secret door show their prompt only then.
bool Untouched(const Ref<GameObject>& obj) {
    const GameObject* o = obj.get();
    // The dot product of two unit quaternions is the cosine of half the angle between them, so
    // this threshold allows about 0.16 degrees of turn. The rope's 180 degree turn gives about 0
    // and the door's 90 degree turn about 0.71, so both count as touched. A missing object does
    // too.
    return o && glm::dot(o->transform().localRotation(), QuatIdentity()) > 0.999999f;
}

constexpr const char* kFrameHint =
    "This frame holds a secret. Find and place all missing painting pieces. Each piece gives a card to unlock new "
    "rooms. Complete the painting to open the secret door.";

}  // namespace

bool StoryObject::StoryPrompt(QuillomarFPSPlayer& player) {
    GameObject& self = gameObject();
    if (self.CompareTag("PaintingPart")) {
        player.CurrentObj = &self;
        player.currentPartIndex = PieceIndex(self.name);
        // CollectPart appends and saves this index without checking it, so a negative or already
        // collected one must be stopped here.
        if (player.currentPartIndex >= 0 && !player.IsCollected(player.currentPartIndex)) {
            player.interactionType = "PickupPart";
            player.ShowOpenButton(true);
            player.SetPrompt("Pick the painting piece");
        }
        return true;
    }
    if (self.CompareTag("PaintingFrame")) {
        if (player.placedPartIndexes.empty()) player.SetPrompt(kFrameHint);
        if (!player.collectedPartIndexes.empty()) {
            player.SetPrompt("");
            // The newest entry is the one offered: with {0, 3} collected and 3 not yet placed,
            // currentPartIndex becomes 3, which PlacePart then reads.
            const int last = player.collectedPartIndexes.back();
            if (!player.IsPlaced(last)) {
                player.currentPartIndex = last;
                player.CurrentObj = &self;
                player.interactionType = "PlacePart";
                player.ShowOpenButton(true);
                player.SetPrompt("Place painting piece");
            }
        }
        return true;
    }
    if (self.CompareTag("Mirror")) {
        // Mirrors go through detectedObject rather than CurrentObj, and OpenPending reads them
        // back from there.
        player.detectedObject = &self;
        player.interactionType = "Mirror";
        player.ShowOpenButton(true);
        return true;
    }
    if (self.CompareTag("Interact1")) {
        player.CurrentObj = &self;
        // Set even when the button stays hidden, so OpenPending makes its own check before moving
        // the drawer.
        player.interactionType = "Drawer";
        if (player.IsPlaced(1)) {
            player.ShowOpenButton(true);
        } else {
            player.SetPrompt("Place the correct painting piece first");
            player.ShowOpenButton(false);
        }
        return true;
    }
    return false;
}

void StoryObject::ItemPrompt(QuillomarFPSPlayer& player) {
    GameObject& self = gameObject();
    auto offer = [&](const char* prompt) {
        player.CurrentObj = &self;
        player.ShowOpenButton(true);
        // A null prompt leaves the current text alone, unlike an empty string, which would replace
        // it.
        if (prompt) player.SetPrompt(prompt);
    };
    if (self.CompareTag("Hammer1")) offer("Pick it up");
    if (self.CompareTag("Ball") || self.CompareTag("Mask")) offer(nullptr);
    if (self.CompareTag("Rop1")) offer("untie the rope");
    if (self.CompareTag("Rop")) {
        player.CurrentObj = &self;
        const bool fresh = Untouched(player.Ropobj);
        player.ShowOpenButton(fresh);
        player.SetPrompt(fresh ? "Fixed the clock" : " ");
    }
    if (self.CompareTag("Door1")) {
        player.CurrentObj = &self;
        const bool shut = Untouched(player.Door1obj);
        player.ShowOpenButton(shut);
        player.SetPrompt(shut ? "Press the remote..the secret door will open." : "");
    }
    if (self.CompareTag("Interact")) {
        player.CurrentObj = &self;
        if (!player.isQuizAnsweredCorrectly) player.SetPrompt("solve the quiz first");
        // The button shows even before the quiz is solved, because pressing it is what opens the
        // question in UseFoundItem.
        player.ShowOpenButton(true);
    }
    if (self.CompareTag("Barrier1")) {
        if (player.HammerPickup1) offer(nullptr);
        else player.SetPrompt("First, find key.Then the locker door will open");
    }
}

bool StoryObject::OpenPending(QuillomarFPSPlayer& player) {
    const std::string& type = player.interactionType;
    if (type == "PickupPart") {
        player.CollectPart(player.CurrentObj.get());
    } else if (type == "PlacePart") {
        player.PlacePart();
    } else if (type == "Mirror") {
        if (GameObject* mirror = player.detectedObject.get()) {
            player.CurrentObj = mirror;
            player.UseMirror(*mirror);
        }
    } else if (type == "Drawer") {
        // The one case that returns false: the drawer is refused and the prompt says why. An
        // unknown type does nothing and still returns true.
        if (!player.anyPiecePlaced()) {
            player.SetPrompt("You must place a painting piece first!");
            return false;
        }
        player.ToggleDrawer1();
    }
    return true;
}

bool StoryObject::OpenCurrent(QuillomarFPSPlayer& player) { return player.UseFoundItem(gameObject()); }

}  // namespace quill
