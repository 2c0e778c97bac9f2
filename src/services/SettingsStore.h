#pragma once
// The key-value settings store: per key one text, 32-bit integer or float. Reads and
// writes go to memory; Commit() writes every change since the last commit to SQLite in
// one transaction (the world calls it at the end of each frame that changed anything,
// and when the app goes to the background or quits), so a crash never leaves half of a
// save on disk.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "services/FailureNotice.h"
#include "services/Result.h"

struct sqlite3;
struct sqlite3_value;
struct sqlite3_stmt;

// The "file:" address SQLite opens `path` by, with the characters that would end or
// escape the path (?, #, %, controls) written as %XX. Query parameters follow it.
std::string SqliteFileUri(const std::string& path);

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

    /// Opens (or creates) the database file. A file that is not a usable store (not a
    /// database, damaged, or a prefs table of other columns) is moved aside with a log
    /// line and a fresh store is started; nothing is deleted. A store that can be read
    /// but not written (full disk, read-only folder) is read all the same: play goes on
    /// with its values and Saving() is false until a later commit finds it writable.
    /// Returns false only when nothing could be read at all (the values then start empty
    /// and Saving() is false).
    bool Open(const std::string& path);

    /// False while changes cannot reach the disk (the file could not be written, or not
    /// be opened at all); a store kept in memory by design (tests) counts as saving.
    bool Saving() const { return problem_.empty(); }
    /// Why changes cannot be saved (empty while saving).
    const std::string& SavingProblem() const { return problem_; }
    /// Called whenever Saving() changes, with the new value.
    void SetSavingListener(std::function<void(bool saving)> listener) { savingListener_ = std::move(listener); }
    /// How often a store that cannot be written tries again, at a commit.
    void SetRetryInterval(std::chrono::milliseconds every) { retryEvery_ = every; }

    /// One stored row the game could not use, kept in the `replaced_values` table beside
    /// the settings (prestige and the full reset leave that table alone).
    struct ReplacedRow {
        std::string key, type, value, reason, replacedAt;
    };
    /// Keeps the row of `key` as it is stored now, with the time and `why`, before the
    /// game's default replaces it, and logs it. Each damaged row is kept and logged once.
    /// A row that does not fit its own type (an integer beyond 32 bits, a float that is
    /// not a finite single-precision number) is kept this way when it is first read.
    void KeepReplaced(const std::string& key, const std::string& why) const;
    /// The rows kept so far, oldest first (written to disk, or waiting for it).
    std::vector<ReplacedRow> ReplacedRows() const;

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

    /// Replaces the whole of another table of the same file (`device`, statistics) in
    /// the next transaction, together with this store's own changes: an imported save
    /// lands in one piece. The table is created when missing.
    void StageTable(const std::string& table, std::map<std::string, Value> rows);
    /// Forgets every change not committed yet (an import that failed must not land later).
    void DiscardPending();

    /// Runs `read` on this store's own connection inside one read transaction, so a
    /// whole save is read as of one commit without opening the file a second time.
    Status ReadThrough(const std::function<Status(sqlite3* db)>& read);
    /// The store closes without copying its write-ahead log into the database file: the
    /// committed transactions are already flushed in the log, which the next opening
    /// reads, and the copy would cost two more flushes. A log grown past a few imports'
    /// worth is copied all the same, since each opening reads all of it. For a short-lived
    /// store (an import); the game's own store keeps the copy at quitting.
    void LeaveLogAtClose();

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
    void Set(const std::string& key, Value v);
    bool LoadAll();
    /// One row of the settings table into the values (or the damaged ones).
    void LoadRow(sqlite3_stmt* st);
    bool CreateSchema(bool quiet = false);  // quiet: failures are not logged
    /// The file was made by this version (every table there, WAL mode): nothing to check.
    bool SchemaCurrent();
    /// The store's table is one of the file's known tables (prefs, device, statistics).
    bool KnowsSchema() const;
    Status WriteGeneration(const Generation* gen);  // inside CommitTransaction
    Status WriteStagedTables();                     // inside CommitTransaction
    bool SchemaFits();
    bool OpenReadOnly(const std::string& why);
    /// Why opening failed and the SQLite code that says what kind of failure it is.
    std::pair<std::string, int> OpenFailure(bool fits) const;
    /// A commit went through: nothing is pending any more.
    void ClearPending();
    /// A damaged file is moved aside (true: a fresh store can be opened in its place).
    bool MoveDamagedAside(const std::string& path, const std::string& why);
    bool TryResumeSaving();
    void SetProblem(const std::string& problem);
    bool WriteReplaced(const ReplacedRow& row, sqlite3_value* raw) const;
    void FlushReplaced() const;

    // A stored row that does not fit its declared type: the getters give the default.
    struct Damaged {
        std::string type, text, why;
        std::shared_ptr<sqlite3_value> raw;  // the value exactly as stored
    };

    std::map<std::string, Value> values_;
    std::map<std::string, Damaged> damaged_;
    std::string problem_;
    std::function<void(bool)> savingListener_;
    std::chrono::milliseconds retryEvery_{2000};
    std::chrono::steady_clock::time_point lastRetry_{};
    bool canResume_ = false;  // the disk holds what was loaded, so writing it back is safe
    // The replaced-values log: rows seen this run, rows still to be written.
    mutable std::set<std::string> replacedSeen_;
    mutable std::vector<std::pair<ReplacedRow, std::shared_ptr<sqlite3_value>>> replacedWaiting_;
    mutable std::vector<ReplacedRow> replacedWritten_;
    std::map<std::string, std::optional<Value>> pending_;  // nullopt: deleted
    std::map<std::string, std::map<std::string, Value>> stagedTables_;
    bool pendingDeleteAll_ = false;
    bool dirty_ = false;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::string table_;
    std::function<bool()> commitHook_;
    bool inHook_ = false;
    bool generationFinished_ = false;
    bool synchronousSet_ = false;
    bool schemaCurrent_ = false;  // SchemaCurrent, or CreateSchema made it so
    bool leaveLog_ = false;       // LeaveLogAtClose
    /// Before closing with leaveLog_: a log that grew long is copied after all.
    void CopyLongLog();
    FailureNotice notice_;
};
