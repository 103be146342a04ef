// The game's clips and controllers in content/anim: every file loads, the names the game
// sets exist, and the clips drive the fields and operations the game's components offer.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "tests/engine/anim/anim_fixture.h"
#include "tests/support/test_component.h"

namespace quill {
namespace {

// Stand-ins with the fields and operations of the game's components that the clips
// animate and call (the engine tests do not link the game).
class QuillomarCamAndWeapAnims : public Component {
public:
    // The animation writes these by the names given in Describe, never the tests. They start at
    // zero, so a value away from zero after stepping comes from a clip.
    Vector3 camPosAnim{0, 0, 0}, camAngleAnim{0, 0, 0}, weapPosAnim{0, 0, 0}, weapAngleAnim{0, 0, 0};
    // Gains one entry for each FootstepSfx call, holding the time of the call. The tests rely on
    // the number of entries.
    std::vector<float> steps;
    // The quoted names are what binds a clip to a member, so they must match the content files
    // exactly. Renaming only the C++ member is harmless; changing the string cuts the clips off
    // from it.
    static void Describe(Fields<QuillomarCamAndWeapAnims>& f) {
        f("camPosAnim", &QuillomarCamAndWeapAnims::camPosAnim)("camAngleAnim", &QuillomarCamAndWeapAnims::camAngleAnim)
         ("weapPosAnim", &QuillomarCamAndWeapAnims::weapPosAnim)("weapAngleAnim", &QuillomarCamAndWeapAnims::weapAngleAnim);
        f.operation("FootstepSfx", &QuillomarCamAndWeapAnims::FootstepSfx);
    }
    // No test calls this directly. It is reached through the operation name registered in
    // Describe, so a growing list shows that the playing clip really made the call.
    void FootstepSfx() { steps.push_back(Time::time()); }
};
// The scenes in the tests name the component by this same spelling in their "type" entry.
QUILL_TEST_COMPONENT(QuillomarCamAndWeapAnims);

class QuillomarCameraControl : public Component {
public:
    // The landing test reads x as pitch, where positive means the camera looks down.
    Vector3 CameraAnglesAnim{0, 0, 0};
    static void Describe(Fields<QuillomarCameraControl>& f) {
        f("CameraAnglesAnim", &QuillomarCameraControl::CameraAnglesAnim);
    }
};
QUILL_TEST_COMPONENT(QuillomarCameraControl);

class QuillomarWeaponPivot : public Component {
public:
    Vector3 animOffsetTarg{0, 0, 0};
    static void Describe(Fields<QuillomarWeaponPivot>& f) { f("animOffsetTarg", &QuillomarWeaponPivot::animOffsetTarg); }
};
QUILL_TEST_COMPONENT(QuillomarWeaponPivot);

// The conventional humanoid rig the body clips are made for, as a scene object.
std::string Humanoid(const std::string& name, const std::string& controller) {
    // Returns a single JSON object, not a scene: callers put it between "[" and "]", alone or with
    // other objects. Both arguments are pasted in unescaped, so they must not contain quotes or
    // backslashes. The joint names and their nesting matter too, because the clips and the path
    // lookups in the tests address joints through them.
    return R"({"name": ")" + name + R"(", "components": [{"type": "Animator", "controller": ")" + controller +
           R"("}, {"type": "HumanoidBones"}],
        "children": [{"name": "Hips", "transform": {"position": [0, 0.95, 0]}, "children": [
          {"name": "Spine", "children": [{"name": "Chest", "children": [
            {"name": "Neck", "children": [{"name": "Head"}]},
            {"name": "LeftUpperArm", "children": [{"name": "LeftLowerArm", "children": [{"name": "LeftHand"}]}]},
            {"name": "RightUpperArm", "children": [{"name": "RightLowerArm", "children": [{"name": "RightHand"}]}]}]}]},
          {"name": "LeftUpperLeg", "children": [{"name": "LeftLowerLeg"}]},
          {"name": "RightUpperLeg", "children": [{"name": "RightLowerLeg"}]}]}]})";
}

std::string AnimDir() { return TestWorld::ContentDir() + "/anim"; }

