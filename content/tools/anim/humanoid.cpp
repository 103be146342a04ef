// The humanoid bodies: NPC idle, walk, run, attack and death, the intro girl's stand,
// walk, run and looks, and the player's body model (legs, torso and off-hand layers).
//
// Every clip is relative and turns the bones of the conventional rig (Hips, Spine,
// Chest, Neck, Head, Left/Right Upper/Lower Arm, Left/Right Upper/Lower Leg) from their
// rest pose: standing, arms hanging. +X swings a hanging limb backwards and leans the
// spine forwards; +Y turns to the right; +Z rolls the top of a bone to the left.
#include <algorithm>
#include <cmath>
#include <map>

#include "gen.h"

namespace animgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

const std::string kHips = "Hips";
const std::string kSpine = kHips + "/Spine";
const std::string kChest = kSpine + "/Chest";
const std::string kNeck = kChest + "/Neck";
const std::string kHead = kNeck + "/Head";
const std::string kLUpperArm = kChest + "/LeftUpperArm", kLLowerArm = kLUpperArm + "/LeftLowerArm";
const std::string kRUpperArm = kChest + "/RightUpperArm", kRLowerArm = kRUpperArm + "/RightLowerArm";
const std::string kLUpperLeg = kHips + "/LeftUpperLeg", kLLowerLeg = kLUpperLeg + "/LeftLowerLeg";
const std::string kRUpperLeg = kHips + "/RightUpperLeg", kRLowerLeg = kRUpperLeg + "/RightLowerLeg";

// One frame of a body: Euler offsets per bone and the hips' offset in metres.
struct Pose {
    std::map<std::string, Values> turn;
    Values hips{0, 0, 0};
    Values& operator[](const std::string& bone) {
        auto it = turn.find(bone);
        if (it == turn.end()) it = turn.emplace(bone, Values{0, 0, 0}).first;
        return it->second;
    }
};

using PoseFn = std::function<void(double t, Pose& p)>;

// Samples a pose function into a clip: bones that never move are left out, so a layer
// that plays the clip leaves them to the layers below.
Clip Body(double length, bool loop, int segments, const PoseFn& f) {
    std::vector<Pose> frames;
    for (int i = 0; i <= segments; ++i) {
        Pose p;
        f(length * i / segments, p);
        frames.push_back(std::move(p));
    }
    Clip c;
    c.length = length;
    c.loop = loop;
    c.relative = true;
    auto moves = [](const Values& v) { return std::any_of(v.begin(), v.end(), [](double x) { return std::fabs(x) > 1e-4; }); };
    bool hipsMove = false;
    for (const Pose& p : frames) hipsMove = hipsMove || moves(p.hips);
    if (hipsMove) {
        Track& t = c.Add(kHips, "position");
        for (int i = 0; i <= segments; ++i) t.Key(length * i / segments, frames[size_t(i)].hips);
    }
    std::map<std::string, bool> bones;
    for (const Pose& p : frames)
        for (const auto& [bone, v] : p.turn) bones[bone] = bones[bone] || moves(v);
    for (const auto& [bone, moving] : bones) {
        if (!moving) continue;
        Track& t = c.Add(bone, "rotation");
        for (int i = 0; i <= segments; ++i) {
            const auto it = frames[size_t(i)].turn.find(bone);
            t.Key(length * i / segments, it == frames[size_t(i)].turn.end() ? Values{0, 0, 0} : it->second);
        }
    }
    return c;
}

// A gait cycle of two steps; phase 0 has the legs together, the left leg swinging forward.
struct Gait {
    double length, thigh, thighLean, knee, kneeRest, arm, elbow, lean, bob, twist;
};

