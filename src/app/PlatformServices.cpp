// The platform services of a run. Scripted runs (headless or in the window) answer ads
// from the script; a player's window gets the desktop ad stand-in. All use real HTTP,
// the file-backed notifications and the desktop system services.
#include "app/PlatformServices.h"

#include <cstdlib>

#include "platform/Ads.h"
#include "platform/CurlHttpClient.h"
#include "platform/DesktopAds.h"
#include "platform/DesktopNotifications.h"
#include "platform/DesktopOs.h"
#include "platform/Notifications.h"
#include "platform/OsServices.h"
#include "platform/ScriptedAds.h"
#include "platform/UsageServer.h"

PlatformServices CreatePlatformServices(const AppOptions& o, const std::string& dataDir) {
    if (!o.usageServer.empty()) {
        SetUsageServerBase(o.usageServer);
    } else if (const char* env = std::getenv("TAPVAULT_USAGE_SERVER"); env && *env) {
        SetUsageServerBase(env);
    } else {
        SetUsageServerBase(TAPVAULT_USAGE_SERVER);
    }
    PlatformServices s;
    s.http = std::make_unique<CurlHttpClient>();
    if (o.Scripted())
        s.ads = std::make_unique<ScriptedAds>();
    else
        s.ads = std::make_unique<DesktopAds>(DesktopAds::ModeFromText(o.adsMode), o.adSeconds);
    s.notifications = std::make_unique<DesktopNotifications>(dataDir);
    s.os = std::make_unique<DesktopOs>();
    return s;
}

void SetPlatformUrlOpener(IOsServices* os, std::function<void(const std::string&)> opener) {
    if (auto* d = dynamic_cast<DesktopOs*>(os)) d->SetOpener(std::move(opener));
}