// Asset name of a file below content/anim: "camera/BobWalk" for camera/BobWalk.clip.json.
std::string AssetName(const std::filesystem::path& file, const std::string& suffix) {
    // generic_string gives forward slashes on every platform, which is the form asset names use.
    std::string rel = std::filesystem::relative(file, AnimDir()).generic_string();
    // Cuts the suffix by length alone, so the caller must already know that the file ends with it.
    // For example, "camera/BobWalk.clip.json" has 24 characters and ".clip.json" has 10, which
    // leaves the 14 of "camera/BobWalk".
    return rel.substr(0, rel.size() - suffix.size());
}

TEST(AnimContentFiles, EveryClipAndControllerLoads) {
    int clips = 0, controllers = 0;
    // Walks the subfolders too. A missing directory makes the iterator throw, which gtest reports
    // as a failure of this test.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(AnimDir())) {
        const std::string file = entry.path().filename().string();
        // Declared inside the loop, so a message from one file cannot show up in the failure of
        // another.
        std::string error;
        if (file.ends_with(".clip.json")) {
            ++clips;
            // EXPECT instead of ASSERT keeps the loop going after a bad file, so one run lists all
            // files that fail to load.
            EXPECT_TRUE(AnimationClip::Load(AssetName(entry.path(), ".clip.json"), TestWorld::ContentDir(), error)) << error;
        } else if (file.ends_with(".controller.json")) {
            ++controllers;
            EXPECT_TRUE(AnimatorController::Load(AssetName(entry.path(), ".controller.json"), TestWorld::ContentDir(), error))
                << error;
        }
    }
    // Without these minimums the test would pass on an empty folder, since the loop would then
    // check nothing. They are lower bounds, so adding content needs no change here.
    EXPECT_GE(clips, 40);
    EXPECT_GE(controllers, 10);
}

