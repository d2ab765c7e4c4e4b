// Names as info and read show them: no control character of a name reaches the terminal, and
// the escape reads back to one name only.
#include "tools/gmhost/text/NameText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One case for ShownName. name labels the test instance, raw is the name as given, and shown is
// the exact text ShownName must return for it.
struct NameCase {
    const char* name;
    std::string raw;
    std::string shown;
};

// Lets gtest print a failing case by its label alone, instead of writing raw and shown, which hold
// the very control characters under test.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ShownNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShownNameTest, ControlCharactersAndBytesThatAreNoUtf8AreEscapedAndNothingElse) {
    // The whole string is compared, so a byte escaped that should stay fails the case just as a
    // missed escape does.
    EXPECT_EQ(qz::gmhost::ShownName(GetParam().raw), GetParam().shown);
}

// Escapes are a backslash with a letter for tab, newline and return, and \x with two lowercase hex
// digits for any other byte. A literal backslash is doubled so the escape reads back to one name.
// Well-formed multibyte UTF-8 stays unless it carries a control character. Lone, overlong,
// surrogate and truncated sequences are escaped byte by byte.
const NameCase kNames[] = {
    {"plain", "flurstuecke", "flurstuecke"},
    {"newline_would_forge_a_line", "a\nFeature class: b", "a\\nFeature class: b"},
    {"tab_and_return", "a\tb\rc", "a\\tb\\rc"},
    {"escape_sequence", "\x1b[31mred", "\\x1b[31mred"},
    {"nul_and_del", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
    {"backslash_doubled", "C:\\n", "C:\\\\n"},
    {"c1_control_in_utf8",
     "a\xc2\x9b"
     "31m",
     "a\\xc2\\x9b31m"},
    {"umlauts_and_nbsp_stay",
     "Grundst\xc3\xbc"
     "ck\xc2\xa0"
     "A",
     "Grundst\xc3\xbc"
     "ck\xc2\xa0"
     "A"},
    {"lone_c2_at_the_end_is_no_utf8", "a\xc2", "a\\xc2"},
    {"latin1_bytes",
     "Stra\xdf"
     "e caf\xe9",
     "Stra\\xdfe caf\\xe9"},
    {"eight_bit_csi",
     "a\x9b"
     "31m",
     "a\\x9b31m"},
    {"overlong_and_surrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
    {"four_byte_character_stays", "\xf0\x9f\x92\x80", "\xf0\x9f\x92\x80"},
    {"truncated_before_ascii",
     "\xe2\x82"
     "x",
     "\\xe2\\x82x"},
};

INSTANTIATE_TEST_SUITE_P(Names, ShownNameTest, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& p) {
                             // The label becomes the instance name, so labels must be unique and
                             // use only letters, digits and underscores.
                             return std::string(p.param.name);
                         });

} // namespace
