// The clocks of one world: scaled game time, unscaled time, frame times, the fixed step
// and the time scale. Components read them through the static accessors of Time.
#pragma once

#include <cstdint>

namespace quill {

struct TimeState {
    double time = 0;               // scaled game clock, seconds
    double unscaledTime = 0;       // real clock of the game, seconds
    double fixedTime = 0;          // game time of the last fixed step, seconds
    double levelLoadTime = 0;      // game time when the current scene loaded
    float deltaTime = 0;           // scaled frame time, seconds
    float unscaledDeltaTime = 0;   // frame time before scaling, seconds
    float smoothDeltaTime = 0;     // smoothed scaled frame time, seconds
    float fixedDeltaTime = 0.02f;  // seconds per fixed step, > 0
    float maximumDeltaTime = 1.0f / 3.0f;  // longest frame the clocks advance by, seconds
    float timeScale = 1;           // >= 0; 0 freezes the game clock and fixed steps
    int64_t frameCount = 0;
    int64_t fixedStepCount = 0;
    bool inFixedStep = false;
};

class Time {
public:
    // Inside a fixed step these give the step's time and length, as game code expects.
    static float time();
    static float deltaTime();
    static float unscaledTime();
    static float unscaledDeltaTime();
    static float smoothDeltaTime();
    static float fixedDeltaTime();
    static float fixedTime();
    static float timeScale();
    static float timeSinceLevelLoad();
    static int64_t frameCount();
    static void setTimeScale(float scale);
    static void setFixedDeltaTime(float step);
    static TimeState& state();
};

}  // namespace quill
