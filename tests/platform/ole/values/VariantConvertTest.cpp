/*
 * Checks the program's variant type conversion (VariantChangeType) against tables of expected
 * results. Small builders create typed source values, and a Case row holds one source, target
 * type, flags, expected HRESULT and expected value. The fixture switches the process-wide format
 * settings to de_AT before each test and restores them afterwards, so every table is read with a
 * comma as the decimal separator unless a test installs other settings. Run converts each row into
 * a fresh Variant and compares the result with SameValue, which checks only the bytes the type
 * uses. A few tests call the conversion or the decimal helpers directly, to check round trips and
 * limits.
 */
#include "platform/ole/VariantCompare.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

using qz::ole::Variant;

namespace {

// Copies only sizeof value bytes into the start of llVal, so a one-byte value fills bVal and an
// eight-byte value fills all of llVal; SameValue therefore compares just the member the type uses.
template <class T> Variant Make(VARTYPE vt, T value) {
    Variant v;
    v.vt = vt;
    std::memcpy(&v.llVal, &value, sizeof value);
    return v;
}
Variant I1(signed char x) {
    return Make(VT_I1, x);
}
Variant UI1(BYTE x) {
    return Make(VT_UI1, x);
}
Variant I2(SHORT x) {
    return Make(VT_I2, x);
}
Variant UI2(USHORT x) {
    return Make(VT_UI2, x);
}
Variant I4(LONG x) {
    return Make(VT_I4, x);
}
Variant UI4(ULONG x) {
    return Make(VT_UI4, x);
}
Variant I8(LONGLONG x) {
    return Make(VT_I8, x);
}
Variant UI8(ULONGLONG x) {
    return Make(VT_UI8, x);
}
Variant R4(float x) {
    return Make(VT_R4, x);
}
Variant R8(double x) {
    return Make(VT_R8, x);
}
// The argument is the raw scaled integer, as the cases read it: Cy(25000) is 2.5 and Cy(-5) is
// -0.0005, so the value is scaled by 10000.
Variant Cy(int64_t scaled) {
    return Make(VT_CY, CY{scaled});
}
Variant Date(double x) {
    return Make(VT_DATE, x);
}
Variant Bool(bool x) {
    return Variant::FromBool(x);
}
Variant Str(const char* s) {
    return Variant::FromString(s);
}
// Builds a decimal from a sign, a 64-bit magnitude and a power-of-ten scale, with Hi32 left zero:
// Dec(true, 12345, 3) is -12.345.
Variant Dec(bool negative, uint64_t magnitude, BYTE scale) {
    DECIMAL d{};
    d.sign = negative ? DECIMAL_NEG : 0;
    d.Lo64 = magnitude;
    d.scale = scale;
    Variant v;
    VariantSetDecimal(v, d);
    return v;
}
Variant Empty() {
    return Variant();
}
Variant Error(SCODE s) {
    return Make(VT_ERROR, s);
}

// Renders a value for failure messages: text and decimal fields readably, any other type as its vt
// number and the raw llVal bits.
std::string Show(const VARIANT& v) {
    if (v.vt == VT_BSTR) return "BSTR \"" + qz::ole::Utf8FromBstr(v.bstrVal) + "\"";
    if (v.vt == VT_DECIMAL) {
        const DECIMAL d = VariantGetDecimal(v);
        return "DECIMAL sign " + std::to_string(d.sign) + " hi " + std::to_string(d.Hi32) + " lo " +
               std::to_string(d.Lo64) + " scale " + std::to_string(d.scale);
    }
    return "vt " + std::to_string(v.vt) + " bits " + std::to_string(v.llVal);
}

// Same type and value, comparing only the bytes the type uses.
bool SameValue(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) return false;
    switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_BSTR: return qz::ole::BstrView(a.bstrVal) == qz::ole::BstrView(b.bstrVal);
    // Compares the first sizeof(DECIMAL) bytes of the two variants rather than a single member, so
    // sign, scale and all digit words must match; 1.5 at scale 1 and 1.50 at scale 2 count as
    // different here.
    case VT_DECIMAL: return std::memcmp(&a, &b, sizeof(DECIMAL)) == 0;
    case VT_I1:
    case VT_UI1: return a.bVal == b.bVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return a.iVal == b.iVal;
    case VT_R4: return a.fltVal == b.fltVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: return a.lVal == b.lVal;
    // Eight-byte types such as I8, UI8, R8, CY and DATE compare their whole llVal; R8 compares bit
    // patterns, so -0.0 and 0.0 differ.
    default: return a.llVal == b.llVal;
    }
}

