/*
 * Keeps scheduled notifications in memory and mirrors the whole list to a JSON file. The
 * constructor loads what an earlier run left, and sending, cancelling and falling due each rewrite
 * the file. Tick compares fire times with the clock, marks due entries as shown and calls the
 * received handlers, so nothing arrives unless it is called regularly. Shown entries stay in the
 * list until everything is cancelled.
 */
#include "services/DesktopNotifications.h"

#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "services/AtomicFile.h"
#include "services/Log.h"

using nlohmann::json;

DesktopNotifications::DesktopNotifications(std::string dataDir, std::function<DateTime()> now)
    : dataDir_(std::move(dataDir)), now_(std::move(now)) {
    Load();
}

std::string DesktopNotifications::FilePath() const { return dataDir_ + "/notifications.json"; }

DateTime DesktopNotifications::Now() const {
    if (now_) return now_();
    return SystemClock().Now();
}

void DesktopNotifications::Load() {
    const std::string path = FilePath();
    if (!std::filesystem::exists(path)) return;
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        Log::Warning("Cannot read " + path + ": " + bytes.error().message);
        return;
    }
    // With exceptions off, bad syntax gives a discarded value that is not an object, so ok below
    // turns false.
    json j = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    // Entries gather here first, so one bad entry late in the file leaves entries_ untouched.
    std::vector<Entry> loaded;
    int nextId = 1;
    bool ok = j.is_object() && j.contains("notifications") && j["notifications"].is_array();
    // A field of the wrong type makes the reader throw: such a file is damaged like any other.
    try {
        // Ids are positive 32-bit numbers; anything else (a fraction, 1e20) is damage, not
        // something to convert.
        auto isId = [](const json& v) {
            // An unsigned number too big for int64_t turns negative in the conversion and fails
            // the lower bound: 18446744073709551615 becomes -1.
            return v.is_number_integer() && v.get<int64_t>() >= 1 && v.get<int64_t>() <= INT32_MAX;
        };
        if (ok && j.contains("nextId")) {
            if (isId(j["nextId"]))
                nextId = j["nextId"].get<int>();
            else
                ok = false;
        }
        for (const json& e : ok ? j["notifications"] : json::array()) {
            if (!e.is_object() || !e.contains("id") || !isId(e["id"]) || !e.contains("fireTicks") ||
                !e["fireTicks"].is_number_integer() ||
                (e["fireTicks"].is_number_unsigned() && e["fireTicks"].get<uint64_t>() > uint64_t(INT64_MAX))) {
                ok = false;
                break;
            }
            Entry x;
            x.id = e["id"].get<int>();
            // A missing field takes the default given here, but one of the wrong type throws and
            // condemns the whole file.
            x.channel = e.value("channel", "");
            x.notification.Title = e.value("title", "");
            x.notification.Text = e.value("text", "");
            x.notification.SmallIcon = e.value("smallIcon", "");
            x.notification.LargeIcon = e.value("largeIcon", "");
            x.notification.FireTime = DateTime{e["fireTicks"].get<int64_t>()};
            x.shown = e.value("shown", false);
            loaded.push_back(std::move(x));
        }
    } catch (const json::exception&) {
        ok = false;
    }
    if (!ok) {
        // Once moved aside, the file cannot be overwritten by the next Save.
        auto aside = MoveAside(path, "not a notifications list");
        Log::Error("The reminders file " + path + " cannot be used; " +
                   (aside ? "kept as " + *aside : std::string("it could not be moved aside")) +
                   "; starting with no scheduled reminders");
        return;
    }
    entries_ = std::move(loaded);
    int64_t next = nextId;
    // The next id passes both the stored count and the highest id in the list: nextId 3 with ids 2
    // and 7 gives 8. The sum is 64-bit because INT32_MAX + 1 would overflow an int.
    for (auto& e : entries_) next = std::max<int64_t>(next, int64_t(e.id) + 1);
    nextId_ = next <= INT32_MAX ? int(next) : NextFreeId();
}

