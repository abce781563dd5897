// The server test fixture: temp folders, the server's life, views of a parse.
#include "support/server_fixture.h"

#include <qxtest/server_views.h>

namespace qxtest {

// Gives server tests their setup, their teardown and plain text views of a parse. SetUp makes the
// folder and then the server, parse() writes the text into that folder and runs the parser on it,
// and the views read the results back from the server. They therefore need a live server and must
// be called before TearDown destroys it.
std::string describe(const MaLogRecord &record)
{
    switch (record.kind) {
    case MA_LOG_ERROR:
        return std::string("error: ") + record.message;
    case MA_LOG_WARNING:
        return std::string("warning: ") + record.message;
    case MA_LOG_NOTE:
        return std::string("note: ") + record.message;
    default:
        return "trace " + std::to_string(record.level) + ": " + record.message;
    }
}

void ServerTest::SetUp()
{
    folder_ = std::make_unique<TempDir>("qxserver-test");
    dir_ = folder_->path();
    server_ = maCreateServer();
    ASSERT_NE(server_, nullptr);
}

void ServerTest::TearDown()
{
    maDestroyServer(server_);
    // The count is taken after the server is destroyed, so a block that outlives it fails the test
    // that left it. The folder goes last, when no server is left to use it.
    EXPECT_EQ(mprGetBlockCount(), 0) << "the last server frees every block";
    folder_.reset();
}

std::string ServerTest::joined(const std::string &name) const
{
    std::string text = dir_.string();
#ifdef _WIN32
    return text + "\\" + name;
#else
    return text + "/" + name;
#endif
}

int ServerTest::parse(const std::string &text)
{
    write("server.conf", text);
    return maParseConfig(server_, pathText("server.conf").c_str());
}

std::vector<std::string> ServerTest::log() const
{
    std::vector<std::string> lines;
    for (const MaLogRecord *record : logRecords(server_)) {
        lines.push_back(describe(*record));
    }
    return lines;
}

std::vector<std::string> ServerTest::listens() const
{
    return listenEndpoints(server_);
}

std::vector<std::string> ServerTest::applied(int host) const
{
    // A negative index selects the server's own record. If no record is found, the loop condition
    // ends at once and the list is empty.
    const MaHostRecord *record = host < 0 ? maServerRecord(server_) : maHostAt(server_, host);
    std::vector<std::string> lines;
    for (int i = 0; record && i < record->directiveCount; i++) {
        const MaApplied &applied = record->directives[i];
        // A leading "?" marks a directive that was received but not interpreted, so an expected
        // "Name=value" does not match it.
        lines.push_back(std::string(applied.interpreted ? "" : "?") + applied.name + "=" +
                        (applied.value ? applied.value : "<none>"));
    }
    return lines;
}

std::string ServerTest::failure() const
{
    const MaFailure *failed = maGetFailure(server_);
    if (!failed) {
        return "";
    }
    // "<line>" stands in when the failure names no directive.
    return std::string(failed->directive ? failed->directive : "<line>") + " " + std::to_string(failed->result) + " " +
           std::to_string(failed->source.line);
}

}  // namespace qxtest
