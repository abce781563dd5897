// Typed queries: booleans, unsigned numbers, escape decoding, the scratch
// buffer's size, lookups by position, and the out-of-memory rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qxini/ini.h"
#include "qxtest/case_name.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

using qxtest::Document;

// One section "S" holding key "k" with the stored value given (set in memory,
// so the value is exactly as written here, escapes undecoded).
Document documentWith(const char *value) {
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
    // function returns a Document. A failed set is still reported, but the test goes on.
    Document file = qxtest::newDocument();
    EXPECT_EQ(iniSetValue(file.get(), "S", "k", value, 0), 1);
    return file;
}

// Stored values with surrounding white space need quotes in the text.
Document loadedWith(const qxtest::TempDir &dir, const std::string &line) {
    return qxtest::loadText(dir.file("values.ini"), "[S]\r\n" + line + "\r\n");
}

// One item line and what the boolean query must make of it. The result has three kinds: 1 for a
// value read, 0 for an absent or blank one, and INI_ERR_NOT_BOOLEAN for text that is neither word.
struct BooleanCase {
    const char *name;
    const char *line;  // the item line as written in the file; "" for none
    int result;
    int32_t out;  // expected out; 7 means left as it was
};

// Holds no state of its own: each test builds its folder and document from the parameter.
class BooleanQuery : public testing::TestWithParam<BooleanCase> {};

TEST_P(BooleanQuery, GivesResultAndValue) {
    qxtest::TempDir dir;
    Document file = loadedWith(dir, GetParam().line);
    ASSERT_TRUE(file);
    // 7 is neither 0 nor 1, so a query that writes out on failure shows up in the last check.
    int32_t out = 7;
    EXPECT_EQ(iniGetBoolean(file.get(), "S", "k", &out), GetParam().result);
    EXPECT_EQ(out, GetParam().out);
}

// The match ignores case and the white space around the word, but takes the whole word: "Truex"
// and "Tru" are both refused, so comparing only a prefix, in either direction, would fail here. A
// quoted blank counts as absent and not as a bad boolean. In the last row the section exists and
// only the key is missing.
INSTANTIATE_TEST_SUITE_P(Table, BooleanQuery,
                         testing::Values(BooleanCase{"True", "k = True", 1, 1},
                                         BooleanCase{"TrueInCapitals", "k = TRUE", 1, 1},
                                         BooleanCase{"TrueInLowerCaseAndWhiteSpace", "k = \"  true \t\"", 1, 1},
                                         BooleanCase{"FalseInLowerCase", "k = false", 1, 0},
                                         BooleanCase{"FalseInCapitals", "k = FALSE", 1, 0},
                                         BooleanCase{"YesIsNoBoolean", "k = yes", INI_ERR_NOT_BOOLEAN, 7},
                                         BooleanCase{"ADigitIsNoBoolean", "k = 1", INI_ERR_NOT_BOOLEAN, 7},
                                         BooleanCase{"TrueWithATailIsNoBoolean", "k = Truex", INI_ERR_NOT_BOOLEAN, 7},
                                         BooleanCase{"TruncatedTrueIsNoBoolean", "k = Tru", INI_ERR_NOT_BOOLEAN, 7},
                                         BooleanCase{"EmptyIsAbsent", "k = \"\"", 0, 7},
                                         BooleanCase{"BlankIsAbsent", "k = \"   \"", 0, 7},
                                         BooleanCase{"MissingKeyIsAbsent", "other = True", 0, 7}),
                         qxtest::CaseName());

// Has the same three kinds of result as BooleanCase, with INI_ERR_NOT_NUMBER for text that is no
// unsigned 32-bit number.
struct IntegerCase {
    const char *name;
    const char *line;
    int result;
    uint32_t out;  // 7 means left as it was
};

class IntegerQuery : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerQuery, GivesResultAndValue) {
    qxtest::TempDir dir;
    Document file = loadedWith(dir, GetParam().line);
    ASSERT_TRUE(file);
    // No row expects 7 as a number read, so a 7 afterwards means that the query did not store
    // anything.
    uint32_t out = 7;
    EXPECT_EQ(iniGetInteger(file.get(), "S", "k", &out), GetParam().result);
    EXPECT_EQ(out, GetParam().out);
}

