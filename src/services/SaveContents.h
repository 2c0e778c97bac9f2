#pragma once
// A read-only look at everything a data folder holds, decoded for a person: the settings
// file's tables row by row (the game's own bookkeeping included, marked as such), the two
// MS-NRBF save files as their records and as the values they decode to, the reminders and
// the backups. A damaged file shows what could be read and where decoding stopped (byte
// offset and record kind). Nothing in the folder is changed.
#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace saveinspect {

nlohmann::json Folder(const std::string& dataDir);
/// One MS-NRBF stream: its records, and either what it decodes to (`decoded`, by `kind`:
/// "coins" or "roster") or where it stopped.
nlohmann::json NrbfFile(std::span<const uint8_t> bytes, const std::string& kind);

}  // namespace saveinspect
