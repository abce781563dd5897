// The fixture of the collector and container tests: one server for the test,
// a collection before it starts so that the block count is its baseline, and
// no block left once the server is gone.
#ifndef QXSERVER_TESTS_COLLECTOR_FIXTURE_H
#define QXSERVER_TESTS_COLLECTOR_FIXTURE_H

#include <cstdint>

#include <gtest/gtest.h>

#include <qxserver/server.h>

namespace qxtest {

class CollectedServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = maCreateServer();
        ASSERT_NE(server_, nullptr);
        mprCollect();
        baseline_ = mprGetBlockCount();
    }
    void TearDown() override
    {
        maDestroyServer(server_);
        EXPECT_EQ(mprGetBlockCount(), 0);
    }
    MaServer *server_ = nullptr;
    int64_t baseline_ = 0;
};

}  // namespace qxtest

#endif
