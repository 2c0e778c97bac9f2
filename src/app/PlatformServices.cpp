// The platform services of a run. Scripted runs (headless or in the window) answer ads
// from the script; a player's window gets the desktop ad stand-in. All use real HTTP,
// the file-backed notifications and the desktop system services.
#include "app/PlatformServices.h"

#include <cstdlib>

#include "services/Ads.h"
#ifdef __EMSCRIPTEN__
#include "backends/web/WebHttpClient.h"
using GameHttpClient = WebHttpClient;  // the browser's fetch
#else
#include "services/CurlHttpClient.h"
using GameHttpClient = CurlHttpClient;
#endif
#include "services/DesktopAds.h"
#include "services/DesktopNotifications.h"
#include "services/DesktopOs.h"
#include "services/Log.h"
#include "services/Notifications.h"
#include "services/OsServices.h"
#include "services/ScriptedAds.h"
#include "services/SettingsStore.h"
#include "services/UsageServer.h"

void ConfigureUsageReports(const AppOptions& o, const SettingsStore* device) {
    std::string address = TAPVAULT_USAGE_SERVER;
    const char* from = "the build's usage-server address";
    if (o.usageServer) {
        address = *o.usageServer;
        from = "--usage-server";
    } else if (const char* env = std::getenv("TAPVAULT_USAGE_SERVER")) {
        address = env;
        from = "TAPVAULT_USAGE_SERVER";
    }
    const bool addressOff = address.empty() || address == "off";
    SetUsageServerBase(addressOff ? "" : address);
    SetUsageReportsBlocked(o.noUsageReports || addressOff);
    SetUsageReportsChosen(device && device->HasKey(kUsageReportsKey) ? device->GetInt(kUsageReportsKey, 1) != 0
                                                                     : UsageReportsBuildDefault());
    if (UsageReportsOn()) return;
    std::string why;
    if (o.noUsageReports)
        why = "--no-usage-reports";
    else if (addressOff)
        why = std::string(from) + " is " + (address.empty() ? "empty" : "\"off\"");
    else if (device && device->HasKey(kUsageReportsKey))
        why = "switched off in the settings";
    else
        why = "this build leaves them off until switched on in the settings";
    Log::Info("Usage reports are off (" + why + "); nothing is sent");
}

PlatformServices CreatePlatformServices(const AppOptions& o, const std::string& dataDir, IClock* clock) {
    PlatformServices s;
    s.http = std::make_unique<GameHttpClient>();
    if (o.Scripted())
        s.ads = std::make_unique<ScriptedAds>();
    else
        s.ads = std::make_unique<DesktopAds>(DesktopAds::ModeFromText(o.adsMode), o.adSeconds);
    // Due times are read on the game's clock (a scripted run's clock moves with game time).
    s.notifications = std::make_unique<DesktopNotifications>(dataDir, [clock] { return clock->Now(); });
    s.os = std::make_unique<DesktopOs>();
    return s;
}

void SetPlatformUrlOpener(IOsServices* os, std::function<void(const std::string&)> opener) {
    if (auto* d = dynamic_cast<DesktopOs*>(os)) d->SetOpener(std::move(opener));
}
