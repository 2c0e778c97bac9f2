/*
 * Runs reset, load, save and the state JSON over the registered tables by visiting the typed
 * pointer each row holds, so values go straight into and out of the game's own members. All tables
 * sit in one process-wide list, walked in registration order. The pointer's type picks the
 * conversion; the codec only refines 32-bit integer rows and, as None, keeps a row out of the
 * store.
 */
#include "game/core/StateTable.h"

#include <string>

#include "game/core/SettingsCodec.h"
#include "services/SettingsStore.h"

namespace {
// Built on the first call, so a Register that runs during static initialisation still finds a
// constructed list.
std::vector<StateTable>& Registry() {
    static std::vector<StateTable> tables;
    return tables;
}

// Merges the lambdas into one overload set for std::visit. A new pointer type in StateMember stops
// each visit below from compiling until it gets its own lambda.
template <class... F>
struct Visit : F... {
    using F::operator()...;
};
template <class... F>
Visit(F...) -> Visit<F...>;

// Null, empty or unparsable text all give 0.
BigInteger BigFrom(const char* text) {
    auto v = bigint::Parse(text && *text ? text : "0");
    return v ? *v : BigInteger(0);
}
}  // namespace

void GameState::Register(StateTable table) {
    auto& tables = Registry();
    for (auto& t : tables)
        if (t.owner == table.owner) {
            // Replacing in place keeps the table's position, so the order of reset, load and save
            // does not change.
            t = std::move(table);
            return;
        }
    tables.push_back(std::move(table));
}

const std::vector<StateTable>& GameState::Tables() { return Registry(); }

// Only the exact text "true" resets a bool to true; "True" gives false. Empty text gives 0 for
// numbers, but other non-numeric text makes std::stoi or std::stof throw. Dates ignore the initial
// text.
void GameState::Reset(const StateField& f) {
    const std::string text = f.initial ? f.initial : "";
    std::visit(Visit{
                   [&](BigInteger* m) { *m = BigFrom(f.initial); },
                   [&](bool* m) { *m = text == "true"; },
                   [&](int32_t* m) { *m = text.empty() ? 0 : std::stoi(text); },
                   [&](float* m) { *m = text.empty() ? 0.0f : std::stof(text); },
                   [&](DateTime* m) { *m = DateTime{}; },
                   [&](std::string* m) { *m = text; },
                   [&](const CustomStateField& c) {
                       if (c.reset) c.reset();
                   },
               },
               f.member);
}

void GameState::Load(const StateField& f, SettingsStore& s, DateTime now) {
    using namespace settings_codec;
    // A skipped row leaves the member as it was, so it keeps what the last Reset gave it.
    if (f.codec == StateCodec::None || f.use == StateField::Use::SaveOnly) return;
    // The "0" keeps std::stoi and std::stof from a null pointer. String rows fall back to empty
    // text instead, because "0" would be a real value there.
    const char* def = f.firstRun ? f.firstRun : "0";
    std::visit(Visit{
                   [&](BigInteger* m) { *m = GetBig(s, f.key, def); },
                   [&](bool* m) { *m = GetBool(s, f.key, def); },
                   [&](int32_t* m) {
                       // The default is parsed before the store is asked, so firstRun must be
                       // numeric for the integer codecs below even when the key exists.
                       if (f.codec == StateCodec::IntText)
                           *m = GetIntText(s, f.key, def);
                       else if (f.codec == StateCodec::IntIn)
                           *m = GetIntIn(s, f.key, std::stoi(def), f.lo, f.hi);
                       else
                           *m = s.GetInt(f.key, std::stoi(def));
                   },
                   [&](float* m) { *m = s.GetFloat(f.key, std::stof(def)); },
                   [&](DateTime* m) { *m = GetDate(s, f.key, now); },
                   [&](std::string* m) { *m = s.GetString(f.key, f.firstRun ? f.firstRun : ""); },
                   [&](const CustomStateField&) {},
               },
               f.member);
}

void GameState::Save(const StateField& f, SettingsStore& s) {
    using namespace settings_codec;
    // Rows that get past this line need a key.
    if (f.codec == StateCodec::None || f.use == StateField::Use::LoadOnly) return;
    std::visit(Visit{
                   [&](BigInteger* m) { SetBig(s, f.key, *m); },
                   [&](bool* m) { SetBool(s, f.key, *m); },
                   [&](int32_t* m) {
                       // IntIn rows are written like Int rows; lo and hi play no part in saving.
                       if (f.codec == StateCodec::IntText)
                           s.SetString(f.key, std::to_string(*m));
                       else
                           s.SetInt(f.key, *m);
                   },
                   [&](float* m) { s.SetFloat(f.key, *m); },
                   [&](DateTime* m) { s.SetString(f.key, m->ToIso8601()); },
                   [&](std::string* m) { s.SetString(f.key, *m); },
                   [&](const CustomStateField&) {},
               },
               f.member);
}

// Each lambda wraps its result in nlohmann::json because std::visit needs one return type. Big
// integers go out as text, so no digits are lost to readers that hold numbers as doubles. A custom
// field without toJson shows as null.
nlohmann::json GameState::Json(const StateField& f) {
    return std::visit(Visit{
                          [](BigInteger* m) { return nlohmann::json(bigint::ToText(*m)); },
                          [](bool* m) { return nlohmann::json(*m); },
                          [](int32_t* m) { return nlohmann::json(*m); },
                          [](float* m) { return nlohmann::json(*m); },
                          [](DateTime* m) { return nlohmann::json(m->ToIso8601()); },
                          [](std::string* m) { return nlohmann::json(*m); },
                          [](const CustomStateField& c) { return c.toJson ? c.toJson() : nlohmann::json(nullptr); },
                      },
                      f.member);
}

void GameState::ResetAll() {
    for (const StateTable& t : Registry()) {
        for (const StateField& f : t.fields) Reset(f);
        // Runs after the table's own rows are reset, so the callback sees them at their initial
        // values.
        if (t.resetOthers) t.resetOthers();
    }
}

void GameState::ResetTable(const std::string& owner) {
    for (const StateTable& t : Registry())
        if (t.owner == owner) {
            for (const StateField& f : t.fields) Reset(f);
            if (t.resetOthers) t.resetOthers();
        }
}

void GameState::LoadAll(SettingsStore& s, DateTime now) {
    for (const StateTable& t : Registry())
        for (const StateField& f : t.fields) Load(f, s, now);
}

void GameState::SaveAll(SettingsStore& s) {
    for (const StateTable& t : Registry())
        for (const StateField& f : t.fields) Save(f, s);
}

void GameState::WriteJson(nlohmann::json& out) {
    for (const StateTable& t : Registry()) {
        // A hidden table is still reset, loaded and saved.
        if (!t.inJson) continue;
        // The group object is created on first use, and tables naming the same group fill it
        // together; a repeated field name overwrites the earlier one.
        nlohmann::json& into = t.jsonGroup ? out[t.jsonGroup] : out;
        for (const StateField& f : t.fields) into[f.name] = Json(f);
    }
}
