/*
 * Handles key cards and the numbered doors they open, keeping progress under numbers parsed from
 * the card identifiers. StoryPrompt leaves an offer in the player's fields, and OpenPending acts
 * on it through the player's TakeCard or OpenDoor; OpenDoor comes back here through TryUnlock. At
 * scene start the same saved flags hide cards already taken and set unlocked doors open. Holding a
 * card compares identifiers as strings, while saving needs one that parses to a number.
 */
#include "game/player_state/story_items.h"

#include <charconv>

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"

namespace quill {

int CardNumber(const std::string& id) {
    if (id.empty() || (id.size() > 1 && id[0] == '0')) return -1;
    int n = -1;
    // from_chars skips no spaces and reports overflow, so " " or a number too big for int gives an
    // error. "7x" parses as 7 but stops before the end, so it also becomes -1. A minus sign is
    // accepted ("-5" gives -5), which is why callers test n >= 0.
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), n);
    return error == std::errc() && end == id.data() + id.size() ? n : -1;
}

namespace {

// "Card_" id "_Picked" and "Door_" id "_Unlocked" are keyed by the identifier as written.
bool FlagSet(const IntFamily& family, const std::string& id) {
    const int n = CardNumber(id);
    // The range test comes first, so no key is looked up for an identifier without a usable
    // number; such a flag simply reads as unset.
    return n >= 0 && family(n).Get() == 1;
}

void SetFlagSaved(const IntFamily& family, int n) {
    family(n).Set(1);
    progress::Save();
}

}  // namespace

// --- PlayerInventory ---

void PlayerInventory::Describe(Fields<PlayerInventory>& f) {
    // The held cards are run-time state: they come from the saved progress, not the scene.
    f.operation("LoadPickedCards", &PlayerInventory::LoadPickedCards);
}

void PlayerInventory::AddCard(const std::string& cardID) { collectedCards.try_emplace(cardID, true); }

bool PlayerInventory::HasCard(const std::string& cardID) const {
    const auto it = collectedCards.find(cardID);
    return it != collectedCards.end() && it->second;
}

void PlayerInventory::LoadPickedCards() {
    for (int n = 1; n <= 27; ++n)
        if (keys::CardPicked(n).Get() == 1) AddCard(std::to_string(n));
}

// --- CardData ---

void CardData::Describe(Fields<CardData>& f) { f("cardID", &CardData::cardID)("roomNumber", &CardData::roomNumber); }

void CardData::Start() {
    if (FlagSet(keys::CardPicked, cardID)) gameObject().SetActive(false);
}

void CardData::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    if (auto* player = other.gameObject().GetComponent<QuillomarFPSPlayer>()) player->CurrentObj = &gameObject();
    if (const int n = CardNumber(cardID); n >= 0) SetFlagSaved(keys::CardPicked, n);
    gameObject().SetActive(false);
}

bool CardData::StoryPrompt(QuillomarFPSPlayer& player) {
    player.detectedObject = &gameObject();
    player.interactionType = "Card";
    player.ShowOpenButton(true);
    player.SetPrompt("You picked up card for Room #" + std::to_string(roomNumber));
    return true;
}

bool CardData::OpenPending(QuillomarFPSPlayer& player) {
    if (!player.detectedObject) return true;
    player.CurrentObj = &gameObject();
    player.TakeCard(*this);
    return true;
}

// --- DoorData ---

void DoorData::Describe(Fields<DoorData>& f) {
    f("requiredCardID", &DoorData::requiredCardID)("handle", &DoorData::handle)("isUnlocked", &DoorData::isUnlocked)(
        "Card", &DoorData::Card)("doorID", &DoorData::doorID);
}

void DoorData::Start() {
    // The lookup goes by the card's number, not by doorID, matching the key TryUnlock writes.
    if (!FlagSet(keys::DoorUnlocked, requiredCardID)) return;
    isUnlocked = true;
    ShowOpen();
}

void DoorData::ShowOpen() {
    // These are the end poses of OpenDoorSequence without its waits; change both together, or a
    // restored door will look different from one just opened.
    if (GameObject* card = Card.get()) card->SetActive(true);
    if (Transform* h = handle.get()) h->setLocalEulerAngles({0, 0, kHandleOpenZ});
    transform().setLocalEulerAngles({0, kDoorOpenY, 0});
}

void DoorData::TryUnlock(PlayerInventory* inventory) {
    if (!inventory) {
        Log::Error("Inventory is NULL!");
        return;
    }
    if (!inventory->HasCard(requiredCardID)) {
        Log::Info("Required card not found: " + requiredCardID);
        return;
    }
    if (isUnlocked) return;
    // Set before the routine starts, so StoryPrompt stops offering the door while it is still
    // moving. OpenDoor also reads this flag after the call to learn whether the unlock worked.
    isUnlocked = true;
    if (const int n = CardNumber(requiredCardID); n >= 0) SetFlagSaved(keys::DoorUnlocked, n);
    StartRoutine("OpenDoorSequence", OpenDoorSequence());
}

bool DoorData::StoryPrompt(QuillomarFPSPlayer& player) {
    const PlayerInventory* held = player.inventory.get();
    const bool offered = !isUnlocked && held && held->HasCard(requiredCardID);
    // Clearing the object when nothing is offered is what makes a later OpenPending do nothing.
    player.detectedObject = offered ? &gameObject() : nullptr;
    player.interactionType = offered ? "Door" : "";
    player.ShowOpenButton(offered);
    player.SetPrompt(isUnlocked ? " " : offered ? "Open door" : "Card required");
    return true;
}

bool DoorData::OpenPending(QuillomarFPSPlayer& player) {
    if (!player.detectedObject || isUnlocked) return true;
    player.CurrentObj = &gameObject();
    player.OpenDoor(*this);
    return true;
}

Routine DoorData::OpenDoorSequence() {
    // The card behind shows at 0 s, the handle turns at 1 s and the door swings at 2 s. Each
    // reference is fetched after its wait, not kept across it.
    if (GameObject* card = Card.get()) card->SetActive(true);
    co_await WaitForSeconds(1);
    if (Transform* h = handle.get()) h->setLocalEulerAngles({0, 0, kHandleOpenZ});
    co_await WaitForSeconds(1);
    transform().setLocalEulerAngles({0, kDoorOpenY, 0});
}

}  // namespace quill
