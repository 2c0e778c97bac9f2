/*
 * Moves a whole saved game between a data folder and one JSON document. ReadCommitted gathers the
 * settings tables first, because they also tell which save files belong to the last commit, then
 * decodes the coin, roster and reminder files into a SaveContent, and ToJson writes that out. In
 * the other direction Parse and FromJson check a document against the key rules and the coin
 * definitions from RulesFromAssets, stopping at the first fault with the path of the field. Only
 * Apply changes the folder: it stages settings and files in one batch and commits them together,
 * or takes the staging back.
 */
#include "services/SaveDocument.h"
#include "services/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <span>

#include "services/AtomicFile.h"
#include "services/BigInt.h"
#include "services/Clock.h"
#include "services/SaveCommit.h"

using nlohmann::json;

namespace savedoc {
namespace {

// ---------------------------------------------------------------- the settings file

// Tables of the settings file that are the game's own bookkeeping, not part of a save:
// which staged save files the last commit named, and the damaged values kept aside.
bool Bookkeeping(const std::string& table) {
    // SQLite reserves the prefix "sqlite_" for its own tables; rfind with position 0 matches only
    // at the start of the name. The same test filters the tables that are read and, through
    // PlainTable, those a document may bring.
    return table == "save_generation" || table == "replaced_values" || table.rfind("sqlite_", 0) == 0;
}

// Owns the connection and closes it on every way out of ReadSettingsFile. Pass it by reference: a
// copy would close the same handle a second time.
struct Db {
    sqlite3* db = nullptr;
    ~Db() {
        if (db) sqlite3_close(db);
    }
};

Status OpenReadOnly(const std::string& path, Db& db) {
    // A running game holds the file in WAL mode; a read-only connection sees its last
    // commit. A folder that cannot be written is read as the file stands.
    // Without a write-ahead log no game has the file open: it is read as it stands, which
    // creates nothing beside it (a read-only connection would leave an empty log behind).
    std::error_code ec;
    // The write-ahead log beside the file is the sign that the game has it open, and it decides
    // how the first attempt opens the file.
    const bool live = std::filesystem::exists(path + "-wal", ec);
    // With a log, the list is a normal read-only open and then an immutable one as fallback.
    // Without a log the first entry is already the immutable one, and its failure ends the loop.
    for (const char* query : {live ? "?mode=ro" : "?immutable=1", "?immutable=1"}) {
        // Opening alone does not read the file, so something that is no database would still open.
        // Counting the rows of sqlite_master forces the header and schema to be read, and only
        // then does the attempt count as a success.
        if (sqlite3_open_v2((SqliteFileUri(path) + query).c_str(), &db.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            nullptr) == SQLITE_OK &&
            sqlite3_exec(db.db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK) {
            // From here on, statements on this connection wait up to 2000 ms for a lock before
            // they fail as busy.
            sqlite3_busy_timeout(db.db, 2000);
            return {};
        }
        // The message belongs to the connection, so it is copied before the close. SQLite can hand
        // back a handle even when opening fails, and that handle has to be closed too.
        std::string why = db.db ? sqlite3_errmsg(db.db) : "cannot open";
        if (db.db) sqlite3_close(db.db);
        // Reset so that neither the next attempt nor the destructor of Db closes the handle again.
        db.db = nullptr;
        // The character after "?" tells the two queries apart: 'i' for immutable, 'm' for mode=ro.
        // A failed mode=ro goes on to the fallback, while a failed immutable open is final and
        // reports the reason.
        if (query[1] == 'i')
            return MakeError("the settings file " + path + " cannot be read (" + why + ")", ErrorKind::Malformed);
    }
    return MakeError("the settings file " + path + " cannot be read");
}

// Tells a settings table by its shape: exactly the columns key, type and value, in whatever order.
// A table with a fourth column or a missing one is refused, and so is one whose columns cannot be
// listed.
bool KeyTypeValue(sqlite3* db, const std::string& table) {
    std::set<std::string> names;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "PRAGMA table_info(\"" + table + "\");";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    while (sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* n = sqlite3_column_text(st, 1)) names.insert(reinterpret_cast<const char*>(n));
    sqlite3_finalize(st);
    return names.size() == 3 && names.count("key") && names.count("type") && names.count("value");
}

// One row as the game reads it; a row that does not fit its type is left out (the game
// uses its default for it and keeps it among the replaced values).
std::optional<SettingsStore::Value> RowValue(sqlite3_stmt* st) {
    // A row without a type is read as text, and so is one with a type other than "int" or "float",
    // since those end at the last return.
    const unsigned char* ty = sqlite3_column_text(st, 1);
    const std::string type = ty ? reinterpret_cast<const char*>(ty) : "string";
    // The storage class has to be asked for before the value is fetched: a fetch may convert the
    // value, and the class is undefined after that.
    const int stored = sqlite3_column_type(st, 2);
    if (type == "int") {
        const sqlite3_int64 v = sqlite3_column_int64(st, 2);
        // The value is fetched as 64 bits so that the range can be tested before narrowing.
        // 2147483648 is left out instead of turning into -2147483648.
        if (stored != SQLITE_INTEGER || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return SettingsStore::Value(int32_t(v));
    }
    if (type == "float") {
        const double v = sqlite3_column_double(st, 2);
        // A whole number is accepted here too, so a stored 3 becomes 3.0. The bound is tested
        // before the cast because converting a double beyond the range of float, such as 1e39, is
        // undefined.
        if ((stored != SQLITE_FLOAT && stored != SQLITE_INTEGER) || !std::isfinite(v) ||
            std::fabs(v) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        return SettingsStore::Value(float(v));
    }
    const unsigned char* t = sqlite3_column_text(st, 2);
    // A NULL value becomes an empty text, so the row is kept.
    return SettingsStore::Value(std::string(t ? reinterpret_cast<const char*>(t) : ""));
}

// Adds the readable rows of one table to out. Rows without a key or with a value that does not fit
// are passed over without an error; only a failure of SQLite itself fails the table.
Status ReadTable(sqlite3* db, const std::string& table, Table& out) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT key, type, value FROM \"" + table + "\";";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return MakeError("cannot read the table " + table + ": " + sqlite3_errmsg(db), ErrorKind::Malformed);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        if (!k) continue;
        // Should a key occur twice, the row read last wins.
        if (auto v = RowValue(st)) out[reinterpret_cast<const char*>(k)] = std::move(*v);
    }
    sqlite3_finalize(st);
    // The loop also ends on an error, for example at a damaged page. Without this test the rows
    // read so far would pass for the whole table.
    if (rc != SQLITE_DONE)
        return MakeError("cannot read the table " + table + ": " + sqlite3_errmsg(db), ErrorKind::Malformed);
    return {};
}

// Filled by UnfinishedGeneration and looked up by ReadSaveFile. A file named in neither member is
// read under its plain name.
struct Committed {
    std::map<std::string, std::string> pathOf;  // save file -> where its committed version is
    std::set<std::string> removed;              // save files the last commit deletes
};

// A commit whose renames did not happen yet (the game was stopped right after it) counts:
// its staged versions are the saved ones.
Committed UnfinishedGeneration(sqlite3* db, const std::string& dataDir) {
    Committed c;
    sqlite3_stmt* st = nullptr;
    // A settings file without this table has no commit to finish, so a failed prepare gives the
    // empty answer and not an error.
    if (sqlite3_prepare_v2(db, "SELECT number, file, removed FROM save_generation;", -1, &st, nullptr) != SQLITE_OK)
        return c;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* f = sqlite3_column_text(st, 1);
        if (!f) continue;
        const std::string name = reinterpret_cast<const char*>(f);
        // The name is joined to the data folder below; one with a slash would lead to another
        // folder.
        if (name.find('/') != std::string::npos) continue;
        // A removal counts only while the file is still there. Once it is gone, reading the plain
        // name gives the same answer.
        if (sqlite3_column_int(st, 2) != 0) {
            if (std::filesystem::exists(dataDir + "/" + name)) c.removed.insert(name);
            continue;
        }
        // A row with number 7 for a file "x" points to "x.gen-7" in the data folder.
        const std::string staged = dataDir + "/" + name + ".gen-" + std::to_string(sqlite3_column_int64(st, 0));
        std::error_code ec;
        // When the staged file is gone, its rename has already happened and the plain name holds
        // the committed version, so nothing is recorded.
        if (std::filesystem::is_regular_file(staged, ec)) c.pathOf[name] = staged;
    }
    sqlite3_finalize(st);
    return c;
}

// The bytes of a save file, nullopt when there is none.
Result<std::optional<std::vector<uint8_t>>> ReadSaveFile(const std::string& dataDir, const std::string& name,
                                                         const Committed& committed) {
    // Comes before any look at the disk: the old file still exists at this point, but the commit
    // has already given it up.
    if (committed.removed.count(name)) return std::optional<std::vector<uint8_t>>{};
    auto it = committed.pathOf.find(name);
    const std::string path = it != committed.pathOf.end() ? it->second : dataDir + "/" + name;
    Result<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes) {
        // A file that does not exist is a normal state and gives an empty optional. Any other
        // failure to read is an error, so that an unreadable file is not taken for an absent one.
        if (bytes.error().kind == ErrorKind::NotFound) return std::optional<std::vector<uint8_t>>{};
        return MakeError(name + " cannot be read: " + bytes.error().message, ErrorKind::Malformed);
    }
    return std::optional<std::vector<uint8_t>>(std::move(*bytes));
}

// ---------------------------------------------------------------- checking a document

// The rows of the game's own settings and what each may hold.
enum class Kind { Big, IntText, Bool, Date, Int, Float };
// The bounds lo and hi count for IntText and Int alone. An Int rule without bounds allows the full
// 32-bit range.
struct KeyRule {
    const char* key;
    Kind kind;
    int32_t lo = INT32_MIN, hi = INT32_MAX;
};
const std::vector<KeyRule>& KeyRules() {
    // Built on the first call and shared afterwards. The key must match the stored name byte for
    // byte, odd spellings included. The upper bound of HoursForCollection works out as 24 * 366 =
    // 8784.
    static const std::vector<KeyRule> rules = {
        {"Coins", Kind::Big},
        {"CoinsPerClick", Kind::Big},
        {"UpgradeCPCPrice", Kind::Big},
        {"WingCoinChance", Kind::Big},
        {"UpgradeWingCoinChance", Kind::Big},
        {"CoinSpeedInPipe", Kind::Big},
        {"CoinsMaxPerQ", Kind::Big},
        {"Röhrentype", Kind::IntText, 1, 8},
        {"MaxMiniGames", Kind::Big},
        {"MiniGameOnePrice", Kind::Big},
        {"MiniGameTwoPrice", Kind::Big},
        {"MiniGameThreePrice", Kind::Big},
        {"MiniGameFourPrice", Kind::Big},
        {"MiniGameFivePrice", Kind::Big},
        {"MiniGameSixPrice", Kind::Big},
        {"TubeOnePrice", Kind::Big},
        {"TubeTwoPrice", Kind::Big},
        {"TubeThreePrice", Kind::Big},
        {"TubeFourPrice", Kind::Big},
        {"TubeFivePrice", Kind::Big},
        {"TubeSixPrice", Kind::Big},
        {"TubeSevenPrice", Kind::Big},
        {"CoinsAmmount", Kind::Big},
        {"OffDate", Kind::Date},
        {"WasOFF", Kind::Bool},
        {"HoursForCollection", Kind::Int, 0, 24 * 366},
        {"TimeLeftOnWCMayhem", Kind::Float},
        {"MusicOn", Kind::Bool},
        {"SoundOn", Kind::Bool},
        {"isInstCash", Kind::Bool},
        {"InstCashTimer", Kind::Float},
        {"isDblCash", Kind::Bool},
        {"DblCashTimer", Kind::Float},
        {"isWCCash", Kind::Bool},
        {"WCCashTimer", Kind::Float},
        {"isBCash", Kind::Bool},
        {"BCashTimer", Kind::Float},
        {"CurrentLevel", Kind::Int, 0, 2},
        {"StartsRequiered", Kind::Int},
        {"scrollHeight", Kind::Float},
        {"didUpgrade", Kind::Bool},
    };
    return rules;
}
// Gives null for a key without a rule. ReadTableJson lets such a setting through with only the
// general checks of its name, type and size.
const KeyRule* RuleFor(const std::string& key) {
    for (const KeyRule& r : KeyRules())
        if (key == r.key) return &r;
    return nullptr;
}

// Sizes of names and texts are counted in bytes, so a letter outside ASCII uses up more than one.
constexpr size_t kMaxKeyBytes = 64;
// The limit for any text row, slightly above the longest amount. Amounts are then held to the
// tighter kMaxDigits + 1 in CheckTextRow.
constexpr size_t kMaxTextBytes = bigint::kMaxDigits + 16;
constexpr size_t kMaxRows = 1000;
constexpr size_t kMaxTables = 16;
constexpr size_t kMaxRoster = 1000;
constexpr size_t kMaxReminders = 64;
// The message in CheckReminderField spells this number out as 256; change both together.
constexpr size_t kMaxReminderText = 256;

// Names of settings and tables: printable, no quotes or control characters.
bool PlainKey(const std::string& key) {
    if (key.empty() || key.size() > kMaxKeyBytes) return false;
    // The byte is unsigned on purpose: the bytes of "ö" in the tube type's key lie above 0x7f and
    // have to pass. As signed values they would be negative and fall under the 0x21 test, which
    // also turns away spaces.
    for (unsigned char c : key)
        if (c < 0x21 || c == '"' || c == '\'' || c == '\\' || c == 0x7f) return false;
    return true;
}
bool PlainTable(const std::string& name) {
    // Bookkeeping tables are refused so that a document cannot replace the game's commit record.
    // "prefs" is refused because it has its own place in the document, where the key rules apply;
    // ReadSettingsTables lets it in separately.
    if (name.empty() || name.size() > 32 || Bookkeeping(name) || name == "prefs") return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Letter case does not matter: "True", "true" and "TRUE" pass, while "1" or a text with a space
// around the word does not.
bool IsBool(const std::string& s) {
    auto lower = [](std::string t) {
        // std::tolower is undefined for negative values, hence the cast for bytes above 0x7f.
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    const std::string l = lower(s);
    return l == "true" || l == "false";
}

// Puts the path of the field before the reason, as in coins[2].Chance: must be a whole number from
// 0 to 100.
Error Bad(const std::string& field, const std::string& why) {
    return MakeError(field + ": " + why, ErrorKind::Malformed);
}

// Keeps a long name from swamping the message: 40 bytes are shown whole, while 41 become the first
// 40 and "...".
std::string Quote(const std::string& key) { return "\"" + (key.size() > 40 ? key.substr(0, 40) + "..." : key) + "\""; }

// An integer of the JSON that fits 32 bits (1.0 and 1e3 are not integers).
bool Int32(const json& v, int32_t& out) {
    if (!v.is_number_integer()) return false;
    // Unsigned numbers are tested first and as unsigned. Read as int64_t, 18446744073709551615
    // would turn into -1 and pass the range test. out is written only on success.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > uint64_t(INT32_MAX)) return false;
    } else if (v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
        return false;
    }
    out = v.get<int32_t>();
    return true;
}

// Turns {"type": ..., "value": ...} into a typed value and is the counterpart of RowJson. The
// declared type decides how the value is read; nothing is converted between text and numbers.
Result<SettingsStore::Value> ReadRow(const json& row, const std::string& field) {
    if (!row.is_object()) return Bad(field, "must be an object with \"type\" and \"value\"");
    // An unknown field is an error and not ignored, so a misspelt name comes to light.
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key() != "type" && it.key() != "value") return Bad(field, "unknown field \"" + it.key() + "\"");
    if (!row.contains("type") || !row["type"].is_string()) return Bad(field + ".type", "must be a text");
    if (!row.contains("value")) return Bad(field + ".value", "is missing");
    const std::string type = row["type"].get<std::string>();
    const json& v = row["value"];
    if (type == "string") {
        if (!v.is_string()) return Bad(field + ".value", "must be a text");
        std::string s = v.get<std::string>();
        if (s.size() > kMaxTextBytes) return Bad(field + ".value", "is too long");
        return SettingsStore::Value(std::move(s));
    }
    if (type == "int") {
        int32_t i = 0;
        if (!Int32(v, i)) return Bad(field + ".value", "must be a whole number of 32 bits");
        return SettingsStore::Value(i);
    }
    if (type == "float") {
        // Whole numbers are accepted as well, so 3 is read as 3.0, just as RowValue does for the
        // settings file.
        if (!v.is_number()) return Bad(field + ".value", "must be a number");
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
            return Bad(field + ".value", "must be a finite number of single precision");
        return SettingsStore::Value(float(d));
    }
    return Bad(field + ".type", "must be \"string\", \"int\" or \"float\"");
}

// Rows the game keeps as text: amounts, the tube type, switches and the date.
Status CheckTextRow(const KeyRule& rule, const std::string* text, const std::string& field) {
    // The caller passes null when the row holds a number, so an amount given as an "int" row is
    // refused even if its value would fit.
    if (!text) return Bad(field, "must be stored as a text");
    switch (rule.kind) {
        case Kind::Big:
            // One character more than the digits leaves room for a minus sign. The length is
            // tested first, so an overlong text never reaches the parser.
            if (text->size() > bigint::kMaxDigits + 1) return Bad(field, "is too long for an amount");
            if (!bigint::Parse(*text)) return Bad(field, "is not a decimal whole number");
            return {};
        case Kind::IntText: {
            // Eleven characters are the longest 32-bit number, "-2147483648"; anything longer is
            // refused unparsed. With the tube type's bounds of 1 and 8, "8" passes and "9" does
            // not.
            auto n = text->size() <= 11 ? bigint::Parse(*text) : std::nullopt;
            if (!n || *n < rule.lo || *n > rule.hi)
                return Bad(field,
                           "must be a whole number from " + std::to_string(rule.lo) + " to " + std::to_string(rule.hi));
            return {};
        }
        case Kind::Bool:
            if (!IsBool(*text)) return Bad(field, "must be the text \"True\" or \"False\"");
            return {};
        // Only Date arrives here, because CheckGameRow deals with Int and Float itself. A new text
        // kind needs its own case, or it would be checked as a date.
        default:
            if (text->size() > 64 || !DateTime::ParseStored(*text)) return Bad(field, "is not a date");
            return {};
    }
}

// Checks a row that ReadRow has already accepted against its key's rule: first the stored type,
// then the content.
Status CheckGameRow(const KeyRule& rule, const SettingsStore::Value& v, const std::string& field) {
    // The type alone is tested, since ReadRow has already made sure that the value is finite and
    // fits a float. An "int" row is refused for these keys.
    if (rule.kind == Kind::Float)
        return std::get_if<float>(&v) ? Status{} : Status(Bad(field, "must be stored as a number"));
    if (rule.kind != Kind::Int) return CheckTextRow(rule, std::get_if<std::string>(&v), field);
    const int32_t* i = std::get_if<int32_t>(&v);
    if (!i) return Bad(field, "must be stored as a whole number");
    // Both bounds are allowed: CurrentLevel takes 0, 1 and 2, and 3 is refused.
    if (*i < rule.lo || *i > rule.hi)
        return Bad(field, "must lie from " + std::to_string(rule.lo) + " to " + std::to_string(rule.hi));
    return {};
}

// gameRows is true for prefs and false for the other tables, where a key that happens to bear a
// ruled name is not held to that rule.
Result<Table> ReadTableJson(const json& rows, const std::string& field, bool gameRows) {
    if (!rows.is_object()) return Bad(field, "must be an object of settings");
    if (rows.size() > kMaxRows) return Bad(field, "holds too many settings");
    Table out;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const std::string rowField = field + "[" + Quote(it.key()) + "]";
        if (!PlainKey(it.key())) return Bad(rowField, "is not a setting name");
        Result<SettingsStore::Value> v = ReadRow(it.value(), rowField);
        if (!v) return v.error();
        if (gameRows)
            if (const KeyRule* rule = RuleFor(it.key()))
                if (Status ok = CheckGameRow(*rule, *v, rowField + ".value"); !ok) return ok.error();
        out[it.key()] = std::move(*v);
    }
    return out;
}

