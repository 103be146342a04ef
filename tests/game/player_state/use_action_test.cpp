// The use action: tap-to-pick-up timing, the crosshair's pickup sprites, the prompts and the
// open button's dispatch, the prompt line that empties itself, and hiding in a chest.
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/animation.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui_graphics.h"
#include "game/player/camera_control.h"
#include "game/player_state/hide_in_chest.h"
#include "game/player_state/interactable.h"
#include "game/player_state/use_prompts.h"
#include "game/weapons/pickups.h"
#include "game/world/consumables.h"
#include "tests/game/weapons/weapon_rig_fixture.h"
#include "tests/support/test_component.h"

namespace quill {

// Counts the messages the use button sends.
class UseCounter : public Component {
public:
    // Public fields let the tests read the counts straight from the component, and a fresh scene
    // starts them at zero again.
    int picked = 0;
    int activated = 0;
    GameObject* user = nullptr;
    static void Describe(Fields<UseCounter>& f) {
        // The strings are the message names the tests expect the use button to send, so renaming
        // either one would leave its counter at zero without a build error.
        f.operation("PickUpItem", &UseCounter::PickUpItem).operation("ActivateObject", &UseCounter::ActivateObject);
    }
    // Keeps the argument as well as the count, so a test can check that the sender passed the
    // player object along.
    void PickUpItem(GameObject* by) {
        ++picked;
        user = by;
    }
    void ActivateObject() { ++activated; }
};
// Registration is what allows the scene text in these tests to name the component by its type
// string.
QUILL_TEST_COMPONENT(UseCounter);

// A door-like thing: offers its interaction with a prompt, or (as a found item) only acts
// as the current object.
class TestInteraction : public QuillomarInteractable {
public:
    // StoryPrompt copies this into the player's interactionType, which stays set until the offer
    // is carried out or cleared.
    std::string offer = "Door";  // the interactionType it offers
    std::string prompt = "Open door";
    bool needsFirst = false;  // the open button refuses until `ready`
    // Not listed in Describe, so scene text cannot set it; a test flips it on the live component
    // between two presses.
    bool ready = false;
    bool foundItem = false;   // a found item: no story prompt, becomes CurrentObj
    // Counts accepted calls to OpenPending only. A refusal returns before the increment, so zero
    // after a press means the interaction was turned down.
    int opened = 0;
    int openedAsCurrent = 0;

    static void Describe(Fields<TestInteraction>& f) {
        f("offer", &TestInteraction::offer)("prompt", &TestInteraction::prompt)("needsFirst", &TestInteraction::needsFirst)
         ("foundItem", &TestInteraction::foundItem);
    }
    // Returning false leaves the player untouched, so a found item sets no interactionType and is
    // offered through ItemPrompt instead. Exactly one of the two methods acts for a given
    // foundItem value.
    bool StoryPrompt(QuillomarFPSPlayer& player) override {
        if (foundItem) return false;
        player.detectedObject = &gameObject();
        player.interactionType = offer;
        player.ShowOpenButton(true);
        player.SetPrompt(prompt);
        return true;
    }
    void ItemPrompt(QuillomarFPSPlayer& player) override {
        if (!foundItem) return;
        player.CurrentObj = &gameObject();
        player.ShowOpenButton(true);
        player.SetPrompt("Pick it up");
    }
    // Accepting also makes this object the player's CurrentObj. That is why one press on a door
    // ends up raising both opened and openedAsCurrent.
    bool OpenPending(QuillomarFPSPlayer& player) override {
        if (needsFirst && !ready) {
            player.SetPrompt("Not yet");
            return false;
        }
        ++opened;
        player.CurrentObj = &gameObject();
        return true;
    }
    bool OpenCurrent(QuillomarFPSPlayer&) override {
        ++openedAsCurrent;
        return true;
    }
};
QUILL_TEST_COMPONENT(TestInteraction);

namespace {

// Something 1.2 m ahead of the player's eyes, well within the 2.1 m reach.
std::string Ahead(const std::string& name, const std::string& tag, const std::string& components, float x = 0) {
    // Builds one scene object as text. The result ends in a comma so that several calls can be
    // joined, and the components part gets its leading comma only when it isn't empty. With x at 0
    // the box sits in the line of sight; with x at 3 it spans 2.8 to 3.2 and is missed.
    return R"({ "name": ")" + name + R"(", "tag": ")" + tag + R"(", "transform": { "position": [)" + FormatNumber(x) +
           R"(, 1.85, 1.2] }, "components": [ { "type": "BoxCollider", "size": [0.4, 0.4, 0.4] })" +
           (components.empty() ? "" : ", " + components) + " ] },";
}

class UseActionTest : public ::testing::Test {
protected:
    // Owns the whole scene. Build replaces it, so references taken from an earlier rig must not be
    // used after another Build.
    std::unique_ptr<WeaponRigFixture> rig;

