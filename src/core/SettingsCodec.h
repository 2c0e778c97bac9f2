#pragma once
// How game values are written as settings: big integers and booleans as text, dates in
// the regional format. A stored value that does not parse takes the default, with a
// warning naming the key; the game never stops on it.
#include <string>

#include "platform/BigInt.h"
#include "platform/Clock.h"

class SettingsStore;

namespace settings_codec {
BigInteger GetBig(SettingsStore& s, const std::string& key, const char* def);
void SetBig(SettingsStore& s, const std::string& key, const BigInteger& v);
bool GetBool(SettingsStore& s, const std::string& key, const char* def);
void SetBool(SettingsStore& s, const std::string& key, bool v);
int32_t GetIntText(SettingsStore& s, const std::string& key, const char* def);
/// The stored date, or `now` when the key is absent or the text does not parse.
DateTime GetDate(SettingsStore& s, const std::string& key, DateTime now);
}  // namespace settings_codec
