// The first-person weapons: the weapon model's raise, fire kick, reloads, swings, draws
// and throws; the weapon object's sprint and switch poses; the pivot's jump and landing.
//
// Weapon clips are relative: they offset the pose the model has in its template, so
// one clip serves every model of a kind. The weapon model's animator moves the model
// itself ("") and, where the model has them, its "Magazine", "Slide", "Pump" and "String"
// children.
#include "gen.h"

namespace animgen {
namespace {

using Curve = std::function<Values(double)>;

// A relative clip of the model's own position and rotation (and optional child tracks).
Clip Motion(double length, bool loop, const Curve& position, const Curve& rotation, int segments = 24) {
    // Both tracks use the empty path, so they move the model itself. Callers add child tracks such
    // as "Slide" or "Pump" to the clip this returns.
    Clip c;
    c.length = length;
    c.loop = loop;
    c.relative = true;
    c.Sample("", "position", segments, position);
    c.Sample("", "rotation", segments, rotation);
    return c;
}

// Scale and Mix read exactly the first three components (x, y, z), so they serve positions and
// Euler rotations alike.
Values Scale(const Values& v, double k) { return {v[0] * k, v[1] * k, v[2] * k}; }
// Linear blend with k = 0 giving a and k = 1 giving b. k is not clamped here, so callers pass an
// Ease result.
Values Mix(const Values& a, const Values& b, double k) {
    return {a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k, a[2] + (b[2] - a[2]) * k};
}

// Comes up from below the view, turned, and settles.
Clip Raise(double length, const Values& fromPosition, const Values& fromRotation) {
    // The weight 1 - Ease starts at 1 and falls to 0, so the clip begins at the full offset and
    // ends on the template pose. That lets the move to Idle at the end pass without a jump.
    return Motion(
        length, false, [=](double t) { return Scale(fromPosition, 1 - Ease(t, 0, length)); },
        [=](double t) { return Scale(fromRotation, 1 - Ease(t, 0, length)); }, 12);
}

// Kicks back and up at once, recovers over the clip.
Clip Kick(double length, double back, double pitch, double roll) {
    // The peak comes at a fixed 0.03 seconds whatever the clip's length, so `length` has to be
    // greater than this.
    const double peak = 0.03;
    // One envelope drives position and rotation: a straight climb to 1 at the peak, then an eased
    // fall to 0 at `length`. Both halves give 1 at the peak, so they join without a step.
    auto k = [=](double t) { return t < peak ? t / peak : 1 - Ease(t, peak, length); };
    // The rise is 15% of the push back: with back = 0.035 the weapon moves 0.035 towards -Z and
    // 0.00525 up. Pitch is negated so that a positive argument lifts the front.
    return Motion(
        length, false, [=](double t) { return Values{0, 0.15 * back * k(t), -back * k(t)}; },
        [=](double t) { return Values{-pitch * k(t), 0, roll * k(t)}; });
}

// Tilts the weapon, drops the magazine, brings a new one up and returns.
Clip MagazineReload(double L, const Values& tilt, double drop) {
    // The difference of two eases makes a plateau: it climbs from 0.05 L to 0.2 L, holds at 1, and
    // returns to 0 from 0.8 L to L. With L = 2.25 the tilt is complete at 0.45 s and starts to
    // unwind at 1.8 s.
    Clip c = Motion(
        L, false, [=](double t) { return Values{0, -0.03 * (Ease(t, 0.05 * L, 0.2 * L) - Ease(t, 0.8 * L, L)), 0}; },
        [=](double t) { return Scale(tilt, Ease(t, 0.05 * L, 0.2 * L) - Ease(t, 0.8 * L, L)); });
    Track& mag = c.Add("Magazine", "position", "linear");
    // One child stands for both the old and the new magazine. It leaves only after the tilt is
    // complete at 0.2 L, and the still stretch from 0.35 L to 0.5 L at full drop is where the swap
    // is implied.
    mag.Key(0, {0, 0, 0}).Key(0.25 * L, {0, 0, 0}).Key(0.35 * L, {0, -drop, 0}).Key(0.5 * L, {0, -drop, 0});
    // The new magazine slows for the last 30% of the way and seats at 0.72 L, before the weapon
    // levels from 0.8 L. For the rifle (L = 2.25, drop = 0.2) that is 0.06 below its seat at
    // 1.4625 s and home at 1.62 s.
    mag.Key(0.65 * L, {0, -0.3 * drop, 0}).Key(0.72 * L, {0, 0, 0}).Key(L, {0, 0, 0});
    return c;
}

// A swing that winds up on one side and cuts across to the other; side -1 swings left.
Clip Swing(int side) {
    const double L = 0.5;
    // Only x is mirrored by `side`: side 1 winds up at x = -0.08 and cuts to 0.12, side -1 does
    // the reverse. Height and reach stay the same for both.
    const Values windPos{-side * 0.08, 0.05, -0.02}, cutPos{side * 0.12, -0.05, 0.1};
    // Yaw and roll flip with `side`; pitch does not, so both swings tip from -20 to 15 degrees.
    const Values windRot{-20, -side * 35.0, side * 30.0}, cutRot{15, side * 70.0, -side * 40.0};
    auto path = [=](const Values& wind, const Values& cut) {
        // The returned function captures by value, so it keeps its own copies of wind and cut
        // after `path` has returned.
        return [=](double t) {
            // The three phases share their end points: wind at 0.12 s and cut at 0.28 s. Changing
            // one of these times means changing it in both neighbouring branches, or the weapon
            // jumps.
            if (t < 0.12) return Scale(wind, Ease(t, 0, 0.12));
            if (t < 0.28) return Mix(wind, cut, Ease(t, 0.12, 0.28));
            return Scale(cut, 1 - Ease(t, 0.28, L));
        };
    };
    return Motion(L, false, path(windPos, cutPos), path(windRot, cutRot), 30);
}

// Moves to a pose over `in` seconds and stays there (a draw or wind-up that is held).
Clip HoldPose(double in, const Values& position, const Values& rotation) {
    // The opposite of Raise: it starts at the template pose and ends at the full offset. The state
    // playing it therefore needs `holds`, or it would blend straight back to Idle.
    return Motion(
        in, false, [=](double t) { return Scale(position, Ease(t, 0, in)); },
        [=](double t) { return Scale(rotation, Ease(t, 0, in)); }, 8);
}

// Every weapon controller declares all eight as parameters, including those its kind has no act
// for. An Act's trigger has to be one of these names, because only these become parameters.
const char* const kWeaponTriggers[] = {"Ready", "Fire", "Reload", "Neutral", "Pull", "Melee", "MeleeSwingLeft",
                                       "MeleeSwingRight"};

// A weapon model's controller: every trigger the weapon code sets, the states this kind
// of weapon has (trigger -> state with its clip), each playing out back to Idle unless held.
struct Act {
    const char* trigger;
    const char* state;
    // Given without the "weapon/" prefix, which WeaponController adds.
    const char* clip;
    // When true the state gets no transition at its end, and stays until another trigger moves it
    // on.
    bool holds = false;
};

Json WeaponController(std::initializer_list<Act> acts) {
    Json params = Json::array();
    for (const char* t : kWeaponTriggers) params.push_back(Param(t, "Trigger"));
    Json states = Json::array({State("Idle")});
    Json transitions = Json::array();
    bool neutral = false;
    for (const Act& a : acts) {
        // Several acts may lead to one state. The first to name it decides its clip and whether it
        // holds; later ones only add another trigger. "Idle" counts as known from the start, so an
        // act naming it adds neither a clip nor an exit.
        bool known = false;
        for (const Json& s : states) known = known || s["name"] == a.state;
        if (!known) states.push_back(State(a.state, std::string("weapon/") + a.clip));
        transitions.push_back(OnTrigger(a.state, a.trigger, 0.05));
        if (!a.holds && !known) transitions.push_back(AtEnd(a.state, "Idle", 0.1));
        // The conversion to std::string makes this compare the text; two plain char pointers would
        // be compared by address.
        neutral = neutral || std::string(a.trigger) == "Neutral";
    }
    // Unless an act claims it, Neutral returns to Idle. This is how a held state, such as the
    // bow's Pull, can be dropped without firing.
    if (!neutral) transitions.push_back(OnTrigger("Idle", "Neutral", 0.15));
    return Controller(params, Json::array({Layer("Base", 1, "Idle", states, transitions)}));
}

}  // namespace

void AddWeapons(Output& out) {
    // --- the weapon model (weaponMesh) ---
    out.AddClip("weapon/GunReady", Raise(0.4, {0, -0.18, 0}, {35, 0, -10}));
    out.AddClip("weapon/MeleeReady", Raise(0.4, {0.05, -0.15, 0}, {-30, 0, 40}));
    // The lambda is called on the spot, so a clip with an extra child track can be built inside
    // the argument. The slide reaches its rearmost point at 0.03 s, together with the peak in
    // Kick, and is home by 0.12 s.
    out.AddClip("weapon/PistolFire", [] {
        Clip c = Kick(0.22, 0.035, 7, 1);
        c.Add("Slide", "position", "linear").Key(0, {0, 0, 0}).Key(0.03, {0, 0, -0.025}).Key(0.12, {0, 0, 0});
        return c;
    }());
    out.AddClip("weapon/RifleFire", Kick(0.12, 0.025, 3, 1.5));
    out.AddClip("weapon/ShotgunFire", [] {
        // The kick, then the pump worked back and forward.
        Clip c = Kick(0.75, 0.05, 10, 2);
        // Pairs of equal keys keep the pump still until 0.3 s and after 0.6 s, so the stroke
        // follows the kick instead of blending into it.
        c.Add("Pump", "position").Key(0, {0, 0, 0}).Key(0.3, {0, 0, 0}).Key(0.42, {0, 0, -0.08}).Key(0.6, {0, 0, 0}).Key(0.75, {0, 0, 0});
        return c;
    }());
    out.AddClip("weapon/PistolReload", MagazineReload(1.0, {10, 0, 25}, 0.15));
    out.AddClip("weapon/RifleReload", MagazineReload(2.25, {8, -10, 30}, 0.2));
    // One shell: the weapon stays tipped for loading (the clip restarts per shell), a push.
    out.AddClip("weapon/ShotgunReloadShell", Motion(
                                                 0.5, false, [](double t) { return Values{0, -0.02, -0.012 * Bump(t, 0.1, 0.4)}; },
                                                 [](double t) { return Values{-5 + 3 * Bump(t, 0.1, 0.4), 0, 30}; }, 12));
    // After the last shell: level the weapon, then work the pump.
    out.AddClip("weapon/ShotgunReloadLast", [] {
        // Starts from the pose ShotgunReloadShell rests in (y -0.02, pitch -5, roll 30), so the
        // two have to change together.
        Clip c = Motion(
            1.2, false, [](double t) { return Values{0, -0.02 * (1 - Ease(t, 0, 0.4)), 0}; },
            [](double t) { return Values{-5 * (1 - Ease(t, 0, 0.4)), 0, 30 * (1 - Ease(t, 0, 0.4))}; }, 12);
        // The pump waits until 0.5 s, after the weapon has levelled at 0.4 s.
        c.Add("Pump", "position").Key(0, {0, 0, 0}).Key(0.5, {0, 0, 0}).Key(0.7, {0, 0, -0.08}).Key(0.95, {0, 0, 0}).Key(1.2, {0, 0, 0});
        return c;
    }());
    out.AddClip("weapon/GunBash", Motion(
                                      0.4, false, [](double t) { return Values{-0.05 * Bump(t, 0, 0.3), 0.02 * Bump(t, 0, 0.3), 0.12 * Bump(t, 0.02, 0.3)}; },
                                      [](double t) { return Values{-10 * Bump(t, 0, 0.3), 25 * Bump(t, 0, 0.35), 30 * Bump(t, 0, 0.35)}; }));
    out.AddClip("weapon/MeleeSwingLeft", Swing(-1));
    out.AddClip("weapon/MeleeSwingRight", Swing(1));
    out.AddClip("weapon/MeleeStab", Motion(
                                        0.4, false, [](double t) { return Values{0, 0.02 * Bump(t, 0, 0.3), 0.15 * Bump(t, 0.05, 0.3)}; },
                                        [](double t) { return Values{-8 * Bump(t, 0, 0.3), 0, 0}; }));
    out.AddClip("weapon/BowDraw", [] {
        Clip c = HoldPose(0.5, {0, 0, -0.06}, {0, 0, -8});
        // The string's last key falls at the same 0.5 s as HoldPose's end, so bow and string reach
        // full draw together.
        c.Add("String", "position").Key(0, {0, 0, 0}).Key(0.5, {0, 0, -0.25});
        return c;
    }());
    out.AddClip("weapon/BowRelease", [] {
        // Begins at BowDraw's final pose, z -0.06 and roll -8. The bow springs forward past rest,
        // reaching -0.06 + 0.08 = 0.02 at 0.05 s, then eases back to 0.
        Clip c = Motion(
            0.3, false, [](double t) { return Values{0, 0, t < 0.05 ? -0.06 + 0.08 * t / 0.05 : 0.02 * (1 - Ease(t, 0.05, 0.3))}; },
            [](double t) { return Values{-3 * Bump(t, 0, 0.2), 0, -8 * (1 - Ease(t, 0, 0.15))}; }, 12);
        // Starts at BowDraw's last string position and snaps home in 0.03 s, before the bow itself
        // reaches its furthest point.
        c.Add("String", "position", "linear").Key(0, {0, 0, -0.25}).Key(0.03, {0, 0, 0}).Key(0.3, {0, 0, 0});
        return c;
    }());
    // Throw repeats this pose as its starting values, so a change here has to be made there too.
    out.AddClip("weapon/ThrowWindUp", HoldPose(0.5, {0.05, 0.12, -0.15}, {-40, 0, 10}));
    out.AddClip("weapon/Throw", Motion(
                                    0.45, false,
                                    [](double t) {
                                        // Both halves meet at {0, -0.1, 0.25} at 0.15 s. The clip
                                        // ends 0.3 below rest and not at zero; the blend to Idle
                                        // brings the model back.
                                        return t < 0.15 ? Mix({0.05, 0.12, -0.15}, {0, -0.1, 0.25}, Ease(t, 0, 0.15))
                                                        : Mix({0, -0.1, 0.25}, {0, -0.3, 0}, Ease(t, 0.15, 0.45));
                                    },
                                    [](double t) {
                                        return t < 0.15 ? Mix({-40, 0, 10}, {45, 0, 0}, Ease(t, 0, 0.15))
                                                        : Mix({45, 0, 0}, {60, 0, 0}, Ease(t, 0.15, 0.45));
                                    }));

    out.AddController("weapon/Pistol", WeaponController({{"Ready", "Ready", "GunReady"},
                                                         {"Fire", "Fire", "PistolFire"},
                                                         {"Reload", "Reload", "PistolReload"},
                                                         {"Melee", "Melee", "GunBash"}}));
    out.AddController("weapon/Rifle", WeaponController({{"Ready", "Ready", "GunReady"},
                                                        {"Fire", "Fire", "RifleFire"},
                                                        {"Reload", "Reload", "RifleReload"},
                                                        {"Melee", "Melee", "GunBash"}}));
    // Neutral is claimed here, so it plays the closing pump stroke in ReloadLast instead of going
    // directly to Idle. ReloadLast does not hold, so it then returns to Idle by itself.
    out.AddController("weapon/Shotgun", WeaponController({{"Ready", "Ready", "GunReady"},
                                                          {"Fire", "Fire", "ShotgunFire"},
                                                          {"Reload", "Reload", "ShotgunReloadShell"},
                                                          {"Neutral", "ReloadLast", "ShotgunReloadLast"},
                                                          {"Melee", "Melee", "GunBash"}}));
    out.AddController("weapon/Melee", WeaponController({{"Ready", "Ready", "MeleeReady"},
                                                        {"MeleeSwingLeft", "MeleeSwingLeft", "MeleeSwingLeft"},
                                                        {"MeleeSwingRight", "MeleeSwingRight", "MeleeSwingRight"},
                                                        {"Melee", "Melee", "MeleeStab"}}));
    out.AddController("weapon/Bow", WeaponController({{"Ready", "Ready", "GunReady"},
                                                      {"Pull", "Pull", "BowDraw", true},
                                                      {"Fire", "Fire", "BowRelease"},
                                                      {"Melee", "Melee", "GunBash"}}));
    out.AddController("weapon/Throwable", WeaponController({{"Ready", "Ready", "MeleeReady"},
                                                            {"Pull", "Pull", "ThrowWindUp", true},
                                                            {"Fire", "Fire", "Throw"},
                                                            {"Melee", "Melee", "MeleeStab"}}));

    // --- the weapon object: its "Pose" child lowers for sprinting and switching ---
    const Values sprintPos{0.06, -0.07, -0.02}, sprintRot{18, -40, 12};
    // Moves the "Pose" child between two given poses. Each lowering clip ends on the values its
    // raising clip starts from, which is why the sprint pose is kept in shared constants.
    auto posed = [](double length, const Values& fromPos, const Values& toPos, const Values& fromRot, const Values& toRot) {
        Clip c;
        c.length = length;
        c.relative = true;
        c.Sample("Pose", "position", 8, [=](double t) { return Mix(fromPos, toPos, Ease(t, 0, length)); });
        c.Sample("Pose", "rotation", 8, [=](double t) { return Mix(fromRot, toRot, Ease(t, 0, length)); });
        return c;
    };
    const Values rest{0, 0, 0};
    out.AddClip("weapon/WeaponSprintLower", posed(0.35, rest, sprintPos, rest, sprintRot));
    out.AddClip("weapon/WeaponSprintRaise", posed(0.3, sprintPos, rest, sprintRot, rest));
    // The same path as WeaponSprintRaise, run in 0.12 s instead of 0.3 s.
    out.AddClip("weapon/WeaponSprintBack", posed(0.12, sprintPos, rest, sprintRot, rest));
    out.AddClip("weapon/WeaponSwitchLower", posed(0.3, rest, {0, -0.3, 0}, rest, {50, 0, 0}));
    out.AddClip("weapon/WeaponSwitchRaise", posed(0.35, {0, -0.3, 0}, rest, {50, 0, 0}, rest));
    {
        Json params = Json::array();
        for (const char* t : {"Sprinting", "SprintingReverse", "SprintBack", "Switch", "SwitchReverse", "IdleForward"})
            params.push_back(Param(t, "Trigger"));
        Json states = Json::array({State("Idle"), State("Sprinting", "weapon/WeaponSprintLower"),
                                   State("SprintingReverse", "weapon/WeaponSprintRaise"),
                                   State("SprintBack", "weapon/WeaponSprintBack"),
                                   State("Switch", "weapon/WeaponSwitchLower"),
                                   State("SwitchReverse", "weapon/WeaponSwitchRaise"), State("IdleForward")});
        Json transitions = Json::array();
        // Each name is both a trigger and a state, so this list, the parameters and the states
        // above have to agree.
        for (const char* t : {"Sprinting", "SprintingReverse", "SprintBack", "Switch", "SwitchReverse", "IdleForward"})
            transitions.push_back(OnTrigger(t, t, 0.08));
        // Sprinting and Switch get no transition at their end: the weapon stays lowered until
        // another trigger arrives.
        transitions.push_back(AtEnd("SprintingReverse", "Idle", 0.05));
        transitions.push_back(AtEnd("SprintBack", "Idle", 0));
        transitions.push_back(AtEnd("SwitchReverse", "Idle", 0.05));
        // IdleForward has no clip and only passes on to Idle, giving a way back to rest without
        // playing a raise.
        transitions.push_back(AtEnd("IdleForward", "Idle", 0, 0.15));
        out.AddController("weapon/WeaponObject", Controller(params, Json::array({Layer("Base", 1, "Idle", states, transitions)})));
    }

    // --- the weapon pivot: QuillomarWeaponPivot.animOffsetTarg (pitch x 6 degrees, yaw, roll) ---
    Clip jump;
    jump.length = 0.5;
    // The first component counts in units of 6 degrees, so an amplitude of -0.5 is a pitch of -3
    // degrees.
    jump.Sample("", "QuillomarWeaponPivot.animOffsetTarg", 16, [](double t) { return Values{-0.5 * Bump(t, 0, 0.5), 0, 1.5 * Bump(t, 0, 0.5)}; });
    out.AddClip("weapon/WeaponJump", jump);
    Clip land;
    land.length = 0.5;
    // The landing dips one way with amplitude 1.2 (7.2 degrees), then rebounds the other way with
    // 0.3 (1.8 degrees). The second bump starts at 0.25 s, where the first ends.
    land.Sample("", "QuillomarWeaponPivot.animOffsetTarg", 16, [](double t) {
        return Values{1.2 * Bump(t, 0, 0.25) - 0.3 * Bump(t, 0.25, 0.5), 0, -1.0 * Bump(t, 0, 0.3)};
    });
    out.AddClip("weapon/WeaponLand", land);
    out.AddController(
        "weapon/WeaponPivot",
        Controller(Json::array({Param("WeaponJump", "Trigger"), Param("WeaponLand", "Trigger")}),
                   Json::array({Layer("Base", 1, "Idle",
                                      Json::array({State("Idle"), State("WeaponJump", "weapon/WeaponJump"),
                                                   State("WeaponLand", "weapon/WeaponLand")}),
                                      Json::array({OnTrigger("WeaponJump", "WeaponJump", 0.05),
                                                   OnTrigger("WeaponLand", "WeaponLand", 0.05),
                                                   AtEnd("WeaponJump", "Idle", 0.1), AtEnd("WeaponLand", "Idle", 0.1)}))})));
}

}  // namespace animgen
