// A walk across the grey box's stone floor, floorboards, gravel and grating, mixed through
// the loopback device: each floor is heard with its own steps, and the steps are in the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "game/player/footsteps.h"
#include "game/player/rigid_body_walker.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

double Rms(const std::vector<float>& mix) {
    double sum = 0;
    for (float s : mix) sum += double(s) * s;
    return mix.empty() ? 0 : std::sqrt(sum / double(mix.size()));
}

TEST(FootstepsRecording, AWalkAcrossTheGreyBoxFloorsIsHeardFloorByFloor) {
    ASSERT_TRUE(AudioDevice::OpenLoopback(48000));
    {
        TestWorld t(1.0f / 60);
        ASSERT_EQ(t.LoadScene("TestGrounds"), "");
        auto* walker = t.world.FindObjectOfType<QuillomarFPSRigidBodyWalker>();
        auto* steps = t.world.FindObjectOfType<QuillomarFootsteps>();
        ASSERT_TRUE(walker && steps);
        t.StepSeconds(1);
        AudioDevice::StartCapture();
        t.StepSeconds(1);
        const double standing = Rms(AudioDevice::TakeCapture());

        // Straight ahead from the spawn: stone, then the three pads, 4 m each.
        AudioDevice::StartCapture();
        t.Hold("Forward");
        const AudioSystem& audio = AudioSystem::Of(t.world);
        int64_t seen = audio.startedCount();
        std::vector<std::string> heard;  // "floor tag: clip" of each step, in order
        while (walker->transform().position().z < -15 && t.world.time.unscaledTime < 12) {
            t.Step();
            const auto& started = audio.started();
            const int64_t fresh = std::min<int64_t>(audio.startedCount() - seen, int64_t(started.size()));
            for (auto it = started.end() - fresh; it != started.end(); ++it)
                if (it->clip.rfind("step_", 0) == 0) heard.push_back(steps->materialType + ": " + it->clip);
            seen = audio.startedCount();
        }
        const std::vector<float> walk = AudioDevice::TakeCapture();
        ASSERT_GE(walker->transform().position().z, -15) << "the walk reached the end of the grating";

        std::string log;
        for (const std::string& h : heard) log += "  " + h + "\n";
        std::cout << "steps heard:\n" << log;

        // Every step matches the floor under the player, and each floor is heard in turn.
        const std::pair<const char*, const char*> floors[] = {
            {"Stone", "step_stone_"}, {"Wood", "step_wood_"}, {"Gravel", "step_gravel_"}, {"Metal", "step_metal_"},
            {"Stone", "step_stone_"}};  // and off the grating onto the stone again
        size_t at = 0;
        for (const auto& [tag, prefix] : floors) {
            int onThisFloor = 0;
            for (; at < heard.size() && heard[at].rfind(std::string(tag) + ": ", 0) == 0; ++at, ++onThisFloor)
                EXPECT_NE(heard[at].find(prefix), std::string::npos) << heard[at];
            if (std::string(tag) != "Stone") {  // the walk starts and ends at the pads' edges
                EXPECT_GE(onThisFloor, 1) << "no step heard on " << tag << "\n" << log;
            }
        }
        EXPECT_EQ(at, heard.size()) << "steps out of order:\n" << log;

        const double walking = Rms(walk);
        EXPECT_GT(walking, 0.002) << "the steps reach the mix";
        EXPECT_GT(walking, standing * 4) << "standing " << standing << ", walking " << walking;
    }
    AudioDevice::Close();
}

}  // namespace
}  // namespace quill