// One table row; what labels the row in every failure message.
struct Case {
    const char* what;
    Variant source;
    VARTYPE target;
    HRESULT result;
    Variant expected; // checked only on success
    // Last and defaulted so most rows omit it; a row passes VARIANT_ALPHABOOL here as a sixth
    // entry.
    USHORT flags = 0;
};

class VariantConvert : public ::testing::Test {
protected:
    // The cases are written in German (Austria) settings unless they name others.
    void SetUp() override {
        // FormatSettings() returns a reference to the process-wide settings, so the copy saved
        // here is what TearDown puts back; without it de_AT, or a test's edited separators, would
        // leak into later tests.
        saved_ = qz::rtl::FormatSettings();
        qz::rtl::FormatSettings() = qz::rtl::FormatSettingsForLocale("de_AT");
    }
    void TearDown() override { qz::rtl::FormatSettings() = saved_; }

    // Each row converts into a new, empty Variant, so a failed call must leave its vt VT_EMPTY.
    // The value is checked only when both the call and the row expect success; a wrong HRESULT is
    // already reported above.
    static void Run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Variant out;
            const HRESULT hr = VariantChangeType(&out, &c.source, c.flags, c.target);
            EXPECT_EQ(hr, c.result) << c.what;
            if (SUCCEEDED(hr) && SUCCEEDED(c.result)) {
                EXPECT_TRUE(SameValue(out, c.expected))
                    << c.what << ": got " << Show(out) << ", want " << Show(c.expected);
            }
            if (FAILED(hr)) {
                EXPECT_EQ(out.vt, VT_EMPTY) << c.what << ": a failed conversion leaves the target alone";
            }
        }
    }

private:
    qz::rtl::TFormatSettings saved_;
};

constexpr HRESULT OK = S_OK;
constexpr HRESULT OVERFLOW_ = DISP_E_OVERFLOW;
constexpr HRESULT MISMATCH = DISP_E_TYPEMISMATCH;

TEST_F(VariantConvert, IntegersRoundHalfToEvenAndOverflowAtTheEdges) {
    Run({
        {"2.5 to I4", R8(2.5), VT_I4, OK, I4(2)},
        {"3.5 to I4", R8(3.5), VT_I4, OK, I4(4)},
        {"-2.5 to I4", R8(-2.5), VT_I4, OK, I4(-2)},
        {"-3.5 to I4", R8(-3.5), VT_I4, OK, I4(-4)},
        {"2.4999 to I2", R8(2.4999), VT_I2, OK, I2(2)},
        {"float 0.5 to I1", R4(0.5f), VT_I1, OK, I1(0)},
        {"upper edge of I4 rounds up out of range", R8(2147483647.5), VT_I4, OVERFLOW_, {}},
        {"lower edge of I4 rounds to even inside", R8(-2147483648.5), VT_I4, OK, I4(INT32_MIN)},
        {"254.5 to UI1", R8(254.5), VT_UI1, OK, UI1(254)},
        {"255.5 to UI1", R8(255.5), VT_UI1, OVERFLOW_, {}},
        {"-0.5 to UI1 is zero", R8(-0.5), VT_UI1, OK, UI1(0)},
        {"-0.51 to UI1", R8(-0.51), VT_UI1, OVERFLOW_, {}},
        {"128 to I1", I4(128), VT_I1, OVERFLOW_, {}},
        {"-129 to I1", I4(-129), VT_I1, OVERFLOW_, {}},
        {"-1 to UI4", I4(-1), VT_UI4, OVERFLOW_, {}},
        {"65535 to UI2", I4(65535), VT_UI2, OK, UI2(65535)},
        {"UI4 max to I4", UI4(0xFFFFFFFFu), VT_I4, OVERFLOW_, {}},
        {"UI8 max to I8", UI8(UINT64_MAX), VT_I8, OVERFLOW_, {}},
        {"I8 min to UI8", I8(INT64_MIN), VT_UI8, OVERFLOW_, {}},
        {"I8 max through double", R8(9223372036854775807.0), VT_I8, OVERFLOW_, {}},
        {"NaN to I4", R8(std::numeric_limits<double>::quiet_NaN()), VT_I4, OVERFLOW_, {}},
        {"currency 2.5 to I4", Cy(25000), VT_I4, OK, I4(2)},
        {"currency 3.5 to I4", Cy(35000), VT_I4, OK, I4(4)},
        {"decimal -2.5 to I8", Dec(true, 25, 1), VT_I8, OK, I8(-2)},
        {"decimal 0.00000000000000000000000000015 to I4", Dec(false, 15, 28), VT_I4, OK, I4(0)},
        {"empty to I4", Empty(), VT_I4, OK, I4(0)},
        {"null to I4", Variant::Null(), VT_I4, MISMATCH, {}},
        {"error to I4", Error(DISP_E_PARAMNOTFOUND), VT_I4, MISMATCH, {}},
    });
}

