#pragma once
// The save as a text code a player can paste anywhere: "TV1:" followed by the export
// document, compressed with zlib and written in base64url (no padding).
#include <string>
#include <string_view>

#include "services/Result.h"

namespace savecode {

inline constexpr std::string_view kPrefix = "TV1:";

std::string Encode(std::string_view document);
/// The document inside a code. Spaces and line breaks around or inside the code (a paste
/// from a chat) are ignored; anything else that is not the code is an error, and the
/// unpacked document may be at most `maxBytes` long.
Result<std::string> Decode(std::string_view code, size_t maxBytes);
/// Whether a text looks like a code (for telling a pasted code from a pasted document).
bool LooksLikeCode(std::string_view text);

}  // namespace savecode
