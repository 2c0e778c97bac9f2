#include "AdminAuth.h"

#include <strings.h>

#include <algorithm>
#include <random>

namespace tapvault {

namespace {

std::string randomHex(std::size_t bytes) {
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
std::optional<std::string> findCookie(const std::string& header, const std::string& name) {
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string pair = header.substr(pos, end - pos);
        const std::size_t first = pair.find_first_not_of(' ');
        pair = first == std::string::npos ? "" : pair.substr(first);
        if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 && pair[name.size()] == '=') {
            return pair.substr(name.size() + 1);
        }
        pos = end + 1;
    }
    return std::nullopt;
}

}  // namespace

bool constantTimeEquals(const std::string& a, const std::string& b) {
    const std::size_t length = std::max(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0U : 1U;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char left = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char right = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned>(left ^ right);
    }
    return difference == 0;
}

AdminAuth::AdminAuth(std::optional<std::string> token) : token_(std::move(token)), sessionValue_(randomHex(32)) {
    if (token_ && token_->empty()) token_.reset();
}

bool AdminAuth::tokenMatches(const std::string& candidate) const {
    return token_ && constantTimeEquals(candidate, *token_);
}

AdminAuth::Verdict AdminAuth::check(const std::string& authorizationHeader, const std::string& cookieHeader) const {
    if (!token_) return Verdict::WrongCredentials;
    static const std::string kBearer = "Bearer ";
    if (!authorizationHeader.empty()) {
        // The scheme name is case-insensitive ("bearer" is as good as "Bearer").
        if (authorizationHeader.size() < kBearer.size() ||
            strncasecmp(authorizationHeader.c_str(), kBearer.c_str(), kBearer.size()) != 0)
            return Verdict::WrongCredentials;
        return tokenMatches(authorizationHeader.substr(kBearer.size())) ? Verdict::Allowed : Verdict::WrongCredentials;
    }
    if (std::optional<std::string> session = findCookie(cookieHeader, kCookieName)) {
        return constantTimeEquals(*session, sessionValue_) ? Verdict::Allowed : Verdict::WrongCredentials;
    }
    return Verdict::NoCredentials;
}

std::string AdminAuth::sessionCookie() const {
    return std::string(kCookieName) + "=" + sessionValue_ + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace tapvault
