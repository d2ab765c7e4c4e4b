#pragma once
// A table of statements the stand-in rewrites before SQLite reads them: each case named in the
// test name and in failure output, with the text it must come out as.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qz::server::test {

struct RewriteCase {
    std::string name, sql, expected;
};

inline void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string RewriteName(const ::testing::TestParamInfo<RewriteCase>& i) {
    return i.param.name;
}

} // namespace qz::server::test
