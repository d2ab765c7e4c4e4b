#pragma once
// The DoDummyCS setting as a user may have stored it, and whether it sends a database's
// metadata down the road of the temporary metadata database. Every back end reads the
// setting alike, so their suites run the same cases.
#include <gtest/gtest.h>

#include <string>

namespace qz::test {

struct DummyCsSettingCase {
    const char* name;
    const char* stored; // nullptr: missing
    bool temporaryDatabase;
};

inline constexpr DummyCsSettingCase kDummyCsSettings[] = {
    {"Missing", nullptr, true}, {"True", "True", true},     {"AnyCase", "tRUE", true},
    {"False", "False", false},  {"OtherText", "ja", false},
};

inline std::string DummyCsSettingName(const ::testing::TestParamInfo<DummyCsSettingCase>& info) {
    return info.param.name;
}

} // namespace qz::test
