// Stored values: date texts, conversions to and from VARIANTs, the object byte form.
#include "platform/dac/sqltext/SqlText.h"
#include "platform/dac/values/DateText.h"
#include "platform/dac/values/DbValue.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace qz::dac {
namespace {

TEST(DateText, ReadsAndWritesTheStoreForms) {
    struct Case {
        const char* text;
        double ole;
    };
    const Case cases[] = {
        {"1899-12-30", 0.0},
        {"2024-09-19", 45554.0},
        {"2024-09-19T10:15:00.000Z", 45554.0 + 10.25 / 24},
        {"2024-09-19 18:00", 45554.75},
        {"1899-12-29T06:00:00", -1.25}, // before the epoch the time still counts forwards
        {"12:00:00", 0.5},
        {"2024-02-29", 45351.0},
    };
    // Each store form must parse to its OLE date within 1e-9 of a day. For example, 10:15 on
    // 2024-09-19 is 45554 plus 10.25 / 24, and 1899-12-29 06:00 is -1.25: day -1 with a quarter
    // day added.
    for (const Case& c : cases) {
        double d = 0;
        ASSERT_TRUE(ParseDateText(c.text, d)) << c.text;
        EXPECT_NEAR(d, c.ole, 1e-9) << c.text;
    }
    // These are refused: the empty text, month 13, February 29 of 2023 (not a leap year), April
    // 31, trailing text, a day-first order and hour 25.
    for (const char* bad :
         {"", "2024-13-01", "2023-02-29", "2024-04-31", "2024-09-19X", "19.09.2024", "2024-09-19T25:00"}) {
        double d = 0;
        EXPECT_FALSE(ParseDateText(bad, d)) << bad;
    }
    EXPECT_EQ(FormatDateText(45554.0, FieldKind::Date), "2024-09-19");
    EXPECT_EQ(FormatDateText(45554.0 + 10.25 / 24, FieldKind::DateTime), "2024-09-19T10:15:00.000Z");
    EXPECT_EQ(FormatDateText(-1.25, FieldKind::DateTime), "1899-12-29T06:00:00.000Z");
    // 45554.99999999999 lacks far less than a millisecond of a whole day, so the written date is
    // the next day.
    EXPECT_EQ(FormatDateText(45554.99999999999, FieldKind::Date), "2024-09-20")
        << "rounding reaches midnight";
}

// An offset from UTC names an instant, read in UTC: GDAL writes "+hh:mm" and reads "+hh" and
// "+hhmm" too. A time alone takes none, and none may reach before year 0.
TEST(DateText, AnOffsetReadsAsTheInstantInUtc) {
    struct Case {
        const char* text;
        const char* read;
    };
    // The offset is subtracted to reach UTC. For example, 05:06:07 at -03:30 reads as 08:36:07,
    // and 01:00 at +02:00 on March 1 falls back to February 28 (2021 is no leap year).
    for (const Case& c : {Case{"2021-03-04T05:06:07.000+02:00", "2021-03-04T03:06:07.000Z"},
                          Case{"2021-03-04T05:06:07-03:30", "2021-03-04T08:36:07.000Z"},
                          Case{"2021-03-04 05:06:07+0200", "2021-03-04T03:06:07.000Z"},
                          Case{"2021-03-04T05:06+02", "2021-03-04T03:06:00.000Z"},
                          Case{"2021-03-01T01:00:00+02:00", "2021-02-28T23:00:00.000Z"},
                          Case{"1899-12-30T01:00:00+02:00", "1899-12-29T23:00:00.000Z"},
                          Case{"1899-12-29T23:00:00-02:00", "1899-12-30T01:00:00.000Z"},
                          Case{"9999-12-31T23:00:00-00:30", "9999-12-31T23:30:00.000Z"}}) {
        double d = 0;
        ASSERT_TRUE(ParseDateText(c.text, d)) << c.text;
        EXPECT_EQ(FormatDateText(d, FieldKind::DateTime), c.read) << c.text;
    }
    // These are refused: a one-digit or short offset field, an hour of 24, a minute of 60, a sign
    // with nothing after it, Z followed by an offset, and an offset on a time alone. The last two
    // cases would move the instant to before year 0 (00:30 minus one hour) or past year 9999
    // (23:30 plus one hour).
    for (const char* bad :
         {"2021-03-04T05:06:07+2:00", "2021-03-04T05:06:07+24:00", "2021-03-04T05:06:07+02:60",
          "2021-03-04T05:06:07+02:0", "2021-03-04T05:06:07+", "2021-03-04T05:06:07Z+01:00", "10:15:00+02:00",
          "0000-01-01T00:30:00+01:00", "9999-12-31T23:30:00-01:00"}) {
        double d = 0;
        EXPECT_FALSE(ParseDateText(bad, d)) << bad;
    }
}

// A leap second ends in the next day, also before 1899-12-30 where the time of day counts
// away from zero (the fuzzer found those two days off).
TEST(DateText, LeapSecondsEndInTheNextDay) {
    struct Case {
        const char* text;
        const char* read;
    };
    // A time alone counts from day 0, so its leap second ends on day 1, 1899-12-31. The half
    // second after a leap second is kept in the next day's time.
    for (const Case& c : {Case{"2016-12-31T23:59:60Z", "2017-01-01T00:00:00.000Z"},
                          Case{"0016-12-31T23:59:60Z", "0017-01-01T00:00:00.000Z"},
                          Case{"1899-12-29T23:59:60.5", "1899-12-30T00:00:00.500Z"},
                          Case{"1899-12-28 23:59:60", "1899-12-29T00:00:00.000Z"},
                          Case{"23:59:60.250", "1899-12-31T00:00:00.250Z"}}) {
        double d = 0;
        ASSERT_TRUE(ParseDateText(c.text, d)) << c.text;
        EXPECT_EQ(FormatDateText(d, FieldKind::DateTime), c.read) << c.text;
    }
    double d = 0;
    // Year 9999 still parses up to its last millisecond.
    EXPECT_FALSE(ParseDateText("9999-12-31T23:59:60Z", d)) << "the next day is beyond year 9999";
    EXPECT_TRUE(ParseDateText("9999-12-31T23:59:59.999Z", d));
    EXPECT_EQ(FormatDateText(d, FieldKind::DateTime), "9999-12-31T23:59:59.999Z");
}

TEST(DbValue, VariantRoundTripsByKind) {
    // A value is turned into a VARIANT by the field kind. For example, integer 1 becomes
    // VARIANT_TRUE for a Boolean, and an integer becomes VT_CY for Currency.
    EXPECT_EQ(ValueToVariant(DbValue::Int(1), FieldKind::Boolean).boolVal, VARIANT_TRUE);
    EXPECT_EQ(ValueToVariant(DbValue::Int(300), FieldKind::SmallInt).iVal, 300);
    EXPECT_EQ(ValueToVariant(DbValue::Int(1), FieldKind::Currency).vt, VT_CY);
    EXPECT_EQ(ValueToVariant(DbValue::Text("2024-09-19"), FieldKind::Date).date, 45554.0);
    EXPECT_EQ(ValueToVariant(DbValue::Text("abc"), FieldKind::Integer).vt, VT_BSTR)
        << "a value the kind cannot read is shown as it is";
    // From a VARIANT, text is converted to the kind asked for. The date text becomes its OLE date
    // number, and a Null becomes the empty DbValue.
    EXPECT_EQ(ValueFromVariant(qz::ole::Variant::FromString("42"), FieldKind::Integer), DbValue::Int(42));
    EXPECT_EQ(ValueFromVariant(qz::ole::Variant::FromString("2024-09-19"), FieldKind::Date),
              DbValue::Float(45554.0));
    EXPECT_EQ(ValueFromVariant(qz::ole::Variant::Null(), FieldKind::String), DbValue());
    // Text that an Integer kind cannot read fails with EConvertError, unlike the reading direction
    // above, which shows such a value as it is.
    EXPECT_THROW(ValueFromVariant(qz::ole::Variant::FromString("x"), FieldKind::Integer), EConvertError);
    EXPECT_EQ(ValueFromVariant(qz::ole::Variant::FromBytes("ab", 2), FieldKind::Blob), DbValue::Bytes("ab"));
}

TEST(ObjectValue, DecodeRefusesDamagedBytes) {
    ObjectValue o("MDSYS.SDO_GEOMETRY");
    o.SetArray("SDO_ORDINATES", {1.0, std::nullopt});
    auto inner = std::make_shared<ObjectValue>("MDSYS.SDO_POINT_TYPE");
    inner->Set("X", DbValue::Float(1.5));
    o.Set("SDO_POINT", DbValue::Object(inner));
    const std::string bytes = o.Encode();
    // Encoding an object that holds an array with a missing element and a nested object, then
    // decoding it, gives back an equal object.
    EXPECT_EQ(*ObjectValue::Decode(bytes), o);
    // Every strict prefix of the bytes is refused, the empty one included.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_THROW(ObjectValue::Decode(bytes.substr(0, cut)), Exception) << cut;
    std::string huge = bytes;
    huge[4 + 4 + 18] = '\xFF'; // an attribute count far beyond the bytes
    EXPECT_THROW(ObjectValue::Decode(huge), Exception);
    std::string deep = "QZOB";
    for (int i = 0; i < 40; ++i) deep += std::string("\0\0\0\0\1\0\0\0\0\0\0\0\5", 13);
    EXPECT_THROW(ObjectValue::Decode(deep), Exception);
}

TEST(SqlText, ParametersQuotingAndNormalForm) {
    // Names are skipped inside quotes, brackets and both comment forms, and after "::" or ":=".
    // ":A" and ":a" yield the single name "A", the spelling seen first, while the numeric name "1"
    // is kept.
    EXPECT_EQ(ScanParamNames(
                  "select ':x', \"a:b\", [c:d] from t -- :e\n where a = :A and b = :b and c = :a /* :f */ "
                  "and d::int = :1 and e := 2"),
              (std::vector<std::string>{"A", "b", "1"}));
    EXPECT_EQ(QuoteQualifiedName("dbo.T"), "\"dbo\".\"T\"");
    // Each part is quoted separately, and a part that is already quoted is kept as it is.
    EXPECT_EQ(QuoteQualifiedName("\"DOMAIN\\user\".T"), "\"DOMAIN\\user\".\"T\"");
    EXPECT_EQ(QuoteQualifiedName("a\"b"), "\"a\"\"b\"");
    // Quotes and brackets are both read as quoting. A doubled quote inside becomes one, and a dot
    // inside quotes does not split the name.
    EXPECT_EQ(SplitQualifiedName("\"a\"\".b\".[c]"), (std::vector<std::string>{"a\".b", "c"}));
    // Runs of whitespace become one space, and the outer blanks and the closing semicolon are
    // dropped.
    EXPECT_EQ(NormaliseStatement("  SELECT\n  a,\tb  FROM t ;  "), "SELECT a, b FROM t");
}

} // namespace
} // namespace qz::dac
