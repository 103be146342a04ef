// The player hub: damage and its feedback, melee blocking, healing, regeneration, hunger and
// thirst, death and the restart freeze.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/assets/registry.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/input/devices.h"
#include "engine/render/particles.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/pain_fade.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "tests/game/player_state/player_rig_fixture.h"

namespace quill {


namespace {

// A rig with a blocking weapon in hand and an attacker 3 m in front of the player.
class HubFixture : public PlayerRigFixture {
public:
    HubFixture()
        : PlayerRigFixture(R"(
            { "name": "Attacker", "transform": { "position": [0, 1, 3] } },
            { "name": "Behind", "transform": { "position": [0, 1, -3] } },)") {
        // After a failed setup the three pointers stay null, so a test has to check error before
        // it uses them.
        if (!error.empty()) return;
        t.StepSeconds(1);
        // The rig's knife, set up to block three quarters of any hit from ahead.
        weapon = hub().PlayerWeaponsComponent->WeaponAt(2);
        weapon->zoomIsBlock = true;
        weapon->blockDefenseAmt = 0.75f;
        weapon->onlyBlockMelee = false;
        // Puts the last swing more than ten seconds back, far beyond the 0.5 s of fireRate, so the
        // weapon does not count as swinging. The mid-swing case overrides this with a swing 0.1 s
        // ago.
        weapon->shootStartTime = -10;
        weapon->fireRate = 0.5f;
        weapon->blockCoverage = 0.5f;
        // Keeps the block raised after a hit; the test about broken blocks turns this on itself.
        weapon->hitCancelsBlock = false;
        front = &t.Find("Attacker")->transform();
        behind = &t.Find("Behind")->transform();
    }

    // Only points the hub at the prepared weapon, without going through a weapon switch, so no
    // time passes. Tests that want a block call this before they hit the player.
    void Arm() { hub().WeaponBehaviorComponent = weapon; }

    // The clips the hub started since the last call.
    std::vector<std::string> Sounds() {
        // Each call drains the list up to its present end. Tests call it once just before the
        // action to drop earlier clips, then again to get exactly the clips the action started.
        std::vector<std::string> out;
        const auto& started = t.world.GetSystem<AudioSystem>().started();
        for (size_t i = seen; i < started.size(); ++i) out.push_back(started[i].clip);
        seen = started.size();
        return out;
    }

    // Degrees the camera turned away from its pose before the call.
    float KickOf(const std::function<void()>& hit) {
        // No frame is stepped between the two readings, so the angle holds only what the hit does
        // to the camera at once, not any later recovery or sway.
        const Quaternion before = camera->transform().localRotation();
        hit();
        return Angle(before, camera->transform().localRotation());
    }

    // Steps one frame when the fade object is active, which moves the clock on. Checks that
    // compare with now() therefore have to come before this call.
    bool Tinted() {
        GameObject* fade = hub().painFadeObj.get();
        if (!fade || !fade->activeSelf()) return false;
        t.Step();
        return fade->GetComponent<UIImage>()->color.a > 0;
    }

