#pragma once
// How game values are written as settings: big integers and booleans as text, dates in
// ISO 8601. A stored value that does not parse, or lies outside what the game can use,
// takes the default; the stored row is kept aside first (the store's replaced values) and
// logged with its key. The game never stops on it.
#include <string>

#include "services/BigInt.h"
#include "services/Clock.h"

class SettingsStore;

namespace settings_codec {
BigInteger GetBig(SettingsStore& s, const std::string& key, const char* def);
void SetBig(SettingsStore& s, const std::string& key, const BigInteger& v);
bool GetBool(SettingsStore& s, const std::string& key, const char* def);
void SetBool(SettingsStore& s, const std::string& key, bool v);
int32_t GetIntText(SettingsStore& s, const std::string& key, const char* def);
/// A 32-bit integer setting that must lie within [lo, hi].
int32_t GetIntIn(SettingsStore& s, const std::string& key, int32_t def, int32_t lo, int32_t hi);
/// The stored date, or `now` when the key is absent or the text does not parse.
DateTime GetDate(SettingsStore& s, const std::string& key, DateTime now);
}  // namespace settings_codec
