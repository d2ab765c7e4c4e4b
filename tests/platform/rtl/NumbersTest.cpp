/*
 * Checks number conversions that take their separators only from an explicit TFormatSettings. The
 * general float text has at most 15 significant digits, and FloatToStrF handles fixed, grouped and
 * exponent forms with half-away rounding. StrToFloat accepts only the settings' decimal separator,
 * and the general text reads back to the same number. Integer parsing accepts decimal and
 * hexadecimal prefixes with range checks. A last test sets a C locale with a decimal comma to show
 * that none of these conversions follow it.
 */
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace qz::rtl;
using FF = TFloatFormat;

namespace {

// Built by name, so the results do not depend on the environment of the run.
const TFormatSettings kGerman = FormatSettingsForLocale("de_AT");
const TFormatSettings kEnglish = FormatSettingsForLocale("en_US");

} // namespace

// 2/3 rounds to 15 digits as ...667. The text switches to exponent form from 1e15 upward, and
// below 1e-5 (0.00001 stays plain, 0.0000015 becomes 1,5E-6). The exponent has no plus sign or
// leading zeros, negative zero prints as "0", and NaN and infinity print as NAN and INF.
TEST(Numbers, FloatToStrGeneralFormat) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.1, "0,1"},
        {-2.5, "-2,5"},
        {1234.5, "1234,5"},
        {1.0 / 3.0, "0,333333333333333"},
        {2.0 / 3.0, "0,666666666666667"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {123456789012345678.0, "1,23456789012346E17"},
        {0.00001, "0,00001"},
        {0.0000015, "1,5E-6"},
        {-1e-20, "-1E-20"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, kGerman), c.text) << c.value;
    EXPECT_EQ(FloatToStr(1234.5, kEnglish), "1234.5");
}

// Halves round away from zero on the double's exact value: 0.125 and 6.5 are exact and round up,
// while 2.675 is stored a little below and rounds down. A result that rounds to zero loses its
// sign. Precision caps the significant digits, and the rest of the decimals are zeros.
TEST(Numbers, FloatToStrFRoundsHalfAwayAndKeepsThePrecision) {
    const struct {
        double value;
        FF format;
        int precision, digits;
        const char* text;
    } cases[] = {
        {1.5, FF::ffFixed, 10, 2, "1,50"},
        {0.125, FF::ffFixed, 15, 2, "0,13"},
        {-0.125, FF::ffFixed, 15, 2, "-0,13"},
        {0.5, FF::ffFixed, 15, 0, "1"},
        {0.006, FF::ffFixed, 15, 2, "0,01"},
        {0.004, FF::ffFixed, 15, 2, "0,00"},
        {-0.001, FF::ffFixed, 15, 2, "0,00"}, // no sign on a zero
        {9.999, FF::ffFixed, 15, 2, "10,00"},
        {6.5, FF::ffFixed, 19, 0, "7"},
        {12.3456, FF::ffFixed, 19, 2, "12,35"},
        {2.675, FF::ffFixed, 15, 2, "2,67"}, // the double lies below 2.675
        // at most `precision` significant digits, then zeros
        {123456.789012345, FF::ffFixed, 10, 10, "123456,7890000000"},
        {5300000.123456, FF::ffFixed, 10, 10, "5300000,1230000000"},
        {0.123456789012345, FF::ffFixed, 10, 12, "0,123456789000"},
        // more integer digits than the precision: general format
        {12345678901.5, FF::ffFixed, 10, 2, "1,23456789E10"},
        {1234567.891, FF::ffNumber, 15, 2, "1.234.567,89"},
        {-123.4, FF::ffNumber, 15, 1, "-123,4"},
        {1234.5678, FF::ffExponent, 4, 2, "1,235E+03"},
        {0.00012, FF::ffExponent, 3, 0, "1,20E-4"},
    };
    // When the integer part has more digits than the precision (11 against 10 for 12345678901.5),
    // the general form with that precision is used. In the exponent form, digits is the minimum
    // exponent width: 2 gives E+03, and 0 gives E-4.
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, kGerman), c.text) << c.value;
}