    void Build(const std::string& objects) {
        rig = std::make_unique<WeaponRigFixture>(objects);
        // A scene that failed to load reports its error text here, before a missing object shows
        // up as a more confusing failure.
        ASSERT_EQ(rig->error, "");
    }
    QuillomarFPSPlayer& hub() const { return rig->hub(); }
    GameObject* Find(const std::string& name) const { return rig->t.Find(name); }
    // Dereferences the lookup result, so the named object must exist and carry a T.
    template <class T> T& Get(const std::string& name) const { return *rig->t.Get<T>(name); }
    void Step(int frames = 1) { rig->t.Step(frames); }
    void Seconds(float s) { rig->t.StepSeconds(s); }
    void Hold() { rig->t.Hold("Use"); }
    void Release() { rig->t.Release("Use"); }
    // Puts a thing into the reach ray, or out of it to the side of the view.
    void Put(const std::string& name, bool inReach) {
        // Overwrites all three coordinates, so an object always lands at eye height and 1.2 ahead,
        // whatever height it was built at. Only x decides between reach and out of reach.
        Find(name)->transform().setPosition({inReach ? 0.0f : 3.0f, 1.85f, 1.2f});
        // Passes the moved transform on to the colliders, so the next reach ray meets the object
        // at its new place.
        Physics::SyncTransforms();
    }
    void MoveAside(const std::string& name) { Put(name, false); }

