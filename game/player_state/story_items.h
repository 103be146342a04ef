// The story's small pieces: the key cards the player holds, a key card lying in the hotel,
// and a numbered room door that opens with its card. Each writes its step to the saved
// progress at once, so a later Continue finds the hotel as it was left.
#pragma once

#include <map>
#include <string>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "game/player_state/interactable.h"

namespace quill {

// The number a card identifier stands for in the saved keys ("7"), or -1 for one that is not
// a plain decimal number ("07", "x", " "): such a card is never saved.
int CardNumber(const std::string& id);

// The cards held, on the player object.
class PlayerInventory : public Component {
public:
    std::map<std::string, bool> collectedCards;  // a card is held when its entry is true

    static void Describe(Fields<PlayerInventory>& f);
    void Start() override { LoadPickedCards(); }

    // Holds the card unless it already has an entry.
    void AddCard(const std::string& cardID);
    bool HasCard(const std::string& cardID) const;
    // Takes every saved card 1..27 as held.
    void LoadPickedCards();
};

// A key card lying in the hotel.
class CardData : public QuillomarInteractable {
public:
    std::string cardID;   // "1".."27" are the cards a Continue brings back
    int roomNumber = 0;   // shown in the prompt

    static void Describe(Fields<CardData>& f);
    // A card already taken stays gone.
    void Start() override;
    // Walking into the card's trigger volume: saved as picked and hidden, but not held until
    // the inventory next loads.
    void OnTriggerEnter(Collider& other) override;

    // Offers the card; the open button takes it.
    bool StoryPrompt(QuillomarFPSPlayer& player) override;
    bool OpenPending(QuillomarFPSPlayer& player) override;
};

// A numbered room door; its object turns on its hinge to open.
class DoorData : public QuillomarInteractable {
public:
    std::string requiredCardID = " ";  // the card that opens it
    Ref<Transform> handle;             // optional: turned as the door unlatches
    bool isUnlocked = false;
    Ref<GameObject> Card;              // optional: shown when the door opens (the card behind it)
    int doorID = 0;                    // the number on the door

    static void Describe(Fields<DoorData>& f);
    // A door unlocked in an earlier run stands open at once.
    void Start() override;

    // Unlocks and opens the door when the inventory holds its card.
    void TryUnlock(PlayerInventory* inventory);
    Routine OpenDoorSequence();

    // Offers to open the door while it is locked and its card is held.
    bool StoryPrompt(QuillomarFPSPlayer& player) override;
    bool OpenPending(QuillomarFPSPlayer& player) override;

    // The poses the door and its handle take when open.
    static constexpr float kHandleOpenZ = -34;
    static constexpr float kDoorOpenY = -80;

private:
    void ShowOpen();
};

}  // namespace quill