// True is -1, so it wraps to the maximum of each unsigned type, 255 for UI1. Any non-zero number,
// even 0.4, becomes True. By default text is written as -1 or 0, and only VARIANT_ALPHABOOL writes
// the names. Reading accepts the names in any case and numeric text, but no other words.
TEST_F(VariantConvert, BooleansAreMinusOneAndWrapIntoUnsigned) {
    Run({
        {"True to I2", Bool(true), VT_I2, OK, I2(-1)},
        {"True to UI1", Bool(true), VT_UI1, OK, UI1(255)},
        {"True to UI4", Bool(true), VT_UI4, OK, UI4(0xFFFFFFFFu)},
        {"False to UI8", Bool(false), VT_UI8, OK, UI8(0)},
        {"True to R8", Bool(true), VT_R8, OK, R8(-1)},
        {"0.4 to BOOL", R8(0.4), VT_BOOL, OK, Bool(true)},
        {"0 to BOOL", I4(0), VT_BOOL, OK, Bool(false)},
        {"True to text", Bool(true), VT_BSTR, OK, Str("-1")},
        {"False to text", Bool(false), VT_BSTR, OK, Str("0")},
        {"True to text by name", Bool(true), VT_BSTR, OK, Str("True"), VARIANT_ALPHABOOL},
        {"False to text by name", Bool(false), VT_BSTR, OK, Str("False"), VARIANT_ALPHABOOL},
        {"text True", Str("True"), VT_BOOL, OK, Bool(true)},
        {"text FALSE", Str("FALSE"), VT_BOOL, OK, Bool(false)},
        {"text -1", Str("-1"), VT_BOOL, OK, Bool(true)},
        {"text 0", Str("0"), VT_BOOL, OK, Bool(false)},
        {"text ja", Str("ja"), VT_BOOL, MISMATCH, {}},
    });
}

// Decimal comma and point grouping come from de_AT. Text going to an integer is rounded like a
// double, so "2,5" gives 2 and "3,5" gives 4. A value too large for double overflows, but one too
// small reads as 0. Text to currency keeps four places: 1,23456 is 12345.6 units and rounds to
// 12346. A double is written with at most fifteen digits, so 0.1 + 0.2 prints as "0,3", and a
// float with seven.
TEST_F(VariantConvert, TextIsReadAndWrittenWithTheProcessSeparators) {
    Run({
        {"decimal comma", Str("2,5"), VT_R8, OK, R8(2.5)},
        {"thousands point", Str("1.234,5"), VT_R8, OK, R8(1234.5)},
        {"blanks and sign", Str("  -7 "), VT_I2, OK, I2(-7)},
        {"exponent", Str("1,5E+2"), VT_R8, OK, R8(150)},
        {"exponent to integer", Str("1e3"), VT_I4, OK, I4(1000)},
        {"text rounds half to even", Str("2,5"), VT_I4, OK, I4(2)},
        {"text 3,5", Str("3,5"), VT_I4, OK, I4(4)},
        {"too large for I4", Str("99999999999"), VT_I4, OVERFLOW_, {}},
        {"huge text to I8", Str("1e30"), VT_I8, OVERFLOW_, {}},
        {"text beyond double", Str("1e400"), VT_R8, OVERFLOW_, {}},
        {"text below double's precision", Str("1e-400"), VT_R8, OK, R8(0)},
        {"empty text", Str(""), VT_I4, MISMATCH, {}},
        {"trailing garbage", Str("12x"), VT_I4, MISMATCH, {}},
        {"sign only", Str("-"), VT_R8, MISMATCH, {}},
        {"text to currency keeps four places", Str("1,23456"), VT_CY, OK, Cy(12346)},
        {"text to decimal is exact", Str("-12,345"), VT_DECIMAL, OK, Dec(true, 12345, 3)},
        {"R8 to text", R8(1.5), VT_BSTR, OK, Str("1,5")},
        {"R8 fifteen digits", R8(0.1 + 0.2), VT_BSTR, OK, Str("0,3")},
        {"R8 exponent", R8(1e20), VT_BSTR, OK, Str("1E+20")},
        {"R8 small exponent", R8(-1.5e-7), VT_BSTR, OK, Str("-1,5E-07")},
        {"R8 zero", R8(-0.0), VT_BSTR, OK, Str("0")},
        {"R4 seven digits", R4(0.1f), VT_BSTR, OK, Str("0,1")},
        {"currency to text", Cy(15000), VT_BSTR, OK, Str("1,5")},
        {"negative currency to text", Cy(-5), VT_BSTR, OK, Str("-0,0005")},
        {"decimal to text", Dec(true, 12345, 3), VT_BSTR, OK, Str("-12,345")},
        {"I8 to text", I8(INT64_MIN), VT_BSTR, OK, Str("-9223372036854775808")},
        {"UI8 to text", UI8(UINT64_MAX), VT_BSTR, OK, Str("18446744073709551615")},
        {"empty to text", Empty(), VT_BSTR, OK, Str("")},
        {"null to text", Variant::Null(), VT_BSTR, MISMATCH, {}},
    });
}