TEST(AnimContentFiles, ControllersOfferTheNamesTheGameUses) {
    struct Name {
        const char* controller;
        // Must not be null, because the trace message below appends it to a std::string.
        const char* parameter;  // or a state when type is null
        const char* type;
    };
    // A name can be needed in both roles: "Walking" of camera/CamAndWeapBob is listed once as a
    // Bool parameter and once as a state, and each row is checked separately.
    const Name names[] = {
        {"camera/CamAndWeapBob", "Walking", "Bool"},     {"camera/CamAndWeapBob", "Sprinting", "Bool"},
        {"camera/CamAndWeapBob", "Idle", "Bool"},        {"camera/CamAndWeapBob", "Walking", nullptr},
        {"camera/CamAndWeapBob", "Sprinting", nullptr},  {"camera/CamAndWeapBob", "Idle", nullptr},
        {"camera/MainCamera", "CamJump", "Trigger"},     {"camera/MainCamera", "CamLand", "Trigger"},
        {"camera/MainCamera", "CamReloadPistol", "Trigger"}, {"camera/MainCamera", "CamReloadAK47", "Trigger"},
        {"camera/MainCamera", "CamReloadMP5", "Trigger"}, {"camera/MainCamera", "CamReloadSingle", "Trigger"},
        {"camera/MainCamera", "CamIdle", "Trigger"},     {"camera/MainCamera", "CamMeleeSwingLeft", "Trigger"},
        {"camera/MainCamera", "CamMeleeSwingRight", "Trigger"}, {"camera/MainCamera", "CamSwitch", "Trigger"},
        {"weapon/WeaponPivot", "WeaponJump", "Trigger"}, {"weapon/WeaponPivot", "WeaponLand", "Trigger"},
        {"weapon/WeaponObject", "Sprinting", "Trigger"}, {"weapon/WeaponObject", "SprintingReverse", "Trigger"},
        {"weapon/WeaponObject", "SprintBack", "Trigger"}, {"weapon/WeaponObject", "Switch", "Trigger"},
        {"weapon/WeaponObject", "IdleForward", "Trigger"},
        {"humanoid/Npc", "AnimState", "Int"},            {"humanoid/Npc", "Attack", "Trigger"},
        {"humanoid/NpcGunner", "AnimState", "Int"},      {"humanoid/NpcGunner", "Attack", "Trigger"},
        {"humanoid/CutsceneGirl", "idle", nullptr},      {"humanoid/CutsceneGirl", "stand", nullptr},
        {"humanoid/CutsceneGirl", "walk", nullptr},      {"humanoid/CutsceneGirl", "Nervous look", nullptr},
        {"humanoid/CutsceneGirl", "run", nullptr},       {"humanoid/CutsceneGirl", "fear look", nullptr},
        {"humanoid/PlayerBody", "MoveX", "Float"},       {"humanoid/PlayerBody", "MoveY", "Float"},
        {"humanoid/PlayerBody", "StrafeAmt", "Float"},   {"humanoid/PlayerBody", "MoveDir", "Int"},
        {"humanoid/PlayerBody", "ProneTransition", "Int"}, {"humanoid/PlayerBody", "MoveState", "Int"},
        {"humanoid/PlayerBody", "SwimBlend", "Float"},   {"humanoid/PlayerBody", "ForwardSpeed", "Float"},
        {"humanoid/PlayerBody", "WeaponType", "Int"},    {"humanoid/PlayerBody", "ShotgunAnim", "Bool"},
        {"humanoid/PlayerBody", "OffhandMeleeBash", "Bool"}, {"humanoid/PlayerBody", "ArmsState", "Int"},
        {"humanoid/PlayerBody", "Pull", "Trigger"},      {"humanoid/PlayerBody", "Fire", "Trigger"},
        {"humanoid/PlayerBody", "BowPull", "Trigger"},   {"humanoid/PlayerBody", "Throw", "Trigger"},
        {"humanoid/PlayerBody", "SwingLeft", "Trigger"}, {"humanoid/PlayerBody", "SwingRight", "Trigger"},
        {"humanoid/PlayerBody", "OffhandMelee", "Trigger"}, {"humanoid/PlayerBody", "ReloadSingle", "Trigger"},
        {"humanoid/PlayerBody", "ReloadLast", "Trigger"},
    };
    // Indexed by the numeric value of the parameter's type, so the order must match that enum. A
    // parameter whose type has the value 2 is compared with "Bool".
    const char* const types[] = {"Float", "Int", "Bool", "Trigger"};
    for (const Name& n : names) {
        // Adds the controller and the name to any failure in this round, including the checks that
        // print no message of their own.
        SCOPED_TRACE(std::string(n.controller) + " " + n.parameter);
        std::string error;
        auto c = AssetLibrary::Load<AnimatorController>(n.controller, TestWorld::ContentDir(), error);
        // Must stop the test on failure, because the lines below dereference the controller.
        ASSERT_TRUE(c) << error;
        if (!n.type) {
            // A state is looked up by name in the first layer only, and a negative index means it
            // was not found.
            EXPECT_GE(c->layers[0].FindState(n.parameter), 0);
            continue;
        }
        const int p = c->FindParameter(n.parameter);
        // A negative index would be converted to a huge size_t in the next line, so the test has
        // to stop here.
        ASSERT_GE(p, 0);
        // Compares the text; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(types[int(c->parameters[size_t(p)].type)], n.type);
    }
    // Every weapon model takes every trigger the weapon code sets.
    for (const char* weapon : {"Pistol", "Rifle", "Shotgun", "Melee", "Bow", "Throwable"}) {
        std::string error;
        auto c = AssetLibrary::Load<AnimatorController>(std::string("weapon/") + weapon, TestWorld::ContentDir(), error);
        ASSERT_TRUE(c) << error;
        // The same list is required of all six controllers, so a bow must offer "Reload" and a
        // pistol "Pull" even if the motion means little there. Only the presence of the name is
        // checked, not its type.
        for (const char* t : {"Ready", "Fire", "Reload", "Neutral", "Pull", "Melee", "MeleeSwingLeft", "MeleeSwingRight"})
            EXPECT_GE(c->FindParameter(t), 0) << weapon << " " << t;
        EXPECT_GE(c->layers[0].FindState("Ready"), 0) << weapon;
    }
}

struct ContentWorld {
    // Fixes the step at 1/60 s, so the step counts in the tests translate directly into time: 60
    // steps are one second and 240 are four.
    ContentWorld() : t(1.0f / 60.0f) {}
    TestWorld t;
};

