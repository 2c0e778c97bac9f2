// Loading and saving the game state in the settings store.
#include <cctype>

#include "game/core/GameManager.h"
#include "game/core/SettingsCodec.h"
#include "game/core/StateTable.h"
#include "services/Log.h"
#include "services/SettingsStore.h"

namespace settings_codec {

// Falls back to def when the stored text does not parse, after KeepReplaced is told the key and
// the reason. def itself must parse: the last line dereferences the result unchecked.
BigInteger GetBig(SettingsStore& s, const std::string& key, const char* def) {
    std::string text = s.GetString(key, def);
    if (auto v = bigint::Parse(text)) return *v;
    // A leading minus is not counted as a digit: "-123" has 3.
    const size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
    // Blames the length only when the text holds nothing but digits and minus signs; "12a" is
    // reported as not a whole number.
    s.KeepReplaced(key, digits > bigint::kMaxDigits && text.find_first_not_of("-0123456789") == std::string::npos
                            ? "more than " + std::to_string(bigint::kMaxDigits) + " digits"
                            : std::string("not a whole number"));
    return *bigint::Parse(def);
}

void SetBig(SettingsStore& s, const std::string& key, const BigInteger& v) { s.SetString(key, bigint::ToText(v)); }

// Reads either word in any letter case, but def counts as true only when spelled exactly "True".
bool GetBool(SettingsStore& s, const std::string& key, const char* def) {
    std::string text = s.GetString(key, def);
    std::string lower;
    for (char c : text) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "true") return true;
    if (lower == "false") return false;
    s.KeepReplaced(key, "neither True nor False");
    return std::string(def) == "True";
}

void SetBool(SettingsStore& s, const std::string& key, bool v) { s.SetString(key, v ? "True" : "False"); }

// Parses as a big integer and checks the range before converting, so "2147483648" gives def and
// does not wrap.
int32_t GetIntText(SettingsStore& s, const std::string& key, const char* def) {
    std::string text = s.GetString(key, def);
    auto v = bigint::Parse(text);
    if (v && *v >= INT32_MIN && *v <= INT32_MAX) return v->convert_to<int32_t>();
    s.KeepReplaced(key, "not a 32-bit whole number");
    return int32_t(std::stol(def));
}

// Both bounds are inclusive; def is returned without being checked against them.
int32_t GetIntIn(SettingsStore& s, const std::string& key, int32_t def, int32_t lo, int32_t hi) {
    const int32_t v = s.GetInt(key, def);
    if (v >= lo && v <= hi) return v;
    s.KeepReplaced(key, "outside " + std::to_string(lo) + " to " + std::to_string(hi));
    return def;
}

// A missing key gives now without a report, as on a first run; only unreadable text is reported.
DateTime GetDate(SettingsStore& s, const std::string& key, DateTime now) {
    if (!s.HasKey(key)) return now;
    std::string text = s.GetString(key, "");
    if (auto d = DateTime::ParseStored(text)) return *d;
    s.KeepReplaced(key, "not a date in a known format; using the current time");
    return now;
}

}  // namespace settings_codec

// The fields, their keys and first-run values are the state tables' rows: the
// controller's own (core/GameManagerState.cpp) and those the subsystems registered.
void GameManager::GetAllVars() {
    // Registered first, so the controller's rows are known before LoadAll walks the tables.
    RegisterStateTable();
    GameState::LoadAll(*world().platform().settings, world().platform().clock->Now());
}

void GameManager::SaveAllVars() {
    RegisterStateTable();
    GameState::SaveAll(*world().platform().settings);
    MarkSeen();
}