// A sign, surrounding spaces, an exponent and a separator at either end are accepted. An underflow
// such as 1e-400 reads as 0, while the overflow 1e400 is refused.
TEST(Numbers, StrToFloatReadsTheSettingsSeparatorOnly) {
    const struct {
        const char* text;
        double value;
    } good[] = {
        {"1,5", 1.5},      {" -2,25 ", -2.25}, {"+7", 7}, {"1e3", 1000},
        {"1,5E-2", 0.015}, {",5", 0.5},        {"5,", 5}, {"1e-400", 0},
    };
    for (const auto& c : good) EXPECT_DOUBLE_EQ(StrToFloat(c.text, kGerman), c.value) << c.text;
    // Besides overflow, refused: the other locale's separator, any grouping, a second separator, a
    // lone separator, a bare exponent, hex and "inf".
    for (const char* bad :
         {"", " ", "1.5", "1,5,6", "abc", "1e", "--1", "1 000", "1.000,5", "1e400", ",", "0x10", "inf"}) {
        double v;
        EXPECT_FALSE(TryStrToFloat(bad, v, kGerman)) << bad;
    }
    EXPECT_DOUBLE_EQ(StrToFloat("1.5", kEnglish), 1.5);
    // The Def form returns the given default for text it cannot read.
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", -1, kGerman), -1);
    try {
        StrToFloat("abc", kGerman);
        FAIL();
    } catch (const qz::EConvertError& e) {
        // The message quotes the rejected text.
        EXPECT_STREQ(e.what(), "'abc' ist kein gültiger Gleitkommawert.");
    }
}

TEST(Numbers, GeneralTextReadsBackToTheSameNumber) {
    for (double v : {0.1, -1234.5678, 1e-7, 6.02214076e23, 450123.456, 1.0 / 7.0}) {
        const double back = StrToFloat(FloatToStr(v, kGerman), kGerman);
        // Fifteen significant digits leave a relative error well under 1e-14, so the bound scales
        // with |v|.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
    }
}

// "$" and "0x" mark hex, and a sign may precede them ("-$10" is -16). StrToInt's range is that of
// int32.
TEST(Numbers, IntegersDecimalAndHexadecimal) {
    const struct {
        const char* text;
        int64_t value;
    } good[] = {{"42", 42},
                {" -7", -7},
                {"+3", 3},
                {"$FF", 255},
                {"0x10", 16},
                {"-$10", -16},
                {"2147483647", 2147483647},
                {"-2147483648", -2147483648LL}};
    for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    // 2147483648 and -2147483649 lie just outside int32. A trailing space is refused though a
    // leading one is not, and so are a prefix without digits and a space after the sign.
    for (const char* bad : {"", "2147483648", "-2147483649", "12 ", "1,0", "abc", "0x", "$", "- 1"}) {
        int32_t v;
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    }
    // int64's minimum reads back exactly, while one above its maximum throws.
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_THROW(StrToInt64("9223372036854775808"), qz::EConvertError);
    EXPECT_EQ(StrToIntDef("x", 5), 5);
    EXPECT_EQ(IntToStr(-1234567890123), "-1234567890123");
}

TEST(Numbers, ConversionsIgnoreTheCLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name setlocale returns may be overwritten by later calls, so it is copied before
    // switching.
    const std::string saved = previous ? previous : "C";
    const char* found = nullptr;
    // Tries common names of locales with a decimal comma and stops at the first one the system
    // has.
    for (const char* name : {"de_DE.UTF-8", "de_AT.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
        if ((found = std::setlocale(LC_ALL, name))) break;
    if (!found) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Confirms that the C library now formats with a comma, so the English results below cannot
    // come from the C locale.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(FloatToStr(1.5, kEnglish), "1.5");
    EXPECT_DOUBLE_EQ(StrToFloat("1.5", kEnglish), 1.5);
    // Under the English settings "1,5" must not be read as 1.5, even though the C locale would
    // read it so.
    EXPECT_FALSE(StrToFloatDef("1,5", 0, kEnglish) == 1.5);
    // Grouping also comes from the settings, not from the C locale.
    EXPECT_EQ(FloatToStrF(1234.5, FF::ffNumber, 15, 1, kEnglish), "1,234.5");
    std::setlocale(LC_ALL, saved.c_str());
}
