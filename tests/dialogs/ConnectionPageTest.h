#pragma once
// What the connection page tests share: tables of cases named in the test names and in
// failure output, the page shown as the host shows it with the messages it gave, and values
// generated from pieces that the connect strings must carry unchanged.
#include "platform/vcl/forms/Forms.h"
#include "platform/vcl/forms/UIResponder.h"

#include <gtest/gtest.h>

#include <concepts>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace qz::test {

// A case of a table; its name names the test.
struct NamedCase {
    const char* name;
};

// Found through the case's base, and preferred to the printer's own template since it asks
// more of its argument.
template <class Case>
requires std::derived_from<Case, NamedCase>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The last argument of INSTANTIATE_TEST_SUITE_P for a table of named cases.
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

// A page made and shown as the host shows it, kept until the test ends, and the messages
// shown meanwhile.
template <class TPage> class ShownPage {
protected:
    TPage& Page() {
        shownPage = vcl::CreateForm<TPage>();
        shownPage->Show();
        return *shownPage;
    }
    static std::vector<std::string> Texts() {
        std::vector<std::string> r;
        for (const auto& m : vcl::UIResponder::Instance().Messages()) r.push_back(m.text);
        return r;
    }

    vcl::FormPtr<TPage> shownPage;
};

// Strings of one to five pieces: separators of other connect syntaxes, quotes, braces and
// umlauts, plus one character of the caller's choice. The same seed gives every run the same
// values.
class GeneratedValues {
public:
    explicit GeneratedValues(const char* lastPiece)
        : pieces_{" ", "/", ";", "=", "'", "\"", "{", "}", "\\", "ä", "Ö", "ß", "x", lastPiece} {}

    std::string operator()() {
        std::string s;
        for (std::size_t n = count_(rng_); n > 0; --n) s += pieces_[pick_(rng_)];
        return s;
    }
    // The generator itself, for values of other kinds drawn in the same sequence.
    std::mt19937& Rng() { return rng_; }

private:
    static constexpr std::size_t kPieces = 14;
    const char* pieces_[kPieces];
    std::mt19937 rng_{1412};
    std::uniform_int_distribution<std::size_t> count_{1, 5}, pick_{0, kPieces - 1};
};

} // namespace qz::test