    // Returns a reference to the live string, so each call reads the sprite as it is at that
    // moment.
    const std::string& Crosshair() const { return hub().crosshairUiImage->sprite; }
    bool OpenShown() const { return hub().OpenButton->activeSelf(); }
    QuillomarHideUnhide& HideButton() const { return *hub().HideButton->GetComponent<QuillomarHideUnhide>(); }
    const std::string& Prompt() const { return hub().InfoText->text; }
};

// --- tap to pick up --------------------------------------------------------------------------

TEST_F(UseActionTest, ATapShorterThanFourTenthsPicksUpOnTheFrameAfterTheRelease) {
    // The hold times lie on both sides of the 0.4 s limit: 0.2 counts as a tap, 0.5 does not. The
    // third case keeps the short hold and changes only the target.
    struct Case {
        const char* name;
        float hold;        // seconds the input is held
        bool lookAway;     // the thing leaves the ray between press and release
        bool picked;
    } cases[] = {
        {"a 0.2 s tap", 0.2f, false, true},
        {"a 0.5 s hold", 0.5f, false, false},
        {"looking away before the release", 0.2f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both objects are usable and count messages, but Other starts to the side, so only Tin is
        // in the ray when the input goes down.
        Build(Ahead("Tin", "Usable", R"({ "type": "UseCounter" })") + Ahead("Other", "Usable", R"({ "type": "UseCounter" })", 3));
        UseCounter& tin = Get<UseCounter>("Tin");
        Hold();
        Seconds(c.hold);
        if (c.lookAway) {
            MoveAside("Tin");
            // Another usable object takes Tin's place, so the release happens over a valid target.
            // The tap must then take neither of the two.
            Put("Other", true);
            // Gives the player one frame to see the new target while the input is still down.
            Step();
        }
        EXPECT_EQ(tin.picked, 0) << "nothing is taken while the input is down";
        Release();
        // The first frame handles the release and the second is the one in which the pickup is
        // due, so the count is read after both.
        Step();
        Step();
        EXPECT_EQ(tin.picked, c.picked ? 1 : 0);
        EXPECT_EQ(Get<UseCounter>("Other").picked, 0);
        if (c.picked) {
            EXPECT_EQ(tin.activated, 1) << "\"ActivateObject\" follows \"PickUpItem\"";
            EXPECT_EQ(tin.user, rig->player);
        }
        Seconds(1);
        EXPECT_EQ(tin.picked, c.picked ? 1 : 0) << "one tap takes once";
    }
}

TEST_F(UseActionTest, APressSoonAfterTheLastReleasePicksUpAtOnce) {
    Build(Ahead("Tin", "Usable", R"({ "type": "UseCounter" })"));
    UseCounter& tin = Get<UseCounter>("Tin");
    Hold();
    // Holding past 0.4 s rules out a pickup from this release, which leaves the later press as the
    // only thing that can raise the count.
    Seconds(0.6f);  // too long: nothing taken
    Release();
    Step();
    ASSERT_EQ(tin.picked, 0);
    Seconds(0.2f);
    Hold();
    Step();
    EXPECT_EQ(tin.picked, 1) << "the press came 0.2 s after the last release";
    // The input stays down here, which checks that the quick press takes once and does not repeat
    // while held.
    Seconds(0.3f);
    EXPECT_EQ(tin.picked, 1);
}

TEST_F(UseActionTest, MessagesReachTheUsedObjectsAncestorsAndOnlyUsableThingsAreTaken) {
    // The counter sits on the parent while the tag and the collider sit on the child, so a count
    // on Shelf proves the message travelled up the hierarchy.
    Build(R"({ "name": "Shelf", "components": [ { "type": "UseCounter" } ], "children": [
            { "name": "Jar", "tag": "Usable", "transform": { "position": [0, 1.85, 1.2] },
              "components": [ { "type": "BoxCollider", "size": [0.4, 0.4, 0.4] } ] } ] },)" +
          Ahead("Plain", "Untagged", R"({ "type": "UseCounter" })", 3));
    rig->Tap("Use");
    Step(2);
    EXPECT_EQ(Get<UseCounter>("Shelf").picked, 1) << "sent upwards from the hit collider's object";
    // Takes the jar's collider out of the way, as Plain is about to be put at the same spot.
    Find("Shelf/Jar")->SetActive(false);
    Put("Plain", true);
    // Keeps the second tap well apart from the first release, so it is not taken for a quick
    // second press.
    Seconds(0.5f);
    rig->Tap("Use");
    Step(2);
    EXPECT_EQ(Get<UseCounter>("Plain").picked, 0) << "not tagged \"Usable\"";
}

// --- crosshair sprites -------------------------------------------------------------------------

TEST_F(UseActionTest, TheCrosshairShowsWhatAWeaponPickupWouldDo) {
    // Must match the weaponNumber in the pickup's scene text below, since the carried flag is set
    // on the weapon at this index.
    constexpr int kRifle = 5;
    struct Case {
        const char* name;
        bool carried;
        bool full;
        bool removeOnUse;
        bool useSwap;
        bool ownSprite;
        const char* sprite;
    } cases[] = {
        {"a new weapon", false, false, true, true, true, "rifle_mark"},
        {"a new weapon without a sprite of its own", false, false, true, true, false, "reticle_pickup"},
        {"a new weapon with no room left", false, true, true, true, true, "reticle_swap"},
        {"no room left and no swap sprite", false, true, true, false, true, "rifle_mark"},
        {"a magazine for a carried weapon", true, false, true, true, true, "rifle_mark"},
        {"a carried weapon at an endless pickup", true, false, false, true, true, "reticle_no_pickup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags are written as JSON booleans, and a case without a sprite of its own leaves
        // weaponPickupReticle blank.
        Build(Ahead("Rifle Pickup", "Usable",
                    R"({ "type": "QuillomarWeaponPickup", "weaponNumber": 5, "removeOnUse": )" +
                        std::string(c.removeOnUse ? "true" : "false") + R"(, "weaponPickupReticle": ")" +
                        (c.ownSprite ? "rifle_mark" : "") + R"(" })"));
        hub().useSwapReticle = c.useSwap;
        QuillomarPlayerWeapons& weapons = rig->weapons();
        rig->weaponAt(kRifle).haveWeapon = c.carried;
        // The total has to be refreshed after haveWeapon changes and before the limit is derived
        // from it. If the total came to 3, a full case would set the limit to 3 and the others to
        // 4.
        weapons.UpdateTotalWeapons();
        weapons.maxWeapons = c.full ? weapons.totalWeapons : weapons.totalWeapons + 1;
        Step(2);
        EXPECT_TRUE(hub().crosshairTextureState);
        EXPECT_EQ(Crosshair(), c.sprite);
        EXPECT_FLOAT_EQ(hub().crosshairUiImage->color.a, 0.95f) << "the pickup colour";
    }
}

