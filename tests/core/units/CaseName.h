#pragma once
// The test name of a parameterised case: its `name` member, so a failure and its CTest
// entry name the case.
#include <gtest/gtest.h>

#include <string>

namespace qz::test {

template <class Case> std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

} // namespace qz::test
