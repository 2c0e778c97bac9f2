#pragma once
// The desktop stand-in for local notifications. Scheduled notifications are kept in
// notifications.json in the data folder (so a reminder left at quit is still there
// for the next run to cancel), and one that falls due while the game runs is "shown":
// the received handlers are called. Every schedule and cancel is logged.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/Notifications.h"

class DesktopNotifications : public INotificationsService {
public:
    struct Entry {
        int id = 0;
        std::string channel;
        Notification notification;
        bool shown = false;  // fell due (and was handed to the handlers)
    };

    /// `dataDir` holds notifications.json; `now` reads the game's clock (by default the
    /// machine's clock).
    explicit DesktopNotifications(std::string dataDir, std::function<DateTime()> now = {});

    void RegisterChannel(const NotificationChannel& c) override;
    int SendNotification(const Notification& n, const std::string& channelId) override;
    void CancelAllNotifications() override;
    void AddReceivedHandler(const void* key, ReceivedHandler h) override;
    std::optional<std::string> GetLastNotificationIntent() override { return std::nullopt; }
    void Tick() override;

    const std::vector<Entry>& Entries() const { return entries_; }
    /// Scheduled ones that have not fallen due yet.
    std::vector<Entry> Pending() const;
    const std::map<std::string, NotificationChannel>& Channels() const { return channels_; }
    std::string FilePath() const;

private:
    void Load();
    void Save() const;
    DateTime Now() const;
    /// The lowest id no scheduled notification uses (the count wraps there after the highest).
    int NextFreeId() const;

    std::string dataDir_;
    std::function<DateTime()> now_;
    std::vector<Entry> entries_;
    std::map<std::string, NotificationChannel> channels_;
    std::vector<std::pair<const void*, ReceivedHandler>> handlers_;
    int nextId_ = 1;
    bool firstTick_ = true;
};
