#pragma once
// The key-value settings store: per key one text, 32-bit integer or float. Reads and
// writes go to memory; Commit() writes every change since the last commit to SQLite in
// one transaction (the world calls it at the end of each frame that changed anything,
// and when the app goes to the background or quits), so a crash never leaves half of a
// save on disk.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

class SettingsStore {
public:
    using Value = std::variant<std::string, int32_t, float>;

    /// An in-memory store that never touches disk (tests). `table` names the table the
    /// store keeps in the database: "prefs" for the game state, "device" for this
    /// machine's choices (window, volumes, usage reports), which a reset or prestige
    /// (DeleteAll on the game's store) never touches.
    explicit SettingsStore(std::string table = "prefs");
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// Opens (or creates) the database file. A file that is not a usable database is
    /// moved aside with a log line and a fresh store is started; nothing is deleted.
    /// Returns false only when no database can be opened at all (the store then stays
    /// in memory).
    bool Open(const std::string& path);

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    std::string GetString(const std::string& key, const std::string& def) const;
    int32_t GetInt(const std::string& key, int32_t def) const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    void SetString(const std::string& key, const std::string& v);
    void SetInt(const std::string& key, int32_t v);
    void SetFloat(const std::string& key, float v);

    bool Dirty() const { return dirty_; }
    /// Writes pending changes in one transaction; returns false (and logs) on failure,
    /// keeping the changes pending for the next try.
    bool Commit();

    const std::map<std::string, Value>& All() const { return values_; }

private:
    bool LoadAll();
    bool CreateSchema();

    std::map<std::string, Value> values_;
    std::map<std::string, std::optional<Value>> pending_;  // nullopt: deleted
    bool pendingDeleteAll_ = false;
    bool dirty_ = false;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::string table_;
};
