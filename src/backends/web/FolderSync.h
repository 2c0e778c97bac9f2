#pragma once
// Copies of the data folder to lasting storage (the browser's IndexedDB), one at a time.
// The folder lives in memory while the game runs; after each commit a copy is asked
// for. A copy reads the whole folder, so no commit may change it meanwhile: Busy() is
// the commit gate. A request made while a copy runs is served by one more copy right
// after it ends; a copy that failed is tried again at the next request (the next
// commit, the page going away).
#include <functional>
#include <string>

class FolderSync {
public:
    /// Starts one copy; the owner calls Done when it has ended.
    using Starter = std::function<void()>;
    explicit FolderSync(Starter start) : start_(std::move(start)) {}

    /// A commit changed the folder: copy it now, or right after the copy that runs.
    void Request();
    /// The running copy ended; `error` is empty when it worked.
    void Done(const std::string& error);
    bool Busy() const { return running_; }
    /// A copy is owed: asked for while one ran, or the last one failed.
    bool Owed() const { return owed_; }
    int Started() const { return started_; }
    const std::string& LastError() const { return lastError_; }

private:
    void Start();

    Starter start_;
    bool running_ = false;
    bool owed_ = false;
    int started_ = 0;
    std::string lastError_;
};