// The 30-digit text is beyond any decimal, which holds at most 29 digits at scale 0, so VT_DECIMAL
// overflows while VT_R8 still parses it. The small text has 33 places, more than scale 28, yet
// reads as a double.
TEST_F(VariantConvert, LongTextsBeyondTheDecimalRangeFallBackToDouble) {
    Variant out;
    Variant big = Str("123456789012345678901234567890"); // 30 digits
    ASSERT_EQ(VariantChangeType(&out, &big, 0, VT_R8), S_OK);
    EXPECT_DOUBLE_EQ(out.dblVal, 1.2345678901234568e29);
    EXPECT_EQ(VariantChangeType(&out, &big, 0, VT_DECIMAL), DISP_E_OVERFLOW);
    Variant small = Str("0,000000000000000000000000000000001");
    ASSERT_EQ(VariantChangeType(&out, &small, 0, VT_R8), S_OK);
    EXPECT_DOUBLE_EQ(out.dblVal, 1e-33);
}

// Edits the shared settings in place instead of loading a locale; TearDown restores them.
TEST_F(VariantConvert, OtherSeparatorsFollowTheSettings) {
    auto& fs = qz::rtl::FormatSettings();
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    Run({
        {"english thousands", Str("1,234.5"), VT_R8, OK, R8(1234.5)},
        {"english decimal out", R8(2.25), VT_BSTR, OK, Str("2.25")},
    });
}