// Stricter than the amounts in prefs, which may be negative. out is already set when a later test
// fails, so the caller has to drop it on an error.
Status AmountText(const json& v, const std::string& field, std::string& out) {
    if (!v.is_string()) return Bad(field, "must be a text (a decimal whole number)");
    out = v.get<std::string>();
    if (out.size() > bigint::kMaxDigits + 1) return Bad(field, "is too long for an amount");
    auto n = bigint::Parse(out);
    if (!n) return Bad(field, "is not a decimal whole number");
    if (*n < 0) return Bad(field, "must not be negative");
    return {};
}

// Entry i of n: the file lists the kinds rarest first, so it is definition n-1-i.
Result<Coin> ReadCoin(const json& c, size_t i, size_t n, const Rules& rules) {
    static const std::set<std::string> fields = {"Name",         "Chance",        "Worth",     "BaseWorth",
                                                 "UpgradeWorth", "UpgradeChance", "CoinDesign"};
    const std::string field = "coins[" + std::to_string(i) + "]";
    if (!c.is_object()) return Bad(field, "must be an object");
    for (auto it = c.begin(); it != c.end(); ++it)
        if (!fields.count(it.key())) return Bad(field, "unknown field \"" + it.key() + "\"");
    // Every field is required. The reads below rely on this, because looking up a missing key in a
    // constant JSON object is undefined.
    for (const std::string& f : fields)
        if (!c.contains(f)) return Bad(field + "." + f, "is missing");
    Coin coin;
    if (!c["Name"].is_string()) return Bad(field + ".Name", "must be a text");
    coin.Name = c["Name"].get<std::string>();
    // ReadCoins has made sure that n does not exceed the number of names, so the index stays in
    // range. With n = 3, entry 0 has to be coinNames[2] and entry 2 coinNames[0]; definitions past
    // the third are simply not in the list yet.
    const std::string& expected = rules.coinNames[n - 1 - i];
    if (coin.Name != expected) {
        // Tells a known kind in the wrong place from a name the game does not have, as the two
        // need different corrections.
        const bool known =
            std::find(rules.coinNames.begin(), rules.coinNames.end(), coin.Name) != rules.coinNames.end();
        return Bad(field + ".Name", known ? Quote(coin.Name) + " stands where " + Quote(expected) +
                                                " belongs (kinds are listed rarest first)"
                                          : Quote(coin.Name) + " is not a coin kind of the game");
    }
    if (!Int32(c["Chance"], coin.Chance) || coin.Chance < 0 || coin.Chance > 100)
        return Bad(field + ".Chance", "must be a whole number from 0 to 100");
    if (!Int32(c["CoinDesign"], coin.CoinDesign) || coin.CoinDesign < 0 || coin.CoinDesign > rules.maxCoinDesign)
        return Bad(field + ".CoinDesign", "must be a picture number from 0 to " + std::to_string(rules.maxCoinDesign));
    // Pairs each field with its target, so that one loop checks the four amounts and each error
    // still names its own field.
    const std::pair<const char*, std::string*> amounts[] = {{"Worth", &coin.Worth},
                                                            {"BaseWorth", &coin.BaseWorth},
                                                            {"UpgradeWorth", &coin.UpgradeWorth},
                                                            {"UpgradeChance", &coin.UpgradeChance}};
    for (const auto& [name, target] : amounts)
        if (Status ok = AmountText(c[name], field + "." + name, *target); !ok) return ok.error();
    return coin;
}

