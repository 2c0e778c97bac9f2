/*
 * Describes a data folder as one JSON report, for looking at saves without changing them. Folder
 * asks for each part in turn: Settings dumps the SQLite tables over a read-only connection, while
 * SaveFile loads a binary save and hands its bytes to NrbfFile, which lists the raw records and
 * then decodes them. A part that is missing or damaged says so in its own "status", so the other
 * parts are still reported.
 */
#include "services/SaveContents.h"
#include "services/SettingsStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include "services/AtomicFile.h"
#include "services/SaveBackups.h"
#include "services/SaveDocument.h"
#include "services/nrbf/CoinFileFormat.h"
#include "services/nrbf/NrbfReader.h"
#include "services/nrbf/RosterFileFormat.h"

using nlohmann::json;

namespace saveinspect {
namespace {

// Invalid UTF-8 would make the dump throw; it is shown replaced instead.
json Text(const std::string& s) { return json(s); }

// Goes by the type of the stored value, not of the column, because SQLite lets rows of one column
// differ. A blob is shown by its length alone, such as "(12 bytes)".
json StoredValue(sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(st, col);
        case SQLITE_FLOAT:
            return sqlite3_column_double(st, col);
        case SQLITE_NULL:
            return nullptr;
        case SQLITE_BLOB:
            return "(" + std::to_string(sqlite3_column_bytes(st, col)) + " bytes)";
        // What remains is text; SQLite can return null here when memory runs out, and a string
        // must not be built from null.
        default: {
            const unsigned char* t = sqlite3_column_text(st, col);
            return Text(t ? reinterpret_cast<const char*>(t) : "");
        }
    }
}

// Rows read before a failure are still returned. `error` is written only on failure, so Settings
// can pass one string through all tables and test it once at the end.
json Table(sqlite3* db, const std::string& table, std::string& error) {
    json rows = json::array();
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT * FROM \"" + table + "\";";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return rows;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        json row = json::object();
        for (int c = 0; c < sqlite3_column_count(st); ++c) row[sqlite3_column_name(st, c)] = StoredValue(st, c);
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return rows;
}

// A read-only connection; without a write-ahead log no game has the file open, so it is
// read as it stands, which creates nothing beside it.
sqlite3* OpenForReading(const std::string& path, std::string& why) {
    std::error_code ec;
    const bool live = std::filesystem::exists(path + "-wal", ec);
    sqlite3* db = nullptr;
    for (const char* query : {live ? "?mode=ro" : "?immutable=1", "?immutable=1"}) {
        // Opening alone does not read the file, so something that is no database would pass;
        // counting the schema's rows forces a first read and finds it here.
        if (sqlite3_open_v2((SqliteFileUri(path) + query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            return db;
        }
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed. The text is copied into `why` before the close ends its life.
        why = db ? sqlite3_errmsg(db) : "cannot open";
        if (db) sqlite3_close(db);
        db = nullptr;
    }
    return nullptr;
}

// A schema that cannot be read gives an empty list and no error; Settings then relies on
// QuickCheck to notice.
std::vector<std::string> TableNames(sqlite3* db) {
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", -1, &st,
                           nullptr) != SQLITE_OK)
        return names;
    while (sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* n = sqlite3_column_text(st, 0)) names.emplace_back(reinterpret_cast<const char*>(n));
    sqlite3_finalize(st);
    return names;
}

// Returns "ok" for a sound database, else the first problem found or SQLite's message. If the
// check yields no row the result stays empty, which Settings also counts as damaged.
std::string QuickCheck(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &st, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
    if (sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* r = sqlite3_column_text(st, 0)) result = reinterpret_cast<const char*>(r);
    sqlite3_finalize(st);
    return result;
}

json Settings(const std::string& path) {
    json out = {{"file", path}};
    std::error_code ec;
    // Tested before opening, so that an absent file is reported as "missing" and not as "damaged".
    if (!std::filesystem::exists(path, ec)) {
        out["status"] = "missing";
        return out;
    }
    std::string why;
    sqlite3* db = OpenForReading(path, why);
    if (!db) {
        out["status"] = "damaged";
        out["error"] = why;
        return out;
    }
    json tables = json::object(), bookkeeping = json::object();
    std::string error;
    for (const std::string& t : TableNames(db)) {
        json rows = Table(db, t, error);
        // These two tables are listed apart from the others, under "bookkeeping".
        const bool own = t == "save_generation" || t == "replaced_values";
        (own ? bookkeeping : tables)[t] = std::move(rows);
    }
    out["check"] = QuickCheck(db);
    sqlite3_close(db);
    out["tables"] = tables;
    out["bookkeeping"] = bookkeeping;
    // Both tests are needed: a table can fail to read, and a file whose rows all read can still
    // fail the check. The tables stay in the report either way.
    out["status"] = error.empty() && out["check"] == "ok" ? "ok" : "damaged";
    if (!error.empty()) out["error"] = error;
    return out;
}

// The worths and upgrade values are passed on as text, so no digits are lost to a number type.
json CoinsJson(const SaveObjectCoin& s) {
    json coins = json::array();
    for (const Coin& c : s.CoinsData)
        coins.push_back({{"Name", Text(c.Name)},
                         {"Chance", c.Chance},
                         {"Worth", Text(c.Worth)},
                         {"BaseWorth", Text(c.BaseWorth)},
                         {"UpgradeWorth", Text(c.UpgradeWorth)},
                         {"UpgradeChance", Text(c.UpgradeChance)},
                         {"CoinDesign", c.CoinDesign}});
    return {{"SaveObjectCoin", {{"CoinsData", coins}}}};
}

// An absent file is an ordinary state and gets no "error"; any other read failure carries its
// message.
json SaveFile(const std::string& path, const std::string& kind) {
    json out = {{"file", path}};
    Result<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes) {
        out["status"] = bytes.error().kind == ErrorKind::NotFound ? "missing" : "unreadable";
        if (bytes.error().kind != ErrorKind::NotFound) out["error"] = bytes.error().message;
        return out;
    }
    out["bytes"] = bytes->size();
    // Merges the findings into this object; NrbfFile sets neither "file" nor "bytes", so both
    // survive.
    out.update(NrbfFile(*bytes, kind));
    return out;
}

}  // namespace

