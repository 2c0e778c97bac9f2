#include "backends/sdl/FramePacer.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#if defined(__linux__) || defined(__APPLE__) || defined(__unix__)
#include <ctime>
#endif

FramePacer::FramePacer(int targetFrameRate) {
    SetTargetFrameRate(targetFrameRate);
    lastFrameEnd_ = Clock::now();
    deadline_ = lastFrameEnd_ + period_;
}

void FramePacer::SetTargetFrameRate(int framesPerSecond) {
    target_ = framesPerSecond > 0 ? framesPerSecond : kFallbackFrameRate;
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target_));
}

void FramePacer::SleepUntil(Clock::time_point deadline) {
#if defined(__linux__)
    // steady_clock is CLOCK_MONOTONIC on Linux: sleep to the absolute time, so the
    // wake-up does not drift by the time spent computing a relative one.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec at{};
    at.tv_sec = time_t(ns / 1000000000);
    at.tv_nsec = long(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
#else
    std::this_thread::sleep_until(deadline);
#endif
}

double FramePacer::EndFrame() {
    Clock::time_point now = Clock::now();
    if (now < deadline_) {
        SleepUntil(deadline_);
        now = Clock::now();
    }
    // After a late frame the schedule restarts from now instead of rushing to catch up.
    deadline_ += period_;
    if (deadline_ <= now) deadline_ = now + period_;

    double dt = std::chrono::duration<double>(now - lastFrameEnd_).count();
    lastFrameEnd_ = now;
    return std::min(dt, kMaxFrameTime);
}
