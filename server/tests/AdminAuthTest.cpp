#include "AdminAuth.h"

#include <gtest/gtest.h>

namespace tapvault {
namespace {

std::string sessionValueOf(const AdminAuth& auth) {
    const std::string cookie = auth.sessionCookie();
    const std::size_t start = cookie.find('=') + 1;
    return cookie.substr(start, cookie.find(';') - start);
}

TEST(AdminAuthTest, ConstantTimeEqualsMatchesOnlyIdenticalStrings) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    for (const Case& c :
         {Case{"token", "token", true}, Case{"", "", true}, Case{"token", "tokex", false}, Case{"token", "toke", false},
          Case{"toke", "token", false}, Case{"", "t", false}, Case{"xoken", "token", false}}) {
        EXPECT_EQ(constantTimeEquals(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    }
}

TEST(AdminAuthTest, ChecksBearerTokenAndSessionCookie) {
    const AdminAuth auth(std::string("s3cret"));
    const std::string session = sessionValueOf(auth);
    ASSERT_EQ(session.size(), 64u);
    struct Case {
        std::string authorization;
        std::string cookie;
        AdminAuth::Verdict verdict;
    };
    using V = AdminAuth::Verdict;
    const Case cases[] = {
        {"", "", V::NoCredentials},
        {"", "theme=dark", V::NoCredentials},
        {"Bearer s3cret", "", V::Allowed},
        {"bearer s3cret", "", V::Allowed},  // the scheme name ignores case
        {"Bearer s3cret2", "", V::WrongCredentials},
        {"Bearer ", "", V::WrongCredentials},
        {"Basic czNjcmV0", "", V::WrongCredentials},
        {"", "tapvault_session=" + session, V::Allowed},
        {"", "theme=dark; tapvault_session=" + session, V::Allowed},
        {"", "tapvault_session=s3cret", V::WrongCredentials},
        {"", "tapvault_session=", V::WrongCredentials},
        // A wrong bearer is not rescued by a good cookie.
        {"Bearer nope", "tapvault_session=" + session, V::WrongCredentials},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(auth.check(c.authorization, c.cookie), c.verdict) << c.authorization << " | " << c.cookie;
    }
}

TEST(AdminAuthTest, SessionCookieIsHttpOnlyStrictAndDiffersPerServer) {
    const AdminAuth first(std::string("s3cret"));
    const AdminAuth second(std::string("s3cret"));
    const std::string cookie = first.sessionCookie();
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos);
    EXPECT_EQ(cookie.find("s3cret"), std::string::npos) << "the cookie must not carry the token";
    EXPECT_NE(sessionValueOf(first), sessionValueOf(second));
    EXPECT_EQ(second.check("", "tapvault_session=" + sessionValueOf(first)), AdminAuth::Verdict::WrongCredentials);
}

TEST(AdminAuthTest, EmptyTokenMeansDisabled) {
    EXPECT_FALSE(AdminAuth(std::nullopt).enabled());
    EXPECT_FALSE(AdminAuth(std::string()).enabled());
    EXPECT_FALSE(AdminAuth(std::string()).tokenMatches(""));
    EXPECT_TRUE(AdminAuth(std::string("x")).enabled());
}

}  // namespace
}  // namespace tapvault
