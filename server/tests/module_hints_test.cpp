// What a runner tells the server about a module's directive names: lines of
// such names fail where no loaded module defines them, the notes name the
// line that loads the module, and untold names are unknown like any other.
#include "support/server_fixture.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

// Runs short configurations against a server that was told some directive prefixes, and compares
// the result, the log and the number of unchecked lines. The hints go in before the parse, because
// they decide whether an unknown name is let through and counted or stops the parse with an error
// and a note. The load line may be null, and the note then gives general advice. The last test
// shows that refused hints leave the parse as if nothing had been told.
struct Hint {
    const char *prefix;
    const char *loadLine;
};

// One set of hints, one configuration and its outcome. The log must match whole, so an extra
// message fails the case too; unchecked counts unknown lines that were let pass.
struct HintCase {
    const char *name;
    std::vector<Hint> hints;
    std::string conf;
    int result;
    std::vector<std::string> log;
    int unchecked;
};

constexpr Hint probeHint = {"Probe.", "LoadModule probeModule mod_probe"};
// Repeats the prefix and the load line of probeHint, so a change there has to be made here as
// well.
constexpr const char *probeMissing =
    "note: no module that defines Probe. directives is loaded above this line; add \"LoadModule probeModule "
    "mod_probe\" before the first of them";

// The prefix is matched without regard to letter case and past the opening bracket: "Probe."
// covers "<probe.block". In the last case the first hint has no load line and is passed over, so
// the example comes from the second, and the third is not shown.
const HintCase hintCases[] = {
    {"UntoldPrefixIsAnUnknownDirective", {}, "Probe.Call Listen 80\n", 0, {}, 1},
    {"OtherPrefixToldLeavesThisOneUnknown", {{"QX.Conf.", nullptr}}, "Probe.Call Listen 80\n", 0, {}, 1},
    {"ToldPrefixWithoutItsModule",
     {probeHint},
     "Probe.Call Listen 80\n",
     MA_ERR_UNKNOWN,
     {"error: Unknown directive \"Probe.Call\"", probeMissing},
     0},
    {"ToldPrefixInOtherLetterCase",
     {probeHint},
     "<probe.block>\n",
     MA_ERR_UNKNOWN,
     {"error: Unknown directive \"<probe.block\"", probeMissing},
     0},
    {"ToldPrefixWithoutLoadLine",
     {{"Probe.", nullptr}},
     "Probe.Call Listen 80\n",
     MA_ERR_UNKNOWN,
     {"error: Unknown directive \"Probe.Call\"",
      "note: no module that defines Probe. directives is loaded above this line; load it with LoadModule before "
      "the first of them"},
     0},
    {"ToldPrefixAfterItsModuleIsAMisspelling",
     {probeHint},
     "LoadModule probeModule mod_probe\nProbe.Cal Listen 80\n",
     MA_ERR_UNKNOWN,
     {"error: Unknown directive \"Probe.Cal\"; did you mean \"Probe.Call\"?"},
     0},
    {"UntoldLoadModuleWithoutPath",
     {},
     "LoadModule probeModule\n",
     MA_ERR_BAD_ARGS,
     {"error: Directive \"LoadModule\" needs a NAME and a PATH"},
     0},
    {"ToldLoadModuleWithoutPathShowsTheFirstLoadLine",
     {{"Other.", nullptr}, probeHint, {"Third.", "LoadModule thirdModule mod_third"}},
     "LoadModule probeModule\n",
     MA_ERR_BAD_ARGS,
     {"error: Directive \"LoadModule\" needs a NAME and a PATH, such as \"LoadModule probeModule mod_probe\""},
     0},
};

class ModuleHintTest : public ServerTest, public ::testing::WithParamInterface<HintCase> {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // Lets the cases that load mod_probe find it by its bare name.
        maSetModuleDir(server_, QX_PROBE_DIR);
    }
};

TEST_P(ModuleHintTest, MessagesFollowWhatTheRunnerTold)
{
    const HintCase &c = GetParam();
    for (const Hint &hint : c.hints) {
        ASSERT_EQ(maAddModuleHint(server_, hint.prefix, hint.loadLine), 0);
    }
    EXPECT_EQ(parse(c.conf), c.result) << failure();
    EXPECT_EQ(log(), c.log);
    EXPECT_EQ(maUncheckedCount(server_), c.unchecked);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleHintTest, ::testing::ValuesIn(hintCases), qxtest::CaseName());

TEST_F(ServerTest, AHintNeedsAPrefixOfAName)
{
    EXPECT_EQ(maAddModuleHint(nullptr, "Probe.", nullptr), MA_ERR_BAD_ARGS);
    EXPECT_EQ(maAddModuleHint(server_, nullptr, nullptr), MA_ERR_BAD_ARGS);
    EXPECT_EQ(maAddModuleHint(server_, "", "LoadModule probeModule mod_probe"), MA_ERR_BAD_ARGS);
    // The bracket is refused although block names carry one, since a prefix without it already
    // covers them.
    EXPECT_EQ(maAddModuleHint(server_, "<Probe.", nullptr), MA_ERR_BAD_ARGS);
    // None was kept: the name is still an unknown directive like any other.
    EXPECT_EQ(parse("Probe.Call Listen 80\n"), 0) << failure();
    EXPECT_EQ(maUncheckedCount(server_), 1);
}

}  // namespace
}  // namespace qxtest
