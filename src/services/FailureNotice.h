#pragma once
// Says once that saving has started to fail (with the real cause) and once that it
// works again, however often a failing save is retried in between.
#include <functional>
#include <string>

#include "services/Log.h"

class FailureNotice {
public:
    void Failed(const std::string& cause) {
        if (failing_) return;
        failing_ = true;
        Log::Warning("Saving the game failed: " + cause +
                     ". The game goes on and keeps trying; what was saved before is kept.");
        if (onChange_) onChange_(true);
    }
    void Succeeded() {
        if (!failing_) return;
        failing_ = false;
        Log::Info("Saving the game works again");
        if (onChange_) onChange_(false);
    }
    bool Failing() const { return failing_; }
    /// Called when saving starts to fail (true) and when it works again (false).
    void SetListener(std::function<void(bool failing)> listener) { onChange_ = std::move(listener); }

private:
    bool failing_ = false;
    std::function<void(bool)> onChange_;
};
