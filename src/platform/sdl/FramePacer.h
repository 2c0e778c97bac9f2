#pragma once
// Holds the frame loop to a target rate with vsync off: sleeps for most of the wait
// (SDL_Delay is coarse, often a millisecond or more late) and spins only the last
// stretch, so frames land on time without burning a core. Also measures the frame
// time the game steps by, clamped so a stall (window drag, breakpoint) does not make
// physics take one giant step.
#include <cstdint>

class FramePacer {
public:
    static constexpr double kMaxFrameTime = 0.1;
    static constexpr int kFallbackFrameRate = 60;

    explicit FramePacer(int targetFrameRate = kFallbackFrameRate);

    /// Zero or negative (the display reported nothing) means the fallback rate.
    void SetTargetFrameRate(int framesPerSecond);
    int TargetFrameRate() const { return target_; }

    /// Waits until this frame's time slot is over; returns seconds since the previous
    /// call (the first call: since construction), at most kMaxFrameTime.
    double EndFrame();

private:
    int target_ = kFallbackFrameRate;
    uint64_t frequency_ = 1;
    uint64_t periodTicks_ = 1;
    uint64_t lastFrameEnd_ = 0;
    uint64_t deadline_ = 0;
};