// The range ends at 4294967295. One more must be refused and not wrap to 0, and 42949672950, ten
// times the largest, must not wrap to 4294967286. "-0" is refused although its magnitude is 0:
// iniParseUnsigned below accepts that text and reports the sign, so a query has to look at the
// sign too.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerQuery,
    testing::Values(IntegerCase{"Plain", "k = 443", 1, 443}, IntegerCase{"PlusSign", "k = +443", 1, 443},
                    IntegerCase{"LeadingZeros", "k = 00443", 1, 443},
                    IntegerCase{"SurroundingWhiteSpace", "k = \" 443 \"", 1, 443}, IntegerCase{"Zero", "k = 0", 1, 0},
                    IntegerCase{"Largest", "k = 4294967295", 1, 4294967295u},
                    IntegerCase{"JustBeyondTheLargest", "k = 4294967296", INI_ERR_NOT_NUMBER, 7},
                    IntegerCase{"FarBeyondTheLargest", "k = 42949672950", INI_ERR_NOT_NUMBER, 7},
                    IntegerCase{"Negative", "k = -1", INI_ERR_NOT_NUMBER, 7},
                    IntegerCase{"NegativeZero", "k = -0", INI_ERR_NOT_NUMBER, 7},
                    IntegerCase{"Hexadecimal", "k = 0x50", INI_ERR_NOT_NUMBER, 7},
                    IntegerCase{"TrailingLetter", "k = 80a", INI_ERR_NOT_NUMBER, 7},
                    IntegerCase{"TwoNumbers", "k = 80 81", INI_ERR_NOT_NUMBER, 7},
                    IntegerCase{"SignApartFromItsDigits", "k = - 80", INI_ERR_NOT_NUMBER, 7},
                    IntegerCase{"SignAlone", "k = +", INI_ERR_NOT_NUMBER, 7},
                    IntegerCase{"EmptyIsAbsent", "k = \"\"", 0, 7}, IntegerCase{"BlankIsAbsent", "k = \"  \"", 0, 7},
                    IntegerCase{"MissingKeyIsAbsent", "Port = 80", 0, 7}),
    qxtest::CaseName());

// Cases for the parser beneath typed numbers, which reports magnitude and sign separately. Here
// result is only 1 or 0, and the sign can be set even when the result is 0.
struct UnsignedCase {
    const char *name;
    const char *text;
    int result;
    uint32_t value;  // 99 means left as it was
    // Unlike value, this has no "left as it was" mark: every row expects 0 or 1, also where
    // parsing fails.
    int32_t negative;
};

class ParseUnsigned : public testing::TestWithParam<UnsignedCase> {};

TEST_P(ParseUnsigned, ReadsNumberAndSign) {
    uint32_t value = 99;
    // 5 is a sign value no row expects, so the test fails if the parser returns early without
    // writing negative.
    int32_t negative = 5;
    EXPECT_EQ(iniParseUnsigned(GetParam().text, &value, &negative), GetParam().result);
    EXPECT_EQ(value, GetParam().value);
    EXPECT_EQ(negative, GetParam().negative);
}

// Two rows probe the overflow check at different digits. For 4294967296 the first nine digits,
// 429496729, are still allowed and only the last digit, 6 instead of 5, goes too far. For
// 4294967300 the first nine digits, 429496730, are already too many, though the last digit is 0.
// The sign is recorded as soon as it is read: "- 1" fails with negative 1, while "+-1" fails with
// negative 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseUnsigned,
    testing::Values(UnsignedCase{"Empty", "", 0, 99, 0}, UnsignedCase{"WhiteSpaceOnly", "  ", 0, 99, 0},
                    UnsignedCase{"PlusSignAlone", "+", 0, 99, 0}, UnsignedCase{"NegativeSignAlone", "-", 0, 99, 1},
                    UnsignedCase{"Digits", "12", 1, 12, 0}, UnsignedCase{"DigitsInWhiteSpace", " \t12 \n", 1, 12, 0},
                    UnsignedCase{"Negative", "-12", 1, 12, 1}, UnsignedCase{"NegativeZero", "-0", 1, 0, 1},
                    UnsignedCase{"TwoSigns", "+-1", 0, 99, 0}, UnsignedCase{"SignAfterTheDigits", "1-", 0, 99, 0},
                    UnsignedCase{"TwoNumbers", "1 2", 0, 99, 0},
                    UnsignedCase{"SignApartFromItsDigits", "- 1", 0, 99, 1},
                    UnsignedCase{"LargestWithoutItsLastDigit", "429496729", 1, 429496729u, 0},
                    UnsignedCase{"Largest", "4294967295", 1, 4294967295u, 0},
                    UnsignedCase{"JustBeyondTheLargest", "4294967296", 0, 99, 0},
                    UnsignedCase{"BeyondTheLargestInAnEarlierDigit", "4294967300", 0, 99, 0},
                    UnsignedCase{"LargestWithLeadingZeros", "0004294967295", 1, 4294967295u, 0},
                    UnsignedCase{"Fraction", "1.5", 0, 99, 0}, UnsignedCase{"HighByte", "\xB2", 0, 99, 0}),
    qxtest::CaseName());

