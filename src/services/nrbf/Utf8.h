#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 checks for the text stored in save files. Save files only ever hold
// well-formed UTF-8: the reader rejects anything else and the writer repairs
// it, so a file we write always reads back.
namespace nrbf {

// Decodes one code point starting at text[pos] and advances pos past it.
// Rejects overlong forms, surrogates and values above U+10FFFF.
std::optional<char32_t> DecodeUtf8CodePoint(std::string_view text, size_t& pos);

bool IsValidUtf8(std::string_view text);

// Replaces every ill-formed sequence with U+FFFD.
std::string RepairUtf8(std::string_view text);

void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace nrbf