Result<SaveObjectCoin> ReadCoins(const json& coins, const Rules& rules) {
    if (!coins.is_array()) return Bad("coins", "must be a list of coin kinds or null");
    // Fewer kinds than the game knows are fine, more are not. An empty list gives a coin file
    // without entries, which is not the same as null, meaning no file.
    if (coins.size() > rules.coinNames.size())
        return Bad("coins", "holds " + std::to_string(coins.size()) + " kinds; the game knows " +
                                std::to_string(rules.coinNames.size()));
    SaveObjectCoin out;
    for (size_t i = 0; i < coins.size(); ++i) {
        Result<Coin> coin = ReadCoin(coins[i], i, coins.size(), rules);
        if (!coin) return coin.error();
        out.CoinsData.push_back(std::move(*coin));
    }
    return out;
}

Result<SaveObject> ReadRoster(const json& roster) {
    if (!roster.is_array()) return Bad("roster", "must be a list of mini game names or null");
    if (roster.size() > kMaxRoster) return Bad("roster", "holds too many mini games");
    SaveObject out;
    for (size_t i = 0; i < roster.size(); ++i) {
        const std::string field = "roster[" + std::to_string(i) + "]";
        if (!roster[i].is_string()) return Bad(field, "must be a text");
        const std::string name = roster[i].get<std::string>();
        // "MiniGame" has 8 letters, so a valid name is 9 long with its digit at index 8.
        // "MiniGame6" passes; "MiniGame7" fails on the digit and "MiniGame10" on the length. Order
        // and repeated names are kept.
        const bool known = name.size() == 9 && name.rfind("MiniGame", 0) == 0 && name[8] >= '1' && name[8] <= '6';
        if (!known) return Bad(field, Quote(name) + " is not a mini game (MiniGame1 to MiniGame6)");
        out.MiniGameName.push_back(name);
    }
    return out;
}

