// The table that ties the save files to the settings: which staged file versions the
// last transaction committed. It is only written inside CommitTransaction.
#include <sqlite3.h>

#include "services/SettingsStore.h"

namespace {
// One row per file, with the generation's number repeated in each. The key covers number and file
// together, so a generation that lists the same file name twice fails at the second insert.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS save_generation("
    "number INTEGER NOT NULL, file TEXT NOT NULL, removed INTEGER NOT NULL, PRIMARY KEY(number, file));";

// Takes SQLite's text for the latest error on this connection, so call it before another statement
// runs there and replaces that text.
Error Failed(sqlite3* db, const std::string& doing) {
    return MakeError("the settings file could not be written while " + doing + " (" + sqlite3_errmsg(db) + ")",
                     ErrorKind::Io);
}
}  // namespace

// The old rows go whether or not there is a new generation, so the table holds at most one. With a
// null `gen` it stays empty, and RecordedGeneration then returns no value. A generation without
// files leaves no row either and reads back the same way.
Status SettingsStore::WriteGeneration(const Generation* gen) {
    // A file of this version has the table already.
    if ((!schemaCurrent_ && sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) ||
        sqlite3_exec(db_, "DELETE FROM save_generation;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Failed(db_, "recording the save files");
    if (!gen) return {};
    sqlite3_stmt* put = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT INTO save_generation(number, file, removed) VALUES(?, ?, ?);", -1, &put,
                           nullptr) != SQLITE_OK)
        return Failed(db_, "recording the save files");
    for (const GenerationFile& f : gen->files) {
        // A statement that has been stepped must be reset before it takes new bindings; on the
        // first pass this changes nothing.
        sqlite3_reset(put);
        sqlite3_bind_int64(put, 1, gen->number);
        sqlite3_bind_text(put, 2, f.name.c_str(), int(f.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(put, 3, f.removed ? 1 : 0);
        if (sqlite3_step(put) != SQLITE_DONE) {
            sqlite3_finalize(put);
            return Failed(db_, "recording the save files");
        }
    }
    sqlite3_finalize(put);
    return {};
}

Result<std::optional<SettingsStore::Generation>> SettingsStore::RecordedGeneration() {
    if (!db_) return std::optional<Generation>{};
    sqlite3_stmt* st = nullptr;
    int rc =
        sqlite3_prepare_v2(db_, "SELECT number, file, removed FROM save_generation ORDER BY file;", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        // No table yet: no file was ever committed through it.
        const std::string why = sqlite3_errmsg(db_);
        // SQLite reports a missing table with its general error code, so only the message text
        // tells this normal case from a real read failure.
        if (why.find("no such table") != std::string::npos) return std::optional<Generation>{};
        return MakeError("cannot read the save generation: " + why, ErrorKind::Io);
    }
    std::optional<Generation> gen;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // Created at the first row, so an empty table gives no value instead of a generation
        // numbered 0.
        if (!gen) gen.emplace();
        gen->number = sqlite3_column_int64(st, 0);
        const unsigned char* name = sqlite3_column_text(st, 1);
        gen->files.push_back({name ? reinterpret_cast<const char*>(name) : "", sqlite3_column_int(st, 2) != 0});
    }
    sqlite3_finalize(st);
    // The loop also ends on a read error. The files collected so far are then dropped, since a
    // partial list would pass for a whole generation.
    if (rc != SQLITE_DONE)
        return MakeError(std::string("cannot read the save generation: ") + sqlite3_errmsg(db_), ErrorKind::Io);
    return gen;
}