TEST_F(UseActionTest, TheAimingCrosshairComesBackWhenNothingUsableIsInReachOrThePlayerIsBusy) {
    // Kit starts in the ray and Crate beside it. The crate has a collider but no Usable tag, so it
    // can be looked at without offering anything.
    Build(Ahead("Kit", "Usable", R"({ "type": "QuillomarHealthPickup", "healthPickupReticle": "kit_mark" })") +
          Ahead("Crate", "Untagged", "", 3));
    Step();
    ASSERT_EQ(Crosshair(), "kit_mark");

    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"looking at nothing", [&] { MoveAside("Kit"); }},
        {"looking at a plain crate", [&] { MoveAside("Kit"), Put("Crate", true); }},
        {"just out of a sprint", [&] { rig->walker().sprintStopTime = rig->now(); }},
        {"sprinting forwards", [&] { rig->t.Hold("Forward"), rig->t.Hold("Sprint"); }},
    };
    // All cases share one scene, so each pass puts back the positions and the sprint time that an
    // earlier case may have changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("Kit", true);
        Put("Crate", false);
        // Places the last sprint far enough in the past that the 0.4 s wait after it has run out.
        rig->walker().sprintStopTime = -10;
        Step();
        // The pickup sprite must be showing before the action, otherwise the check for its absence
        // afterwards would prove nothing.
        ASSERT_TRUE(hub().crosshairTextureState);
        c.act();
        Step(2);  // the walker reads the input after the hub
        EXPECT_FALSE(hub().crosshairTextureState);
        EXPECT_EQ(Crosshair(), "reticle_aim");
    }
    // Busy: a tap picks nothing up either, and the sprite waits 0.4 s after the sprint.
    rig->t.ReleaseAll();
    // The last case left the player sprinting, so this lets the real sprint and its 0.4 s wait
    // pass before the stop time is set by hand.
    Seconds(0.5f);
    Put("Kit", true);
    // Lowered so that taking the kit could show as a change; an unchanged 50 then means the tap
    // did nothing.
    hub().hitPoints = 50;
    rig->walker().sprintStopTime = rig->now();
    rig->Tap("Use");
    Step(2);
    EXPECT_EQ(hub().hitPoints, 50);
    EXPECT_EQ(Crosshair(), "reticle_aim");
    // Together with the frames already stepped this passes 0.4 s, so the kit's sprite is due back
    // without any new input.
    Seconds(0.45f);
    EXPECT_EQ(Crosshair(), "kit_mark");
}

// --- prompts and the open button -------------------------------------------------------------

