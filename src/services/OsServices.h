#pragma once
// The phone's operating-system services the game uses: opening an address (web page,
// store page), the app's package identifier and a short toast message.
#include <string>

class IOsServices {
public:
    virtual ~IOsServices() = default;
    virtual void OpenURL(const std::string& url) = 0;
    virtual std::string PackageId() = 0;
    /// Shows a short message; returns false when there is no activity to show it on.
    virtual bool ShowToast(const std::string& message) = 0;
};
