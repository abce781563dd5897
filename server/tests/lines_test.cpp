// What the parser tells about the lines it read: the file's own line and the
// pass of a stretch read again, unknown directives with their near misses, and
// the count of directives that nothing here checks.
#include "line_map.h"
#include "support/server_fixture.h"
#include "support/test_directives.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

// Reads lines starting at the given offsets and says where each counted line was.
std::vector<std::string> placesOf(const std::vector<int64_t> &offsets, bool stopped)
{
    qx::LineMap map;
    for (int64_t offset : offsets)
        map.read(offset);
    map.finish(stopped);
    std::vector<std::string> places;
    for (int counted = 1; counted <= static_cast<int>(offsets.size()); counted++) {
        MaSource source = map.place({"f", counted, nullptr, 0, 0});
        places.push_back(std::to_string(source.line) +
                         (source.pass ? "/" + std::to_string(source.pass) + "of" + std::to_string(source.passes) : ""));
    }
    return places;
}

TEST(LineMap, LinesReadAgainCarryTheirPass)
{
    // Lines at 0, 10, 20, 30, 40: lines 2 and 3 are read three times, then 4 and 5.
    EXPECT_EQ(placesOf({0, 10, 20, 10, 20, 10, 20, 30, 40}, false),
              (std::vector<std::string>{"1", "2/1of3", "3/1of3", "2/2of3", "3/2of3", "2/3of3", "3/3of3", "4", "5"}));
    // Stopped inside the stretch: how many passes there would have been is not known.
    EXPECT_EQ(placesOf({0, 10, 20, 10, 20}, true),
              (std::vector<std::string>{"1", "2/1of0", "3/1of0", "2/2of0", "3/2of0"}));
    // A stretch that ends with the file ends with the parse.
    EXPECT_EQ(placesOf({0, 10, 0, 10}, false), (std::vector<std::string>{"1/1of2", "2/1of2", "1/2of2", "2/2of2"}));
    // Two stretches one after the other are counted apart.
    EXPECT_EQ(
        placesOf({0, 10, 0, 10, 20, 30, 20, 30}, false),
        (std::vector<std::string>{"1/1of2", "2/1of2", "1/2of2", "2/2of2", "3/1of2", "4/1of2", "3/2of2", "4/2of2"}));
}

class LinesTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        registerTestDirectives(server_);
        // Told as the qxconf command tells it, so that the module's names read as they do there.
        ASSERT_EQ(maAddModuleHint(server_, "QX.Conf.", "LoadModule qxConfModule mod_qxconf"), 0);
    }
};

TEST_F(LinesTest, SourcesNameTheFileLineAndThePass)
{
    ASSERT_EQ(parse("Test.Mark\nMarker body\nTest.Rewind 3\nMarker after\nListen 80\n"), 0) << failure();
    const MaHostRecord *top = maServerRecord(server_);
    std::vector<std::string> places;
    for (int i = 0; i < top->directiveCount; i++) {
        const MaSource &source = top->directives[i].source;
        places.push_back(std::string(top->directives[i].value) + "@" + std::to_string(source.line) + "/" +
                         std::to_string(source.pass) + "of" + std::to_string(source.passes));
    }
    EXPECT_EQ(places,
              (std::vector<std::string>{"body@2/1of3", "body@2/2of3", "body@2/3of3", "after@4/0of0", "80@5/0of0"}));
    EXPECT_EQ(maUncheckedCount(server_), 2) << "each unknown line counts once, however often it was read";
}

TEST_F(LinesTest, MessagesOfTheParserNameTheFileLine)
{
    EXPECT_EQ(parse("Test.Mark\n<Test.Block on>\nTest.Rewind 2\n"), -3);
    // The block opened at line 2 was opened twice; the one left open is named by its file line.
    EXPECT_EQ(log(), (std::vector<std::string>{"error: \"<Test.Block>\" opened at line 2 is not closed at the end of "
                                               "the file",
                                               "note: close it with \"</Test.Block>\" before the end of the file"}));
    EXPECT_EQ(maGetFailure(server_)->source.line, 2);
    EXPECT_EQ(maGetFailure(server_)->source.pass, 2);
}

TEST_F(LinesTest, TheBlockLeftOpenIsTheOneAnotherClosingLineClosed)
{
    EXPECT_EQ(parse("<Test.Block on>\n<Other>\n</Test.Block>\n"), -3);
    EXPECT_EQ(log(),
              (std::vector<std::string>{"error: \"<Other>\" opened at line 2 is not closed at the end of the file",
                                        "note: \"</Test.Block>\" at line 3 closed it instead of its own block"}));
    EXPECT_EQ(maGetFailure(server_)->source.line, 2);
    EXPECT_STREQ(maGetFailure(server_)->directive, "<Other");
}

struct UnknownCase {
    const char *name;
    std::string conf;
    int result;
    std::vector<std::string> log;
    int unchecked;
};

const UnknownCase unknownCases[] = {
    {"OneEditFromAServerDirective",
     "Listne 80\n",
     0,
     {"warning: Unknown directive \"Listne\"; did you mean \"Listen\"?"},
     0},
    {"LetterCaseOnly",
     "documents web\n",
     0,
     {"warning: Unknown directive \"documents\"; did you mean \"Documents\"?"},
     0},
    {"ShortNamesAllowOneEdit",
     "Hoem x\nHmeo x\n",
     0,
     {"warning: Unknown directive \"Hoem\"; did you mean \"Home\"?"},
     1},
    {"BlockOpeningsAreComparedWithBlockOpenings",
     "<VirtualHots *:80>\n</VirtualHots>\n",
     0,
     {"warning: Unknown directive \"<VirtualHots\"; did you mean \"<VirtualHost\"?"},
     0},
    {"FarFromEverythingIsOnlyCounted", "AddHandler fileHandler\nCanonical x\n", 0, {}, 2},
    {"ModulePrefixWithoutItsModule",
     "QX.Conf.Listen\n",
     -6,
     {"error: Unknown directive \"QX.Conf.Listen\"",
      "note: no module that defines QX.Conf. directives is loaded above this line; add \"LoadModule qxConfModule "
      "mod_qxconf\" before the first of them"},
     0},
    {"ModulePrefixInABlockThatDoesNotApply",
     "<Test.Block off>\nqx.conf.listen\n</Test.Block>\n",
     0,
     {"warning: Unknown directive \"qx.conf.listen\" in a block that does not apply here, where the line is not "
      "read; it fails where the block applies"},
     0},
};

class UnknownTest : public LinesTest, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(UnknownTest, NearMissesAreNamed)
{
    const UnknownCase &c = GetParam();
    EXPECT_EQ(parse(c.conf), c.result);
    EXPECT_EQ(log(), c.log);
    EXPECT_EQ(maUncheckedCount(server_), c.unchecked);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnknownTest, ::testing::ValuesIn(unknownCases), qxtest::CaseName());

}  // namespace
}  // namespace qxtest
