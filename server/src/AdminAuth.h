#pragma once

#include <optional>
#include <string>

namespace tapvault {

// Decides whether a request may see the admin pages. Accepts either the admin
// token as "Authorization: Bearer <token>" or the session cookie handed out by
// a successful login. The cookie holds a random value made at start-up, not
// the token, so a leaked cookie dies with the process. All comparisons run in
// time independent of where the strings differ.
class AdminAuth {
public:
    enum class Verdict { Allowed, NoCredentials, WrongCredentials };

    static constexpr const char* kCookieName = "tapvault_session";

    explicit AdminAuth(std::optional<std::string> token);

    // Without a token the admin pages do not exist.
    bool enabled() const { return token_.has_value(); }

    Verdict check(const std::string& authorizationHeader, const std::string& cookieHeader) const;

    bool tokenMatches(const std::string& candidate) const;

    // Set-Cookie value for a browser that just logged in.
    std::string sessionCookie() const;

private:
    std::optional<std::string> token_;
    std::string sessionValue_;
};

// Compares in time that depends on the lengths only, not on where the
// strings first differ.
bool constantTimeEquals(const std::string& a, const std::string& b);

}  // namespace tapvault
