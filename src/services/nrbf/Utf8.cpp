/*
 * Strict UTF-8 decoding and encoding, combined to turn arbitrary bytes into well-formed text.
 * Validation and repair both walk the text through the one decoder, so they agree on what counts
 * as ill-formed.
 */
#include "services/nrbf/Utf8.h"

namespace nrbf {

// Moves pos past the sequence only on success and leaves it untouched on failure, so the caller
// decides how far to skip. E2 82 AC starts with 2 from the lead byte, then takes in six bits twice
// to reach 20AC.
std::optional<char32_t> DecodeUtf8CodePoint(std::string_view text, size_t& pos) {
    if (pos >= text.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - pos < length) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which belongs in one byte.
    if (codePoint < minimum || codePoint > 0x10FFFF) return std::nullopt;
    // Surrogates are UTF-16 halves and not characters in their own right, so UTF-8 excludes them.
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return std::nullopt;
    pos += length;
    return codePoint;
}

bool IsValidUtf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        // Fast path for the ASCII that makes up nearly all game text.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        if (!DecodeUtf8CodePoint(text, pos)) return false;
    }
    return true;
}

// Picks the shortest form for the value, which the decoder's minimum check requires. Expects a
// code point no higher than 10FFFF; FFFD becomes EF BF BD.
void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::string RepairUtf8(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string repaired;
    repaired.reserve(text.size() + 8);
    size_t pos = 0;
    while (pos < text.size()) {
        if (auto codePoint = DecodeUtf8CodePoint(text, pos)) {
            AppendUtf8(repaired, *codePoint);
        } else {
            AppendUtf8(repaired, 0xFFFD);
            // Advancing a single byte guarantees progress and lets decoding resume at the next
            // valid lead. A cut-off E2 82 at the end therefore yields two replacements, one for
            // each byte.
            ++pos;
        }
    }
    return repaired;
}

}  // namespace nrbf
