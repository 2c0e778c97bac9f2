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
    /// The oldest queued toast, removed from the queue (empty when none).
    std::string TakeToast();
    bool HasToast() const { return !toasts_.empty(); }
    /// Every address asked for, in order (what a player would have seen open).
    const std::deque<std::string>& Opened() const { return opened_; }

private:
    std::function<void(const std::string&)> opener_;
    std::deque<std::string> toasts_;
    std::deque<std::string> opened_;
};