// Both strings are C++ literals, so each backslash is doubled in the source: "\\x41" is the four
// stored characters backslash, x, 4, 1.
struct EscapeCase {
    const char *name;
    const char *stored;
    std::string decoded;
};

// A character that is no hex digit counts as -1 in an x escape, as iniHexDigitValue returns it,
// and the sum is cut to a byte. So Z5 gives -1 * 16 + 5 = -11, the byte 0xF5; ZZ gives -17, or
// 0xEF; and 4g gives 4 * 16 - 1 = 63, which is "?". The two characters after the x are taken
// whatever they are, even backslashes.
class DecodeEscapes : public testing::TestWithParam<EscapeCase> {};

// Success is 0 here, not the 1 that the queries return. The text comes back in a new allocation
// that belongs to the caller.
TEST_P(DecodeEscapes, DecodesLikeTheTable) {
    char *out = nullptr;
    ASSERT_EQ(iniDecodeEscapes(GetParam().stored, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), GetParam().decoded);
    // Memory from the library goes back through iniFree, not through free or delete.
    iniFree(out);
}

// Runs the same table through a document. The result is not freed here, since it lies in the
// document's scratch buffer and is valid only until the next decoded query or the end of the
// document.
TEST_P(DecodeEscapes, DecodedQueryGivesTheSameText) {
    Document file = documentWith(GetParam().stored);
    const char *out = nullptr;
    ASSERT_EQ(iniGetDecodedString(file.get(), "S", "k", &out), 1);
    EXPECT_EQ(std::string(out), GetParam().decoded);
    // Reads the raw value after the decoded query, so decoding in place would be noticed.
    const char *raw = nullptr;
    ASSERT_EQ(iniGetString(file.get(), "S", "k", &raw), 1);
    EXPECT_STREQ(raw, GetParam().stored) << "the stored value is never changed";
}

// An x escape with fewer than two characters left decodes to nothing; the
// decoder never reads past the value's NUL (checked under AddressSanitizer).
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeEscapes,
    testing::Values(
        EscapeCase{"DoubledBackslashes", "C:\\\\dir\\\\file", "C:\\dir\\file"}, EscapeCase{"HexEscape", "\\x41", "A"},
        EscapeCase{"OtherCharacterKept", "\\q", "q"}, EscapeCase{"EscapedDoubleQuote", "\\\"", "\""},
        EscapeCase{"TrailingBackslashDropped", "abc\\", "abc"}, EscapeCase{"HexNulEndsTheText", "a\\x00b", "a"},
        EscapeCase{"BackslashPairThenNewLine", "\\\\\\n", "\\\n"}, EscapeCase{"NewLineAndTab", "\\n\\t", "\n\t"},
        EscapeCase{"LettersWithoutBackslash", "n t x", "n t x"}, EscapeCase{"FirstDigitNotHex", "\\xZ5", "\xF5"},
        EscapeCase{"NeitherDigitHex", "\\xZZ", "\xEF"}, EscapeCase{"SecondDigitNotHex", "\\x4g", "?"},
        EscapeCase{"MixedCaseHex", "\\xfF", "\xFF"}, EscapeCase{"HexEscapeTakesBackslashes", "\\x\\\\", "\xEF"},
        EscapeCase{"HexEscapeAtTheEnd", "ab\\x", "ab"}, EscapeCase{"HexEscapeWithOneCharacterLeft", "ab\\x4", "ab"},
        EscapeCase{"HexEscapeAlone", "\\x", ""}, EscapeCase{"Empty", "", ""},
        EscapeCase{"EscapedBackslashBeforeX", "\\\\x41", "\\x41"}),
    qxtest::CaseName());

