// The player's body: the first-person copy without head and arms, where both copies stand
// in each stance, what their animators are told in each state, which renderers show in
// each view, and the third-person weapon models following the weapon in hand.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/render/renderers.h"
#include "game/player/player_character.h"
#include "game/player/third_person_weapons.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "tests/game/player/player_fixture.h"

namespace quill {
namespace {

using testing_player::WalkerTest;

// Fixture for the body tests. Both pointers stay null until BuildBody has run, so every test calls
// it before anything else. It is a helper and not a SetUp because two tests build the scene afresh
// for each row of a table, and each build points body and control at the new scene's components.
class BodyModel : public WalkerTest {
protected:
    QuillomarPlayerCharacter* body = nullptr;
    QuillomarCameraControl* control = nullptr;

    // Builds the scene, looks up the two components and runs it for one second before requiring
    // that the body has initialised itself. It returns void because ASSERT_TRUE can only be used
    // in a function without a return value.
    void BuildBody(const std::string& extra = "") {
        Build(extra);
        body = t.Get<QuillomarPlayerCharacter>("BodyModel");
        control = t.Get<QuillomarCameraControl>("CameraRig/Main Camera");
        ASSERT_TRUE(body && control);
        t.StepSeconds(1);
        ASSERT_TRUE(body->initialised());
    }
    Transform* Bone(Animator* a, HumanBone b) const { return a->GetBoneTransform(b); }
    QuillomarPlayerWeapons* Weapons() const { return t.Get<QuillomarPlayerWeapons>("Weapons"); }
};

TEST_F(BodyModel, TheFirstPersonCopyHasNoHeadOrUpperArmsAndNoDriver) {
    BuildBody();
    GameObject* copy = body->fpBodyObj.get();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &body->gameObject());
    EXPECT_EQ(copy->GetComponent<QuillomarPlayerCharacter>(), nullptr) << "one driver, not two";
    EXPECT_EQ(copy->GetComponentInChildren<QuillomarThirdPersonWeapons>(true), nullptr) << "weapons stay on the full model";
    EXPECT_EQ(t.world.FindObjectsOfType<QuillomarPlayerCharacter>(true).size(), 1u) << "the copy never copies itself";