namespace {

// Leaves out a negative id and an empty text, and shortens long texts: 250 bytes become the first
// 200 plus "...".
json RecordsJson(const nrbf::ReadLog& log) {
    json records = json::array();
    for (const nrbf::RecordNote& n : log.records) {
        json r = {{"offset", n.offset}, {"record", n.kind}};
        if (n.objectId >= 0) r["id"] = n.objectId;
        if (!n.text.empty()) r["text"] = Text(n.text.size() > 200 ? n.text.substr(0, 200) + "..." : n.text);
        records.push_back(std::move(r));
    }
    return records;
}

// Calls `show` only on success. A file that holds a different type is told apart from a broken one
// by its error kind.
template <class T>
void Decoded(json& out, const Result<T>& r, const std::function<json(const T&)>& show) {
    if (r) {
        out["status"] = "ok";
        out["decoded"] = show(*r);
        return;
    }
    out["status"] = r.error().kind == ErrorKind::WrongKind ? "another kind of file" : "damaged";
    out["error"] = r.error().message;
}

}  // namespace

// Reads the bytes twice: first as generic records, with a log that shows how far the reader came
// even when it fails, then through the decoder for `kind`. The second pass runs only if the first
// succeeded.
json NrbfFile(std::span<const uint8_t> bytes, const std::string& kind) {
    json out;
    nrbf::ReadLog log;
    Result<nrbf::Value> read = nrbf::NrbfReader().Read(bytes, &log);
    out["records"] = RecordsJson(log);
    if (!read) {
        out["status"] = "damaged";
        const std::string& m = read.error().message;
        size_t offset = bytes.size();
        // Takes the position out of the reader's message: "at byte 37: ..." gives 37, as stoul
        // stops at the first character that is no digit. Digits must follow the prefix, or stoul
        // throws. Any other message leaves the offset at the end of the input.
        if (m.rfind("at byte ", 0) == 0) offset = std::stoul(m.substr(8));
        out["stoppedAt"] = {
            {"message", m}, {"offset", offset}, {"record", log.records.empty() ? "none" : log.records.back().kind}};
        return out;
    }
    // Every kind other than "coins" is decoded as a roster.
    if (kind == "coins")
        Decoded<SaveObjectCoin>(out, DecodeSaveObjectCoin(bytes), CoinsJson);
    else
        Decoded<SaveObject>(out, DecodeSaveObject(bytes), [](const SaveObject& r) {
            return json{{"SaveObject", {{"MiniGameName", r.MiniGameName}}}};
        });
    return out;
}

json Folder(const std::string& dataDir) {
    json out;
    out["dataDir"] = dataDir;
    out["settings"] = Settings(dataDir + "/" + savedoc::kSettingsFile);
    out["coins"] = SaveFile(dataDir + "/" + savedoc::kCoinFile, "coins");
    out["roster"] = SaveFile(dataDir + "/" + savedoc::kRosterFile, "roster");
    json reminders = {{"file", dataDir + "/" + savedoc::kRemindersFile}};
    Result<std::vector<uint8_t>> bytes = ReadWholeFile(dataDir + "/" + savedoc::kRemindersFile);
    if (!bytes) {
        reminders["status"] = bytes.error().kind == ErrorKind::NotFound ? "missing" : "unreadable";
    } else {
        // The last argument turns exceptions off, so bad JSON, an empty file included, comes back
        // as a discarded value and is reported as damaged.
        json j = json::parse(bytes->begin(), bytes->end(), nullptr, false);
        reminders["status"] = j.is_discarded() ? "damaged" : "ok";
        if (!j.is_discarded()) reminders["content"] = j;
    }
    out["reminders"] = reminders;
    json list = json::array();
    // Numbers start at 1 and follow the order of backups::List, so they can shift when the list
    // changes.
    int n = 1;
    for (const backups::Entry& e : backups::List(dataDir))
        list.push_back({{"number", n++}, {"when", e.when.ToIso8601()}, {"file", e.path}});
    out["backups"] = list;
    return out;
}

}  // namespace saveinspect