TEST_F(UseActionTest, AnInteractableOffersTheOpenButtonAndTheButtonCarriesItOut) {
    // The door is untagged, which shows that an interactable is offered without the Usable tag.
    Build(Ahead("Door", "Untagged", R"({ "type": "TestInteraction" })") + Ahead("Crate", "Untagged", "", 3));
    TestInteraction& door = Get<TestInteraction>("Door");
    Step();
    EXPECT_TRUE(OpenShown());
    EXPECT_EQ(Prompt(), "Open door");
    EXPECT_EQ(hub().interactionType, "Door");
    EXPECT_EQ(hub().detectedObject.get(), Find("Door"));

    // Looking away keeps the offer: nothing within reach rewrites it.
    MoveAside("Door");
    Step(3);
    EXPECT_TRUE(OpenShown());
    EXPECT_EQ(hub().interactionType, "Door");

    // A leftover value, set so that the reset to -1 after the press can be seen.
    hub().currentPartIndex = 2;  // a piece looked at before
    hub().OpenButtonfn();
    EXPECT_EQ(door.opened, 1);
    EXPECT_EQ(door.openedAsCurrent, 1) << "the door became the current object";
    EXPECT_FALSE(OpenShown());
    EXPECT_EQ(hub().interactionType, "");
    EXPECT_EQ(hub().currentPartIndex, -1) << "whatever the button did, no piece is pending after it";
    // The pending type was emptied by the first press, so OpenPending is not reached again and the
    // count stays at 1.
    hub().OpenButtonfn();
    EXPECT_EQ(door.opened, 1) << "consumed";

    // Anything else in reach clears the offer and the line.
    Put("Door", true);
    Step();
    ASSERT_TRUE(OpenShown());
    MoveAside("Door");
    Put("Crate", true);
    Step();
    EXPECT_FALSE(OpenShown());
    // Clearing by looking at something else writes a single space, unlike the timed clearing,
    // which leaves an empty string.
    EXPECT_EQ(Prompt(), " ");
    EXPECT_EQ(hub().interactionType, "");
    EXPECT_EQ(hub().detectedObject.get(), nullptr);
}

TEST_F(UseActionTest, TheOpenButtonKeepsARefusedInteractionAndActsOnFoundItems) {
    Build(Ahead("Drawer", "Untagged", R"({ "type": "TestInteraction", "offer": "Drawer", "needsFirst": true })") +
          Ahead("Hammer", "Untagged", R"({ "type": "TestInteraction", "foundItem": true })", 3));
    TestInteraction& drawer = Get<TestInteraction>("Drawer");
    Step();
    hub().OpenButtonfn();
    EXPECT_EQ(drawer.opened, 0);
    EXPECT_EQ(Prompt(), "Not yet");
    EXPECT_TRUE(OpenShown()) << "the button and the offer stay";
    EXPECT_EQ(hub().interactionType, "Drawer");
    // The offer survived the refusal, so the second press succeeds without the drawer being looked
    // at anew.
    drawer.ready = true;
    hub().OpenButtonfn();
    EXPECT_EQ(drawer.opened, 1);

    // A found item shows the button with no pending type, and the button acts on it.
    MoveAside("Drawer");
    Put("Hammer", true);
    Step();
    TestInteraction& hammer = Get<TestInteraction>("Hammer");
    EXPECT_TRUE(OpenShown());
    EXPECT_EQ(Prompt(), "Pick it up");
    // StoryPrompt declined and ItemPrompt sets no type, so the button can reach the hammer only
    // through CurrentObj.
    EXPECT_EQ(hub().interactionType, "");
    hub().OpenButtonfn();
    EXPECT_EQ(hammer.openedAsCurrent, 1);
    EXPECT_EQ(drawer.opened, 1);
}

TEST_F(UseActionTest, TheUseKeyPressesTheShownOpenButton) {
    Build(Ahead("Door", "Untagged", R"({ "type": "TestInteraction" })"));
    Step();
    rig->Tap("Use");
    Step();
    EXPECT_EQ(Get<TestInteraction>("Door").opened, 1);
}

TEST_F(UseActionTest, ThePromptLineEmptiesEverySecondOfGameTime) {
    Build("");
    UIText& line = *hub().InfoText;
    // Clearings come about one second apart. Text written at 1.1 s is still there at 1.6 s and
    // gone by 2.2 s, after the clearing near 2.0 s.
    Seconds(1.1f);  // past the first clearing
    line.text = "Card required";
    Seconds(0.5f);
    EXPECT_EQ(line.text, "Card required");
    Seconds(0.6f);
    EXPECT_EQ(line.text, "");

    line.text = "Paused";
    Time::setTimeScale(0);
    Seconds(2);
    EXPECT_EQ(line.text, "Paused") << "game time stands still";
    // The scale is static, so it has to go back to 1 or the clearing below would never come due.
    Time::setTimeScale(1);
    Seconds(1.1f);
    EXPECT_EQ(line.text, "");

    // With this component disabled the line is no longer emptied; the 2.5 s wait covers at least
    // two clearings that would otherwise have happened.
    Find("HUD/Use Prompt")->GetComponent<QuillomarInfoTextHelp>()->setEnabled(false);
    line.text = "Now Game is successfully completed";
    Seconds(2.5f);
    EXPECT_EQ(line.text, "Now Game is successfully completed");
}