TEST(AnimContentPlay, WalkingBobStepsTwicePerCycleAndDipsAtEachStep) {
    ContentWorld w;
    ASSERT_EQ(w.t.Load(R"([{"name": "Rig", "components": [{"type": "QuillomarCamAndWeapAnims"},
                           {"type": "Animator", "controller": "camera/CamAndWeapBob"}]}])"),
              "");
    auto* anim = w.t.Get<Animator>("Rig");
    auto* bob = w.t.Get<QuillomarCamAndWeapAnims>("Rig");
    w.t.StepSeconds(1);
    EXPECT_TRUE(bob->steps.empty()) << "standing still makes no steps";
    // Bools keep their value until changed, so the one being left is cleared along with setting
    // the next.
    anim->SetBool("Idle", false);
    anim->SetBool("Walking", true);
    float lowest = 0;
    // Stepped one frame at a time, because the dip is brief and would be missed by looking only at
    // the end.
    for (int i = 0; i < 240; ++i) {
        w.t.Step();
        lowest = std::min(lowest, bob->camPosAnim.y);
    }
    EXPECT_EQ(anim->GetCurrentStateInfo(0).name, "Walking");
    EXPECT_NEAR(float(bob->steps.size()), 8, 1) << "two steps a second at speed 1 for 4 s";
    EXPECT_LT(lowest, -0.03f) << "the camera dips";
    anim->speed = 2;
    // The list keeps growing through the test, so only the entries added after this point are
    // counted. At speed 2 the two steps a second become four, which gives 8 again in 2 s.
    const size_t before = bob->steps.size();
    w.t.StepSeconds(2);
    EXPECT_NEAR(float(bob->steps.size() - before), 8, 1) << "the bob speed paces the steps";

    anim->SetBool("Walking", false);
    anim->SetBool("Sprinting", true);
    w.t.StepSeconds(1);
    EXPECT_EQ(anim->GetCurrentStateInfo(0).name, "Sprinting");
}

TEST(AnimContentPlay, LandingDipsTheCameraOnceAndSettlesBack) {
    ContentWorld w;
    ASSERT_EQ(w.t.Load(R"([{"name": "Cam", "components": [{"type": "QuillomarCameraControl"},
                           {"type": "Animator", "controller": "camera/MainCamera"}]}])"),
              "");
    auto* anim = w.t.Get<Animator>("Cam");
    auto* cam = w.t.Get<QuillomarCameraControl>("Cam");
    anim->SetTrigger("CamLand");
    float deepest = 0;
    // One second has to cover the whole landing and the way back, since the state and the angles
    // are checked right after the loop.
    for (int i = 0; i < 60; ++i) {
        w.t.Step();
        deepest = std::max(deepest, cam->CameraAnglesAnim.x);
    }
    EXPECT_GT(deepest, 0.2f) << "pitched down";
    EXPECT_EQ(anim->GetCurrentStateInfo(0).name, "CamIdle");
    // Compared exactly, with no tolerance: once idle is reached, no remainder of the dip may stay
    // in the field.
    EXPECT_EQ(cam->CameraAnglesAnim, Vector3(0, 0, 0));
    // Every camera motion plays out and returns to idle, at the speeds the weapons set.
    for (const char* m : {"CamJump", "CamReloadPistol", "CamReloadMP5", "CamReloadAK47", "CamReloadSingle",
                          "CamMeleeSwingLeft", "CamMeleeSwingRight", "CamSwitch"}) {
        anim->speed = 1.7f;
        // The trigger and the state it leads to share one name, so the same string serves for
        // setting and for checking.
        anim->SetTrigger(m);
        // Five steps are about 0.08 s. The count must also stay small enough that the motion has
        // not yet returned to idle.
        w.t.Step(5);  // past the short cross-fade in
        EXPECT_EQ(anim->GetCurrentStateInfo(0).name, m);
        // At speed 1.7 these 2.5 s play 4.25 s of animation. Ending in idle also gives the next
        // motion in the list a clean start.
        w.t.StepSeconds(2.5f);
        EXPECT_EQ(anim->GetCurrentStateInfo(0).name, "CamIdle") << m;
    }
}

