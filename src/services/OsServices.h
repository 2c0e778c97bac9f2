#pragma once
// The phone's operating-system services the game uses: opening an address (web page,
// store page), the app's package identifier, a short toast message, the clipboard and
// files dropped on the window.
#include <optional>
#include <string>

class IOsServices {
public:
    virtual ~IOsServices() = default;
    virtual void OpenURL(const std::string& url) = 0;
    virtual std::string PackageId() = 0;
    /// Shows a short message; returns false when there is no activity to show it on.
    virtual bool ShowToast(const std::string& message) = 0;
    /// The oldest toast the game must draw itself ("" when none); services that show
    /// their own toasts have none.
    virtual std::string TakeToastToDraw() { return {}; }
    /// Puts text on the system clipboard; false when there is no clipboard.
    virtual bool SetClipboardText(const std::string&) { return false; }
    /// The clipboard's text; nullopt when it holds none.
    virtual std::optional<std::string> GetClipboardText() { return std::nullopt; }
    /// The oldest file dropped on the window and not taken yet (its path).
    virtual std::optional<std::string> TakeDroppedFile() { return std::nullopt; }
};
