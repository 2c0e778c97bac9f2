#pragma once
// The game state as tables of fields. A row names a class-level field as stored and as
// shown, points at the member, and says how it is stored, what a first run gets and what
// the class starts with. Reset, load, save and the state JSON all read the rows, so adding
// a field touches one row. Each subsystem keeps its own table and registers it at start-up
// (GameState::Register); the controller's own table comes first.
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/BigInt.h"
#include "services/Clock.h"

class SettingsStore;

/// How a field sits in the settings store.
enum class StateCodec {
    None,      // kept in memory only
    BigText,   // a big integer as text
    BoolText,  // "True" / "False"
    IntText,   // a 32-bit integer as text
    Int,       // a 32-bit integer
    IntIn,     // a 32-bit integer that must lie within [lo, hi]
    Float,     // a float
    Date,      // a date as ISO 8601 text; an absent key reads as the current time
};

/// A field no plain row can hold (a link to a catalogue entry): its own reset and text.
struct CustomStateField {
    void (*reset)() = nullptr;
    nlohmann::json (*toJson)() = nullptr;
};

using StateMember = std::variant<BigInteger*, bool*, int32_t*, float*, DateTime*, std::string*, CustomStateField>;

struct StateField {
    enum class Use { LoadAndSave, LoadOnly, SaveOnly };
    const char* name;  // the member's name, and its name in the state JSON
    StateMember member{};
    const char* initial = "";  // the class-initialisation value, as text
    StateCodec codec = StateCodec::None;
    const char* key = nullptr;                         // the name as stored
    const char* firstRun = nullptr;                    // the value when the key is absent, as text
    Use use = Use::LoadAndSave;                        // a key may be read into one member and written from another
    int32_t lo = std::numeric_limits<int32_t>::min();  // accepted range (IntIn)
    int32_t hi = std::numeric_limits<int32_t>::max();
};

struct StateTable {
    std::string owner;  // the class the fields belong to
    std::vector<StateField> fields{};
    const char* jsonGroup = nullptr;  // the object of the state JSON it fills (nullptr: the top)
    bool inJson = true;               // false: a transient the state JSON does not show
    void (*resetOthers)() = nullptr;  // the class's links and caches no row holds
};

class GameState {
public:
    /// Adds a table, or replaces the one of the same owner (registering twice is harmless).
    static void Register(StateTable table);
    static const std::vector<StateTable>& Tables();

    /// Every field back to its class-initialisation value.
    static void ResetAll();
    /// The fields of one owner's table back to their class-initialisation values.
    static void ResetTable(const std::string& owner);
    /// Every stored field from the store, in table order; `now` is an absent date's value.
    static void LoadAll(SettingsStore& s, DateTime now);
    static void SaveAll(SettingsStore& s);
    /// Every field shown in the state JSON, by its member's name.
    static void WriteJson(nlohmann::json& out);

    // One field (tests, and the subsystems that save a single field at once).
    static void Reset(const StateField& f);
    static void Load(const StateField& f, SettingsStore& s, DateTime now);
    static void Save(const StateField& f, SettingsStore& s);
    static nlohmann::json Json(const StateField& f);
};