// The refused characters sit right at the edges of the accepted ranges: "/" and ":" around the
// digits, "@" before "A", and "g" and "G" after the last letters. 0 stands for the end of a
// string, and 0xE4 for a byte beyond ASCII.
TEST(HexDigitValue, MapsDigitsAndLettersOnly) {
    const struct {
        int ch;
        int value;
    } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', -1},
                 {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {0, -1},   {0xE4, -1}};
    for (const auto &c : cases) EXPECT_EQ(iniHexDigitValue(c.ch), c.value) << c.ch;
}

TEST(DecodedString, EachCallOverwritesTheLastResult) {
    Document file = qxtest::newDocument();
    ASSERT_EQ(iniSetValue(file.get(), "S", "one", "first\\tvalue", 0), 1);
    ASSERT_EQ(iniSetValue(file.get(), "S", "two", "second", 0), 1);
    const char *first = nullptr;
    const char *second = nullptr;
    ASSERT_EQ(iniGetDecodedString(file.get(), "S", "one", &first), 1);
    EXPECT_STREQ(first, "first\tvalue");
    ASSERT_EQ(iniGetDecodedString(file.get(), "S", "two", &second), 1);
    // Compares the addresses, not the texts. Both results fit the smallest scratch buffer of 256
    // bytes, so it is not resized between the calls and first still points into it. After a resize
    // the old pointer could not be used.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "second");
}

TEST(DecodedString, AbsentGivesNone) {
    Document file = documentWith("x");
    // Starts as a non-null pointer, so the test sees that a miss clears it, both for a missing key
    // and for a missing section. iniGetValueByIndex differs: it leaves out alone.
    const char *out = "unchanged";
    EXPECT_EQ(iniGetDecodedString(file.get(), "S", "missing", &out), 0);
    EXPECT_EQ(out, nullptr);
    out = "unchanged";
    EXPECT_EQ(iniGetDecodedString(file.get(), "Missing", "k", &out), 0);
    EXPECT_EQ(out, nullptr);
}

// Sizes of the scratch buffer (a field of the document) after each decoded
// query of a value of the given length: grows to fit, shrinks only when more
// than 1024 bytes are spare, never below 256.
TEST(DecodedString, ScratchIsResizedOnlyWhenTooSmallOrFarTooLarge) {
    // The steps share one document, so each size depends on the one before and the order matters.
    // A value needs its length plus one for the NUL. From 1201 bytes, length 176 needs 177 and
    // leaves exactly 1024 spare, so the buffer stays; length 175 leaves 1025 spare, so it shrinks
    // to 256.
    const struct {
        std::size_t length;
        uint64_t scratchSize;
    } steps[] = {{10, 256},    {5000, 5001}, {10, 256},   {255, 256}, {256, 257},
                 {1200, 1201}, {300, 1201},  {176, 1201}, {175, 256}};
    Document file = qxtest::newDocument();
    for (const auto &step : steps) {
        const std::string value(step.length, 'v');
        ASSERT_EQ(iniSetValue(file.get(), "S", "k", value.c_str(), 0), 1);
        const char *out = nullptr;
        ASSERT_EQ(iniGetDecodedString(file.get(), "S", "k", &out), 1);
        EXPECT_EQ(std::string(out), value);
        EXPECT_EQ(file->scratch->size, step.scratchSize) << "after a value of " << step.length;
    }
}

