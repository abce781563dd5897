// Collected strings and paths: templates, formatting, equality, joining and
// splitting paths, making folders.
#include <filesystem>

#include <gtest/gtest.h>

#include <qxserver/runner.h>
#include <qxserver/server.h>
#include <qxtest/files.h>

namespace {

// Checks the string and path helpers against literal results. SetUp creates the server first and
// then a small table of template variables, and the tests free none of the strings they get, since
// these are collected. TearDown destroys the server, so neither the table nor a returned string
// may be used after it.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = maCreateServer();
        // The flags mark keys and values as static, which fits the string literals added below.
        vars_ = mprCreateHash(1, MPR_HASH_STATIC_VALUES | MPR_HASH_STATIC_KEYS);
        mprAddKey(vars_, "QX_COMMONAPPDATA", "/data/Quorvex");
        // A known name with a null value expands to nothing, unlike an unknown name, whose text
        // stays as written.
        mprAddKey(vars_, "EMPTY", nullptr);
    }
    void TearDown() override { maDestroyServer(server_); }
    MaServer *server_ = nullptr;
    MprHash *vars_ = nullptr;
};

struct TemplateCase {
    const char *text;
    const char *expanded;
};

TEST_F(TextTest, TemplateReplacesKnownNamesOnly)
{
    // Only a complete "${NAME}" with the exact case is replaced. A missing brace, an unknown name
    // or a lower-case spelling leaves the text untouched, and two uses in one text are both
    // replaced.
    const TemplateCase cases[] = {
        {"${QX_COMMONAPPDATA}/site.ini", "/data/Quorvex/site.ini"},
        {"a${QX_COMMONAPPDATA}b${QX_COMMONAPPDATA}", "a/data/Quorvexb/data/Quorvex"},
        {"${EMPTY}/x", "/x"},
        {"${UNKNOWN}/x", "${UNKNOWN}/x"},
        {"$QX_COMMONAPPDATA", "$QX_COMMONAPPDATA"},
        {"${QX_COMMONAPPDATA", "${QX_COMMONAPPDATA"},
        {"${qx_commonappdata}", "${qx_commonappdata}"},
        {"", ""},
    };
    for (const TemplateCase &c : cases) {
        EXPECT_STREQ(stemplate(c.text, vars_), c.expanded) << c.text;
    }
    // With no table at all, every name counts as unknown.
    EXPECT_STREQ(stemplate("${X}", nullptr), "${X}");
}

TEST_F(TextTest, FormattingAndComparing)
{
    EXPECT_STREQ(sfmt("%s:%d", "10.0.0.1", 80), "10.0.0.1:80");
    EXPECT_STREQ(itos(65535), "65535");
    EXPECT_STREQ(itos(-7), "-7");
    EXPECT_STREQ(sjoin("site.ini", ".defaults"), "site.ini.defaults");
    // Null reads as an empty string when joining, cloning and measuring. In a comparison null
    // equals null but not "a".
    EXPECT_STREQ(sjoin(nullptr, "x"), "x");
    EXPECT_STREQ(sclone(nullptr), "");
    EXPECT_EQ(slen(nullptr), 0u);
    EXPECT_EQ(slen("abc"), 3u);
    EXPECT_TRUE(smatch("AllHosts_", "AllHosts_"));
    EXPECT_FALSE(smatch("AllHosts_", "allhosts_"));
    EXPECT_TRUE(smatch(nullptr, nullptr));
    EXPECT_FALSE(smatch("a", nullptr));
    // A result this long shows that formatting does not cut its output at a small fixed size.
    const std::string big(100000, 'x');
    EXPECT_EQ(slen(sfmt("%s", big.c_str())), big.size());
}

struct PathCase {
    const char *path;
    const char *dir;
    const char *base;
};

TEST_F(TextTest, PathDirAndBase)
{
    // A bare name has the folder ".", a file in the root keeps the root's separator as its folder,
    // and a separator at the end is ignored, so "a/b/" splits into "a" and "b".
    const PathCase cases[] = {
        {"/etc/site.ini", "/etc", "site.ini"},
        {"site.ini", ".", "site.ini"},
        {"/site.ini", "/", "site.ini"},
        {"a/b/", "a", "b"},
#ifdef _WIN32
        {"C:\\data\\site.ini", "C:\\data", "site.ini"},
        {"C:\\site.ini", "C:\\", "site.ini"},
#endif
    };
    for (const PathCase &c : cases) {
        EXPECT_STREQ(mprGetPathDir(c.path), c.dir) << c.path;
        EXPECT_STREQ(mprGetPathBase(c.path), c.base) << c.path;
    }
}

TEST_F(TextTest, JoiningKeepsAbsolutePathsAndDropsDot)
{
    // A separator that the join adds is the platform's own, while one already at the end of the
    // base is kept. The first expectation therefore has to be built, and the second can be a
    // literal.
    const std::string sep(1, std::filesystem::path::preferred_separator);
    EXPECT_EQ(std::string(mprJoinPath("/base", "x.ini")), "/base" + sep + "x.ini");
    EXPECT_STREQ(mprJoinPath("/base/", "x.ini"), "/base/x.ini");
    // An absolute second path replaces the base instead of being added to it.
    EXPECT_STREQ(mprJoinPath("/base", "/abs/x.ini"), "/abs/x.ini");
    EXPECT_STREQ(mprJoinPath("/base", "."), "/base");
    EXPECT_EQ(std::string(mprJoinPath("/base", "./x")), "/base" + sep + "x");
    EXPECT_STREQ(mprJoinPath("/base", ""), "/base");
    EXPECT_STREQ(mprJoinPath("", "x"), "x");
#ifdef _WIN32
    EXPECT_STREQ(mprJoinPath("C:\\base", "D:\\x"), "D:\\x");
#endif
    EXPECT_EQ(std::filesystem::path(mprGetCurrentPath()), std::filesystem::current_path());
}

TEST_F(TextTest, MakeDirCreatesParentsAndExistenceIsTold)
{
    qxtest::TempDir root("qxserver-dirs");
    std::string deep = (root.path() / "a" / "b" / "c").string();
    EXPECT_EQ(mprPathExists(deep.c_str(), MPR_PATH_EXISTS), 0);
    // The last argument asks for missing parents to be made. With 0 the call fails because "a" and
    // "b" do not exist yet, and with 1 the same path succeeds.
    EXPECT_LT(mprMakeDir(deep.c_str(), 0755, -1, -1, 0), 0) << "without parents";
    EXPECT_EQ(mprMakeDir(deep.c_str(), 0755, -1, -1, 1), 0);
    EXPECT_EQ(mprPathExists(deep.c_str(), MPR_PATH_EXISTS), 1);
    EXPECT_EQ(mprPathExists(deep.c_str(), MPR_PATH_READABLE), 1);
    EXPECT_EQ(mprMakeDir(deep.c_str(), 0755, -1, -1, 1), 0) << "an existing folder is fine";
    EXPECT_EQ(mprPathExists("", MPR_PATH_EXISTS), 0);
}

}  // namespace
