// The consent step: asked once per installation, shown while consent is required.
#include "game/ads/consent_manager.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/player_state/saved_progress.h"
#include "tests/engine/ads/ads_test_support.h"

namespace quill {
namespace {

const char* kScene = R"([ { "name": "Consent", "components": [ { "type": "ConsentManager" } ] } ])";

class ConsentTest : public AdsTest {
protected:
    // The menu scene's consent object, as at each start of the game.
    void Start() {
        t.world.UnloadScene(false);
        ASSERT_EQ(t.Load(kScene), "");
        t.StepSeconds(2.5f);  // the update, then the form's load
    }
};

TEST_F(ConsentTest, TheFormIsShownOnceAndNeverAskedForAgain) {
    Start();
    EXPECT_EQ(local().counts().consentUpdates, 1);
    EXPECT_EQ(keys::ConsentOneTime.Get(), 1);
    ASSERT_EQ(local().overlay(), LocalAdService::OverlayKind::ConsentForm);
    EXPECT_NE(t.Get<ConsentManager>("Consent")->_consentForm, nullptr);
    t.Hold("Forward");
    t.Step();
    EXPECT_FALSE(Input::GetButton("Forward")) << "the form holds the game's controls";

    ASSERT_TRUE(Click("Do not consent"));
    EXPECT_EQ(local().GetConsentStatus(), ConsentStatus::Obtained);
    // Dismissed: the form loads again, and stays away now that consent is no longer required.
    t.StepSeconds(1.5f);
    EXPECT_EQ(local().counts().consentFormLoads, 2);
    EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::None);
    EXPECT_TRUE(Input::GetButton("Forward"));

    // Later starts of the menu make no request at all.
    for (int run = 0; run < 2; ++run) {
        Start();
        EXPECT_EQ(local().counts().consentUpdates, 1);
        EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::None);
    }
    EXPECT_EQ(Find(0, "E "), -1);
}

TEST_F(ConsentTest, WhereConsentIsNotRequiredNothingIsShownAndNothingRemembered) {
    local().settings.consentRequired = false;
    Start();
    EXPECT_EQ(local().counts().consentUpdates, 1);
    EXPECT_EQ(local().counts().consentFormLoads, 0);
    EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::None);
    EXPECT_EQ(keys::ConsentOneTime.Get(), 0);
}

TEST_F(ConsentTest, AFailedUpdateIsReportedAndAskedAgainNextTime) {
    local().settings.loads = LocalAdSettings::Loads::Fail;
    const size_t mark = Mark();
    Start();
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"E Network error: consent information could not be updated."}));
    EXPECT_EQ(keys::ConsentOneTime.Get(), 0);
    local().settings.loads = LocalAdSettings::Loads::Fill;
    Start();
    EXPECT_EQ(local().counts().consentUpdates, 2);
    EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::ConsentForm);
    EXPECT_EQ(keys::ConsentOneTime.Get(), 1);
}

TEST_F(ConsentTest, WithAdvertisingOffThereIsNoConsentStep) {
    std::string error;
    ASSERT_TRUE(AdSystem::Of(t.world).Configure("off", error));
    ASSERT_EQ(t.Load(kScene), "");
    t.StepSeconds(2.5f);
    EXPECT_EQ(keys::ConsentOneTime.Get(), 0);
}

}  // namespace
}  // namespace quill
