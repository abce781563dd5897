// The configuration parser: splitting lines, comments, unknown directives,
// the server's own directives and what they record, and bad input.
#include "support/server_fixture.h"

namespace qxtest {
namespace {

TEST_F(ServerTest, SmokeParse)
{
    ASSERT_EQ(parse("# comment\n\n  Listen 80\n<VirtualHost *:80>\n  Marker a b\n</VirtualHost>\n"), 0) << failure();
    EXPECT_EQ(listens(), std::vector<std::string>{"80"});
}

}  // namespace
}  // namespace qxtest
