#pragma once
// The key-value settings store: per key one text, 32-bit integer or float. Reads and
// writes go to memory; Commit() writes every change since the last commit to SQLite in
// one transaction (the world calls it at the end of each frame that changed anything,
// and when the app goes to the background or quits), so a crash never leaves half of a
// save on disk.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/FailureNotice.h"
#include "platform/Result.h"

struct sqlite3;

class SettingsStore {
public:
    using Value = std::variant<std::string, int32_t, float>;

    /// An in-memory store that never touches disk (tests).
    SettingsStore();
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
    /// Writes pending changes in one transaction; returns false on failure, keeping the
    /// changes pending for the next try (the log says once that saving fails, and once
    /// that it works again). With a commit hook set, the hook commits instead, so the
    /// save files staged with these settings always go with them.
    bool Commit();

    const std::map<std::string, Value>& All() const { return values_; }

    // ---- save files committed together with the settings (see SaveCommit) ----------
    // A generation names the staged versions of the save files ("coins.tvd.gen-N") that
    // belong to the settings of the same transaction; it lives in its own table, which
    // deleting every setting leaves alone.
    struct GenerationFile {
        std::string name;      // file name inside the data folder
        bool removed = false;  // the generation deletes the file instead
        bool operator==(const GenerationFile&) const = default;
    };
    struct Generation {
        int64_t number = 0;
        std::vector<GenerationFile> files;
    };
    void SetCommitHook(std::function<bool()> hook) { commitHook_ = std::move(hook); }
    bool HasDatabase() const { return db_ != nullptr; }
    /// One transaction holding the pending settings and, when given, `gen` (which
    /// replaces the generation recorded before). `staged` runs once the write lock is
    /// held and before COMMIT: it writes the generation's files, and its failure rolls
    /// everything back. Reports nothing itself; the caller does.
    Status CommitTransaction(const Generation* gen, const std::function<Status()>& staged = {});
    /// The generation recorded by the last transaction that had one, if not finished.
    Result<std::optional<Generation>> RecordedGeneration();
    /// The recorded generation's files are in place: the next transaction drops it.
    void GenerationFinished() { generationFinished_ = true; }

private:
    bool LoadAll();
    bool CreateSchema();
    Status WriteGeneration(const Generation* gen);  // inside CommitTransaction

    std::map<std::string, Value> values_;
    std::map<std::string, std::optional<Value>> pending_;  // nullopt: deleted
    bool pendingDeleteAll_ = false;
    bool dirty_ = false;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::function<bool()> commitHook_;
    bool inHook_ = false;
    bool generationFinished_ = false;
    bool synchronousSet_ = false;
    FailureNotice notice_;
};
