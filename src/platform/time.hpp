// Game time in integer ticks.
//
// Floating-point seconds drift (sixty frames of 1/60 s can fall short of 1.0 s), and the
// game waits on exact thresholds ("wait 1 s", a bar that fills in 5 s), so every clock in
// the engine counts ticks of 1/720000 s. That unit divides every frame rate we care about
// (30, 50, 60, 120, 144, 240 Hz) and the 0.02 s physics step exactly. Seconds are only a
// view on ticks; conversion rounds to the nearest tick.
#pragma once

#include <cmath>
#include <cstdint>

namespace spa {

using Ticks = std::int64_t;
constexpr Ticks kTicksPerSecond = 720000;
constexpr Ticks kFixedStepTicks = kTicksPerSecond / 50;  // 0.02 s physics step

constexpr double ticksToSeconds(Ticks t) { return static_cast<double>(t) / kTicksPerSecond; }
inline Ticks secondsToTicks(double s) {
    if (!std::isfinite(s)) return s > 0 ? INT64_MAX / 4 : 0;
    return static_cast<Ticks>(std::llround(s * static_cast<double>(kTicksPerSecond)));
}

// The clock the engine advances once per frame. Game code reads it through Time.
struct Clock {
    Ticks realTime = 0;        // real time since start-up (not scaled)
    Ticks gameTime = 0;        // scaled game time
    Ticks realDelta = 0;       // this frame, unscaled
    Ticks gameDelta = 0;       // this frame, scaled
    Ticks fixedAccumulator = 0;
    Ticks fixedTime = 0;       // game time of the physics steps taken so far
    double timeScale = 1.0;
    double scaleCarry = 0.0;   // sub-tick remainder of scaled time, so small scales still add up
    bool inFixedStep = false;
    std::int64_t frameCount = 0;
    // What Time::deltaTime() reads: this frame's game seconds, or the fixed step inside one
    // (kept with gameDelta and inFixedStep, which only the functions here change).
    float deltaSeconds = 0;

    // Starts a frame of `real` ticks: updates both clocks and the physics accumulator.
    void beginFrame(Ticks real) {
        realDelta = real < 0 ? 0 : real;
        realTime += realDelta;
        const double scaled = static_cast<double>(realDelta) * timeScale + scaleCarry;
        gameDelta = static_cast<Ticks>(std::floor(scaled + 1e-9));
        scaleCarry = scaled - static_cast<double>(gameDelta);
        if (timeScale == 1.0) scaleCarry = 0;
        gameTime += gameDelta;
        fixedAccumulator += gameDelta;
        ++frameCount;
        deltaSeconds = inFixedStep ? kFixedStepSeconds : static_cast<float>(ticksToSeconds(gameDelta));
    }
    void enterFixedStep() {
        inFixedStep = true;
        deltaSeconds = kFixedStepSeconds;
    }
    void leaveFixedStep() {
        inFixedStep = false;
        deltaSeconds = static_cast<float>(ticksToSeconds(gameDelta));
    }
    static constexpr float kFixedStepSeconds = static_cast<float>(ticksToSeconds(kFixedStepTicks));
};

class Engine;

namespace detail {
// The clock of the current engine (Engine::current()'s), set with it, so that reading the
// frame time (hundreds of components every frame) is a load and not a call.
inline Clock* g_currentClock = nullptr;
[[noreturn]] void noEngineRunning();  // logs and aborts, as Engine::current() does
inline Clock& currentClock() {
    if (!g_currentClock) [[unlikely]]
        noEngineRunning();
    return *g_currentClock;
}
}  // namespace detail

// Game-facing view of the running engine's clock (the engine that is current).
namespace Time {
// Frame time in game seconds; the fixed step inside physics callbacks.
inline float deltaTime() { return detail::currentClock().deltaSeconds; }
inline float unscaledDeltaTime() { return static_cast<float>(ticksToSeconds(detail::currentClock().realDelta)); }
inline float fixedDeltaTime() { return static_cast<float>(ticksToSeconds(kFixedStepTicks)); }
// Game time since start-up (of the physics steps so far, inside one).
inline float time() {
    const Clock& c = detail::currentClock();
    return static_cast<float>(ticksToSeconds(c.inFixedStep ? c.fixedTime : c.gameTime));
}
inline float realtimeSinceStartup() { return static_cast<float>(ticksToSeconds(detail::currentClock().realTime)); }
inline float timeScale() { return static_cast<float>(detail::currentClock().timeScale); }
void setTimeScale(float scale);
inline std::int64_t frameCount() { return detail::currentClock().frameCount; }
}  // namespace Time

}  // namespace spa