// Every allocation of a decoded query in turn fails: -12, no leak, and the
// scratch buffer keeps its size and the previous result.
TEST(DecodedString, OutOfMemoryLeavesScratchAlone) {
    Document file = qxtest::newDocument();
    ASSERT_EQ(iniSetValue(file.get(), "S", "short", "before", 0), 1);
    ASSERT_EQ(iniSetValue(file.get(), "S", "long", std::string(3000, 'L').c_str(), 0), 1);
    const char *out = nullptr;
    ASSERT_EQ(iniGetDecodedString(file.get(), "S", "short", &out), 1);
    // Each pass makes a later allocation fail, on the same document. The loop ends with the first
    // pass in which nothing failed, when failAt is past the last allocation of the query, so the
    // test needs no fixed count of allocations.
    for (int failAt = 1;; ++failAt) {
        qxtest::FailingAllocator allocator(failAt);
        const int result = iniGetDecodedString(file.get(), "S", "long", &out);
        if (!allocator.failed()) {
            EXPECT_EQ(result, 1);
            // 3000 characters and the NUL. This buffer stays with the document, so the successful
            // pass makes no check for outstanding memory.
            EXPECT_EQ(file->scratch->size, 3001u);
            EXPECT_GT(failAt, 1) << "the query failed at least once";
            break;
        }
        EXPECT_EQ(result, INI_ERR_NOMEM) << failAt;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(file->scratch->size, 256u);
        // The failed query must not have freed or overwritten the buffer: the text of the "short"
        // query is still readable in it.
        EXPECT_STREQ(reinterpret_cast<const char *>(file->scratch->bytes), "before");
        EXPECT_EQ(allocator.outstanding(), 0);
    }
}

TEST(StringQuery, EmptyValueIsFoundButNotTyped) {
    qxtest::TempDir dir;
    // With INI_PARSE_EMPTY_VALUES the reader keeps "k =" as an item with an empty value. The
    // string query finds it, while the typed queries treat it like an absent key and return 0, not
    // an error.
    Document file = qxtest::loadText(dir.file("empty.ini"), "[S]\r\nk =\r\n", INI_PARSE_EMPTY_VALUES);
    ASSERT_TRUE(file);
    const char *out = nullptr;
    EXPECT_EQ(iniGetString(file.get(), "S", "k", &out), 1);
    EXPECT_STREQ(out, "");
    int32_t flag = 7;
    uint32_t number = 7;
    EXPECT_EQ(iniGetBoolean(file.get(), "S", "k", &flag), 0);
    EXPECT_EQ(iniGetInteger(file.get(), "S", "k", &number), 0);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(number, 7u);
}

TEST(StringQuery, RecordsTheLineOfTheLastHitOnly) {
    qxtest::TempDir dir;
    Document file = qxtest::loadText(dir.file("lines.ini"), "[S]\r\na = 1\r\n; note\r\nb = 2\r\n");
    ASSERT_TRUE(file);
    const char *out = nullptr;
    EXPECT_EQ(file->lastLine, -1);
    ASSERT_EQ(iniGetString(file.get(), "S", "b", &out), 1);
    EXPECT_EQ(file->lastLine, 4);
    EXPECT_EQ(iniGetString(file.get(), "S", "missing", &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(file->lastLine, 4);
    ASSERT_EQ(iniGetValueByIndex(file.get(), "S", 1, &out), 1);
    EXPECT_EQ(file->lastLine, 4) << "positional lookups do not move lastLine";
    // Both names differ in case from the file, so this hit also shows that sections and keys are
    // matched without regard to case.
    ASSERT_EQ(iniGetString(file.get(), "s", "A", &out), 1);
    EXPECT_STREQ(out, "1");
    EXPECT_EQ(file->lastLine, 2);
}

// Positions follow the sorted keys and not the order in the file: "a" is second in the text but
// has position 1. Position 0, negative positions, positions past the count and an absent section
// all return 0 and leave out untouched.
TEST(ValueByIndex, AcceptsOnlyPositionsOneToCount) {
    qxtest::TempDir dir;
    Document file = qxtest::loadText(dir.file("hosts.ini"), "[Hosts]\r\nb = two\r\na = one\r\nc = three\r\n");
    ASSERT_TRUE(file);
    const struct {
        int n;
        int result;
        const char *value;
    } cases[] = {{1, 1, "one"}, {2, 1, "two"}, {3, 1, "three"}, {0, 0, "kept"}, {-1, 0, "kept"}, {4, 0, "kept"}};
    for (const auto &c : cases) {
        const char *out = "kept";
        EXPECT_EQ(iniGetValueByIndex(file.get(), "Hosts", c.n, &out), c.result) << c.n;
        EXPECT_STREQ(out, c.value) << c.n;
    }
    const char *out = "kept";
    EXPECT_EQ(iniGetValueByIndex(file.get(), "Absent", 1, &out), 0);
    EXPECT_STREQ(out, "kept");
}

}  // namespace