    Animator* fp = body->fpBodyAnim.get();
    Animator* full = body->anim.get();
    ASSERT_TRUE(fp && full && fp != full);
    EXPECT_EQ(fp->controller.name, "humanoid/PlayerBodyFirstPerson");
    // The bones still exist in the copy and are only scaled to almost nothing, so the check reads
    // their scale. The world scale also counts a shrink applied to a parent bone.
    for (HumanBone b : {HumanBone::Head, HumanBone::LeftUpperArm, HumanBone::RightUpperArm}) {
        SCOPED_TRACE(EnumNames<HumanBone>::names[int(b)]);
        EXPECT_LT(Bone(fp, b)->lossyScale().x, 0.001f) << "shrunk away in the copy";
        EXPECT_GT(Bone(full, b)->lossyScale().x, 0.9f) << "whole on the full model";
    }
    for (HumanBone b : {HumanBone::Chest, HumanBone::LeftUpperLeg, HumanBone::RightLowerLeg})
        EXPECT_GT(Bone(fp, b)->lossyScale().x, 0.9f) << "legs and torso stay";
    ASSERT_FALSE(body->fpBodySkinnedMesh.empty());
    for (const auto& r : body->fpBodySkinnedMesh) EXPECT_FALSE(r->castShadows) << "the full model casts the shadow";
}

// Walks through first person, third person and back, checking at each stop that the full model and
// the copy swap roles.
TEST_F(BodyModel, FirstPersonShowsTheCopyAndOnlyTheShadowOfTheFullModel) {
    BuildBody();
    // True when no active mesh of the full model is drawn as more than a shadow. Meshes of
    // inactive objects are skipped, so they cannot spoil the result. When it is expected to be
    // false, one fully drawn mesh is enough.
    auto fullShadowOnly = [&] {
        for (const auto& r : body->AllSkinnedMeshes)
            if (r->gameObject().activeInHierarchy() && !r->shadowsOnly) return false;
        return true;
    };
    auto copyShown = [&] { return body->fpBodySkinnedMesh.front()->enabled(); };
    EXPECT_TRUE(fullShadowOnly());
    EXPECT_TRUE(copyShown());

    t.Press("Toggle Camera");
    t.StepSeconds(1);
    ASSERT_TRUE(control->thirdPersonActive);
    EXPECT_FALSE(fullShadowOnly()) << "the third-person view draws the full model";
    EXPECT_FALSE(copyShown());

    // Back to first person: the copy waits until the camera has reached the head.
    t.Press("Toggle Camera");
    // The two halves of the return are checked at different moments: the full model must be down
    // to its shadow as soon as the third-person flag clears, while the copy gets another 0.1 s to
    // appear.
    ASSERT_GT(StepWhile([&] { return control->thirdPersonActive; }, 3), 0);
    EXPECT_TRUE(fullShadowOnly());
    t.StepSeconds(0.1f);
    EXPECT_TRUE(copyShown());
}

TEST_F(BodyModel, EachStancePlacesTheBodyUnderThePlayer) {
    // A null press means standing. The value up is how far the model's origin lies below the
    // player's position, and forward is its offset along the view, negative when behind.
    struct Case { const char* press; float up, forward; bool thirdPerson; };
    // The rig's tuning: feet 1 m below the standing body centre, 0.625 m crouched; 0.22 m and
    // 0.25 m behind the view in first person, right under it in third person.
    const Case cases[] = {
        {nullptr, 1, -0.22f, false},
        {"Crouch", 0.625f, -0.25f, false},
        {nullptr, 1, 0, true},
        {"Crouch", 1, 0, true},
    };
    // Each row gets a new scene, so a stance or camera view tapped in one row cannot carry over
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.press ? c.press : "standing") + (c.thirdPerson ? ", third person" : ", first person"));
        BuildBody();
        if (c.thirdPerson) Tap("Toggle Camera");
        if (c.press) Tap(c.press);
        t.StepSeconds(2);
        ASSERT_EQ(control->thirdPersonActive, c.thirdPerson);
        const Vector3 rel = body->transform().position() - Position();
        const float along = Dot(rel, walker->transform().forward());
        // In third person the model stays on the floor while the crouching player's centre sinks
        // by half the height lost. With a capsule 1.25 m high, for example, that is (2 - 1.25) / 2
        // = 0.375, so the expected offset is -1 + 0.375 = -0.625.
        EXPECT_NEAR(rel.y, -c.up + (c.thirdPerson && c.press ? (2 - capsule->height) / 2 : 0), 0.03f);
        EXPECT_NEAR(along, c.forward, 0.03f);
        if (c.thirdPerson) {
            EXPECT_NEAR(body->transform().position().y, 0, 0.03f) << "the feet stay on the floor";
        }
        // Compared exactly, without a tolerance: the copy has to share the model's position, not
        // just come close to it.
        EXPECT_EQ(body->fpBodyTransform->position(), body->transform().position()) << "the copy follows the model";
        t.world.UnloadScene(false);
    }
}

