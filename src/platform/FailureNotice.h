#pragma once
// Says once that saving has started to fail (with the real cause) and once that it
// works again, however often a failing save is retried in between.
#include <string>

#include "platform/Log.h"

class FailureNotice {
public:
    void Failed(const std::string& cause) {
        if (failing_) return;
        failing_ = true;
        Log::Warning("Saving the game failed: " + cause +
                     ". The game goes on and keeps trying; what was saved before is kept.");
    }
    void Succeeded() {
        if (!failing_) return;
        failing_ = false;
        Log::Info("Saving the game works again");
    }
    bool Failing() const { return failing_; }

private:
    bool failing_ = false;
};
