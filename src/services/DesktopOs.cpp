#include "services/DesktopOs.h"

#include "services/Log.h"

void DesktopOs::OpenURL(const std::string& url) {
    Log::Info("Opening " + url);
    opened_.push_back(url);
    if (opened_.size() > 32) opened_.pop_front();
    if (opener_) opener_(url);
}

bool DesktopOs::ShowToast(const std::string& message) {
    Log::Info("Toast: " + message);
    toasts_.push_back(message);
    // Toasts are short-lived; an unattended queue must not grow without bound.
    if (toasts_.size() > 8) toasts_.pop_front();
    return true;
}

std::string DesktopOs::TakeToast() {
    if (toasts_.empty()) return {};
    std::string m = toasts_.front();
    toasts_.pop_front();
    return m;
}
