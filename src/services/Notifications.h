#pragma once
// The local notifications service: channels, scheduled notifications, cancel all, the
// received event and the intent the app was last opened with.
#include <functional>
#include <optional>
#include <string>

#include "services/Clock.h"

struct NotificationChannel {
    std::string Id, Name, Description;
    int Importance = 3;
    bool CanBypassDnd = false, CanShowBadge = false, EnableLights = false, EnableVibration = false;
    std::optional<std::string> VibrationPattern;
    int LockScreenVisibility = 0;
};

struct Notification {
    std::string Title, Text, SmallIcon, LargeIcon;
    DateTime FireTime;
    std::optional<TimeSpan> RepeatInterval;
    int Style = 0;  // none
    int Number = 0;
    bool ShouldAutoCancel = false, UsesStopwatch = false;
    std::optional<std::string> Group, SortKey, IntentData;
    bool GroupSummary = false;
    int GroupAlertBehaviour = 0;
    bool ShowTimestamp = false;
    std::optional<DateTime> CustomTimestamp;
    std::optional<uint32_t> Color;
};

class INotificationsService {
public:
    using ReceivedHandler = std::function<void(int id, const std::string& channel, const Notification& n)>;
    virtual ~INotificationsService() = default;
    virtual void RegisterChannel(const NotificationChannel& c) = 0;
    /// Schedules a notification; returns its id.
    virtual int SendNotification(const Notification& n, const std::string& channelId) = 0;
    virtual void CancelAllNotifications() = 0;
    /// Adds a handler to the received event (called while the app runs).
    virtual void AddReceivedHandler(const void* key, ReceivedHandler h) = 0;
    /// The intent the app was opened with from a notification, if any.
    virtual std::optional<std::string> GetLastNotificationIntent() = 0;
    /// Called once per frame (lets the desktop stand-in fire due notifications).
    virtual void Tick() {}
};