    // The weapon and both transforms belong to the rig's world; the fixture only borrows them.
    QuillomarWeaponBehavior* weapon = nullptr;
    Transform* front = nullptr;
    Transform* behind = nullptr;
    size_t seen = 0;
};

TEST(FPSPlayer, DamageFeedback) {
    struct Case {
        const char* name;
        std::function<void(QuillomarFPSPlayer&, float now)> setup;
        float damage;
        float health;        // after the hit
        bool feedback;       // tint, kick and the regeneration delay restart
        const char* sound;   // pain sound, or null
    };
    // Health below 1 counts as dead, hence the 0.5 in the first two cases. The pain sound depends
    // on the size of the hit and on the health left: 31 damage is big by itself, while 5 damage is
    // big when it takes 35 down to 30 but little when it takes 80 to 75.
    const Case cases[] = {
        {"a hit on the dead changes nothing", [](QuillomarFPSPlayer& p, float) { p.hitPoints = 0.5f; }, 10, 0.5f,
         false, nullptr},
        {"without health below zero a hit on the dead sets exactly 0",
         [](QuillomarFPSPlayer& p, float) { p.hitPoints = 0.5f; p.showHpUnderZero = false; }, 10, 0, false, nullptr},
        {"invulnerable keeps its health but feels the hit",
         [](QuillomarFPSPlayer& p, float) { p.invulnerable = true; }, 10, 100, true, "pain_1"},
        {"a big hit plays the big pain sound", nullptr, 31, 69, true, "pain_2"},
        {"low health plays the big pain sound", [](QuillomarFPSPlayer& p, float) { p.hitPoints = 35; }, 5, 30, true,
         "pain_2"},
        {"a small hit plays the little pain sound", [](QuillomarFPSPlayer& p, float) { p.hitPoints = 80; }, 5, 75,
         true, "pain_1"},
        {"no second pain sound right after one",
         [](QuillomarFPSPlayer& p, float now) { p.gotHitTimer = now + 0.5f; }, 5, 95, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HubFixture rig;
        ASSERT_EQ(rig.error, "");
        QuillomarFPSPlayer& hub = rig.hub();
        // Cases without a setup start from the rig's full 100 points. The clock is passed in
        // because the last case needs a pain timer that lies 0.5 s ahead.
        if (c.setup) c.setup(hub, rig.now());
        rig.Sounds();
        const InputDevices& devices = InputDevices::Of(rig.t.world);
        // Compared as a difference, so a rumble from the setup would not count against the hit.
        const int rumbles = devices.rumbleCount();
        const float kick = rig.KickOf([&] { hub.ApplyDamage(c.damage); });
        // Felt in the hand too: a short buzz, harder for a heavier hit.
        EXPECT_EQ(devices.rumbleCount() - rumbles, c.feedback ? 1 : 0);
        if (c.feedback) {
            // The strength grows with the damage dealt, up to 50 points: 5 gives 0.35 + 0.65 x 0.1
            // = 0.415 and 31 gives 0.753. The invulnerable player loses no health but still gets
            // the 0.48 that belongs to 10 damage.
            EXPECT_NEAR(devices.lastRumble().strength, 0.35f + 0.65f * std::min(c.damage / 50.0f, 1.0f), 1e-5f);
            EXPECT_GT(devices.lastRumble().seconds, 0.1f);
            EXPECT_LT(devices.lastRumble().seconds, 0.3f);
        }
        EXPECT_FLOAT_EQ(hub.hitPoints, c.health);
        // An exact comparison works because the world has not stepped since the hit, so both sides
        // hold the same clock value.
        EXPECT_EQ(hub.timeLastDamaged == rig.now(), c.feedback);
        if (c.feedback) {
            EXPECT_GT(kick, 0.5f);
        } else {
            EXPECT_EQ(kick, 0);
        }
        const std::vector<std::string> sounds = rig.Sounds();
        if (c.sound) {
            // Compares the whole list, so a second pain sound or a stray clip fails the case as
            // well.
            EXPECT_EQ(sounds, std::vector<std::string>{c.sound});
        } else {
            EXPECT_TRUE(sounds.empty());
        }
        EXPECT_EQ(rig.Tinted(), c.feedback);
    }
}

TEST(FPSPlayer, MeleeBlocking) {
    struct Case {
        const char* name;
        std::function<void(HubFixture&)> setup;
        bool fromBehind;
        bool melee;
        bool blocked;
    };
    // The first case meets every condition for a block. Each case that is not blocked takes away
    // one of them, except the ranged hit, which needs the melee-only setting together with a hit
    // that is not melee.
    const Case cases[] = {
        {"a raised block takes a quarter of the damage", nullptr, false, true, true},
        {"a hit from behind is not blocked", nullptr, true, true, false},
        {"a ranged hit is not blocked by a melee-only block",
         [](HubFixture& r) { r.weapon->onlyBlockMelee = true; }, false, false, false},
        {"a melee hit is blocked by a melee-only block",
         [](HubFixture& r) { r.weapon->onlyBlockMelee = true; }, false, true, true},
        {"a weapon in mid-swing does not block",
         [](HubFixture& r) { r.weapon->shootStartTime = r.now() - 0.1f; }, false, true, false},
        {"without the block raised nothing is blocked", [](HubFixture& r) { r.hub().zoomed = false; }, false, true,
         false},
        {"a weapon that does not block with the aim button does not block",
         [](HubFixture& r) { r.weapon->zoomIsBlock = false; }, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HubFixture rig;
        ASSERT_EQ(rig.error, "");
        QuillomarFPSPlayer& hub = rig.hub();
        rig.Arm();
        // Raised directly instead of through the aim button, and before the setup runs, so that a
        // case can lower it again.
        hub.zoomed = true;
        if (c.setup) c.setup(rig);
        rig.Sounds();
        const float kick = rig.KickOf([&] { hub.ApplyDamage(10, c.fromBehind ? rig.behind : rig.front, c.melee); });
        const std::vector<std::string> sounds = rig.Sounds();
        if (c.blocked) {
            // Three quarters of the 10 points are blocked and 2.5 get through. A hit that is not
            // blocked takes all 10 and leaves 90.
            EXPECT_FLOAT_EQ(hub.hitPoints, 97.5f);
            EXPECT_EQ(sounds, std::vector<std::string>{"melee_hit"});  // the weapon's block sound, no pain
            EXPECT_GT(kick, 0);
            // The bound comes to 4.5 degrees. The kick has to be there, since a blocked hit is
            // still felt, but it stays small.
            EXPECT_LE(kick, 0.025f * 180);  // the fixed small kick of a block
            EXPECT_FALSE(rig.Tinted());
        } else {
            EXPECT_FLOAT_EQ(hub.hitPoints, 90);
            EXPECT_EQ(sounds, std::vector<std::string>{"pain_1"});
            EXPECT_TRUE(rig.Tinted());
        }
        if (c.fromBehind) {
            // The hub leaves the direction of the hit in blockAngle, and its sign tells an
            // attacker behind the player from one ahead.
            EXPECT_LT(hub.blockAngle, 0);
        }
    }
}

TEST(FPSPlayer, BlockIsKeptOrBrokenByTheWeapon) {
    for (const bool breaks : {false, true}) {
        SCOPED_TRACE(breaks ? "a hit breaks the block" : "the block holds");
        HubFixture rig;
        ASSERT_EQ(rig.error, "");
        rig.Arm();
        rig.weapon->hitCancelsBlock = breaks;
        QuillomarFPSPlayer& hub = rig.hub();
        hub.zoomed = true;
        hub.ApplyDamage(10, rig.front, true);
        // No frame runs between the hit and this check, so only the hit itself can have lowered
        // the aim.
        EXPECT_EQ(hub.zoomed, !breaks);
        // A held block clears its flag for the next hit; a broken one keeps it until the aim
        // button is released.
        EXPECT_EQ(hub.blockState, breaks);
        // Clears the flag by hand, as releasing the aim button would, so that the second hit is
        // decided by zoomed alone.
        hub.blockState = false;
        hub.ApplyDamage(10, rig.front, true);
        // A block that holds lets 2.5 through twice, which leaves 95. A broken one lets 2.5
        // through and then the full 10, which leaves 87.5.
        EXPECT_FLOAT_EQ(hub.hitPoints, breaks ? 87.5f : 95);
    }
}

TEST(FPSPlayer, ABlockBurstsTheSparksAheadOfTheView) {
    HubFixture rig;
    ASSERT_EQ(rig.error, "");
    GameObject* sparks = rig.t.world.CreateObject("Sparks");
    // Two halves are needed to tell the kinds of rounding apart: to even they give 2 and 4, while
    // rounding halves up would give 3 and 4.
    for (const float rate : {2.5f, 3.5f}) {
        auto* emitter = rig.t.world.CreateObject("Emitter", &sparks->transform())->AddComponent<ParticleEmitter>();
        // Without this an emitter could start by itself and add particles to those of the burst.
        emitter->playOnAwake = false;
        emitter->emissionRate = rate;
    }
    QuillomarFPSPlayer& hub = rig.hub();
    hub.blockParticles = sparks;
    hub.blockParticlesPos = 0.6f;
    rig.Arm();
    hub.zoomed = true;
    const Transform& cam = rig.camera->transform();
    const Vector3 ahead = cam.position() + cam.forward() * 0.6f;  // before the hit kicks the view
    hub.ApplyDamage(10, rig.front, true);

    // The sparks object itself is moved, and its child emitters go along. The point was worked out
    // before the hit, so sparks placed from the kicked view would miss it.
    EXPECT_NEAR(Distance(sparks->transform().position(), ahead), 0, 1e-4f);
    // Each emitter bursts its emission rate, rounded halves to even.
    EXPECT_EQ(sparks->transform().GetChild(0)->gameObject().GetComponent<ParticleEmitter>()->particleCount(), 2);
    EXPECT_EQ(sparks->transform().GetChild(1)->gameObject().GetComponent<ParticleEmitter>()->particleCount(), 4);
}

TEST(FPSPlayer, DamageArrayUnpacksOrReportsABrokenArray) {
    HubFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.Arm();
    QuillomarFPSPlayer& hub = rig.hub();
    hub.zoomed = true;
    // The array holds damage, attacker and the melee flag as untyped values and is sent by message
    // name, so a wrong type shows up only when the hub unpacks it at run time.
    rig.player->SendMessage("ApplyDamageArray", std::any(DamageArray{10.0f, rig.front, true}));
    EXPECT_FLOAT_EQ(hub.hitPoints, 97.5f);  // the attacker came through: blocked
    // The damage is an int here and a float above; both have to be accepted. The block is still
    // raised, yet all 20 points count: 97.5 - 20 = 77.5.
    rig.player->SendMessage("ApplyDamageArray", std::any(DamageArray{20, std::any(), false}));
    EXPECT_FLOAT_EQ(hub.hitPoints, 77.5f);  // no attacker: never blocked

    // Drops earlier messages so that the one found below must come from the broken array.
    Log::ClearCaptured();
    rig.player->SendMessage("ApplyDamageArray", std::any(DamageArray{std::string("ten"), rig.front, true}));
    // An array that cannot be read is refused as a whole: the player loses no health, even though
    // attacker and flag were valid.
    EXPECT_FLOAT_EQ(hub.hitPoints, 77.5f);
    EXPECT_TRUE(Log::Contains("ApplyDamageArray: expected [damage"));
}

TEST(FPSPlayer, Healing) {
    struct Case {
        const char* name;
        float health, amount;
        bool hungryThirsty;
        float after;
        bool pain;
    };
    // 180 + 50 would be 230 and is cut to 200. The 0.9 stays as it is because less than 1 point is
    // already dead. The same -10 runs twice, and only the hunger and thirst flag decides whether
    // it is heard.
    const Case cases[] = {
        {"healing stops at the maximum", 180, 50, false, 200, false},
        {"the dead are not healed", 0.9f, 50, false, 0.9f, false},
        {"healing adds", 100, 10, false, 110, false},
        {"a negative amount hurts with pain", 100, -10, false, 90, true},
        {"hunger and thirst hurt without pain", 100, -10, true, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HubFixture rig;
        ASSERT_EQ(rig.error, "");
        QuillomarFPSPlayer& hub = rig.hub();
        hub.hitPoints = c.health;
        rig.Sounds();
        hub.HealPlayer(c.amount, c.hungryThirsty);
        EXPECT_FLOAT_EQ(hub.hitPoints, c.after);
        // Any clip counts as pain here, so the sounds are drained just before the call.
        EXPECT_EQ(!rig.Sounds().empty(), c.pain);
    }
}

TEST(FPSPlayer, HealthRegeneratesAfterTheDelayUpToTheLimit) {
    HubFixture rig;
    ASSERT_EQ(rig.error, "");
    QuillomarFPSPlayer& hub = rig.hub();
    hub.regenerateHealth = true;
    hub.ApplyDamage(50);
    // Stays 0.1 s short of the 7 s delay. The next 1.1 s use up that rest and leave one second of
    // healing, from 50 to about 75.
    rig.t.StepSeconds(6.9f);
    EXPECT_FLOAT_EQ(hub.hitPoints, 50);
    rig.t.StepSeconds(1.1f);  // 1 s of regeneration at 25 points per second
    // Healing is added frame by frame, so the total may be off by one frame's share: 25 / 60,
    // about 0.42 points.
    EXPECT_NEAR(hub.hitPoints, 75, 25.0f / 60 + 1e-3f);
    hub.ApplyDamage(5);  // a new hit restarts the delay
    // Read back rather than written as 70, because the healing before it is only known to within a
    // frame.
    const float hurt = hub.hitPoints;
    rig.t.StepSeconds(5);
    EXPECT_FLOAT_EQ(hub.hitPoints, hurt);
    // 15 s have now passed since the last hit. After the 7 s delay that leaves about 8 s of
    // healing, far more than is needed to reach the limit.
    rig.t.StepSeconds(10);
    EXPECT_GE(hub.hitPoints, hub.maxRegenHealth);
    EXPECT_LT(hub.hitPoints, hub.maxRegenHealth + 25.0f / 60 + 1e-3f);  // at most one frame over
}

TEST(FPSPlayer, HungerRisesAndStarvationKills) {
    HubFixture rig;
    ASSERT_EQ(rig.error, "");
    QuillomarFPSPlayer& hub = rig.hub();
    hub.usePlayerHunger = true;
    // Starts the interval now, so that the second spent in the setup does not count. A point is
    // added every 7 s: none after 6.9 s, one after 7.1 s.
    hub.lastHungerTime = rig.now();
    rig.t.StepSeconds(6.9f);
    EXPECT_EQ(hub.hungerPoints, 0);
    rig.t.StepSeconds(0.2f);
    EXPECT_EQ(hub.hungerPoints, 1);

    hub.UpdateHunger(200);  // clamped to starving
    EXPECT_EQ(hub.hungerPoints, hub.maxHungerPoints);
    // Chosen so that the steps of 5 pass exactly through 1: 11, 6, 1, -4. This shows that 1 point
    // is still alive and that the next step kills.
    hub.hitPoints = 11;
    hub.lastStarveTime = rig.now();
    rig.Sounds();
    // The extra 0.1 s puts each later check just behind a starving step, so frame rounding cannot
    // move the step past the check.
    rig.t.StepSeconds(3.1f);
    EXPECT_FLOAT_EQ(hub.hitPoints, 6);  // -5 every 3 s, without a pain sound
    EXPECT_TRUE(rig.Sounds().empty());
    EXPECT_TRUE(hub.painFadeObj->activeSelf());  // but with the tint
    rig.t.StepSeconds(3);
    EXPECT_FLOAT_EQ(hub.hitPoints, 1);  // 1 is still alive
    EXPECT_TRUE(rig.Sounds().empty());
    rig.t.StepSeconds(3);
    EXPECT_FLOAT_EQ(hub.hitPoints, -4);
    EXPECT_EQ(rig.Sounds(), (std::vector<std::string>{"death", "weapon_holster"}));  // the death drop switches
    rig.t.StepSeconds(3);
    EXPECT_FLOAT_EQ(hub.hitPoints, -4);  // no more starving once dead
    hub.UpdateHunger(-50);
    EXPECT_EQ(hub.hungerPoints, hub.maxHungerPoints);  // nor feeding
}

TEST(FPSPlayer, ThirstKillsDirectly) {
    HubFixture rig;
    ASSERT_EQ(rig.error, "");
    QuillomarFPSPlayer& hub = rig.hub();
    hub.usePlayerThirst = true;
    hub.UpdateThirst(100);
    // A single thirst step of 5 is enough to take 3 to -2, so the first one already has to go
    // through the whole death.
    hub.hitPoints = 3;
    hub.lastThirstDmgTime = rig.now();
    rig.Sounds();
    rig.t.StepSeconds(3.1f);
    EXPECT_FLOAT_EQ(hub.hitPoints, -2);
    EXPECT_EQ(rig.Sounds(), (std::vector<std::string>{"death", "weapon_holster"}));  // the death drop switches
}

TEST(FPSPlayer, HungerTextTurnsYellowThenRed) {
    // The yellow is 235/255 and 4/255 written as floats. The colours are compared for equality, so
    // these have to match the hub's values to the last digit.
    const Color yellow(1, 0.92156863f, 0.015686275f, 1), red(1, 0, 0, 1);
    // One value on each limit and one just above it: 65 and 85 still show the lower colour, 66 and
    // 86 the next one.
    for (const float points : {65.0f, 66.0f, 85.0f, 86.0f}) {
        SCOPED_TRACE(points);
        PlayerRigFixture rig(R"(
            { "name": "HungerText", "components": [ { "type": "UIText" } ] },)",
                             R"(, "overrides": { "Player": { "QuillomarFPSPlayer": {
                                 "usePlayerHunger": true, "HungerUIText": "HungerText" } } })");
        ASSERT_EQ(rig.error, "");
        QuillomarFPSPlayer& hub = rig.hub();
        // Adds to the hunger already there, which is why every value gets a rig of its own that
        // starts from zero.
        hub.UpdateHunger(points);
        const Color shown = hub.HungerUIText->color;
        if (points > 85) {
            EXPECT_EQ(shown, red);
        } else if (points > 65) {
            EXPECT_EQ(shown, yellow);
        } else {
            // Leaves the normal colour open and only rules out the two warning colours.
            EXPECT_TRUE(shown != yellow && shown != red);
        }
    }
}

