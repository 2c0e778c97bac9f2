#pragma once
// Holds the frame loop to a target rate with vsync off: each frame sleeps until an
// absolute deadline on the monotonic clock (clock_nanosleep with TIMER_ABSTIME), with
// no spinning, so an idle scene costs about what presenting costs. Deadlines advance
// by whole periods, so sleeping a little late on one frame does not drift the rate.
// Also measures the frame time the game steps by, clamped so a stall (window drag,
// breakpoint) does not make physics take one giant step.
#include <chrono>
#include <cstdint>

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kMaxFrameTime = 0.1;
    static constexpr int kFallbackFrameRate = 60;

    explicit FramePacer(int targetFrameRate = kFallbackFrameRate);

    /// Zero or negative (the display reported nothing) means the fallback rate.
    void SetTargetFrameRate(int framesPerSecond);
    int TargetFrameRate() const { return target_; }

    /// Waits until this frame's time slot is over; returns seconds since the previous
    /// call (the first call: since construction), at most kMaxFrameTime.
    double EndFrame();

    /// Sleeps until `deadline` on the steady clock, however often a signal wakes it.
    static void SleepUntil(Clock::time_point deadline);

private:
    int target_ = kFallbackFrameRate;
    Clock::duration period_{};
    Clock::time_point lastFrameEnd_;
    Clock::time_point deadline_;
};
