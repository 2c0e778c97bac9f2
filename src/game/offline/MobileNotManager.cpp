/*
 * Schedules and withdraws the local reminder as the app leaves and returns. Start and a resume
 * both cancel what is pending; a pause builds the channel and the record, then hands both to the
 * platform's notification service. Without a service, neither does anything.
 */
#include "game/offline/MobileNotManager.h"

#include "engine/World.h"
#include "game/idle/IdleManager.h"
#include "services/Log.h"

namespace {
INotificationsService* Service(World& w) { return w.platform().notifications; }

// The one received handler shared by every instance.
struct ReceivedHandlerHolder {
    INotificationsService::ReceivedHandler handler = [](int id, const std::string& channel, const Notification& n) {
        Log::Info(MobileNotManager::ReceivedText(id, channel, n));
    };
};
ReceivedHandlerHolder& SharedHandler() {
    // Built on the first call and kept until the process ends, so the address passed as the
    // handler's owner stays valid.
    static ReceivedHandlerHolder holder;
    return holder;
}
}  // namespace

NotificationChannel MobileNotManager::DefaultChannel() {
    NotificationChannel c;
    // OnApplicationPause writes the same id out again when sending; the two must match, or the
    // reminder names a channel it did not register.
    c.Id = "default_channel";
    c.Name = "Default Channel";
    c.Description = "For Notifications";
    c.Importance = 3;
    c.CanBypassDnd = false;
    c.CanShowBadge = false;
    c.EnableLights = false;
    c.EnableVibration = false;
    c.VibrationPattern = std::nullopt;
    c.LockScreenVisibility = 0;
    return c;
}

Notification MobileNotManager::ReminderFor(DateTime now) {
    Notification n;
    n.Title = "Your offline Cash is wating!";
    n.Text = "Hey Come Play again we havent seen you in a while!";
    n.SmallIcon = "app_icon_small";
    n.LargeIcon = "app_icon_large";
    // Counted from the pause: leaving at 18:00 on Monday sets 18:00 on Tuesday.
    n.FireTime = now + TimeSpan::FromHours(24);
    return n;
}

std::string MobileNotManager::ReceivedText(int id, const std::string& channel, const Notification& n) {
    return "Notification recieved : " + std::to_string(id) + "\n\n Notification recieved: \n .Title: " + n.Title +
           "\n .Body: " + n.Text + "\n .Channel: " + channel;
}

void MobileNotManager::Start() {
    if (INotificationsService* s = Service(world())) s->CancelAllNotifications();
}

void MobileNotManager::OnApplicationPause(bool paused) {
    World& w = world();
    INotificationsService* s = Service(w);
    if (!s) return;
    if (!paused) {
        s->CancelAllNotifications();
        return;
    }
    IdleManager* idle = IdleManager::Find();
    // An empty roster, or no IdleManager, schedules no reminder.
    if (!idle || idle->MiniGame.empty()) return;
    defaultNotificationChannel = DefaultChannel();
    s->RegisterChannel(defaultNotificationChannel);
    s->SendNotification(ReminderFor(w.platform().clock->Now()), "default_channel");
    ReceivedHandlerHolder& shared = SharedHandler();
    s->AddReceivedHandler(&shared, shared.handler);
    if (s->GetLastNotificationIntent()) Log::Info("App wurde mit Not. geoeffnet");
}
