/*
 * Runs one copy at a time and folds requests made meanwhile into a single follow-up copy.
 */
#include "backends/web/FolderSync.h"

#include "services/Log.h"

void FolderSync::Request() {
    if (running_) {
        owed_ = true;
        return;
    }
    Start();
}

void FolderSync::Done(const std::string& error) {
    running_ = false;
    // A failure does not restart at once, so failing storage cannot cause an endless loop.
    if (!error.empty()) {
        if (lastError_.empty()) Log::Warning("Saves not copied to the browser's storage: " + error);
        lastError_ = error;
        owed_ = true;  // the next request copies again
        return;
    }
    if (!lastError_.empty()) Log::Info("Saves copied to the browser's storage again");
    lastError_.clear();
    if (owed_) Start();
}

void FolderSync::Start() {
    owed_ = false;
    running_ = true;
    ++started_;
    // The flags are set first, so a starter that calls Done before returning leaves running_
    // false.
    start_();
}