Status CheckReminderField(const std::string& k, const json& v, const std::string& field) {
    static const std::set<std::string> texts = {"channel", "title", "text", "smallIcon", "largeIcon", "fire"};
    int32_t id = 0;
    if (texts.count(k)) {
        if (!v.is_string() || v.get<std::string>().size() > kMaxReminderText)
            return Bad(field + "." + k, "must be a text of at most 256 bytes");
        return {};
    }
    if (k == "id")
        return Int32(v, id) && id >= 1 ? Status{} : Status(Bad(field + ".id", "must be a whole number from 1"));
    if (k == "shown") return v.is_boolean() ? Status{} : Status(Bad(field + ".shown", "must be true or false"));
    if (k != "fireTicks") return Bad(field, "unknown field \"" + k + "\"");
    // The same care as in Int32 for 64 bits: an unsigned value above INT64_MAX is turned away
    // before it is read as signed. The type test has to stay first, since reading a text as a
    // number would throw.
    const bool fits = v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) &&
                      v.get<int64_t>() >= 0 && v.get<int64_t>() <= DateTime::MaxTicks;
    return fits ? Status{} : Status(Bad(field + ".fireTicks", "must be a date in ticks"));
}

Status CheckReminder(const json& e, const std::string& field) {
    if (!e.is_object()) return Bad(field, "must be an object");
    for (auto it = e.begin(); it != e.end(); ++it)
        if (Status ok = CheckReminderField(it.key(), *it, field); !ok) return ok;
    // The number and the time are required; the other fields may be left out, but are checked when
    // present.
    if (!e.contains("id")) return Bad(field + ".id", "is missing");
    if (!e.contains("fireTicks")) return Bad(field + ".fireTicks", "is missing");
    return {};
}

