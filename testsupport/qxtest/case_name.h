// The name GoogleTest gives each case of a table (INSTANTIATE_TEST_SUITE_P's
// last argument): the case record's own `name` field.
#ifndef QXTEST_CASE_NAME_H
#define QXTEST_CASE_NAME_H

#include <gtest/gtest.h>

#include <string>

namespace qxtest {

struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case> &caseInfo) const
    {
        return std::string(caseInfo.param.name);
    }
};

}  // namespace qxtest

#endif
