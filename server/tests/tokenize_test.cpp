// maTokenize as directives use it: "%P" paths (quoted with blanks, made
// absolute against the configuration file's folder, none fails), words,
// numbers and the rest of the line.
#include "support/server_fixture.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

// Runs maTokenize inside a real parse, because it needs the state a directive handler receives.
// For each case the test points a global at the case, registers a handler and parses one line that
// calls it. The handler tokenizes the case's value and leaves the result in globals, which the
// test then compares. The order matters: the case must be set before the parse, and the results
// are reset first.
struct TokenCase {
    const char *name;
    const char *value;
    const char *format;
    int ok;
    std::vector<std::string> tokens;  // "$DIR/" stands for the configuration file's folder and a separator
};

// The handler's signature has no room for test data, so the case reaches it through this pointer.
const TokenCase *current = nullptr;
std::vector<std::string> got;
int gotOk = -1;

int tokenizeDirective(MaState *state, const char *, const char *)
{
    char *a = nullptr, *b = nullptr;
    int number = 0;
    std::string format = current->format;
    got.clear();
    // The number and types of the output pointers must match the format, hence one branch for each
    // shape. A format without a branch leaves gotOk at -1, which matches no case and so fails the
    // test.
    if (format == "%P" || format == "%S" || format == "%*") {
        gotOk = maTokenize(state, current->value, current->format, &a);
        got = {a ? a : "<none>"};
    } else if (format == "%S %P") {
        gotOk = maTokenize(state, current->value, current->format, &a, &b);
        got = {a ? a : "<none>", b ? b : "<none>"};
    } else if (format == "%N") {
        gotOk = maTokenize(state, current->value, current->format, &number);
        got = {std::to_string(number)};
    } else if (format == "%S %*") {
        gotOk = maTokenize(state, current->value, current->format, &a, &b);
        got = {a ? a : "<none>", b ? b : "<none>"};
    }
    // Success is returned even when the tokens are refused, so that a case expecting failure still
    // gets through the parse.
    return 0;
}

class TokenizeTest : public ServerTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenizeTest, ReadsTheValueByFormat)
{
    const TokenCase &c = GetParam();
    current = &c;
    gotOk = -1;  // what an earlier case left must not pass for this one
    got.clear();
    maAddDirective(server_, "Test.Tokenize", tokenizeDirective);
    // The line carries no value of its own. The handler takes the text from the case, so quotes
    // and blanks reach maTokenize without passing through the configuration reader.
    ASSERT_EQ(parse("Test.Tokenize\n"), 0);
    EXPECT_EQ(gotOk, c.ok);
    // After a refusal the tokens are not compared, as only the result counts then.
    if (c.ok) {
        std::vector<std::string> expected = c.tokens;
        for (std::string &token : expected) {
            if (token.rfind("$DIR/", 0) == 0) {
                // Dropping the five characters of "$DIR/" turns "$DIR/site.ini" into "site.ini",
                // which is joined to this test's own folder.
                token = joined(token.substr(5));
            } else if (token == "$DIR") {
                token = dir_.string();
            }
        }
        EXPECT_EQ(got, expected);
    }
}

// Text left over after the last token is refused, as in "my conf.ini" for a single path or "42x"
// for a number. 99999999999 does not fit a 32-bit int. A missing "%P" fails, but "%*" may be empty
// and drops the blanks at its end.
const TokenCase tokenCases[] = {
    {"RelativePath", "site.ini", "%P", 1, {"$DIR/site.ini"}},
    {"QuotedPathWithBlanks", "\"my conf/site.ini\"", "%P", 1, {"$DIR/my conf/site.ini"}},
    {"BlanksAround", "   site.ini  ", "%P", 1, {"$DIR/site.ini"}},
    {"Dot", ".", "%P", 1, {"$DIR"}},
#ifdef _WIN32
    {"AbsolutePath", "C:\\etc\\site.ini", "%P", 1, {"C:\\etc\\site.ini"}},
#else
    {"AbsolutePath", "/etc/site.ini", "%P", 1, {"/etc/site.ini"}},
#endif
    {"NoToken", "", "%P", 0, {}},
    {"OnlyBlanks", "   ", "%P", 0, {}},
    {"EmptyQuotes", "\"\"", "%P", 0, {}},
    {"UnclosedQuote", "\"site.ini", "%P", 0, {}},
    {"UnquotedBlanksAreTwoTokens", "my conf.ini", "%P", 0, {}},
    {"WordAndPath", "qxConfModule mod_qxconf", "%S %P", 1, {"qxConfModule", "$DIR/mod_qxconf"}},
    {"MissingSecond", "qxConfModule", "%S %P", 0, {}},
    {"Number", "-42", "%N", 1, {"-42"}},
    {"NotANumber", "42x", "%N", 0, {}},
    {"TooBig", "99999999999", "%N", 0, {}},
    {"RestOfLine", "Listen 80 and more  ", "%S %*", 1, {"Listen", "80 and more"}},
    {"RestMayBeEmpty", "Listen", "%S %*", 1, {"Listen", ""}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TokenizeTest, ::testing::ValuesIn(tokenCases), qxtest::CaseName());

}  // namespace
}  // namespace qxtest