// Checks the reminders and returns them unchanged as JSON. Documents and the reminders file in the
// folder both pass through here, so a tighter rule also makes existing files count as damaged.
Result<json> ReadReminders(const json& r) {
    if (!r.is_object()) return Bad("reminders", "must be an object or null");
    for (auto it = r.begin(); it != r.end(); ++it)
        if (it.key() != "nextId" && it.key() != "notifications")
            return Bad("reminders", "unknown field \"" + it.key() + "\"");
    int32_t id = 0;
    if (r.contains("nextId") && (!Int32(r["nextId"], id) || id < 1))
        return Bad("reminders.nextId", "must be a whole number from 1");
    if (!r.contains("notifications") || !r["notifications"].is_array())
        return Bad("reminders.notifications", "must be a list");
    const json& list = r["notifications"];
    if (list.size() > kMaxReminders) return Bad("reminders.notifications", "holds too many reminders");
    for (size_t i = 0; i < list.size(); ++i)
        if (Status ok = CheckReminder(list[i], "reminders.notifications[" + std::to_string(i) + "]"); !ok)
            return ok.error();
    return r;
}

json RowJson(const SettingsStore::Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return {{"type", "string"}, {"value", *s}};
    if (auto* i = std::get_if<int32_t>(&v)) return {{"type", "int"}, {"value", *i}};
    // The float is widened to double, so 0.1 appears as 0.10000000149011612. ReadRow narrows it
    // back to the very same float.
    return {{"type", "float"}, {"value", std::get<float>(v)}};
}