// A text is read with the separators of the settings or not at all: one grouped for another
// locale (or mistyped) is no number, never a different one.
TEST_F(VariantConvert, TextsFitTheSeparatorsOfTheSettingsOrAreNoNumber) {
    // Each locale's rows run under its own settings. Groups must hold exactly three digits, and
    // the first group may hold one to three but may not start with 0. So "12,345" reads, but
    // "0,001", "012,345" and "1,23" do not. de_CH accepts the typographic apostrophe as well as
    // the plain one, but not the opening quote.
    const struct {
        const char* locale;
        std::vector<Case> cases;
    } locales[] = {
        {"C",
         {
             {"point as decimal separator", Str("1234.5"), VT_R8, OK, R8(1234.5)},
             {"two decimal separators", Str("1.2.3.4"), VT_R8, MISMATCH, {}},
             {"thousands grouped", Str("1,234.5"), VT_R8, OK, R8(1234.5)},
             {"many groups", Str("12,345,678.9"), VT_R8, OK, R8(12345678.9)},
             {"signed and grouped", Str(" -1,234,567 "), VT_I4, OK, I4(-1234567)},
             {"grouped with an exponent", Str("1,234e3"), VT_R8, OK, R8(1234000)},
             {"grouped into currency", Str("1,234.5"), VT_CY, OK, Cy(12345000)},
             {"group of two", Str("1,23"), VT_R8, MISMATCH, {}},
             {"group of two into an integer", Str("1,23"), VT_I4, MISMATCH, {}},
             {"group of two into currency", Str("1,23"), VT_CY, MISMATCH, {}},
             {"group of four", Str("1,2345"), VT_R8, MISMATCH, {}},
             {"first group of four", Str("1234,567"), VT_R8, MISMATCH, {}},
             {"short last group", Str("1,234,56.7"), VT_R8, MISMATCH, {}},
             {"short group before the exponent", Str("1,23e3"), VT_R8, MISMATCH, {}},
             {"separator in front", Str(",123"), VT_R8, MISMATCH, {}},
             {"two separators in a row", Str("1,,234"), VT_R8, MISMATCH, {}},
             {"group separator after the decimal one", Str("1.234,567"), VT_R8, MISMATCH, {}},
             {"German grouping", Str("1.234,5"), VT_R8, MISMATCH, {}},
             {"a lone 0 grouped", Str("0,001"), VT_R8, MISMATCH, {}},
             {"a lone 0 grouped into an integer", Str("0,001"), VT_I4, MISMATCH, {}},
             {"a lone 0 grouped into a decimal", Str("0,001"), VT_DECIMAL, MISMATCH, {}},
             {"a signed lone 0 grouped", Str("-0,001"), VT_R8, MISMATCH, {}},
             {"zeros grouped", Str("00,001"), VT_R8, MISMATCH, {}},
             {"a first group led by 0", Str("012,345"), VT_R8, MISMATCH, {}},
             {"a first group without 0 in front", Str("12,345"), VT_R8, OK, R8(12345)},
             {"0 before the decimal point", Str("0.005"), VT_R8, OK, R8(0.005)},
         }},
        {"de_AT",
         {
             {"German grouping", Str("1.234,5"), VT_R8, OK, R8(1234.5)},
             {"German grouping into currency", Str("1.234,5"), VT_CY, OK, Cy(12345000)},
             {"German grouping into an integer", Str("1.234.567"), VT_I4, OK, I4(1234567)},
             {"English decimal point", Str("1234.5"), VT_R8, MISMATCH, {}},
             {"English decimal point into currency", Str("1234.5"), VT_CY, MISMATCH, {}},
             {"points between single digits", Str("1.2.3.4"), VT_R8, MISMATCH, {}},
             {"points between single digits into an integer", Str("1.2.3.4"), VT_I4, MISMATCH, {}},
             {"two decimal commas", Str("1,2,3"), VT_R8, MISMATCH, {}},
             {"English grouping", Str("1,234.5"), VT_R8, MISMATCH, {}},
             {"a lone 0 grouped", Str("0.005"), VT_R8, MISMATCH, {}},
             {"a lone 0 grouped into currency", Str("0.005"), VT_CY, MISMATCH, {}},
             {"0 before the decimal comma", Str("0,001"), VT_R8, OK, R8(0.001)},
         }},
        {"de_CH",
         {
             {"apostrophe groups", Str("1'234.5"), VT_R8, OK, R8(1234.5)},
             {"misplaced apostrophe", Str("12'34.5"), VT_R8, MISMATCH, {}},
             {"typographic apostrophe groups", Str("1\u2019234\u2019567.5"), VT_R8, OK, R8(1234567.5)},
             {"misplaced typographic apostrophe", Str("12\u201934.5"), VT_R8, MISMATCH, {}},
             {"a lone 0 grouped", Str("0'001"), VT_R8, MISMATCH, {}},
             {"a lone 0 grouped with the typographic apostrophe", Str("0\u2019001"), VT_R8, MISMATCH, {}},
             {"other right quotes are no groups", Str("1\u2018234.5"), VT_R8, MISMATCH, {}},
         }},
    };
    for (const auto& l : locales) {
        // Names the locale in every failure raised by Run inside this iteration.
        SCOPED_TRACE(l.locale);
        qz::rtl::FormatSettings() = qz::rtl::FormatSettingsForLocale(l.locale);
        Run(l.cases);
    }
}

// The cases show day 1 written as 31.12.1899, which makes day 0 30.12.1899. A negative value
// counts its fraction forward from the day it names: -1.25 is day -1, 29.12.1899, plus a quarter
// day, 06:00. A fraction of 0.5 is 12:00 and 0.25 is 06:00. "12.05.24" gives the same day as
// 12.05.2024. Values at or past year 10000 overflow, and 0.4 seconds past noon rounds down to
// 12:00:00.
TEST_F(VariantConvert, DatesFollowTheShortDateFormat) {
    Run({
        {"date text", Str("13.12.2026"), VT_DATE, OK, Date(46369)},
        {"date and time", Str("12.05.2024 06:00"), VT_DATE, OK, Date(45424.25)},
        {"year first", Str("2024-05-12 18:00:00"), VT_DATE, OK, Date(45424.75)},
        {"two-digit year", Str("12.05.24"), VT_DATE, OK, Date(45424)},
        {"time only", Str("12:00"), VT_DATE, OK, Date(0.5)},
        {"no such day", Str("31.02.2024"), VT_DATE, MISMATCH, {}},
        {"hour 24", Str("24:00"), VT_DATE, MISMATCH, {}},
        {"not a date", Str("morgen"), VT_DATE, MISMATCH, {}},
        {"empty text is no date", Str("  "), VT_DATE, MISMATCH, {}},
        {"date and time either way round", Str("06:00 12.05.2024"), VT_DATE, OK, Date(45424.25)},
        {"date to text", Date(46369), VT_BSTR, OK, Str("13.12.2026")},
        {"date and time to text", Date(45424.25), VT_BSTR, OK, Str("12.05.2024 06:00:00")},
        {"time to text", Date(0.5), VT_BSTR, OK, Str("12:00:00")},
        {"midnight of day zero", Date(0), VT_BSTR, OK, Str("00:00:00")},
        {"before 1899 the time still counts forward", Date(-1.25), VT_BSTR, OK, Str("29.12.1899 06:00:00")},
        {"seconds round", Date(0.5 + 0.4 / 86400), VT_BSTR, OK, Str("12:00:00")},
        {"date to R8", Date(2.5), VT_R8, OK, R8(2.5)},
        {"date to I4 rounds", Date(2.5), VT_I4, OK, I4(2)},
        {"R8 past year 9999", R8(1e7), VT_DATE, OVERFLOW_, {}},
        {"year 10000 to text", Date(2958466.5), VT_BSTR, OVERFLOW_, {}},
    });
}

