/*
 * Works out which credential an admin request carries and checks tokens against the configured
 * one. Presented takes the bearer token from the Authorization header or, without that header, the
 * session id from the cookie; TokenMatches then judges a token. Session ids and their cookie text
 * are made here but not stored, so checking a session id is left to the caller. FormField reads
 * single values from a URL-encoded body.
 */
#include "AdminAuth.h"

#include <strings.h>

#include <algorithm>
#include <random>

namespace tapvault {

namespace {

// Each byte becomes two digits, high half first (175 gives "af"), so the text is twice as long as
// the count asked for.
std::string RandomHex(std::size_t bytes) {
    std::random_device entropy;  // the kernel's generator on Linux
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned value = entropy() & 0xffU;
        text += kDigits[value >> 4];
        text += kDigits[value & 0xfU];
    }
    return text;
}

// Value of one cookie in a Cookie header ("a=1; b=2"), if present.
std::optional<std::string> FindCookie(const std::string& header, const std::string& name) {
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string pair = header.substr(pos, end - pos);
        const std::size_t first = pair.find_first_not_of(' ');
        pair = first == std::string::npos ? "" : pair.substr(first);
        // The size test keeps the index in range, and requiring '=' right after the name stops a
        // search for "a" from matching "ab=1". The first match wins, and "a=" yields an empty
        // value rather than none.
        if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 && pair[name.size()] == '=') {
            return pair.substr(name.size() + 1);
        }
        pos = end + 1;
    }
    return std::nullopt;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns '+' into a space and "%41" into 'A' (4 * 16 + 1 = 65). A '%' without two hex digits after
// it is kept as it stands.
std::string DecodeFormText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// Runs through the longer text without stopping at the first difference. Missing characters count
// as 0, so the length flag is needed to tell "a" from "a" plus a zero byte.
bool ConstantTimeEquals(const std::string& a, const std::string& b) {
    const std::size_t length = std::max(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0U : 1U;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char left = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char right = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned>(left ^ right);
    }
    return difference == 0;
}

// Splits at '&' and '=' before decoding, so an encoded "%26" or "%3D" stays part of its name or
// value. With "a=1&a=2" the first value is returned; a name without '=' gives an empty text.
std::optional<std::string> FormField(const std::string& body, const std::string& name) {
    std::size_t pos = 0;
    while (pos <= body.size()) {
        std::size_t end = body.find('&', pos);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(pos, end - pos);
        const std::size_t equals = pair.find('=');
        if (DecodeFormText(pair.substr(0, equals)) == name) {
            return equals == std::string::npos ? std::string() : DecodeFormText(pair.substr(equals + 1));
        }
        pos = end + 1;
    }
    return std::nullopt;
}

AdminAuth::AdminAuth(std::optional<std::string> token) : token_(std::move(token)) {
    // An empty token counts as none configured, so an empty candidate can never match.
    if (token_ && token_->empty()) token_.reset();
}

bool AdminAuth::TokenMatches(const std::string& candidate) const {
    return token_ && ConstantTimeEquals(candidate, *token_);
}

// A non-empty Authorization header decides alone: with another scheme the result is an empty
// token, which TokenMatches refuses, and the cookie is not consulted.
AdminAuth::Credentials AdminAuth::Presented(const std::string& authorizationHeader, const std::string& cookieHeader) {
    static const std::string kBearer = "Bearer ";
    if (!authorizationHeader.empty()) {
        // The scheme name is case-insensitive ("bearer" is as good as "Bearer").
        if (authorizationHeader.size() < kBearer.size() ||
            strncasecmp(authorizationHeader.c_str(), kBearer.c_str(), kBearer.size()) != 0)
            return {Credentials::Kind::Token, {}};
        return {Credentials::Kind::Token, authorizationHeader.substr(kBearer.size())};
    }
    if (std::optional<std::string> session = FindCookie(cookieHeader, kCookieName)) {
        return {Credentials::Kind::Session, *session};
    }
    return {};
}

// 32 random bytes make an id of 64 hex digits, which needs no escaping inside a cookie.
std::string AdminAuth::NewSessionId() { return RandomHex(32); }

// HttpOnly hides the cookie from page scripts, and SameSite=Strict keeps browsers from sending it
// with cross-site requests. A maximum age of zero or less makes the browser drop it.
std::string AdminAuth::SessionCookie(const std::string& sessionId, std::int64_t maxAgeSeconds) {
    return std::string(kCookieName) + "=" + sessionId + "; Path=/; Max-Age=" + std::to_string(maxAgeSeconds) +
           "; HttpOnly; SameSite=Strict";
}

}  // namespace tapvault
