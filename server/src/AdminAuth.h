#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tapvault {

// The admin token and what a request presents instead of it. A request may
// carry the token only as "Authorization: Bearer <token>" (or in the login
// form's body); a URL never counts, since URLs end up in logs and histories.
// A successful login hands out a session: a random value stored in the
// database with an expiry, sent back as an HttpOnly cookie. All comparisons
// with the token take time independent of where the strings differ.
class AdminAuth {
public:
    static constexpr const char* kCookieName = "tapvault_session";

    struct Credentials {
        enum class Kind { None, Token, Session };
        Kind kind = Kind::None;
        // The bearer token or the session value. An Authorization header with
        // another scheme is a Token that matches nothing.
        std::string value;
    };

    explicit AdminAuth(std::optional<std::string> token);

    // Without a token the admin pages do not exist.
    bool Enabled() const { return token_.has_value(); }
    bool TokenMatches(const std::string& candidate) const;

    // The Authorization header wins over the session cookie, so a wrong
    // bearer is never rescued by a good cookie.
    static Credentials Presented(const std::string& authorizationHeader, const std::string& cookieHeader);

    // 32 random bytes from the kernel, as hex.
    static std::string NewSessionId();
    // Set-Cookie value for a browser that just logged in.
    static std::string SessionCookie(const std::string& sessionId, std::int64_t maxAgeSeconds);

private:
    std::optional<std::string> token_;
};

// Compares in time that depends on the lengths only, not on where the
// strings first differ.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

// One field of an application/x-www-form-urlencoded body, decoded.
std::optional<std::string> FormField(const std::string& body, const std::string& name);

}  // namespace tapvault
