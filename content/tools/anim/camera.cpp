// The camera rig's walking bob (with its footsteps) and the main camera's one-shot
// motions: jump, landing dip, reloads, melee swings and weapon switch.
#include <cmath>

#include "gen.h"

namespace animgen {
namespace {

const char* const kBob = "QuillomarCamAndWeapAnims.";
const char* const kCamAngles = "QuillomarCameraControl.CameraAnglesAnim";

// One bob cycle is two steps: the camera dips at each footfall (a quarter and three
// quarters in) and sways towards the foot that lands. Amounts are the offsets the rig
// reads: metres for positions, and for angles the per-frame turn the camera adds.
struct BobShape {
    double length;       // seconds per cycle (two steps) at animator speed 1
    double sway, dip;    // camera position: metres sideways, metres down at a step
    double yaw, pitch, roll;
    double weapSway, weapDip, weapPush;
    double weapYaw, weapPitch, weapRoll;
    bool steps;
};

Clip Bob(const BobShape& s) {
    Clip c;
    c.length = s.length;
    c.loop = true;
    const int n = 16;
    auto side = [&](double t) { return Wave(t, s.length); };
    auto down = [&](double t) { return (1 - Wave(t, s.length, 2, 3.14159265358979323846 / 2)) / 2; };
    c.Sample("", std::string(kBob) + "camPosAnim", n, [&](double t) { return Values{s.sway * side(t), -s.dip * down(t), 0}; });
    c.Sample("", std::string(kBob) + "camAngleAnim", n,
             [&](double t) { return Values{s.yaw * side(t), s.pitch * down(t), s.roll * side(t)}; });
    c.Sample("", std::string(kBob) + "weapPosAnim", n,
             [&](double t) { return Values{s.weapSway * side(t), -s.weapDip * down(t), s.weapPush * down(t)}; });
    c.Sample("", std::string(kBob) + "weapAngleAnim", n,
             [&](double t) { return Values{s.weapYaw * side(t), s.weapPitch * down(t), s.weapRoll * side(t)}; });
    if (s.steps) {
        c.Event(s.length / 4, "FootstepSfx");
        c.Event(s.length * 3 / 4, "FootstepSfx");
    }
    return c;
}

// A one-shot motion of the main camera: CameraAnglesAnim (pitch, yaw, roll) over time.
Clip CameraMotion(double length, const std::function<Values(double)>& angles) {
    Clip c;
    c.length = length;
    c.Sample("", kCamAngles, 24, angles);
    return c;
}

}  // namespace

void AddCamera(Output& out) {
    // Dips hit their lowest at a quarter and three quarters of the cycle (cosine of two
    // cycles phased so that it starts level).
    out.AddClip("camera/BobIdle", [] {
        Clip c;
        c.length = 3;
        c.loop = true;
        auto breath = [](double t) { return (1 - std::cos(2 * 3.14159265358979323846 * t / 3)) / 2; };
        c.Sample("", std::string(kBob) + "camPosAnim", 12, [&](double t) { return Values{0, -0.004 * breath(t), 0}; });
        c.Sample("", std::string(kBob) + "camAngleAnim", 12, [&](double t) { return Values{0, 0.01 * breath(t), 0}; });
        c.Sample("", std::string(kBob) + "weapPosAnim", 12,
                 [&](double t) { return Values{0.0015 * Wave(t, 3), -0.003 * breath(t), 0}; });
        c.Sample("", std::string(kBob) + "weapAngleAnim", 12,
                 [&](double t) { return Values{0, 0.05 * breath(t), 0.04 * Wave(t, 3)}; });
        return c;
    }());
    out.AddClip("camera/BobWalk", Bob({1.0, 0.035, 0.045, 0.025, 0.04, 0.05, 0.01, 0.012, 0.004, 0.2, 0.25, 0.35, true}));
    out.AddClip("camera/BobSprint",
                Bob({0.62, 0.06, 0.08, 0.055, 0.09, 0.11, 0.02, 0.022, 0.006, 0.45, 0.55, 0.7, true}));
    out.AddController(
        "camera/CamAndWeapBob",
        Controller(Json::array({Param("Walking", "Bool"), Param("Sprinting", "Bool"), Param("Idle", "Bool", true)}),
                   Json::array({Layer("Base", 1, "Idle",
                                      Json::array({State("Idle", "camera/BobIdle"), State("Walking", "camera/BobWalk"),
                                                   State("Sprinting", "camera/BobSprint")}),
                                      Json::array({On("Any", "Sprinting", Json::array({Cond("Sprinting", "If")}), 0.2),
                                                   On("Any", "Walking", Json::array({Cond("Walking", "If")}), 0.2),
                                                   On("Any", "Idle", Json::array({Cond("Idle", "If")}), 0.25)}))})));

    out.AddClip("camera/CamJump", CameraMotion(0.4, [](double t) { return Values{-0.12 * Bump(t, 0, 0.3), 0, 0}; }));
    out.AddClip("camera/CamLand", CameraMotion(0.45, [](double t) {
                    return Values{0.3 * Bump(t, 0, 0.3) - 0.06 * Bump(t, 0.3, 0.45), 0, 0.04 * Bump(t, 0, 0.3)};
                }));
    struct Reload {
        const char* name;
        double length, pitch, roll, yaw;
    };
    for (const Reload& r : {Reload{"CamReloadPistol", 1.0, 0.06, 0.1, 0}, Reload{"CamReloadMP5", 1.8, 0.07, 0.12, 0.02},
                            Reload{"CamReloadAK47", 2.25, 0.08, 0.14, 0.04}}) {
        // Tip the view towards the magazine coming out, then back as the new one goes in.
        const double L = r.length;
        out.AddClip(std::string("camera/") + r.name, CameraMotion(L, [=](double t) {
                        return Values{r.pitch * Bump(t, 0.1 * L, 0.45 * L) - 0.8 * r.pitch * Bump(t, 0.55 * L, 0.9 * L),
                                      r.yaw * Bump(t, 0.15 * L, 0.5 * L),
                                      r.roll * Bump(t, 0.05 * L, 0.45 * L) - 0.8 * r.roll * Bump(t, 0.5 * L, 0.95 * L)};
                    }));
    }
    out.AddClip("camera/CamReloadSingle", CameraMotion(0.5, [](double t) {
                    return Values{0.08 * Bump(t, 0, 0.25) - 0.05 * Bump(t, 0.25, 0.5), 0, 0.05 * Bump(t, 0, 0.35)};
                }));
    for (int side : {-1, 1}) {
        // The view follows the swing: wound up one way, carried through the other.
        out.AddClip(side < 0 ? "camera/CamMeleeSwingLeft" : "camera/CamMeleeSwingRight", CameraMotion(0.5, [=](double t) {
                        return Values{0.05 * Bump(t, 0.05, 0.3),
                                      side * (0.25 * Bump(t, 0.08, 0.3) - 0.15 * Bump(t, 0.3, 0.5)) - side * 0.08 * Bump(t, 0, 0.1),
                                      -side * (0.15 * Bump(t, 0.05, 0.28) - 0.1 * Bump(t, 0.28, 0.5))};
                    }));
    }
    out.AddClip("camera/CamSwitch", CameraMotion(0.5, [](double t) {
                    return Values{0.12 * Bump(t, 0, 0.25) - 0.06 * Bump(t, 0.25, 0.5), 0, 0};
                }));

    const char* const motions[] = {"CamJump", "CamLand", "CamReloadPistol", "CamReloadMP5", "CamReloadAK47",
                                   "CamReloadSingle", "CamMeleeSwingLeft", "CamMeleeSwingRight", "CamSwitch"};
    Json params = Json::array({Param("CamIdle", "Trigger")});
    Json states = Json::array({State("CamIdle")});
    Json transitions = Json::array({OnTrigger("CamIdle", "CamIdle", 0.1)});
    for (const char* m : motions) {
        params.push_back(Param(m, "Trigger"));
        states.push_back(State(m, std::string("camera/") + m));
        transitions.push_back(OnTrigger(m, m, 0.05));
        transitions.push_back(AtEnd(m, "CamIdle", 0.05));
    }
    out.AddController("camera/MainCamera", Controller(params, Json::array({Layer("Base", 1, "CamIdle", states, transitions)})));
}

}  // namespace animgen
