/*
 * Runs the admin login helpers on fixed inputs, with no server or database behind them: comparing
 * strings, picking credentials out of two request headers, making session ids and cookies, and
 * decoding form fields. The table cases print their input when they fail, so a broken row can be
 * told from its neighbours.
 */
#include "AdminAuth.h"

#include <gtest/gtest.h>

namespace tapvault {
namespace {

TEST(AdminAuthTest, ConstantTimeEqualsMatchesOnlyIdenticalStrings) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // The unequal pairs differ in the last character, in the first, or in length alone. "toke" is
    // a prefix of "token", so a comparison that stopped at the shorter string would wrongly accept
    // it in one order or the other.
    for (const Case& c :
         {Case{"token", "token", true}, Case{"", "", true}, Case{"token", "tokex", false}, Case{"token", "toke", false},
          Case{"toke", "token", false}, Case{"", "t", false}, Case{"xoken", "token", false}}) {
        EXPECT_EQ(ConstantTimeEquals(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    }
}

TEST(AdminAuthTest, ReadsBearerTokenOrSessionCookie) {
    using Kind = AdminAuth::Credentials::Kind;
    struct Case {
        std::string authorization;
        std::string cookie;
        Kind kind;
        std::string value;
    };
    // A non-empty Authorization header settles the kind as Token whatever the cookie holds. The
    // cookie counts only without that header, and then only its tapvault_session entry, wherever
    // it stands in the list.
    const Case cases[] = {
        {"", "", Kind::None, ""},
        {"", "theme=dark", Kind::None, ""},
        {"Bearer s3cret", "", Kind::Token, "s3cret"},
        {"bearer s3cret", "", Kind::Token, "s3cret"},  // the scheme name ignores case
        {"Bearer ", "", Kind::Token, ""},
        {"Basic czNjcmV0", "", Kind::Token, ""},  // another scheme: a token that matches nothing
        {"", "tapvault_session=abc", Kind::Session, "abc"},
        {"", "theme=dark; tapvault_session=abc", Kind::Session, "abc"},
        {"", "tapvault_session=", Kind::Session, ""},  // a session that matches nothing
        // A wrong bearer is not rescued by a good cookie.
        {"Bearer nope", "tapvault_session=abc", Kind::Token, "nope"},
    };
    for (const Case& c : cases) {
        const AdminAuth::Credentials presented = AdminAuth::Presented(c.authorization, c.cookie);
        EXPECT_EQ(presented.kind, c.kind) << c.authorization << " | " << c.cookie;
        EXPECT_EQ(presented.value, c.value) << c.authorization << " | " << c.cookie;
    }
    const AdminAuth auth(std::string("s3cret"));
    EXPECT_TRUE(auth.TokenMatches("s3cret"));
    EXPECT_FALSE(auth.TokenMatches("s3cret2"));
    EXPECT_FALSE(auth.TokenMatches(""));
}

TEST(AdminAuthTest, SessionsAreRandomAndTheCookieIsHttpOnlyStrictWithAnExpiry) {
    const std::string first = AdminAuth::NewSessionId();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_NE(first, AdminAuth::NewSessionId());
    const std::string cookie = AdminAuth::SessionCookie(first, 3600);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(cookie.rfind("tapvault_session=" + first + ";", 0), 0u) << cookie;
    for (const char* attribute : {"; HttpOnly", "; SameSite=Strict", "; Max-Age=3600", "; Path=/"}) {
        EXPECT_NE(cookie.find(attribute), std::string::npos) << cookie;
    }
}

TEST(AdminAuthTest, FormFieldsAreDecoded) {
    struct Case {
        const char* body;
        std::optional<std::string> token;
    };
    // In the second row %2B becomes a plus sign while the bare plus becomes a space, giving "x+y
    // z". The field name must match whole, so "tokens" is not found, and a bad escape such as %zz
    // stays as it is.
    const Case cases[] = {
        {"token=abc", "abc"}, {"a=1&token=x%2By+z", "x+y z"}, {"token=", ""}, {"tokens=abc", std::nullopt},
        {"", std::nullopt},   {"token=%zz", "%zz"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormField(c.body, "token"), c.token) << c.body;
}

TEST(AdminAuthTest, EmptyTokenMeansDisabled) {
    EXPECT_FALSE(AdminAuth(std::nullopt).Enabled());
    EXPECT_FALSE(AdminAuth(std::string()).Enabled());
    // A plain comparison would call the two empty strings equal, so a disabled login must refuse
    // before comparing.
    EXPECT_FALSE(AdminAuth(std::string()).TokenMatches(""));
    EXPECT_TRUE(AdminAuth(std::string("x")).Enabled());
}

}  // namespace
}  // namespace tapvault