json TableJson(const Table& t) {
    // Starts as an object so that an empty table is written as {}. A plain json value would be
    // null, which ReadTableJson refuses.
    json out = json::object();
    for (const auto& [k, v] : t) out[k] = RowJson(v);
    return out;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

// ---------------------------------------------------------------- public

Result<Rules> RulesFromAssets(const std::string& assetsDir) {
    const std::string path = assetsDir + "/coins.json";
    Result<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes) return MakeError("cannot read the coin definitions " + path + ": " + bytes.error().message);
    // Parsing without exceptions gives a discarded value on bad input. That is not an object, so
    // the next test reports it.
    json j = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    Rules r;
    if (!j.is_object() || !j.contains("Coin") || !j["Coin"].is_array())
        return MakeError("the coin definitions " + path + " hold no list of coins");
    for (const json& c : j["Coin"]) {
        int32_t design = 0;
        if (!c.is_object() || !c.contains("Name") || !c["Name"].is_string() || !c.contains("CoinDesign") ||
            !Int32(c["CoinDesign"], design))
            return MakeError("the coin definitions " + path + " hold an entry without a name or picture");
        // The order of the definitions matters: ReadCoin works out from it which kind belongs at
        // which place.
        r.coinNames.push_back(c["Name"].get<std::string>());
        // The highest picture number found here becomes the upper bound for CoinDesign in
        // ReadCoin.
        r.maxCoinDesign = std::max(r.maxCoinDesign, design);
    }
    return r;
}

namespace {

// Every table of the settings file, and the save files of a commit that was not
// finished. The caller holds a read transaction, so all is as of the same commit.
Status ReadSettingsTables(sqlite3* db, const std::string& dataDir, SaveContent& content, Committed& committed) {
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", -1, &st,
                           nullptr) != SQLITE_OK)
        return MakeError(std::string("the settings file cannot be read: ") + sqlite3_errmsg(db), ErrorKind::Malformed);
    while (sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* n = sqlite3_column_text(st, 0)) tables.emplace_back(reinterpret_cast<const char*>(n));
    sqlite3_finalize(st);
    for (const std::string& t : tables) {
        // Tables of another shape or with a name PlainTable refuses are passed over without an
        // error, so they do not appear in the document. What is kept has a name that ReadTables
        // accepts when the document is read back.
        if (Bookkeeping(t) || !KeyTypeValue(db, t) || (t != "prefs" && !PlainTable(t))) continue;
        Table rows;
        if (Status read = ReadTable(db, t, rows); !read) return read;
        (t == "prefs" ? content.prefs : content.tables[t]) = std::move(rows);
    }
    // Read in the same transaction as the rows, so the settings and the list of staged files
    // belong to one commit.
    committed = UnfinishedGeneration(db, dataDir);
    return {};
}