TEST(AnimContentPlay, NpcFollowsAnimStateAndAttacks) {
    ContentWorld w;
    ASSERT_EQ(w.t.Load("[" + Humanoid("Npc", "humanoid/Npc") + "]"),
              "");
    // Limits the log check at the end of the test to messages written from here on.
    Log::ClearCaptured();
    auto* anim = w.t.Get<Animator>("Npc");
    Transform* leg = anim->GetBoneTransform(HumanBone::LeftUpperLeg);
    Transform* arm = anim->GetBoneTransform(HumanBone::RightUpperArm);
    ASSERT_TRUE(leg && arm);
    struct Case {
        int animState;
        const char* state;
    };
    // Idle comes last so that it is reached from Run by a real transition, and the attack below
    // then starts from a standing pose.
    for (const Case c : {Case{1, "Walk"}, Case{2, "Run"}, Case{0, "Idle"}}) {
        anim->SetInteger("AnimState", c.animState);
        float swing = 0;
        for (int i = 0; i < 60; ++i) {
            w.t.Step();
            // The leg passes through its rest pose during a stride, so a single sample could be
            // near 0 degrees. The largest angle over the second is what shows the swing.
            swing = std::max(swing, Angle(leg->localRotation(), QuatIdentity()));
        }
        EXPECT_EQ(anim->GetCurrentStateInfo(0).name, c.state);
        if (c.animState > 0) {
            EXPECT_GT(swing, 20) << c.state << " swings the legs";
        }
    }
    anim->SetInteger("AnimState", 3);
    // Both parameters are set before the next step, so the controller sees them together.
    anim->SetTrigger("Attack");
    w.t.StepSeconds(0.5f);
    EXPECT_EQ(anim->GetCurrentStateInfo(0).name, "Attack");
    EXPECT_GT(Angle(arm->localRotation(), QuatIdentity()), 60) << "the weapon arm comes up";
    anim->SetInteger("AnimState", 0);
    w.t.StepSeconds(0.5f);
    EXPECT_EQ(anim->GetCurrentStateInfo(0).name, "Idle");
    EXPECT_FALSE(Log::Contains("no child at that path")) << "the clips fit the conventional rig";
}

TEST(AnimContentPlay, CutsceneStatesAndTheChestLidPlayByName) {
    ContentWorld w;
    // Cleared before loading, so messages logged while the scene loads count in the check below as
    // well.
    Log::ClearCaptured();
    // Builds one array with two root objects: the rig, then a chest whose "Lid" child the prop
    // clips turn. With playAutomatically off, the lid waits for Play.
    ASSERT_EQ(w.t.Load("[" + Humanoid("Girl", "humanoid/CutsceneGirl") + R"(,
        {"name": "HideChest", "components": [{"type": "Animation", "playAutomatically": false,
                                          "clips": ["props/ChestOpen", "props/ChestClose"]}],
         "children": [{"name": "Lid"}]}])"),
              "");
    auto* girl = w.t.Get<Animator>("Girl");
    // The path repeats the nesting in Humanoid, so moving or renaming a joint there breaks this
    // lookup.
    Transform& head = w.t.Find("Girl/Hips/Spine/Chest/Neck/Head")->transform();
    for (const char* s : {"idle", "stand", "walk", "Nervous look", "run", "fear look"}) {
        // Play enters the state by name without any parameter, and a single step is enough for it
        // to be reported as current.
        girl->Play(s);
        w.t.Step();
        EXPECT_EQ(girl->GetCurrentStateInfo(0).name, s);
    }
    girl->Play("Nervous look");
    float widest = 0;
    for (int i = 0; i < 180; ++i) {
        w.t.Step();
        // A yaw may be read as 340 where the head is turned 20 degrees the other way. The
        // difference from 0 taken the short way, without its sign, treats both sides alike.
        widest = std::max(widest, std::fabs(DeltaAngle(0, head.localEulerAngles().y)));
    }
    EXPECT_GT(widest, 20) << "she looks around";
    EXPECT_FALSE(Log::Contains("no child at that path")) << "the clips fit the conventional rig";

    auto* chest = w.t.Get<Animation>("HideChest");
    ASSERT_NE(chest, nullptr);
    Transform& lid = w.t.Find("HideChest/Lid")->transform();
    ASSERT_TRUE(chest->Play("ChestOpen"));
    w.t.StepSeconds(1);
    // Measures the angle between the two rotations instead of comparing Euler angles, which can
    // differ for the same orientation.
    EXPECT_NEAR(Angle(lid.localRotation(), Euler(-100, 0, 0)), 0, 0.1f);
    // The clip has ended by now, and the lid keeps its final pose instead of springing back.
    EXPECT_FALSE(chest->isPlaying());
    chest->Play("ChestClose");
    w.t.StepSeconds(1);
    EXPECT_NEAR(Angle(lid.localRotation(), QuatIdentity()), 0, 0.1f);
}

