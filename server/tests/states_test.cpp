// The state stack as directives see it: pushing and popping, the enabled flag
// inherited, the current state, disabled blocks passing only block lines, and
// rewinding the file to read lines again.
#include "support/server_fixture.h"
#include "support/test_directives.h"

namespace qxtest {
namespace {

// Feeds short configuration texts to a server and checks which lines reached the test directives
// and in what state. SetUp creates the server before it registers the directives, and that
// registration also empties the global list they record into. Each test then parses a text, which
// fills the list, and compares it through keys(), or looks at the hosts and listens the parse left
// behind.
class StateTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        registerTestDirectives(server_);
    }
    std::vector<std::string> keys() const
    {
        std::vector<std::string> list;
        for (const Seen &s : seen) {
            list.push_back(s.key + " " + s.value + " @" + std::to_string(s.line) + " d" + std::to_string(s.depth) +
                           (s.enabled ? "" : " off"));
        }
        return list;
    }
};

TEST_F(StateTest, PushAndPopMoveTheCurrentState)
{
    ASSERT_EQ(parse("Test.Seen top\n<Test.Block on>\nTest.Seen one\n<Test.Block on>\nTest.Seen two\n"
                    "</Test.Block>\nTest.Seen back\n</Test.Block>\nTest.Seen top\n"),
              0)
        << failure();
    EXPECT_EQ(keys(), (std::vector<std::string>{"Test.Seen top @1 d0", "<Test.Block on @2 d0", "Test.Seen one @3 d1",
                                                "<Test.Block on @4 d1", "Test.Seen two @5 d2", "</Test.Block  @6 d2",
                                                "Test.Seen back @7 d1", "</Test.Block  @8 d1", "Test.Seen top @9 d0"}));
    for (const Seen &s : seen) {
        // This holds for the block lines too, since the record is made while the handler's own
        // state is still on top of the stack.
        EXPECT_TRUE(s.isCurrent) << s.key << " @" << s.line;
    }
}

TEST_F(StateTest, DisabledStatesPassOnlyBlockLines)
{
    ASSERT_EQ(parse("<Test.Block off>\n"
                    "  Test.Seen hidden\n"
                    "  Listen 80\n"
                    "  Unknown.Directive x\n"
                    "  <Test.Block on>\n"  // inherits disabled
                    "    Test.Seen hidden\n"
                    "  </Test.Block>\n"
                    "  <Unknown.Block>\n"  // pushed and popped, not recorded
                    "  </Unknown.Block>\n"
                    "  <VirtualHost *:80>\n"  // pushed without making a host
                    "    Test.Seen hidden\n"
                    "  </VirtualHost>\n"
                    "</Test.Block>\n"
                    "Test.Seen shown\n"),
              0)
        << failure();
    EXPECT_EQ(keys(),
              (std::vector<std::string>{"<Test.Block off @1 d0", "<Test.Block on @5 d1 off", "</Test.Block  @7 d2 off",
                                        "</Test.Block  @13 d1 off", "Test.Seen shown @14 d0"}));
    EXPECT_EQ(listens(), std::vector<std::string>{});
    EXPECT_EQ(maHostCount(server_), 0);
    EXPECT_EQ(applied(-1), std::vector<std::string>{});
}

TEST_F(StateTest, RewindingReadsTheLinesAfterTheMarkAgain)
{
    ASSERT_EQ(parse("Test.Seen before\nTest.Mark\nTest.Seen body\r\nTest.Seen more\nTest.Rewind 3\nTest.Seen after\n"),
              0)
        << failure();
    EXPECT_EQ(keys(),
              (std::vector<std::string>{"Test.Seen before @1 d0", "Test.Mark  @2 d0", "Test.Seen body @3 d0",
                                        "Test.Seen more @4 d0", "Test.Rewind 3 @5 d0", "Test.Seen body @6 d0",
                                        "Test.Seen more @7 d0", "Test.Rewind 3 @8 d0", "Test.Seen body @9 d0",
                                        "Test.Seen more @10 d0", "Test.Rewind 3 @11 d0", "Test.Seen after @12 d0"}))
        << "the line count goes on increasing over a rewind";
}

TEST_F(StateTest, RewindingWorksBeyondTheReadBuffer)
{
    // A body larger than the reader's buffer, so the rewind has to seek the file.
    std::string filler;
    // Each line has 49 to 52 bytes, so the 4000 lines put more than 200,000 bytes between the mark
    // and the rewind.
    for (int i = 0; i < 4000; i++) {
        filler += "# filler line to push the body past the buffer " + std::to_string(i) + "\n";
    }
    ASSERT_EQ(parse("Test.Mark\nTest.Seen body\n" + filler + "Test.Rewind 2\nTest.Seen after\n"), 0) << failure();
    // The six entries are mark, body, rewind, body, rewind and after, as "Test.Rewind 2" seeks
    // back once. The check has to be fatal because the lines below index into the list.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[1].value, "body");
    EXPECT_EQ(seen[3].value, "body");
    EXPECT_EQ(seen[5].value, "after");
}

TEST_F(StateTest, PushedStatesCarryTheParentsFields)
{
    // The block's state carries the host's route: a directive inside it lands on the host.
    ASSERT_EQ(parse("<VirtualHost *:81>\n<Test.Block off>\n</Test.Block>\n<Test.Block on>\nDocuments d\n"
                    "</Test.Block>\n</VirtualHost>\n"),
              0)
        << failure();
    ASSERT_EQ(maHostCount(server_), 1);
    EXPECT_EQ(maHostAt(server_, 0)->home, dir_.string());
    EXPECT_EQ(maHostAt(server_, 0)->documents, joined("d"));
    // The opening line is listed at the server level, since its host does not exist yet when it is
    // read, while the closing line belongs to the host. "Documents" lands on the host although a
    // disabled block came before it, so popping that block brought the enabled state back.
    EXPECT_EQ(applied(0), (std::vector<std::string>{"Documents=d", "</VirtualHost="}));
    EXPECT_EQ(applied(-1), std::vector<std::string>{"<VirtualHost=*:81"});
}

}  // namespace
}  // namespace qxtest