TEST_F(BodyModel, AnimatorsHearTheMovementState) {
    // The key in hold stays down while the state is read; the one in tap is pressed once and
    // switches a stance. MoveDir is 0 at rest, 1 forward, 2 left, 3 right and 4 back.
    struct Case {
        const char* name;
        const char* hold;
        const char* tap;
        int moveState, moveDir;
    };
    const Case cases[] = {
        {"standing still", nullptr, nullptr, kStanding, 0},
        {"walking forward", "Forward", nullptr, kStanding, 1},
        {"walking back", "Back", nullptr, kStanding, 4},
        {"stepping left", "Left", nullptr, kStanding, 2},
        {"stepping right", "Right", nullptr, kStanding, 3},
        {"crouched", nullptr, "Crouch", kCrouched, 0},
        {"prone", nullptr, "Prone", kProne, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildBody();
        if (c.tap) Tap(c.tap);
        if (c.hold) t.Hold(c.hold);
        t.StepSeconds(1.5f);
        for (Animator* a : {body->anim.get(), body->fpBodyAnim.get()}) {
            EXPECT_EQ(a->GetInteger("MoveState"), c.moveState);
            EXPECT_EQ(a->GetInteger("MoveDir"), c.moveDir);
        }
        // Keys are let go before the scene is unloaded, so the next row starts without a held
        // direction.
        t.ReleaseAll();
        t.world.UnloadScene(false);
    }
}

// One run through several states in a row. The waits between them matter: each state has to end,
// by landing or getting up, before the next input is given.
TEST_F(BodyModel, SprintJumpProneAndDeathStates) {
    BuildBody();
    Animator& a = *body->anim;
    t.Hold("Forward");
    t.Hold("Sprint");
    t.StepSeconds(1);
    EXPECT_EQ(a.GetInteger("MoveState"), kSprinting);
    EXPECT_GT(a.GetFloat("ForwardSpeed"), 0.5f);
    t.ReleaseAll();
    t.StepSeconds(1);

    t.Press("Jump");
    // The player may still be on the ground in the frames after the key press, so this waits for
    // take-off before the airborne state is read.
    StepWhile([&] { return walker->grounded; }, 1);
    t.StepSeconds(0.1f);
    EXPECT_EQ(a.GetInteger("MoveState"), kInAir);
    t.StepSeconds(1.5f);

    Tap("Prone");
    t.StepSeconds(0.2f);
    EXPECT_EQ(a.GetInteger("ProneTransition"), 1) << "going down";
    EXPECT_TRUE(t.Get<QuillomarPlayerWeapons>("Weapons")->CurrentWeaponBehaviorComponent->disableFiring)
        << "no shots while getting down";
    t.StepSeconds(1);
    EXPECT_EQ(a.GetInteger("ProneTransition"), 0);
    EXPECT_EQ(a.GetInteger("MoveState"), kProne);
    Tap("Prone");
    t.StepSeconds(0.2f);
    EXPECT_EQ(a.GetInteger("ProneTransition"), 2) << "rising to stand";
    t.StepSeconds(1.5f);

    // Death is brought on by clearing the hit points directly, without a damage call; both
    // animators must pick it up from there.
    hub->hitPoints = 0;
    t.StepSeconds(0.1f);
    EXPECT_EQ(a.GetInteger("MoveState"), kDead);
    EXPECT_EQ(body->fpBodyAnim->GetInteger("MoveState"), kDead);
}

// Rows of the third-person table share their index with weaponOrder: row 1 belongs to weapon 1 and
// row 5 to weapon 5. WeaponType is a separate number, 3 for the pistol and 4 for the rifle, so it
// must not be used as a row index.
TEST_F(BodyModel, ThirdPersonWeaponModelsFollowTheWeaponInHand) {
    BuildBody();
    QuillomarPlayerWeapons* weapons = Weapons();
    QuillomarThirdPersonWeapons* models = body->weaponModels.get();
    ASSERT_TRUE(weapons && models);
    ASSERT_TRUE(models->transform().IsChildOf(*body->anim->GetBoneTransform(HumanBone::RightHand)))
        << "the holder sits in the right hand";
    // A row without an object counts as hidden. The active state is read through the hierarchy, so
    // hiding a parent hides the model too.
    auto shown = [&](size_t row) {
        const auto& r = models->thirdPersonWeaponModels[row];
        return r.weaponObject && r.weaponObject->activeInHierarchy();
    };
    // Compares every row with the wanted one, so it fails both when the right model is missing and
    // when a second one is left showing.
    auto onlyShown = [&](size_t row) {
        for (size_t i = 0; i < models->thirdPersonWeaponModels.size(); ++i)
            if (shown(i) != (i == row)) return false;
        return true;
    };
    EXPECT_EQ(weapons->currentWeapon, 1);
    EXPECT_TRUE(onlyShown(1)) << "the pistol";
    EXPECT_EQ(body->anim->GetInteger("WeaponType"), 3);
    // The weapons learned their third-person points from the rows.
    auto* pistol = weapons->weaponOrder[1]->GetComponent<QuillomarWeaponBehavior>();
    EXPECT_EQ(pistol->PlayerModelAnim.get(), body->anim.get());
    EXPECT_EQ(pistol->thirdPersonSmokePos.get(), models->thirdPersonWeaponModels[1].muzzleSmokePos.get());

    weapons->weaponOrder[5]->GetComponent<QuillomarWeaponBehavior>()->haveWeapon = true;
    weapons->StartSelect(5);  // the rifle
    t.StepSeconds(2);
    ASSERT_EQ(weapons->currentWeapon, 5);
    EXPECT_TRUE(onlyShown(5));
    EXPECT_EQ(body->anim->GetInteger("WeaponType"), 4);
    EXPECT_EQ(body->fpBodyAnim->GetInteger("WeaponType"), 4);

    hub->hitPoints = 0;
    t.StepSeconds(0.5f);
    for (size_t i = 0; i < models->thirdPersonWeaponModels.size(); ++i) EXPECT_FALSE(shown(i)) << "row " << i;
}

TEST_F(BodyModel, SpineBendsWithTheLookWhileAimingAndHeadTurnsBack) {
    BuildBody();
    Transform* spine = body->spineBone.get();
    ASSERT_NE(spine, nullptr);
    body->fpTorsoAlwaysAims = true;  // keeps the aiming pose without the aiming state
    // The mouse axis is a rate of turning, so it is pushed for five frames and then zeroed. The
    // following second lets the look and the spine settle before they are measured.
    t.SetAxis("Mouse Y", 5);         // look up
    t.Step(5);
    t.SetAxis("Mouse Y", 0);
    t.StepSeconds(1);
    ASSERT_GT(t.Get<QuillomarSmoothMouseLook>("CameraRig")->inputY, 15);
    EXPECT_LT(body->spineAngles.x, -5) << "looking up leans the spine back";
    EXPECT_EQ(body->anim->GetInteger("ArmsState"), kArmsAiming);
    EXPECT_NEAR(body->anim->GetLayerWeight(1), 1, 1e-3f) << "the torso layer holds the weapon up";

    // Paused, the animator still poses the bones each frame: the bend must stay on them.
    const Quaternion bent = spine->rotation();
    t.world.time.timeScale = 0;
    t.Step(3);
    // The spine is bent by more than 5 degrees at this point, so losing the bend during the pause
    // would far exceed the 0.1 degree allowed.
    EXPECT_LT(Angle(spine->rotation(), bent), 0.1f) << "the paused body keeps its pose";
}

TEST_F(BodyModel, WalkingAtAnAngleTurnsTheBodyAndTheHeadBackToTheView) {
    BuildBody();
    t.Hold("Forward");
    t.Hold("Right");
    t.StepSeconds(1.5f);
    // Heading about the vertical axis in degrees, from the horizontal part of the forward vector:
    // 0 along +z and 90 along +x. Pitch drops out, so a nodding head does not disturb the
    // comparison.
    const auto yaw = [](const Transform& x) { return std::atan2(x.forward().x, x.forward().z) * kRad2Deg; };
    const float view = yaw(walker->transform());
    const float bodyTurn = DeltaAngle(view, yaw(body->transform()));
    const float headTurn = DeltaAngle(view, yaw(*body->headBone));
    ASSERT_TRUE(body->rotateHead);
    EXPECT_GT(bodyTurn, 20) << "the legs face the way the player walks, to the right";
    EXPECT_NEAR(body->boneAng1, bodyTurn, 0.5f);
    // headRotation 0.7 takes 70 % of the twist back; the walk clip sways the head a few degrees.
    EXPECT_GT(headTurn, 0);
    // Taking back 70 % leaves 30 %: a body turned by 45 degrees would leave the head at 13.5,
    // under the limit of 22.5. The gap between 30 and 50 % is the room for the sway.
    EXPECT_LT(headTurn, bodyTurn * 0.5f) << "the head takes most of the twist back";
}

TEST_F(BodyModel, TurningTheViewWithTheWeaponUpStepsOnTheSpot) {
    BuildBody();
    t.Hold("Zoom");
    t.StepSeconds(1);
    ASSERT_TRUE(hub->zoomed);
    Animator& a = *body->anim;
    t.SetAxis("Mouse X", 2);  // turning right, standing still
    int turnFrames = 0;
    bool snapped = false;
    for (int i = 0; i < 60; ++i) {
        t.Step();
        // Frames in which the view has not yet turned far enough are passed over, since no step is
        // due in them.
        if (std::fabs(body->facingAngleDelta) <= 0.4f) continue;
        // The step begins in the frame the view turns past the first-person threshold.
        EXPECT_EQ(a.GetInteger("MoveDir"), 3) << "frame " << i;
        // Counted because the loop skips frames: without the minimum checked below, a body that
        // never turned would pass the direction check unseen.
        ++turnFrames;
        // Remembers the snap once it has been seen, as the angle may change again in later frames.
        // The exact comparison works because 16.5 has an exact float representation.
        snapped = snapped || body->facingAngleDelta == 16.5f;
    }
    EXPECT_GT(turnFrames, 30);
    EXPECT_TRUE(snapped) << "held over 0.6 s, the turn snaps to a whole step";
    EXPECT_GT(a.GetFloat("StrafeAmt"), 0.5f);
}

}  // namespace
}  // namespace quill
