// Names compare by ASCII letter case and blanks are ASCII blanks in every
// locale: a host program that sets a Turkish locale (where the upper case of
// "i" is not "I") still finds [Main] as "MAIN", and bytes above 127 compare as
// they are.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

// Sets the first Turkish 8-bit locale the system has, for the test's life.
class TurkishLocale {
public:
    TurkishLocale() {
        for (const char *name : {"tr_TR.ISO-8859-9", "tr_TR.iso88599", "tr_TR", "Turkish_Turkey.1254"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                name_ = name;
                return;
            }
        }
    }
    ~TurkishLocale() { std::setlocale(LC_ALL, "C"); }
    TurkishLocale(const TurkishLocale &) = delete;
    TurkishLocale &operator=(const TurkishLocale &) = delete;

    // Whether the locale is set and folds "i" as Turkish does, so the test can tell.
    bool folds() const { return !name_.empty() && std::toupper('i') != 'I'; }
    const std::string &name() const { return name_; }

private:
    std::string name_;
};

TEST(Locale, TurkishLocaleChangesNoNameComparison) {
    TurkishLocale turkish;
    if (!turkish.folds()) {
        GTEST_SKIP() << "no Turkish 8-bit locale that folds i as Turkish does (on Debian: "
                        "localedef -i tr_TR -f ISO-8859-9 tr_TR.ISO-8859-9, as scripts/install-deps.sh does)";
    }
    SCOPED_TRACE(turkish.name());
    EXPECT_EQ(iniCompareText("main", "MAIN"), 0);
    EXPECT_EQ(iniCompareText("title", "TITLE"), 0);
    // In ISO-8859-9 0xE7 and 0xC7 are the two cases of one letter; the library
    // leaves bytes above 127 as they are.
    EXPECT_EQ(iniCompareText("\xE7", "\xC7"), 1);
    // 0xA0 is a blank in some locales; here it stays part of the name.
    EXPECT_EQ(iniCompareText("a\xA0", "a"), 1);

    qxtest::TempDir dir;
    qxtest::Document file =
        qxtest::loadText(dir.file("site.ini"), "[Main]\nkey\xA0 = value\xA0\nInfo = 1\n[Hosts]\nid = One\n");
    ASSERT_TRUE(file);
    EXPECT_NE(iniFindSection(file.get(), "MAIN"), nullptr);
    EXPECT_NE(iniFindSection(file.get(), "hosts"), nullptr);
    const char *value = nullptr;
    EXPECT_EQ(iniGetString(file.get(), "main", "INFO", &value), 1);
    EXPECT_EQ(iniGetString(file.get(), "Main", "key\xA0", &value), 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value), "value\xA0");
    EXPECT_EQ(iniGetString(file.get(), "Main", "key", &value), 0);
}

}  // namespace