TEST(FPSPlayer, HealthBarIsFullAtOneHundredOrMore) {
    const std::string extra = R"(
        { "name": "Bar", "components": [ { "type": "UIImage" } ] },)";
    PlayerRigFixture rig(extra, R"(, "overrides": { "Player": { "QuillomarFPSPlayer": { "healthbar": "Bar" } } })");
    ASSERT_EQ(rig.error, "");
    QuillomarFPSPlayer& hub = rig.hub();
    const UIImage& bar = *rig.t.Get<UIImage>("Bar");
    // The fill is health / 100 held between 0 and 1: 40 gives 0.4, 150 stays at 1 and -20 at 0.
    for (const auto& [health, fill] : {std::pair{150.0f, 1.0f}, {100.0f, 1.0f}, {40.0f, 0.4f}, {-20.0f, 0.0f}}) {
        hub.hitPoints = health;
        // The health is set directly, so a frame has to run before the bar shows it.
        rig.t.Step();
        EXPECT_FLOAT_EQ(bar.fillAmount, fill) << health;
    }
}

// --- death and restart ------------------------------------------------------------------------

TEST(FPSPlayer, DeathAndRestartFreezeThePlayer) {
    struct Case {
        const char* name;
        std::function<void(PlayerRigFixture&)> freeze;  // null: stays free
    };
    // The restart case slows time first, so the check for a time scale of 1 proves that restarting
    // resets it.
    const Case cases[] = {
        {"free", nullptr},
        {"dead", [](PlayerRigFixture& r) { r.hub().ApplyDamage(150); }},
        {"restarting", [](PlayerRigFixture& r) { r.t.world.time.timeScale = 0.5f; r.hub().RestartMap(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRigFixture rig;
        ASSERT_EQ(rig.error, "");
        rig.t.StepSeconds(1);
        rig.t.Hold("Forward");
        rig.t.StepSeconds(0.5f);
        // The player has to be walking already, or finding the input at zero after the freeze
        // would prove nothing.
        ASSERT_GT(rig.walker().inputY, 0);
        if (c.freeze) {
            c.freeze(rig);
            // Checked without a step in between: dying or restarting clears the input within the
            // call itself, although the forward button is still held down.
            EXPECT_EQ(rig.walker().inputX, 0);
            EXPECT_EQ(rig.walker().inputY, 0);
            EXPECT_TRUE(rig.walker().cancelSprint);
            EXPECT_EQ(rig.t.world.time.timeScale, 1);
        }
        // Keep pushing forward and turning: a frozen player neither walks nor looks.
        rig.t.SetAxis("Mouse X", 0.1f);
        rig.t.StepSeconds(0.5f);  // coming to a stop
        const Vector3 from = rig.player->transform().position();
        const float yaw = rig.look().rotationX;
        rig.t.StepSeconds(1);
        Vector3 moved = rig.player->transform().position() - from;
        // Only movement over the ground counts; a change in height is not walking.
        moved.y = 0;
        if (c.freeze) {
            // The free case walks more than a metre in the same second, so 5 cm leaves room for a
            // last slide without letting a walking player pass.
            EXPECT_LT(Magnitude(moved), 0.05f);
            EXPECT_EQ(rig.look().rotationX, yaw);
        } else {
            EXPECT_GT(Magnitude(moved), 1.0f);
            EXPECT_NE(rig.look().rotationX, yaw);
        }
    }
}

TEST(FPSPlayer, DyingPlaysTheDeathSoundOnceAndSendsDieOnce) {
    HubFixture rig;
    ASSERT_EQ(rig.error, "");
    QuillomarFPSPlayer& hub = rig.hub();
    // Set directly, without the slow-down, to show that dying ends a running bullet time.
    hub.bulletTimeActive = true;
    rig.Sounds();
    hub.ApplyDamage(99.5f);  // 0.5 left: dead
    EXPECT_FALSE(hub.bulletTimeActive);
    // The order matters too: the killing hit first plays its pain sound, then the death follows
    // within the same call.
    EXPECT_EQ(rig.Sounds(), (std::vector<std::string>{"pain_2", "death"}));
    // A hit on a player who is already dead must not run the death a second time, so there is no
    // sound and the health stays at 0.5.
    hub.ApplyDamage(10);
    EXPECT_TRUE(rig.Sounds().empty());
    EXPECT_FLOAT_EQ(hub.hitPoints, 0.5f);
}

TEST(FPSPlayer, RestartStopsTheWeaponInHandFiring) {
    HubFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.Arm();
    // Set by hand as if the trigger were held. The restart has to clear it itself, since no frame
    // runs before the check.
    rig.weapon->shooting = true;
    rig.hub().RestartMap();
    EXPECT_TRUE(rig.hub().restarting);
    EXPECT_FALSE(rig.weapon->shooting);
}

// --- pain tint ---------------------------------------------------------------------------------

TEST(PainFade, FlashesAndFadesOverItsLength) {
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    GameObject* fade = rig.hub().painFadeObj.get();
    ASSERT_NE(fade, nullptr);
    // The routine is started here without a hit, so the test has to activate the object itself.
    fade->SetActive(true);
    auto& pain = *fade->GetComponent<QuillomarPainFade>();
    const UIImage& image = *fade->GetComponent<UIImage>();
    EXPECT_EQ(rig.hub().PainColor, Color(0.75f, 0, 0, 0.55f));  // taken from the authored image

    // The peak is limited to 1, then falls by frame time x 1.15 / fadeLength each frame, the
    // first step at once.
    const float step = (1.0f / 60) * 1.15f / 0.75f;
    // An alpha of 2 is cut to 1 before the first step is taken off. With a step of about 0.0256
    // the image shows 0.974 right after the start and 0.949 one frame later.
    pain.StartRoutine("FadeIn", pain.FadeIn(Color(1, 0, 0, 2), 0.75f));
    EXPECT_NEAR(image.color.a, 1 - step, 1e-4f);
    EXPECT_EQ(image.color.r, 1);
    rig.t.Step();
    EXPECT_NEAR(image.color.a, 1 - 2 * step, 1e-4f);
    // From 1 the alpha needs about 40 steps of 0.0256, or 0.67 s, to reach zero, so it is gone by
    // now and must stop at exactly 0 instead of going negative.
    rig.t.StepSeconds(0.7f);
    EXPECT_EQ(image.color.a, 0);
    EXPECT_TRUE(pain.IsRoutineRunning("FadeIn"));  // runs on for 3 x fadeLength of its clock
    // Brings the total to about 2.02 s of frames. At 1.15 times frame time that is about 2.32,
    // just past the 3 x 0.75 = 2.25 after which the routine ends.
    rig.t.StepSeconds(1.3f);
    EXPECT_FALSE(pain.IsRoutineRunning("FadeIn"));
    EXPECT_TRUE(fade->activeSelf());  // left active and clear
}

}  // namespace
}  // namespace quill