// --- hiding in a chest ---------------------------------------------------------------------------

std::string Chest(bool withCamera = true) {
    // The box is 0.8 high around y 1.6, so it spans 1.2 to 2.0 and the eye-level ray hits it. The
    // inside camera starts inactive and no clip plays by itself, so any change in either comes
    // from hiding. Without the camera, the whole pivot component is left out.
    return R"({ "name": "Chest", "tag": "Chest", "transform": { "position": [0, 1.6, 1.2] },
      "components": [ { "type": "BoxCollider", "size": [1.2, 0.8, 0.6] },
                      { "type": "Animation", "clips": ["props/ChestOpen", "props/ChestClose"], "playAutomatically": false })" +
           std::string(withCamera ? R"(, { "type": "QuillomarWeaponPivotChest", "ChestCamera": "Chest/Inside" })" : "") +
           R"( ],
      "children": [ { "name": "Lid" },
                    { "name": "Inside", "active": false, "components": [ { "type": "Camera", "depth": 2 } ] } ] },)";
}

TEST_F(UseActionTest, HidingInAChestAndComingOut) {
    Build(Chest());
    GameObject& button = *hub().HideButton;
    QuillomarHideUnhide& hide = HideButton();
    const UIText& label = *hide.HideUnHideText;
    QuillomarCameraControl& view = rig->cameraControl();
    GameObject& inside = *Get<QuillomarWeaponPivotChest>("Chest").ChestCamera;
    Step();
    ASSERT_TRUE(button.activeSelf()) << "a chest is in reach";
    EXPECT_EQ(hide.ChestObj.get(), Find("Chest"));

    hide.HideandUnhide();
    // Running 30 frames checks that the hidden state holds while the player object is inactive,
    // not just right after the call.
    Step(30);
    EXPECT_FALSE(rig->player->activeSelf());
    EXPECT_TRUE(inside.activeSelf());
    EXPECT_FALSE(view.enabled());
    EXPECT_TRUE(button.activeSelf()) << "the button stays to come out again";
    EXPECT_EQ(label.text, "UnHide");
    EXPECT_TRUE(Find("Chest")->GetComponent<Animation>()->IsPlaying("ChestClose"));

    hide.HideandUnhide();
    // No frame is stepped before these checks, so coming out has to be complete when the call
    // returns.
    EXPECT_TRUE(rig->player->activeSelf());
    EXPECT_FALSE(inside.activeSelf());
    EXPECT_TRUE(view.enabled());
    // The call itself hides the button; the next frame shows it again because the chest is still
    // in the ray.
    EXPECT_FALSE(button.activeSelf());
    EXPECT_EQ(label.text, "Hide");
    EXPECT_TRUE(Find("Chest")->GetComponent<Animation>()->IsPlaying("ChestOpen"));
    Step();
    EXPECT_TRUE(button.activeSelf()) << "shown again while the chest is in reach";
    MoveAside("Chest");
    Step();
    EXPECT_FALSE(button.activeSelf()) << "hidden at the start of every frame";
}

TEST_F(UseActionTest, TheUseKeyHidesAndUnhides) {
    Build(Chest());
    Step();
    rig->Tap("Use");
    // The extra frames make sure a single tap does not hide the player and bring them straight
    // back out.
    Step(10);
    ASSERT_FALSE(rig->player->activeSelf());
    // This press arrives while the player object is inactive, so the key must still be handled
    // then.
    rig->Tap("Use");
    Step();
    EXPECT_TRUE(rig->player->activeSelf());
}

TEST_F(UseActionTest, AChestWithoutACameraInsideKeepsThePlayerOut) {
    Build(Chest(false));
    Step();
    QuillomarHideUnhide& hide = HideButton();
    // With no pivot component on the chest there is no inside camera to switch to, so the call
    // must leave the player active.
    hide.HideandUnhide();
    Step();
    EXPECT_TRUE(rig->player->activeSelf());
    EXPECT_TRUE(hide.Hide);
}

}  // namespace
}  // namespace quill
