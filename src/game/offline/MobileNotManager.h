#pragma once
// Return reminders: when the player leaves with at least one mini game owned, a local
// notification is scheduled a day ahead to call them back for their offline cash;
// coming back (and starting) cancels every notification of the app. Acts only while
// the main scene is loaded.
#include "engine/Component.h"
#include "services/Notifications.h"

class MobileNotManager : public Component {
public:
    NotificationChannel defaultNotificationChannel;

    void Start() override;
    void OnApplicationPause(bool paused) override;

    /// The record of the reminder, fired 24 hours after `now`.
    static Notification ReminderFor(DateTime now);
    /// The channel the reminder is sent on.
    static NotificationChannel DefaultChannel();
    /// The log text of a notification received while the game runs.
    static std::string ReceivedText(int id, const std::string& channel, const Notification& n);
};