// Settings with a 12-hour clock (en_US: "h:mm:ss AMPM") write the designator of their
// hours and read it back.
TEST_F(VariantConvert, TwelveHourClocksWriteAndReadTheirDesignator) {
    // Replaces the fixture's de_AT for this test only; TearDown restores the saved settings.
    qz::rtl::FormatSettings() = qz::rtl::FormatSettingsForLocale("en_US");
    // A day and a time of it, as the conversions compose them.
    const auto at = [](double day, int h, int m, int sec) {
        // Adds the time as seconds over 86400 to the day: at(0, 11, 5, 0) is 39900 / 86400. This
        // sum must match the conversions' own, because the cases compare bit patterns.
        return Date(day + (h * 3600.0 + m * 60 + sec) / 86400);
    };
    const double day = 45554; // 2024-09-19
    // A day part of 0 writes only the time, while day 1 writes the date too. Hour 0 is written as
    // 12 AM and noon as 12 PM. With a designator, hours 13 and 0 are rejected, and a designator
    // without a time is not read.
    Run({
        {"morning to text", at(0, 11, 5, 0), VT_BSTR, OK, Str("11:05:00 AM")},
        {"noon is 12 PM", at(0, 12, 0, 0), VT_BSTR, OK, Str("12:00:00 PM")},
        {"after midnight is 12 AM", at(1, 0, 0, 1), VT_BSTR, OK, Str("12/31/1899 12:00:01 AM")},
        {"afternoon to text", at(day, 13, 5, 0), VT_BSTR, OK, Str("9/19/2024 1:05:00 PM")},
        {"afternoon text", Str("1:05:00 PM"), VT_DATE, OK, at(0, 13, 5, 0)},
        {"date and afternoon", Str("9/19/2024 1:05 PM"), VT_DATE, OK, at(day, 13, 5, 0)},
        {"12 AM is midnight", Str("12:00 AM"), VT_DATE, OK, Date(0)},
        {"designator in small letters, no blank", Str("11:05pm"), VT_DATE, OK, at(0, 23, 5, 0)},
        {"hour 13 with a designator", Str("13:05 PM"), VT_DATE, MISMATCH, {}},
        {"hour 0 with a designator", Str("0:05 AM"), VT_DATE, MISMATCH, {}},
        {"a designator alone", Str("PM"), VT_DATE, MISMATCH, {}},
        {"a designator after a date alone", Str("9/19/2024 PM"), VT_DATE, MISMATCH, {}},
        {"24-hour text still read", Str("23:05"), VT_DATE, OK, at(0, 23, 5, 0)},
    });
}

// Texts the fuzzer found whose value wrote a text that did not read back.
TEST_F(VariantConvert, DatesReadBackFromTheTextTheyWrite) {
    struct RoundTrip {
        const char* locale;
        const char* text;
    };
    // Each text is read as a date, written back as text, and read again; the second reading must
    // give the same double as the first. Setting the locale here keeps it for the rest of the
    // test, since only TearDown restores.
    for (const RoundTrip& c :
         {RoundTrip{"en_US", "11:05"}, RoundTrip{"en_US", "9/19/2024 23:59:59"}, RoundTrip{"en_US", "12:30"},
          RoundTrip{"en_US", "9/19/2024 1:05:00 PM"}, RoundTrip{"de_AT", "12.05.2024 18:00"}}) {
        qz::rtl::FormatSettings() = qz::rtl::FormatSettingsForLocale(c.locale);
        const Variant text = Str(c.text);
        Variant date, written, back;
        ASSERT_EQ(VariantChangeType(&date, &text, 0, VT_DATE), S_OK) << c.locale << " " << c.text;
        ASSERT_EQ(VariantChangeType(&written, &date, 0, VT_BSTR), S_OK) << c.locale << " " << c.text;
        ASSERT_EQ(VariantChangeType(&back, &written, 0, VT_DATE), S_OK)
            << c.locale << " " << c.text << " wrote " << qz::ole::Utf8FromBstr(written.bstrVal);
        EXPECT_DOUBLE_EQ(back.date, date.date) << c.locale << " " << c.text;
    }
}