// The settings file through a read-only connection of its own, in one read transaction.
Status ReadSettingsFile(const std::string& path, const std::string& dataDir, SaveContent& content,
                        Committed& committed) {
    Db db;
    if (Status opened = OpenReadOnly(path, db); !opened) return opened;
    // Without the transaction each SELECT could see a different commit of a running game. SQLite
    // fixes the view at the first read and holds it until the COMMIT below.
    if (sqlite3_exec(db.db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return MakeError(std::string("cannot read the settings file: ") + sqlite3_errmsg(db.db));
    Status read = ReadSettingsTables(db.db, dataDir, content, committed);
    (void)sqlite3_exec(db.db, "COMMIT;", nullptr, nullptr, nullptr);
    return read;
}

// One save file decoded; another class of root counts as no file, as in the game.
template <class T, class Decode>
Status DecodeSaveFile(const std::string& dataDir, const char* name, const Committed& committed, Decode decode,
                      std::optional<T>& out) {
    // Three outcomes: a decoded file fills out, an absent one leaves it empty with a good status,
    // and a damaged or unreadable one is an error.
    auto bytes = ReadSaveFile(dataDir, name, committed);
    if (!bytes) return bytes.error();
    if (!*bytes) return {};
    Result<T> decoded = decode(**bytes);
    if (decoded) {
        out = std::move(*decoded);
        return {};
    }
    if (decoded.error().kind == ErrorKind::WrongKind) return {};
    return MakeError(std::string(name) + " is damaged: " + decoded.error().message, ErrorKind::Malformed);
}

Result<json> DecodeReminders(std::span<const uint8_t> bytes) {
    json j = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // Bad JSON is reported as Malformed and not as WrongKind, so DecodeSaveFile calls the file
    // damaged and does not treat it as absent.
    if (j.is_discarded()) return Bad("reminders", "not JSON");
    return ReadReminders(j);
}

}  // namespace

namespace {
// The save files as the settings' last commit names them.
Result<SaveContent> WithSaveFiles(const std::string& dataDir, SaveContent content, const Committed& committed) {
    // committed has to come from the same read as the settings in content; otherwise files and
    // settings of different commits could be mixed. The first damaged file ends the read, and no
    // partial content is returned.
    if (Status s = DecodeSaveFile<SaveObjectCoin>(
            dataDir, kCoinFile, committed, [](const auto& b) { return DecodeSaveObjectCoin(b); }, content.coins);
        !s)
        return s.error();
    if (Status s = DecodeSaveFile<SaveObject>(
            dataDir, kRosterFile, committed, [](const auto& b) { return DecodeSaveObject(b); }, content.roster);
        !s)
        return s.error();
    if (Status s = DecodeSaveFile<json>(dataDir, kRemindersFile, committed, DecodeReminders, content.reminders); !s)
        return s.error();
    return content;
}
}  // namespace

// Reads a folder through a connection of its own. Without a settings file the settings stay empty,
// no staged versions are known, and the save files are read under their plain names.
Result<SaveContent> ReadCommitted(const std::string& dataDir) {
    SaveContent content;
    Committed committed;
    const std::string settingsPath = dataDir + "/" + kSettingsFile;
    std::error_code ec;
    if (std::filesystem::exists(settingsPath, ec))
        if (Status read = ReadSettingsFile(settingsPath, dataDir, content, committed); !read) return read.error();
    return WithSaveFiles(dataDir, std::move(content), committed);
}

// For a folder whose settings store is already open: the tables are read through that store.
// ReadSettingsTables opens no transaction itself, so this way depends on ReadThrough for one.
Result<SaveContent> ReadCommitted(const std::string& dataDir, SettingsStore& settings) {
    SaveContent content;
    Committed committed;
    if (settings.HasDatabase())
        if (Status read =
                settings.ReadThrough([&](sqlite3* db) { return ReadSettingsTables(db, dataDir, content, committed); });
            !read)
            return read.error();
    return WithSaveFiles(dataDir, std::move(content), committed);
}

// Every part is written, with null for a file that does not exist, because CheckHeader refuses a
// document in which a part is missing. The date comes from the parameter and not from
// c.exportedAt.
json ToJson(const SaveContent& c, const std::string& exportedAt) {
    json doc;
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    doc["exportedAt"] = exportedAt;
    doc["prefs"] = TableJson(c.prefs);
    json tables = json::object();
    for (const auto& [name, rows] : c.tables) tables[name] = TableJson(rows);
    doc["tables"] = tables;
    if (c.coins) {
        json coins = json::array();
        for (const Coin& k : c.coins->CoinsData)
            coins.push_back({{"Name", k.Name},
                             {"Chance", k.Chance},
                             {"Worth", k.Worth},
                             {"BaseWorth", k.BaseWorth},
                             {"UpgradeWorth", k.UpgradeWorth},
                             {"UpgradeChance", k.UpgradeChance},
                             {"CoinDesign", k.CoinDesign}});
        doc["coins"] = coins;
    } else {
        doc["coins"] = nullptr;
    }
    // A roster without entries becomes [] and a missing roster file null, so the two stay apart
    // when the document is read back.
    doc["roster"] = c.roster ? json(c.roster->MiniGameName) : json(nullptr);
    doc["reminders"] = c.reminders ? *c.reminders : json(nullptr);
    return doc;
}

namespace {

Status ReadTables(const json& tables, SaveContent& c) {
    if (!tables.is_object()) return Bad("tables", "must be an object of tables");
    if (tables.size() > kMaxTables) return Bad("tables", "holds too many tables");
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        const std::string field = "tables[" + Quote(it.key()) + "]";
        if (!PlainTable(it.key())) return Bad(field, "is not a table the game keeps (lower-case letters, digits, _)");
        // The rules for the game's own keys are switched off here; they belong to prefs.
        Result<Table> rows = ReadTableJson(it.value(), field, false);
        if (!rows) return rows.error();
        c.tables[it.key()] = std::move(*rows);
    }
    return {};
}

// A part that may be null (the file does not exist).
template <class T, class Read>
Status ReadOptional(const json& part, Read read, std::optional<T>& out) {
    // Leaving out empty has an effect later on: Apply removes the file of an empty part.
    if (part.is_null()) return {};
    Result<T> value = read(part);
    if (!value) return value.error();
    out = std::move(*value);
    return {};
}

// Has to run before the parts are read: it makes sure that the document is an object and that the
// keys FromJson looks up are there.
Status CheckHeader(const json& doc, SaveContent& c) {
    if (!doc.is_object()) return Bad("document", "must be a JSON object");
    static const std::set<std::string> fields = {"format", "version", "exportedAt", "prefs",
                                                 "tables", "coins",   "roster",     "reminders"};
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!fields.count(it.key())) return Bad("document", "unknown field \"" + it.key() + "\"");
    if (!doc.contains("format") || doc["format"] != kFormat)
        return Bad("format", std::string("must be \"") + kFormat + "\" (this is not a saved game)");
    int32_t version = 0;
    if (!doc.contains("version") || !Int32(doc["version"], version)) return Bad("version", "must be a whole number");
    // The version has to match exactly. Older numbers are refused like newer ones, as there is no
    // conversion.
    if (version != kVersion)
        return Bad("version",
                   "is " + std::to_string(version) + "; this game reads version " + std::to_string(kVersion));
    // Being present is enough here, null included; whether null is allowed is up to the reader of
    // each part. Only exportedAt may be left out.
    for (const char* f : {"prefs", "tables", "coins", "roster", "reminders"})
        if (!doc.contains(f)) return Bad(f, "is missing");
    if (doc.contains("exportedAt")) {
        if (!doc["exportedAt"].is_string() || doc["exportedAt"].get<std::string>().size() > 64)
            return Bad("exportedAt", "must be a date text");
        c.exportedAt = doc["exportedAt"].get<std::string>();
    }
    return {};
}

}  // namespace