// Walks the sorted ids and stops at the first gap: for 1, 2, 4 the candidate goes 1, 2, 3 and
// stays 3 because 4 is larger. An empty list gives 1.
int DesktopNotifications::NextFreeId() const {
    int id = 1;
    std::vector<int> used;
    for (const Entry& e : entries_) used.push_back(e.id);
    std::sort(used.begin(), used.end());
    for (int u : used)
        if (u == id)
            ++id;
        else if (u > id)
            break;
    return id;
}

void DesktopNotifications::Save() const {
    json list = json::array();
    // Load takes the time from fireTicks, which keeps the fraction of a second; fire repeats it in
    // readable form.
    for (const Entry& e : entries_)
        list.push_back({{"id", e.id},
                        {"channel", e.channel},
                        {"title", e.notification.Title},
                        {"text", e.notification.Text},
                        {"smallIcon", e.notification.SmallIcon},
                        {"largeIcon", e.notification.LargeIcon},
                        {"fireTicks", e.notification.FireTime.ticks},
                        {"fire", e.notification.FireTime.ToIso8601()},
                        {"shown", e.shown}});
    std::string text = json{{"nextId", nextId_}, {"notifications", list}}.dump(2) + "\n";
    if (Status written = WriteFileAtomically(FilePath(), {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        !written)
        Log::Warning("Cannot write " + FilePath() + ": " + written.error().message);
}

void DesktopNotifications::RegisterChannel(const NotificationChannel& c) {
    channels_[c.Id] = c;
    Log::Info("Notification channel registered: " + c.Id);
}

int DesktopNotifications::SendNotification(const Notification& n, const std::string& channelId) {
    Entry e;
    e.id = nextId_;
    // After the highest id the count starts again at the lowest id not in use.
    nextId_ = nextId_ < INT32_MAX ? nextId_ + 1 : NextFreeId();
    e.channel = channelId;
    e.notification = n;
    entries_.push_back(e);
    Save();
    Log::Info("Notification " + std::to_string(e.id) + " scheduled for " + n.FireTime.ToIso8601() + ": " + n.Title);
    return e.id;
}

void DesktopNotifications::CancelAllNotifications() {
    Log::Info("Notifications cancelled: " + std::to_string(entries_.size()));
    // No file is created just to hold an empty list, but an existing one is rewritten. nextId_ is
    // kept, so ids go on from where they were.
    const bool hadAny = !entries_.empty();
    entries_.clear();
    if (hadAny || std::filesystem::exists(FilePath())) Save();
}

// A second handler under the same key replaces the first, so registering again does not double the
// calls.
void DesktopNotifications::AddReceivedHandler(const void* key, ReceivedHandler h) {
    for (auto& [k, handler] : handlers_)
        if (k == key) {
            handler = std::move(h);
            return;
        }
    handlers_.emplace_back(key, std::move(h));
}

std::vector<DesktopNotifications::Entry> DesktopNotifications::Pending() const {
    std::vector<Entry> out;
    for (const Entry& e : entries_)
        if (!e.shown) out.push_back(e);
    return out;
}

void DesktopNotifications::Tick() {
    const DateTime now = Now();
    // What fell due before this run started was shown while the game was closed; the
    // handlers only hear of notifications arriving while it runs.
    const bool whileClosed = firstTick_;
    firstTick_ = false;
    // Handlers may send or cancel notifications or add handlers, which changes entries_ and
    // handlers_, so the calls below run on copies.
    std::vector<Entry> due;
    bool changed = false;
    for (Entry& e : entries_)
        if (!e.shown && e.notification.FireTime.ticks <= now.ticks) {
            e.shown = true;
            changed = true;
            if (!whileClosed) due.push_back(e);
        }
    if (!changed) return;
    // Saving comes before the handlers, so the entries are already stored as shown if a handler
    // never returns.
    Save();
    auto handlers = handlers_;
    for (const Entry& e : due)
        for (auto& [key, h] : handlers)
            if (h) h(e.id, e.channel, e.notification);
}