// A decimal value is one double, the nearest, whatever trailing zeros its scale keeps; so
// equal decimals compare equal (the fuzzer found 0.777700000000849656097777 at scales 24 and
// 28 a bit apart).
TEST_F(VariantConvert, DecimalsOfOneValueGiveTheNearestDouble) {
    // A point as decimal separator lets the same literals go to both the conversion and
    // std::strtod below.
    auto& fs = qz::rtl::FormatSettings();
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    struct Padded {
        const char* value;
        const char* padded; // the same value with trailing zeros up to the largest scale
    };
    // Each padded text carries the same value at scale 28, the largest. -9007199254740993 cannot
    // be held exactly in a double, so both scales must land on the neighbour strtod picks. The
    // last text has no fraction, so both columns are equal.
    for (const Padded& c : {Padded{"0.777700000000849656097777", "0.7777000000008496560977770000"},
                            Padded{"0.1", "0.1000000000000000000000000000"},
                            Padded{"12345678901234567.89", "12345678901234567.8900000000"},
                            Padded{"-9007199254740993", "-9007199254740993.000000000000"},
                            Padded{"79228162514264337593543950335", "79228162514264337593543950335"}}) {
        const Variant a = Str(c.value), b = Str(c.padded);
        Variant da, db, ra, rb;
        ASSERT_EQ(VariantChangeType(&da, &a, 0, VT_DECIMAL), S_OK) << c.value;
        ASSERT_EQ(VariantChangeType(&db, &b, 0, VT_DECIMAL), S_OK) << c.padded;
        ASSERT_EQ(VariantChangeType(&ra, &da, 0, VT_R8), S_OK) << c.value;
        ASSERT_EQ(VariantChangeType(&rb, &db, 0, VT_R8), S_OK) << c.padded;
        // The decimal must convert to the double nearest its value, which strtod gives for the
        // plain text.
        EXPECT_EQ(ra.dblVal, std::strtod(c.value, nullptr)) << c.value;
        EXPECT_EQ(rb.dblVal, ra.dblVal) << c.padded;
        // Equal values must also compare equal as decimals, whatever their scales.
        EXPECT_EQ(qz::ole::CompareVariants(da, db), 0) << c.value;
    }
}

// Doubles to currency round half to even at four places: 1.03125 is 10312.5 units and gives 10312,
// and 1.09375 is 10937.5 and gives 10938. Decimal 0.00125 is 12.5 units and gives 12. 0.1 becomes
// decimal 1 at scale 1 because a double is read to fifteen digits and a float to seven.
TEST_F(VariantConvert, CurrencyAndDecimalTargets) {
    Run({
        {"R8 to currency rounds half to even at four places", R8(1.03125), VT_CY, OK, Cy(10312)},
        {"R8 to currency, odd neighbour", R8(1.09375), VT_CY, OK, Cy(10938)},
        {"R8 to currency", R8(-2.5), VT_CY, OK, Cy(-25000)},
        {"R8 too large for currency", R8(1e15), VT_CY, OVERFLOW_, {}},
        {"decimal to currency rounds half to even", Dec(false, 125, 5), VT_CY, OK, Cy(12)},
        {"R8 0.1 to decimal takes fifteen digits", R8(0.1), VT_DECIMAL, OK, Dec(false, 1, 1)},
        {"R4 0.1 to decimal takes seven digits", R4(0.1f), VT_DECIMAL, OK, Dec(false, 1, 1)},
        {"I8 to decimal", I8(-42), VT_DECIMAL, OK, Dec(true, 42, 0)},
        {"currency to decimal", Cy(12345), VT_DECIMAL, OK, Dec(false, 12345, 4)},
        {"R8 beyond decimal", R8(1e30), VT_DECIMAL, OVERFLOW_, {}},
        {"decimal to R8", Dec(true, 5, 1), VT_R8, OK, R8(-0.5)},
        {"R8 to R4 overflow", R8(1e39), VT_R4, OVERFLOW_, {}},
    });
}