// Builds the content in memory and touches no file. An error at any point drops what was read so
// far, so the caller gets a fully checked content or none.
Result<SaveContent> FromJson(const json& doc, const Rules& rules) {
    SaveContent c;
    if (Status ok = CheckHeader(doc, c); !ok) return ok.error();
    Result<Table> prefs = ReadTableJson(doc["prefs"], "prefs", true);
    if (!prefs) return prefs.error();
    c.prefs = std::move(*prefs);
    if (Status ok = ReadTables(doc["tables"], c); !ok) return ok.error();
    if (Status ok = ReadOptional<SaveObjectCoin>(
            doc["coins"], [&](const json& j) { return ReadCoins(j, rules); }, c.coins);
        !ok)
        return ok.error();
    if (Status ok = ReadOptional<SaveObject>(doc["roster"], ReadRoster, c.roster); !ok) return ok.error();
    if (Status ok = ReadOptional<json>(doc["reminders"], ReadReminders, c.reminders); !ok) return ok.error();
    return c;
}

Result<SaveContent> Parse(std::string_view text, const Rules& rules) {
    // Tested before parsing, so an oversized text costs no parsing time or memory.
    if (text.size() > kMaxDocumentBytes) return Bad("document", "is larger than a saved game can be");
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        return Bad("document", "is not JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const json::exception&) {  // a number beyond any range
        return Bad("document", "holds a number too large for any field");
    }
    return FromJson(doc, rules);
}

// Replaces the whole saved game with c, or reports an error and takes back what it had staged.
// beforeRecord is handed to the commit as a hook for this one call.
Status Apply(const SaveContent& c, SettingsStore& prefs, SaveCommit& saves, std::function<Status()> beforeRecord) {
    // Has to be taken before anything is staged, since RestoreStaged returns to this state when
    // the commit fails.
    const SaveCommit::Staged before = saves.StagedFiles();
    saves.BeginBatch();  // nothing commits before everything is staged
    // Old settings go first, so that a key missing from c does not live on beside the new ones.
    prefs.DeleteAll();
    for (const auto& [key, value] : c.prefs) {
        if (auto* s = std::get_if<std::string>(&value))
            prefs.SetString(key, *s);
        else if (auto* i = std::get_if<int32_t>(&value))
            prefs.SetInt(key, *i);
        else
            prefs.SetFloat(key, std::get<float>(value));
    }
    for (const auto& [name, rows] : c.tables) prefs.StageTable(name, rows);
    Status staged;
    // Stages one file, or its removal when the part is empty. After the first failure the
    // remaining calls do nothing, so staged keeps the first error.
    auto put = [&](const char* name, const std::optional<std::vector<uint8_t>>& bytes) {
        if (!staged) return;
        staged = bytes ? saves.Write(name, *bytes) : saves.Remove(name);
    };
    put(kCoinFile, c.coins ? std::optional(EncodeSaveObjectCoin(*c.coins)) : std::nullopt);
    put(kRosterFile, c.roster ? std::optional(EncodeSaveObject(*c.roster)) : std::nullopt);
    put(kRemindersFile, c.reminders ? std::optional(Bytes(c.reminders->dump(2) + "\n")) : std::nullopt);
    if (staged) saves.SetBeforeRecord(std::move(beforeRecord));
    // After a failure in staging nothing is committed, and that error is passed on as the result.
    Status done = staged ? saves.Commit() : staged;
    // Cleared after success and failure alike, so the hook does not run again with a later commit.
    saves.SetBeforeRecord({});
    if (!done) {
        // Nothing of it may land later with some other save.
        prefs.DiscardPending();
        saves.RestoreStaged(before);
    }
    // The batch stays open until a failed attempt has been undone; keep EndBatch behind the
    // rollback.
    saves.EndBatch();
    return done;
}

// Gives the amount as stored text, or "0" when the row is missing or not a text. Content read from
// a folder has not been through the key rules, so the text need not be a number there.
std::string Balance(const SaveContent& c) {
    auto it = c.prefs.find("Coins");
    if (it == c.prefs.end()) return "0";
    const std::string* s = std::get_if<std::string>(&it->second);
    return s ? *s : "0";
}

// Falls back to 0 like Balance. The range 0 to 2 is enforced by FromJson alone; after
// ReadCommitted any 32-bit value is possible, so check it before using it as an index.
int32_t Level(const SaveContent& c) {
    auto it = c.prefs.find("CurrentLevel");
    if (it == c.prefs.end()) return 0;
    const int32_t* i = std::get_if<int32_t>(&it->second);
    return i ? *i : 0;
}

}  // namespace savedoc