TEST(AnimContentPlay, PlayerBodyLayersRaiseTheArmsOnlyWithTheirWeight) {
    ContentWorld w;
    ASSERT_EQ(w.t.Load("[" + Humanoid("Body", "humanoid/PlayerBody") + "]"), "");
    auto* anim = w.t.Get<Animator>("Body");
    Transform* arm = anim->GetBoneTransform(HumanBone::RightUpperArm);
    Transform* leg = anim->GetBoneTransform(HumanBone::LeftUpperLeg);
    ASSERT_TRUE(arm && leg);
    anim->SetInteger("MoveState", 1);
    anim->SetFloat("ForwardSpeed", 1);
    anim->SetInteger("ArmsState", 1);
    anim->SetInteger("WeaponType", 4);  // a rifle: each kind of weapon has its own aim
    w.t.StepSeconds(1);
    EXPECT_EQ(anim->GetCurrentStateInfo(0).name, "Run");
    // The second layer follows its own states even while its weight is 0, so "Aim" is already
    // current before it affects the pose.
    EXPECT_EQ(anim->GetCurrentStateInfo(1).name, "Aim");
    const float relaxed = Angle(arm->localRotation(), QuatIdentity());
    EXPECT_LT(relaxed, 45) << "the torso layer starts at weight 0: the run swings the arm";
    anim->SetLayerWeight(1, 1);
    // A new weight shows in the pose only after an update. One step suffices, because the layer
    // has been in "Aim" all along and has nothing left to blend.
    w.t.Step();
    EXPECT_NEAR(Angle(arm->localRotation(), Euler(-80, 0, -10)), 0, 1) << "aimed by the torso layer";
    float swing = 0;
    // The torso layer is at full weight during these 40 steps, so a wide swing shows that it
    // leaves the legs to the first layer.
    for (int i = 0; i < 40; ++i) {
        w.t.Step();
        swing = std::max(swing, Angle(leg->localRotation(), QuatIdentity()));
    }
    EXPECT_GT(swing, 25) << "while the legs keep running";
}

TEST(AnimContentPlay, PlayerBodyHoldsEachKindOfWeaponItsOwnWay) {
    // The torso name is the state expected on layer 1 for that pair of parameters.
    struct Case { int weaponType, armsState; const char* torso; };
    // Both values decide the state. Type 6 gives "CarryBow", "AimBow" and "Fire" for arms 0, 1 and
    // 2, while types 5 and 7 share the plain "Aim".
    const Case cases[] = {
        {0, 0, "Relaxed"}, {0, 1, "Guard"},     {1, 0, "CarryMelee"}, {2, 1, "AimMelee"}, {3, 0, "CarryPistol"},
        {3, 1, "AimPistol"}, {4, 0, "Carry"}, {5, 1, "Aim"},         {6, 0, "CarryBow"},  {6, 1, "AimBow"},
        {7, 1, "Aim"},     {4, 3, "Reload"},  {6, 2, "Fire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.weaponType) + ", arms " + std::to_string(c.armsState));
        // A new world for each case starts the controller afresh, so no result depends on the
        // state left by the case before.
        ContentWorld w;
        ASSERT_EQ(w.t.Load("[" + Humanoid("Body", "humanoid/PlayerBody") + "]"), "");
        auto* anim = w.t.Get<Animator>("Body");
        anim->SetInteger("WeaponType", c.weaponType);
        anim->SetInteger("ArmsState", c.armsState);
        w.t.StepSeconds(0.5f);
        EXPECT_EQ(anim->GetCurrentStateInfo(1).name, c.torso);
    }
}

TEST(AnimContentPlay, PlayerBodyClimbsOnALadderWhateverTheStance) {
    ContentWorld w;
    ASSERT_EQ(w.t.Load("[" + Humanoid("Body", "humanoid/PlayerBody") + "]"), "");
    auto* anim = w.t.Get<Animator>("Body");
    // Stays set through the whole test. Climbing has to win over it, and "Walk" has to come back
    // from it once climbing ends.
    anim->SetInteger("MoveDir", 1);
    anim->SetBool("Climbing", true);
    w.t.StepSeconds(0.5f);
    EXPECT_EQ(anim->GetCurrentStateInfo(0).name, "Climb");
    anim->SetBool("Climbing", false);
    w.t.StepSeconds(0.5f);
    EXPECT_EQ(anim->GetCurrentStateInfo(0).name, "Walk");
    anim->SetInteger("MoveState", 7);
    // Set in the same frame as the new MoveState, so the controller has to choose between climbing
    // and "Dead" while standing in "Walk".
    anim->SetBool("Climbing", true);
    w.t.StepSeconds(0.5f);
    EXPECT_EQ(anim->GetCurrentStateInfo(0).name, "Dead") << "the dead do not climb";
}

}  // namespace
}  // namespace quill
