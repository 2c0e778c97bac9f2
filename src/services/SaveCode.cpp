/*
 * Turns a save document into one line of pasteable text and back. Encode compresses first and then
 * spells the packed bytes as letters behind kPrefix; Decode undoes this in reverse, rebuilding all
 * packed bytes in memory before it inflates them against the caller's limit. Sextet is the inverse
 * of kAlphabet, so the two must change together. Nothing is kept between calls.
 */
#include "services/SaveCode.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

namespace savecode {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Gives the position of `c` in kAlphabet, or -1 for a character outside it: 'b' gives 1 + 26 = 27.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

bool Space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && Space(s.front())) s.remove_prefix(1);
    while (!s.empty() && Space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string Encode(std::string_view document) {
    // `size` goes in as the room available and comes back as the length used, hence the resize
    // after the call.
    uLongf size = compressBound(uLong(document.size()));
    std::vector<uint8_t> packed(size);
    // compress2 only fails for a buffer too small or a bad level; compressBound rules both out.
    (void)compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(document.data()), uLong(document.size()),
                    Z_BEST_COMPRESSION);
    packed.resize(size);
    std::string out(kPrefix);
    // Rounds 4n/3 up, since there is no padding: 4 packed bytes need (16 + 2) / 3 = 6 letters.
    out.reserve(kPrefix.size() + (packed.size() * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 2 < packed.size(); i += 3) {
        const uint32_t v = uint32_t(packed[i]) << 16 | uint32_t(packed[i + 1]) << 8 | packed[i + 2];
        for (int shift : {18, 12, 6, 0}) out.push_back(kAlphabet[(v >> shift) & 63]);
    }
    // One byte left over becomes two letters, two become three; the unused low bits are zero.
    if (const size_t rest = packed.size() - i; rest > 0) {
        uint32_t v = uint32_t(packed[i]) << 16 | (rest == 2 ? uint32_t(packed[i + 1]) << 8 : 0);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        if (rest == 2) out.push_back(kAlphabet[(v >> 6) & 63]);
    }
    return out;
}

bool LooksLikeCode(std::string_view text) { return Trim(text).substr(0, kPrefix.size()) == kPrefix; }

Result<std::string> Decode(std::string_view code, size_t maxBytes) {
    code = Trim(code);
    if (code.substr(0, kPrefix.size()) != kPrefix)
        return MakeError("the text is not a save code (it does not start with TV1:)", ErrorKind::Malformed);
    code.remove_prefix(kPrefix.size());
    std::vector<uint8_t> packed;
    packed.reserve(code.size() * 3 / 4 + 3);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : code) {
        if (Space(c)) continue;
        const int v = Sextet(c);
        if (v < 0) return MakeError("the save code holds a character that does not belong in it", ErrorKind::Malformed);
        // Only the low `bits` bits are still unread; older ones fall off the top. "QU" is 16 and
        // 20: after 12 bits the byte 0x41 goes out and 4 bits stay.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            packed.push_back(uint8_t(acc >> bits));
        }
        // Worst case zlib packs 1032:1; a longer code cannot unpack within the limit anyway.
        if (packed.size() > maxBytes + 64) return MakeError("the save code is too long", ErrorKind::Malformed);
    }
    // Six bits left over mean a last group of one letter, which cannot hold a byte. Two or four
    // are just the filling of a shorter last group.
    if (bits >= 6) return MakeError("the save code is cut short", ErrorKind::Malformed);
    // Inflate step by step, so a small code that unpacks into gigabytes stops at the limit.
    z_stream z{};
    // The zeroed stream makes zlib use its own allocator.
    if (inflateInit(&z) != Z_OK) return MakeError("cannot unpack the save code");
    z.next_in = packed.data();
    z.avail_in = uInt(packed.size());
    std::string out;
    std::array<char, 16384> chunk{};
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = uInt(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(chunk.data(), chunk.size() - z.avail_out);
        if (out.size() > maxBytes) {
            inflateEnd(&z);
            return MakeError("the save code unpacks to more than a saved game can be", ErrorKind::Malformed);
        }
        // A full chunk may mean that zlib holds more output, so only a partly filled one proves
        // the input ran out.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            rc = Z_BUF_ERROR;  // the input ended before the stream did
            break;
        }
    }
    const bool trailing = rc == Z_STREAM_END && z.avail_in != 0;
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return MakeError("the save code is damaged or cut short", ErrorKind::Malformed);
    if (trailing) return MakeError("the save code has something after its end", ErrorKind::Malformed);
    return out;
}

}  // namespace savecode
