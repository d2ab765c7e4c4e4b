// The literal conversions a client creates: the plain one converts nothing, the date one
// reads and writes the process's date format and refuses what is no date.
#include "backends/sqlserver/LiteralConversionQZ.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using ole::Variant;

// Runs raw_ValueToLiteral, checks S_OK, and hands back the text as UTF-8 after freeing the BSTR,
// so the tests compare plain strings and never hold the BSTR themselves.
std::string ToLiteral(gdo::LiteralConversion& c, const Variant& value) {
    BSTR text = nullptr;
    EXPECT_EQ(c.raw_ValueToLiteral(value, &text), S_OK);
    const std::string out = ole::Utf8FromBstr(text);
    SysFreeString(text);
    return out;
}

TEST(LiteralConversionQZ, ThePlainOneConvertsNothing) {
    auto plain = ole::MakeComObject<TLiteralConversionQZ>();
    EXPECT_EQ(ToLiteral(*plain, Variant::FromString("x")), "");
    EXPECT_EQ(ToLiteral(*plain, Variant::FromI4(5)), "");
    // The output starts as I4 9, so the VT_EMPTY check below shows the plain conversion clears it
    // rather than leaving it untouched.
    Variant value = Variant::FromI4(9);
    EXPECT_EQ(plain->raw_LiteralToValue(ole::Bstr("07.03.2024").get(), &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST(LiteralConversionQZ, TheDateOneReadsBackWhatItWrites) {
    auto date = ole::MakeComObject<TLiteralConversionQZ_Date>();
    const rtl::TDateTime day = rtl::EncodeDate(2024, 3, 7);
    // The expected text comes from rtl::DateToStr, so the test follows the process's date format
    // rather than a fixed pattern.
    const std::string text = rtl::DateToStr(day);
    EXPECT_EQ(ToLiteral(*date, Variant::FromDate(day)), text);
    Variant value;
    ASSERT_EQ(date->raw_LiteralToValue(ole::Bstr(text).get(), &value), S_OK);
    ASSERT_EQ(value.vt, VT_DATE);
    EXPECT_EQ(value.date, day);

    // An empty literal is not refused: it comes back as VT_I4 holding 1.
    Variant empty;
    ASSERT_EQ(date->raw_LiteralToValue(ole::Bstr("").get(), &empty), S_OK);
    ASSERT_EQ(empty.vt, VT_I4);
    EXPECT_EQ(empty.lVal, 1);
}

TEST(LiteralConversionQZ, TheDateOneRefusesWhatIsNoDate) {
    auto date = ole::MakeComObject<TLiteralConversionQZ_Date>();
    // Text, an impossible day and month, and SQL-shaped text must each fail, leave the output
    // VT_EMPTY, and put the refused text into the error description.
    for (const char* text : {"no date", "32.13.2024", "'; DROP TABLE x; --"}) {
        SCOPED_TRACE(text);
        Variant value;
        EXPECT_TRUE(FAILED(date->raw_LiteralToValue(ole::Bstr(text).get(), &value)));
        ole::ErrorText error;
        ASSERT_TRUE(ole::TakeErrorText(error));
        EXPECT_NE(error.description.find(text), std::string::npos) << error.description;
        EXPECT_EQ(value.vt, VT_EMPTY);
    }
}

} // namespace
} // namespace qz