void GaitPose(const Gait& g, double t, Pose& p) {
    const double s = Wave(t, g.length), c = std::cos(2 * kPi * t / g.length);
    p[kLUpperLeg][0] = -g.thigh * s - g.thighLean;
    p[kRUpperLeg][0] = g.thigh * s - g.thighLean;
    // The knee of the leg swinging through bends most at mid-swing.
    p[kLLowerLeg][0] = g.kneeRest + g.knee * std::max(0.0, c);
    p[kRLowerLeg][0] = g.kneeRest + g.knee * std::max(0.0, -c);
    p[kLUpperArm][0] = g.arm * s;
    p[kRUpperArm][0] = -g.arm * s;
    p[kLUpperArm][2] = -5;
    p[kRUpperArm][2] = 5;
    p[kLLowerArm][0] = -g.elbow;
    p[kRLowerArm][0] = -g.elbow;
    p[kSpine][0] = g.lean;
    p[kSpine][1] = -0.6 * g.twist * s;
    p[kHips][1] = g.twist * s;
    p[kHead][1] = 0.2 * g.twist * s;
    p.hips = {0, -g.bob * s * s, 0};
}

const Gait kWalk{1.0, 25, 0, 30, 5, 18, 15, 3, 0.025, 6};
const Gait kRun{0.66, 42, 10, 70, 15, 35, 75, 12, 0.05, 8};
const Gait kCrouchWalk{1.2, 18, 55, 20, 75, 10, 30, 22, 0.01, 4};

void IdlePose(double t, Pose& p) {
    const double breath = (1 - std::cos(2 * kPi * t / 3)) / 2;
    p[kChest][0] = -1.5 * breath;
    p[kSpine][0] = 1;
    p[kLUpperArm][2] = -6 + 1.0 * breath;
    p[kRUpperArm][2] = 6 - 1.0 * breath;
    p[kLLowerArm][0] = -10;
    p[kRLowerArm][0] = -10;
    p[kNeck][0] = 2;
    p[kHead][1] = 3 * Wave(t, 3);
    p.hips = {0, -0.005 * breath, 0};
}

// Both arms brought up to hold a weapon at the shoulder, turned a little into the aim.
void AimPose(double a, Pose& p) {
    p[kRUpperArm][0] = -80 * a;
    p[kRUpperArm][2] = -10 * a;
    p[kRLowerArm][0] = -15 * a;
    p[kLUpperArm][0] = -70 * a;
    p[kLUpperArm][2] = 30 * a;
    p[kLLowerArm][0] = -35 * a;
    p[kSpine][1] = 10 * a;
    p[kChest][1] = 10 * a;
    p[kHead][1] = -15 * a;
    p[kHead][0] = 5 * a;
}

// The armed characters' rig rests with the rifle at low ready (elbows bent, barrel level at
// the hip), so their aim lifts the elbows and opens them by as much: the barrel stays level
// and comes up to the chest, the left hand under it. The shoulder pose above would turn
// these forearms, and the barrel, straight up.
void GunnerAimPose(double a, Pose& p) {
    p[kRUpperArm][0] = -55 * a;
    p[kRLowerArm][0] = 47 * a;
    p[kLUpperArm][0] = -34 * a;
    p[kLUpperArm][2] = 8 * a;
    p[kLLowerArm][0] = 66 * a;
}

// Arms crossed in front of the body, for a frightened stance.
void HugPose(double a, Pose& p) {
    p[kLUpperArm][0] = -20 * a;
    p[kLUpperArm][2] = 15 * a;
    p[kLLowerArm][0] = -80 * a;
    p[kRUpperArm][0] = -20 * a;
    p[kRUpperArm][2] = -15 * a;
    p[kRLowerArm][0] = -80 * a;
}

void DeathPose(double t, Pose& p) {
    const double u = Ease(t, 0, 1.0);
    p[kHips][0] = -85 * u;  // falls on its back
    p.hips = {0, -0.8 * u, -0.3 * u};
    p[kLUpperLeg][0] = -25 * Bump(t, 0.1, 1.0) - 10 * u;
    p[kRUpperLeg][0] = -15 * Bump(t, 0.15, 1.0) - 5 * u;
    p[kLLowerLeg][0] = 45 * Bump(t, 0.1, 1.0) + 10 * u;
    p[kRLowerLeg][0] = 35 * Bump(t, 0.15, 1.0) + 5 * u;
    p[kLUpperArm][2] = -70 * u;
    p[kRUpperArm][2] = 70 * u;
    p[kLUpperArm][0] = -20 * u;
    p[kRUpperArm][0] = -10 * u;
    p[kSpine][0] = -5 * u;
    p[kHead][0] = -15 * u;
    p[kHead][1] = 20 * u;
}

