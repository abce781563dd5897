// maErrorText: each of the server's result codes has a reason of its own.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <qxserver/runner.h>
#include <qxserver/server.h>

namespace {

// Puts the texts of eight codes in a set, where a failed insert exposes a reason used twice, and
// compares each with the fallback text that code 1 gives.
TEST(ServerErrorText, EveryCodeHasItsOwnReason)
{
    const std::string unknown = maErrorText(1);
    EXPECT_EQ(unknown, "not a result code of the server");
    std::set<std::string> seen;
    for (int code : {0, MA_ERR_CANT_READ, MA_ERR_BAD_SYNTAX, MA_ERR_CANT_LOAD, MA_ERR_BAD_STATE, MA_ERR_UNKNOWN,
                     MA_ERR_BAD_ARGS, MA_ERR_MEMORY}) {
        std::string text = maErrorText(code);
        EXPECT_NE(text, unknown) << code;
        EXPECT_TRUE(seen.insert(text).second) << code << " shares " << text;
    }
    EXPECT_EQ(std::string(maErrorText(MA_ERR_UNKNOWN)), "no loaded module defines this directive");
    // Being negative does not make a number a result code: these five must give the same fallback
    // as 1.
    for (int code : {-1, -7, -20, -23, -42}) {
        EXPECT_EQ(maErrorText(code), unknown) << code;
    }
}

}  // namespace
