#pragma once
// The desktop stand-in for the phone's system services. Addresses go to a settable
// opener (the windowed game hands them to the window system; headless runs only log
// them) and never through a shell. Toasts are queued for the toast overlay.
#include <deque>
#include <functional>
#include <string>

#include "services/OsServices.h"

class DesktopOs : public IOsServices {
public:
    void OpenURL(const std::string& url) override;
    std::string PackageId() override { return TAPVAULT_PACKAGE_ID; }
    bool ShowToast(const std::string& message) override;

    void SetOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }

    /// The clipboard: the window system's once the window hands its bridge over, else one
    /// kept in memory (headless runs and scripts, which set it with `clipboard TEXT`).
    bool SetClipboardText(const std::string& text) override;
    std::optional<std::string> GetClipboardText() override;
    void SetClipboardBridge(std::function<bool(const std::string&)> set,
                            std::function<std::optional<std::string>()> get) {
        setClipboard_ = std::move(set);
        getClipboard_ = std::move(get);
    }
    /// A file dropped on the window (or by a script's `drop FILE`).
    void DropFile(const std::string& path);
    std::optional<std::string> TakeDroppedFile() override;
    /// The oldest queued toast, removed from the queue (empty when none).
    std::string TakeToast();
    std::string TakeToastToDraw() override { return TakeToast(); }
    bool HasToast() const { return !toasts_.empty(); }
    /// Every address asked for, in order (what a player would have seen open).
    const std::deque<std::string>& Opened() const { return opened_; }

private:
    std::function<void(const std::string&)> opener_;
    std::deque<std::string> toasts_;
    std::deque<std::string> opened_;
    std::function<bool(const std::string&)> setClipboard_;
    std::function<std::optional<std::string>()> getClipboard_;
    std::optional<std::string> clipboard_;
    std::deque<std::string> dropped_;
};