Json Is(const std::string& p, int v) { return Cond(p, "Equals", v); }

// How the arms hold each kind of weapon, aimed (a = 1) or carried low (the same pose at a
// smaller share): the pistol at arm's length in both hands, the knife up before the face,
// the bow held out in the left hand with the right drawing back, long guns at the shoulder.
void PistolPose(double a, Pose& p) {
    p[kRUpperArm][0] = -85 * a;
    p[kRUpperArm][2] = -5 * a;
    p[kRLowerArm][0] = -5 * a;
    p[kLUpperArm][0] = -80 * a;
    p[kLUpperArm][2] = 25 * a;
    p[kLLowerArm][0] = -20 * a;
    p[kHead][0] = 3 * a;
}
void MeleePose(double a, Pose& p) {
    p[kRUpperArm][0] = -50 * a;
    p[kRUpperArm][2] = -15 * a;
    p[kRLowerArm][0] = -85 * a;
    p[kLUpperArm][0] = -40 * a;
    p[kLUpperArm][2] = 20 * a;
    p[kLLowerArm][0] = -100 * a;
    p[kChest][1] = -10 * a;
}
void BowPose(double a, Pose& p) {
    p[kLUpperArm][0] = -88 * a;
    p[kLUpperArm][2] = 10 * a;
    p[kLLowerArm][0] = -3 * a;
    p[kRUpperArm][0] = -80 * a;
    p[kRUpperArm][2] = -50 * a;
    p[kRLowerArm][0] = -120 * a;
    p[kChest][1] = -35 * a;
    p[kHead][1] = 30 * a;
}
void UnarmedGuardPose(double a, Pose& p) {
    p[kRUpperArm][0] = -35 * a;
    p[kRLowerArm][0] = -110 * a;
    p[kLUpperArm][0] = -40 * a;
    p[kLLowerArm][0] = -115 * a;
}

}  // namespace

