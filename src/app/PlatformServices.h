#pragma once
// Creates the platform services of a run: HTTP client, ads, notifications and the
// operating-system services (links, toast). The headless run gets scripted services.
#include <functional>
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "services/Http.h"

class IAdsService;
class IClock;
class INotificationsService;
class IOsServices;
class SettingsStore;

struct PlatformServices {
    std::unique_ptr<IHttpClient> http;
    std::unique_ptr<IAdsService> ads;
    std::unique_ptr<INotificationsService> notifications;
    std::unique_ptr<IOsServices> os;
};

/// Sets the usage-server address and whether reports are sent, from the flags, the
/// environment, the build and the player's choice in `device`; logs one line when off.
void ConfigureUsageReports(const AppOptions& o, const SettingsStore* device);
PlatformServices CreatePlatformServices(const AppOptions& o, const std::string& dataDir, IClock* clock);
/// Routes "open this address" to the window system (the desktop build).
void SetPlatformUrlOpener(IOsServices* os, std::function<void(const std::string&)> opener);