// Any value can become empty or null, but null cannot become empty. Error converts only to error.
// Record and by-reference targets give DISP_E_BADVARTYPE instead of a type mismatch.
TEST_F(VariantConvert, TypesWithoutConversions) {
    Run({
        {"I4 to empty", I4(5), VT_EMPTY, OK, Empty()},
        {"I4 to null", I4(5), VT_NULL, OK, Variant::Null()},
        {"null to empty", Variant::Null(), VT_EMPTY, MISMATCH, {}},
        {"text to error", Str("1"), VT_ERROR, MISMATCH, {}},
        {"error to error", Error(E_FAIL), VT_ERROR, OK, Error(E_FAIL)},
        {"I4 to dispatch", I4(1), VT_DISPATCH, MISMATCH, {}},
        {"record is no target", I4(1), VT_RECORD, DISP_E_BADVARTYPE, {}},
        {"by-reference is no target", I4(1), VT_I4 | VT_BYREF, DISP_E_BADVARTYPE, {}},
        {"bytes to text", Variant::FromBytes("ab", 2), VT_BSTR, MISMATCH, {}},
    });
}

TEST_F(VariantConvert, ReferencesAreFollowedAndInPlaceConversionWorks) {
    // A by-reference source is read through its pointer, and the source variant keeps its VT_BYREF
    // type.
    LONG target = 1234;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &target;
    // The Variant destructor frees the BSTR written here when the test ends.
    Variant text;
    ASSERT_EQ(VariantChangeType(&text, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(qz::ole::Utf8FromBstr(text.bstrVal), "1234");
    EXPECT_EQ(ref.vt, VT_I4 | VT_BYREF); // the source is left as it was

    Variant inner = Str("7,5");
    VARIANT varRef;
    VariantInit(&varRef);
    varRef.vt = VT_VARIANT | VT_BYREF;
    // A reference to a variant is followed into the inner value, which is then read with the de_AT
    // decimal comma.
    varRef.pvarVal = &inner;
    Variant number;
    ASSERT_EQ(VariantChangeType(&number, &varRef, 0, VT_R8), S_OK);
    EXPECT_EQ(number.dblVal, 7.5);

    // Converting a value onto itself frees the old text exactly once.
    Variant self = Str("42");
    // Source and destination are the same object, so the old BSTR must be released only once and
    // only after it has been read.
    ASSERT_EQ(VariantChangeType(&self, &self, 0, VT_I4), S_OK);
    EXPECT_EQ(self.vt, VT_I4);
    EXPECT_EQ(self.lVal, 42);
    Variant kept = Str("x");
    // A failed in-place conversion leaves the text as it was.
    EXPECT_EQ(VariantChangeType(&kept, &kept, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(qz::ole::Utf8FromBstr(kept.bstrVal), "x");
}

TEST(DecimalHelpers, RoundTripsAndLimits) {
    DECIMAL d;
    // 123.456 is kept as 123456 at scale 3, and reads back as the same double.
    ASSERT_EQ(VarDecFromR8(123.456, &d), S_OK);
    EXPECT_EQ(d.Lo64, 123456u);
    EXPECT_EQ(d.scale, 3);
    double back;
    ASSERT_EQ(VarR8FromDec(&d, &back), S_OK);
    EXPECT_EQ(back, 123.456);

    LONGLONG i;
    DECIMAL half{};
    half.Lo64 = 45;
    half.scale = 1; // 4.5
    // With a 64-bit magnitude and scale 1, 45 is 4.5 and rounds to 4, and 55 is 5.5 and rounds to
    // 6, half to even.
    ASSERT_EQ(VarI8FromDec(&half, &i), S_OK);
    EXPECT_EQ(i, 4);
    half.Lo64 = 55;
    ASSERT_EQ(VarI8FromDec(&half, &i), S_OK);
    EXPECT_EQ(i, 6);

    // All 96 digit bits set is far beyond both I8 and currency.
    DECIMAL big{};
    big.Hi32 = 0xFFFFFFFF;
    big.Lo64 = UINT64_MAX;
    EXPECT_EQ(VarI8FromDec(&big, &i), DISP_E_OVERFLOW);
    CY cy;
    EXPECT_EQ(VarCyFromDec(&big, &cy), DISP_E_OVERFLOW);
    DECIMAL bad{};
    // Scale 29 is past the largest scale, 28, so the value is rejected as an invalid argument, not
    // as an overflow.
    bad.scale = 29;
    EXPECT_EQ(VarR8FromDec(&bad, &back), E_INVALIDARG);

    // Currency and INT64_MIN survive a round trip through decimal unchanged.
    ASSERT_EQ(VarDecFromCy(CY{-15000}, &d), S_OK);
    ASSERT_EQ(VarCyFromDec(&d, &cy), S_OK);
    EXPECT_EQ(cy.int64, -15000);
    ASSERT_EQ(VarDecFromI8(INT64_MIN, &d), S_OK);
    ASSERT_EQ(VarI8FromDec(&d, &i), S_OK);
    EXPECT_EQ(i, INT64_MIN);
}

} // namespace