void AddHumanoids(Output& out) {
    out.AddClip("humanoid/HumanIdle", Body(3, true, 12, IdlePose));
    out.AddClip("humanoid/HumanWalk", Body(kWalk.length, true, 16, [](double t, Pose& p) { GaitPose(kWalk, t, p); }));
    out.AddClip("humanoid/HumanRun", Body(kRun.length, true, 16, [](double t, Pose& p) { GaitPose(kRun, t, p); }));
    // Raises the weapon, fires with a kick at 0.25 s, stays aimed for the next shot.
    out.AddClip("humanoid/HumanAttack", Body(0.8, false, 16, [](double t, Pose& p) {
                    AimPose(Ease(t, 0, 0.15), p);
                    const double kick = Bump(t, 0.2, 0.4);
                    p[kRUpperArm][0] -= 15 * kick;
                    p[kLUpperArm][0] -= 12 * kick;
                    p[kSpine][0] = -4 * kick;
                }));
    // The same shot from the low-ready rest of the armed characters; the kick lifts the muzzle.
    out.AddClip("humanoid/GunnerAttack", Body(0.8, false, 16, [](double t, Pose& p) {
                    GunnerAimPose(Ease(t, 0, 0.15), p);
                    const double kick = Bump(t, 0.2, 0.4);
                    p[kRLowerArm][0] -= 6 * kick;
                    p[kLLowerArm][0] -= 6 * kick;
                    p[kSpine][0] = -3 * kick;
                }));
    out.AddClip("humanoid/HumanDeath", Body(1.2, false, 12, DeathPose));

    const auto npc = [&](const std::string& name, const std::string& attack) {
        out.AddController(
            name, Controller(Json::array({Param("AnimState", "Int"), Param("Attack", "Trigger")}),
                             Json::array({Layer("Base", 1, "Idle",
                                                Json::array({State("Idle", "humanoid/HumanIdle"),
                                                             State("Walk", "humanoid/HumanWalk"),
                                                             State("Run", "humanoid/HumanRun"), State("Attack", attack)}),
                                                Json::array({OnTrigger("Attack", "Attack", 0.1),
                                                             On("Any", "Idle", Json::array({Is("AnimState", 0)}), 0.25),
                                                             On("Any", "Walk", Json::array({Is("AnimState", 1)}), 0.2),
                                                             On("Any", "Run", Json::array({Is("AnimState", 2)}), 0.2)}))})));
    };
    npc("humanoid/Npc", "humanoid/HumanAttack");
    npc("humanoid/NpcGunner", "humanoid/GunnerAttack");

    // --- the intro girl: states played by name ---
    out.AddClip("humanoid/HumanStand", Body(2, false, 16, [](double t, Pose& p) {
                    const double v = 1 - Ease(t, 0.2, 1.8);  // 1 crouched, 0 standing
                    p.hips = {0, -0.45 * v, -0.15 * v};
                    p[kLUpperLeg][0] = -90 * v;
                    p[kRUpperLeg][0] = -90 * v;
                    p[kLLowerLeg][0] = 95 * v;
                    p[kRLowerLeg][0] = 95 * v;
                    p[kSpine][0] = 25 * v + 10 * Bump(t, 0.2, 1.4);
                    p[kLUpperArm][0] = -20 * v;
                    p[kRUpperArm][0] = -20 * v;
                    p[kLLowerArm][0] = -40 * v;
                    p[kRLowerArm][0] = -40 * v;
                }));
    out.AddClip("humanoid/GirlNervousLook", [] {
        // Looks left, holds, looks right, holds, back to the front; arms held close.
        auto look = [](double t) {
            const double left = Ease(t, 0, 0.5) - Ease(t, 1.2, 1.7);
            const double right = Ease(t, 1.2, 1.7) - Ease(t, 2.4, 3.0);
            return -50 * left + 50 * right;
        };
        return Body(3, true, 30, [=](double t, Pose& p) {
            const double y = look(t);
            p[kHead][1] = 0.55 * y;
            p[kNeck][1] = 0.25 * y;
            p[kChest][1] = 0.2 * y;
            p[kHead][0] = 5 * std::fabs(y) / 50;
            HugPose(1, p);
            p.hips = {0.01 * y / 50, 0, 0};
        });
    }());
    out.AddClip("humanoid/GirlFearLook", Body(1, false, 20, [](double t, Pose& p) {
                    // Turns to look back over the right shoulder, startled, arms up.
                    const double a = Ease(t, 0, 0.25);
                    p[kHead][1] = 48 * a;
                    p[kNeck][1] = 24 * a;
                    p[kChest][1] = 30 * a;
                    p[kSpine][1] = 18 * a;
                    p[kSpine][0] = -10 * Bump(t, 0, 0.5);
                    const double arms = Ease(t, 0, 0.2);
                    p[kLUpperArm][0] = -60 * arms;
                    p[kRUpperArm][0] = -60 * arms;
                    p[kLLowerArm][0] = -90 * arms;
                    p[kRLowerArm][0] = -90 * arms;
                    p.hips = {0, -0.03 * Bump(t, 0, 0.4), -0.05 * a};
                }));
    out.AddController(
        "humanoid/CutsceneGirl",
        Controller(Json::array(),
                   Json::array({Layer("Base", 1, "idle",
                                      Json::array({State("idle", "humanoid/HumanIdle"), State("stand", "humanoid/HumanStand"),
                                                   State("walk", "humanoid/HumanWalk"),
                                                   State("Nervous look", "humanoid/GirlNervousLook"),
                                                   State("run", "humanoid/HumanRun"),
                                                   State("fear look", "humanoid/GirlFearLook")}),
                                      Json::array())})));

    // --- the car intro: seated in the open door of the car, then up, walking, a look round, running ---
    out.AddClip("humanoid/HumanSeated", Body(4, true, 16, [](double t, Pose& p) {
                    // The stand clip's first pose, slumped, breathing, the head sinking and lifting.
                    const double breath = Wave(t, 4);
                    p.hips = {0, -0.45, -0.15};
                    p[kLUpperLeg][0] = -90;
                    p[kRUpperLeg][0] = -90;
                    p[kLLowerLeg][0] = 95;
                    p[kRLowerLeg][0] = 95;
                    p[kSpine][0] = 25 + 3 * breath;
                    p[kHead][0] = 12 + 6 * breath;
                    p[kLUpperArm][0] = -20;
                    p[kRUpperArm][0] = -20;
                    p[kLLowerArm][0] = -40;
                    p[kRLowerArm][0] = -40;
                }));
    out.AddController(
        "humanoid/CutsceneCar",
        Controller(Json::array(),
                   Json::array({Layer("Base", 1, "idle",
                                      Json::array({State("idle", "humanoid/HumanSeated"), State("stand", "humanoid/HumanStand"),
                                                   State("walk", "humanoid/HumanWalk"),
                                                   State("Nervous look", "humanoid/GirlNervousLook"),
                                                   State("run", "humanoid/HumanRun")}),
                                      Json::array())})));

    // --- the player's body model ---
    out.AddClip("humanoid/HumanCrouch", Body(kCrouchWalk.length, true, 16, [](double t, Pose& p) {
                    GaitPose(kCrouchWalk, t, p);
                    p.hips[1] -= 0.35;
                }));
    out.AddClip("humanoid/HumanAir", Body(1, true, 1, [](double, Pose& p) {
                    p[kLUpperLeg][0] = -40;
                    p[kRUpperLeg][0] = -20;
                    p[kLLowerLeg][0] = 60;
                    p[kRLowerLeg][0] = 40;
                    p[kLUpperArm][2] = -25;
                    p[kRUpperArm][2] = 25;
                }));
    out.AddClip("humanoid/HumanSwim", Body(1.6, true, 16, [](double t, Pose& p) {
                    const double s = Wave(t, 1.6);
                    p[kHips][0] = 70;
                    p[kLUpperLeg][0] = 15 * s;
                    p[kRUpperLeg][0] = -15 * s;
                    p[kLLowerLeg][0] = 20 + 10 * s;
                    p[kRLowerLeg][0] = 20 - 10 * s;
                    p[kLUpperArm][0] = -150 + 40 * s;
                    p[kRUpperArm][0] = -150 + 40 * s;
                    p[kLUpperArm][2] = -(30 + 30 * s);
                    p[kRUpperArm][2] = 30 + 30 * s;
                    p[kLLowerArm][0] = -30;
                    p[kRLowerArm][0] = -30;
                    p[kHead][0] = -50;
                }));
    out.AddClip("humanoid/HumanProne", Body(1.4, true, 16, [](double t, Pose& p) {
                    const double s = Wave(t, 1.4);
                    p[kHips][0] = 85;  // face down
                    p.hips = {0, -0.8, 0};
                    p[kLUpperLeg][0] = 8 * s;
                    p[kRUpperLeg][0] = -8 * s;
                    p[kLUpperArm][0] = -150 - 10 * s;
                    p[kRUpperArm][0] = -150 + 10 * s;
                    p[kLLowerArm][0] = -40 - 15 * s;
                    p[kRLowerArm][0] = -40 + 15 * s;
                    p[kHead][0] = -70;
                }));
    out.AddClip("humanoid/TorsoAim", Body(1, true, 1, [](double, Pose& p) { AimPose(1, p); }));
    out.AddClip("humanoid/TorsoAimPistol", Body(1, true, 1, [](double, Pose& p) { PistolPose(1, p); }));
    out.AddClip("humanoid/TorsoAimMelee", Body(1, true, 1, [](double, Pose& p) { MeleePose(1, p); }));
    out.AddClip("humanoid/TorsoAimBow", Body(1, true, 1, [](double, Pose& p) { BowPose(1, p); }));
    out.AddClip("humanoid/TorsoGuard", Body(1, true, 1, [](double, Pose& p) { UnarmedGuardPose(1, p); }));
    // Carried at the low ready between shots.
    out.AddClip("humanoid/TorsoCarry", Body(1, true, 1, [](double, Pose& p) {
                    AimPose(0.75, p);
                    p[kRUpperArm][0] += 35;
                    p[kLUpperArm][0] += 30;
                    p[kSpine][1] = p[kChest][1] = p[kHead][1] = 0;
                }));
    out.AddClip("humanoid/TorsoCarryPistol", Body(1, true, 1, [](double, Pose& p) {
                    p[kRUpperArm][0] = -20;
                    p[kRLowerArm][0] = -40;
                }));
    out.AddClip("humanoid/TorsoCarryMelee", Body(1, true, 1, [](double, Pose& p) {
                    p[kRUpperArm][0] = -15;
                    p[kRLowerArm][0] = -55;
                }));
    out.AddClip("humanoid/TorsoCarryBow", Body(1, true, 1, [](double, Pose& p) {
                    p[kLUpperArm][0] = -25;
                    p[kLUpperArm][2] = 10;
                    p[kLLowerArm][0] = -30;
                }));
    // Hands over hands up the rungs, the knees rising in turn.
    out.AddClip("humanoid/HumanClimb", Body(1.2, true, 16, [](double t, Pose& p) {
                    const double s = Wave(t, 1.2);
                    p[kLUpperArm][0] = -150 + 25 * s;
                    p[kRUpperArm][0] = -150 - 25 * s;
                    p[kLLowerArm][0] = -30 - 20 * s;
                    p[kRLowerArm][0] = -30 + 20 * s;
                    p[kLUpperLeg][0] = -45 - 30 * s;
                    p[kRUpperLeg][0] = -45 + 30 * s;
                    p[kLLowerLeg][0] = 60 + 30 * s;
                    p[kRLowerLeg][0] = 60 - 30 * s;
                    p[kHead][0] = -15;
                    p.hips = {0, -0.1, 0.05};
                }));
    out.AddClip("humanoid/TorsoFire", Body(0.4, false, 12, [](double t, Pose& p) {
                    AimPose(1, p);
                    const double kick = t < 0.04 ? t / 0.04 : 1 - Ease(t, 0.04, 0.4);
                    p[kRUpperArm][0] -= 12 * kick;
                    p[kLUpperArm][0] -= 10 * kick;
                    p[kChest][0] = -3 * kick;
                }));
    out.AddClip("humanoid/TorsoReload", Body(2.25, false, 18, [](double t, Pose& p) {
                    AimPose(0.7, p);
                    // The left hand goes down to the belt and back up to the weapon.
                    const double down = Ease(t, 0.2, 0.6) - Ease(t, 0.9, 1.3);
                    p[kLUpperArm][0] = -49 + 35 * down;
                    p[kLLowerArm][0] = -25 - 20 * down;
                    p[kHead][0] = 5 + 15 * Bump(t, 0.1, 2.0);
                }));
    out.AddClip("humanoid/TorsoSwitch", Body(0.3, false, 6, [](double t, Pose& p) { AimPose(0.3 * (1 - Ease(t, 0, 0.3)), p); }));
    out.AddClip("humanoid/TorsoBlock", Body(1, true, 1, [](double, Pose& p) {
                    p[kLUpperArm][0] = -60;
                    p[kRUpperArm][0] = -60;
                    p[kLUpperArm][2] = 40;
                    p[kRUpperArm][2] = -40;
                    p[kLLowerArm][0] = -100;
                    p[kRLowerArm][0] = -100;
                }));
    out.AddClip("humanoid/OffhandPunch", Body(0.4, false, 12, [](double t, Pose& p) {
                    const double out = Bump(t, 0, 0.3);
                    p[kLUpperArm][0] = -85 * out;
                    p[kLLowerArm][0] = -90 + 85 * out;
                    p[kChest][1] = -15 * out;
                }));
    out.AddClip("humanoid/OffhandPull", Body(0.3, false, 6, [](double t, Pose& p) {
                    const double a = Ease(t, 0, 0.3);
                    p[kLUpperArm][0] = -150 * a;
                    p[kLLowerArm][0] = -60 * a;
                    p[kChest][1] = 20 * a;
                }));
    out.AddClip("humanoid/OffhandThrow", Body(0.5, false, 10, [](double t, Pose& p) {
                    const double a = 1 - Ease(t, 0, 0.2);
                    p[kLUpperArm][0] = -150 * a - 60 * (1 - a) * (1 - Ease(t, 0.2, 0.5));
                    p[kLLowerArm][0] = -60 * a;
                    p[kChest][1] = 20 * a - 20 * Bump(t, 0.1, 0.45);
                }));

    Json params = Json::array({Param("MoveX", "Float"), Param("MoveY", "Float"), Param("StrafeAmt", "Float"),
                               Param("MoveDir", "Int"), Param("ProneTransition", "Int"), Param("MoveState", "Int"),
                               Param("SwimBlend", "Float"), Param("ForwardSpeed", "Float"), Param("WeaponType", "Int"),
                               Param("ShotgunAnim", "Bool"), Param("OffhandMeleeBash", "Bool"), Param("ArmsState", "Int"),
                               Param("Climbing", "Bool")});
    for (const char* t : {"Pull", "Fire", "BowPull", "Throw", "SwingLeft", "SwingRight", "OffhandMelee", "ReloadSingle",
                          "ReloadLast"})
        params.push_back(Param(t, "Trigger"));
    // Gaits play at the walker's forward speed (backwards when it is negative).
    auto paced = [](const char* name, const char* clip) {
        Json s = State(name, clip);
        s["speedParameter"] = "ForwardSpeed";
        return s;
    };
    // On a ladder the climb plays whatever the stance says; off it the stances take over.
    auto offLadder = [](Json conds) {
        conds.push_back(Cond("Climbing", "IfNot"));
        return conds;
    };
    Json legs = Layer(
        "Base", 1, "Idle",
        Json::array({State("Idle", "humanoid/HumanIdle"), paced("Walk", "humanoid/HumanWalk"),
                     paced("Run", "humanoid/HumanRun"), paced("Crouch", "humanoid/HumanCrouch"),
                     State("Air", "humanoid/HumanAir"), State("Swim", "humanoid/HumanSwim"),
                     paced("Prone", "humanoid/HumanProne"), State("Dead", "humanoid/HumanDeath"),
                     State("Climb", "humanoid/HumanClimb")}),
        Json::array({On("Any", "Dead", Json::array({Is("MoveState", 7)}), 0.2),
                     On("Any", "Climb", Json::array({Cond("Climbing", "If"), Cond("MoveState", "NotEqual", 7)}), 0.2),
                     On("Any", "Air", offLadder(Json::array({Is("MoveState", 3)})), 0.2),
                     On("Any", "Swim", offLadder(Json::array({Is("MoveState", 4)})), 0.3),
                     On("Any", "Swim", offLadder(Json::array({Is("MoveState", 5)})), 0.3),
                     On("Any", "Prone", offLadder(Json::array({Is("MoveState", 6)})), 0.4),
                     On("Any", "Crouch", offLadder(Json::array({Is("MoveState", 2)})), 0.25),
                     On("Any", "Run", offLadder(Json::array({Is("MoveState", 1)})), 0.2),
                     On("Any", "Walk", offLadder(Json::array({Is("MoveState", 0), Cond("MoveDir", "NotEqual", 0)})), 0.2),
                     On("Any", "Idle", offLadder(Json::array({Is("MoveState", 0), Is("MoveDir", 0)})), 0.25)}));
    // Weapon types: 0 unarmed, 1-2 melee, 3 pistol, 6 bow, the rest long guns.
    Json torsoStates = Json::array({State("Relaxed"), State("Aim", "humanoid/TorsoAim"), State("Fire", "humanoid/TorsoFire"),
                                    State("Reload", "humanoid/TorsoReload"), State("Switch", "humanoid/TorsoSwitch"),
                                    State("Block", "humanoid/TorsoBlock"), State("AimPistol", "humanoid/TorsoAimPistol"),
                                    State("AimMelee", "humanoid/TorsoAimMelee"), State("AimBow", "humanoid/TorsoAimBow"),
                                    State("Guard", "humanoid/TorsoGuard"), State("Carry", "humanoid/TorsoCarry"),
                                    State("CarryPistol", "humanoid/TorsoCarryPistol"),
                                    State("CarryMelee", "humanoid/TorsoCarryMelee"),
                                    State("CarryBow", "humanoid/TorsoCarryBow")});
    Json torsoMoves = Json::array();
    auto byType = [&](int arms, const char* state, std::initializer_list<int> types, double fade) {
        for (int t : types) torsoMoves.push_back(On("Any", state, Json::array({Is("ArmsState", arms), Is("WeaponType", t)}), fade));
    };
    auto longGun = [&](int arms, const char* state, double fade) {
        torsoMoves.push_back(On("Any", state, Json::array({Is("ArmsState", arms), Cond("WeaponType", "Greater", 3),
                                                            Cond("WeaponType", "NotEqual", 6)}), fade));
    };
    byType(0, "Relaxed", {0}, 0.2);
    byType(0, "CarryMelee", {1, 2}, 0.2);
    byType(0, "CarryPistol", {3}, 0.2);
    byType(0, "CarryBow", {6}, 0.2);
    longGun(0, "Carry", 0.2);
    byType(1, "Guard", {0}, 0.15);
    byType(1, "AimMelee", {1, 2}, 0.15);
    byType(1, "AimPistol", {3}, 0.15);
    byType(1, "AimBow", {6}, 0.15);
    longGun(1, "Aim", 0.15);
    torsoMoves.push_back(On("Any", "Fire", Json::array({Is("ArmsState", 2)}), 0.05));
    torsoMoves.push_back(On("Any", "Reload", Json::array({Is("ArmsState", 3)}), 0.15));
    torsoMoves.push_back(On("Any", "Switch", Json::array({Is("ArmsState", 4)}), 0.1));
    torsoMoves.push_back(On("Any", "Block", Json::array({Is("ArmsState", 5)}), 0.15));
    Json torso = Layer("Torso", 0, "Relaxed", torsoStates, torsoMoves);
    Json offhand = Layer("Offhand", 0, "Empty",
                         Json::array({State("Empty"), State("OffhandMelee", "humanoid/OffhandPunch"),
                                      State("Pull", "humanoid/OffhandPull"), State("Throw", "humanoid/OffhandThrow")}),
                         Json::array({OnTrigger("OffhandMelee", "OffhandMelee", 0.05),
                                      OnTrigger("Pull", "Pull", 0.1),
                                      OnTrigger("Throw", "Throw", 0.05),
                                      AtEnd("OffhandMelee", "Empty", 0.1), AtEnd("Throw", "Empty", 0.15)}));
    out.AddController("humanoid/PlayerBody", Controller(params, Json::array({legs, torso, offhand})));
    // The first-person body has no head or arms to pose: its legs only, and the parameters
    // both bodies share.
    Json fpParams = Json::array();
    for (const Json& param : params)
        for (const char* shared : {"MoveX", "MoveY", "StrafeAmt", "MoveDir", "ProneTransition", "MoveState", "SwimBlend",
                                   "ForwardSpeed", "WeaponType", "Climbing"})
            if (param["name"] == shared) fpParams.push_back(param);
    out.AddController("humanoid/PlayerBodyFirstPerson", Controller(fpParams, Json::array({legs})));
}

}  // namespace animgen
