/*
 * Keeps opened addresses, toasts and dropped files in short queues that lose their oldest entry
 * first, and passes addresses and clipboard text on to callbacks when those are set.
 */
#include "services/DesktopOs.h"

#include "services/Log.h"

void DesktopOs::OpenURL(const std::string& url) {
    Log::Info("Opening " + url);
    opened_.push_back(url);
    // The 33rd address pushes out the first.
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

bool DesktopOs::SetClipboardText(const std::string& text) {
    // With a bridge set, the text goes there alone and clipboard_ keeps its old value.
    if (setClipboard_) return setClipboard_(text);
    clipboard_ = text;
    return true;
}

std::optional<std::string> DesktopOs::GetClipboardText() {
    if (getClipboard_) return getClipboard_();
    // Holds nullopt until a first text is set here, which differs from an empty text.
    return clipboard_;
}

void DesktopOs::DropFile(const std::string& path) {
    dropped_.push_back(path);
    if (dropped_.size() > 8) dropped_.pop_front();  // nobody takes them: keep the newest few
}

std::optional<std::string> DesktopOs::TakeDroppedFile() {
    if (dropped_.empty()) return std::nullopt;
    std::string p = dropped_.front();
    dropped_.pop_front();
    return p;
}
