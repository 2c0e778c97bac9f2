#include "platform/sdl/FramePacer.h"

#include <SDL.h>

#include <algorithm>

namespace {
// Below this much time left we stop sleeping and spin: SDL_Delay can overshoot by
// about a millisecond on a desktop scheduler.
constexpr double kSpinSeconds = 0.001;
}  // namespace

FramePacer::FramePacer(int targetFrameRate) {
    frequency_ = std::max<uint64_t>(1, SDL_GetPerformanceFrequency());
    SetTargetFrameRate(targetFrameRate);
    lastFrameEnd_ = SDL_GetPerformanceCounter();
    deadline_ = lastFrameEnd_ + periodTicks_;
}

void FramePacer::SetTargetFrameRate(int framesPerSecond) {
    target_ = framesPerSecond > 0 ? framesPerSecond : kFallbackFrameRate;
    periodTicks_ = std::max<uint64_t>(1, frequency_ / uint64_t(target_));
}

double FramePacer::EndFrame() {
    const uint64_t spinTicks = uint64_t(kSpinSeconds * double(frequency_));
    uint64_t now = SDL_GetPerformanceCounter();
    while (now < deadline_) {
        uint64_t left = deadline_ - now;
        if (left > spinTicks) {
            uint32_t sleepMs = uint32_t((left - spinTicks) * 1000 / frequency_);
            if (sleepMs > 0) SDL_Delay(sleepMs);
        }
        now = SDL_GetPerformanceCounter();
    }
    // Deadlines advance by whole periods so the average rate is exact; after a late
    // frame the schedule restarts from now instead of rushing to catch up.
    deadline_ += periodTicks_;
    if (deadline_ <= now) deadline_ = now + periodTicks_;

    double dt = double(now - lastFrameEnd_) / double(frequency_);
    lastFrameEnd_ = now;
    return std::min(dt, kMaxFrameTime);
}
