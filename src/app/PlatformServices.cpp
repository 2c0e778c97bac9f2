// Placeholder services until the desktop stand-ins land: no network, no ads.
#include "app/PlatformServices.h"

#include "platform/Ads.h"

#include "platform/Notifications.h"
#include "platform/OsServices.h"

PlatformServices CreatePlatformServices(const AppOptions&, const std::string&) {
    PlatformServices s;
    s.http = std::make_unique<OfflineHttpClient>();
    return s;
}

void SetPlatformUrlOpener(IOsServices*, std::function<void(const std::string&)>) {}
