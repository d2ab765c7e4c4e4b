// Jet's column types as ADO reports them, values in and out of each type, and the
// conversions that must refuse a value.
#include "TempDatabase.h"

#include "platform/ado/AdoError.h"
#include "platform/ado/AdoValue.h"
#include "platform/ado/JetTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::ado {
namespace {

using qz::ole::Variant;
using test::TempDatabase;

// Each case pairs a Jet type name with the ADO type, defined size, precision and numeric scale its
// field must report, so synonyms such as LONG and INTEGER are checked to land on identical values.
TEST(AdoTypes, JetColumnTypesReportTheAdoTypesJetWould) {
    struct Case {
        const char* jet;
        DataTypeEnum type;
        int32_t definedSize;
        int precision;
        int scale;
    };
    // TEXT with no length reports 255 like TEXT(255), TEXT(256) keeps its 256, and both
    // DECIMAL(10,2) and NUMERIC(12) report a defined size of 19, with NUMERIC taking scale 0 when
    // none is written.
    const Case cases[] = {
        {"LONG", adInteger, 4, 10, 255},
        {"INTEGER", adInteger, 4, 10, 255},
        {"SHORT", adSmallInt, 2, 5, 255},
        {"SMALLINT", adSmallInt, 2, 5, 255},
        {"BYTE", adUnsignedTinyInt, 1, 3, 255},
        {"DOUBLE", adDouble, 8, 15, 255},
        {"FLOAT", adDouble, 8, 15, 255},
        {"SINGLE", adSingle, 4, 7, 255},
        {"REAL", adSingle, 4, 7, 255},
        {"CURRENCY", adCurrency, 8, 19, 255},
        {"MONEY", adCurrency, 8, 19, 255},
        {"DATETIME", adDate, 8, 255, 255},
        {"BIT", adBoolean, 2, 255, 255},
        {"YESNO", adBoolean, 2, 255, 255},
        {"TEXT(255)", adVarWChar, 255, 255, 255},
        {"TEXT(256)", adVarWChar, 256, 255, 255},
        {"TEXT", adVarWChar, 255, 255, 255},
        {"VARCHAR(40)", adVarWChar, 40, 255, 255},
        {"CHAR(8)", adWChar, 8, 255, 255},
        {"MEMO", adLongVarWChar, 536870910, 255, 255},
        {"LONGTEXT", adLongVarWChar, 536870910, 255, 255},
        {"LONGBINARY", adLongVarBinary, 1073741823, 255, 255},
        {"OLEOBJECT", adLongVarBinary, 1073741823, 255, 255},
        {"VARBINARY(20)", adVarBinary, 20, 255, 255},
        {"GUID", adGUID, 16, 255, 255},
        {"DECIMAL(10,2)", adNumeric, 19, 10, 2},
        {"NUMERIC(12)", adNumeric, 19, 12, 0},
    };
    TempDatabase db;
    // ID takes field 0, so case i becomes column c<i> at field i + 1; for example cases[0], LONG,
    // is declared as c0 and read back as field 1.
    std::string ddl = "CREATE TABLE T ([ID] COUNTER PRIMARY KEY";
    for (std::size_t i = 0; i < std::size(cases); ++i) ddl += ", c" + std::to_string(i) + " " + cases[i].jet;
    db.Exec(ddl + ")");

    auto rs = db.Open("SELECT * FROM T");
    // One field per case plus the counter column, so a dropped or doubled column fails here before
    // the per-case loop reads the wrong ordinal.
    ASSERT_EQ(rs->Fields().Count(), static_cast<int32_t>(std::size(cases)) + 1);
    Field& id = rs->Fields().Item("id");
    EXPECT_EQ(id.Type(), adInteger);
    EXPECT_EQ(id.Properties().Item("ISAUTOINCREMENT").Value.boolVal, VARIANT_TRUE);
    EXPECT_EQ(id.Attributes() & adFldUpdatable, 0); // Jet numbers the row itself
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].jet);
        Field& f = rs->Fields().Item(static_cast<int32_t>(i) + 1);
        EXPECT_EQ(f.Type(), cases[i].type);
        EXPECT_EQ(f.DefinedSize(), cases[i].definedSize);
        EXPECT_EQ(f.Precision(), cases[i].precision);
        EXPECT_EQ(f.NumericScale(), cases[i].scale);
        EXPECT_EQ(f.Properties().Item("IsAutoIncrement").Value.boolVal, VARIANT_FALSE);
        // Every declared column, unlike the counter, must accept writes.
        EXPECT_NE(f.Attributes() & adFldUpdatable, 0);
        // Only the two long types carry adFldLong, which covers MEMO, LONGTEXT, LONGBINARY and
        // OLEOBJECT; every other type must leave the flag clear.
        const bool isLong = cases[i].type == adLongVarWChar || cases[i].type == adLongVarBinary;
        EXPECT_EQ((f.Attributes() & adFldLong) != 0, isLong);
    }
    // An unknown property name throws rather than yielding an empty property.
    EXPECT_THROW(id.Properties().Item("NO_SUCH_PROPERTY"), EAdoError);
}

// A counter is accepted only as the whole primary key of its table: a key on another column,
// whether a table constraint or a column-level key, is refused, as is adding a counter to an
// existing table, while an ordinary ALTER ADD still works and leaves the counter's auto-increment
// property intact.
TEST(AdoTypes, CounterMustBeTheOnlyKey) {
    TempDatabase db;
    // AUTOINCREMENT is taken as a synonym of COUNTER, and the table-level key naming ID is
    // accepted.
    db.Exec("CREATE TABLE A (ID AUTOINCREMENT, Name TEXT(10), CONSTRAINT PK PRIMARY KEY (ID))");
    EXPECT_THROW(db.Exec("CREATE TABLE B (ID COUNTER, Name TEXT(10), CONSTRAINT PK PRIMARY KEY (Name))"),
                 EAdoError);
    EXPECT_THROW(db.Exec("CREATE TABLE C (ID COUNTER, Name TEXT(10) PRIMARY KEY)"), EAdoError);
    EXPECT_THROW(db.Exec("ALTER TABLE A ADD COLUMN N2 COUNTER"), EAdoError);
    db.Exec("ALTER TABLE A ADD COLUMN Flag YESNO");
    auto rs = db.Open("SELECT * FROM A");
    EXPECT_EQ(rs->Fields().Item("Flag").Type(), adBoolean);
    EXPECT_EQ(rs->Fields().Item("ID").Properties().Item("ISAUTOINCREMENT").Value.boolVal, VARIANT_TRUE);
}

// TranslateJetDdl rewrites only the type names in CREATE TABLE and ALTER TABLE ADD column
// definitions; bracketed names, string literals, comments, CAST, CREATE TABLE AS SELECT and other
// statements pass through unchanged.
TEST(AdoTypes, DdlTranslationTouchesOnlyColumnTypes) {
    // COUNTER becomes INTEGER PRIMARY KEY AUTOINCREMENT and swallows both a column "primary key"
    // (leaving the double blank seen in case two) and a table constraint naming it; CHAR gains
    // (255); DECIMAL loses its inner blank; an oversized TEXT length falls back to VARCHAR(255);
    // unknown or missing types are left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE TABLE [My Table] ([Text] TEXT(50) NOT NULL DEFAULT 'TEXT', [Long] LONG)",
         "CREATE TABLE [My Table] ([Text] VARCHAR(50) NOT NULL DEFAULT 'TEXT', [Long] INTEGER)"},
        {"create table if not exists main.T (ID counter primary key not null, n memo)",
         "create table if not exists main.T (ID INTEGER PRIMARY KEY AUTOINCREMENT  not null, n LONGTEXT)"},
        {"CREATE TABLE T (ID COUNTER, CONSTRAINT PK PRIMARY KEY (ID))",
         "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT)"},
        {"CREATE TABLE T (v DOUBLE PRECISION, d DECIMAL(9, 3), c CHAR, /* SHORT */ s SHORT -- LONG\n)",
         "CREATE TABLE T (v DOUBLE, d DECIMAL(9,3), c CHAR(255), /* SHORT */ s SMALLINT -- LONG\n)"},
        {"CREATE TABLE T (n Whatever(3), m)", "CREATE TABLE T (n Whatever(3), m)"},
        {"CREATE TABLE T (t TEXT(99999999999999999999))", "CREATE TABLE T (t VARCHAR(255))"},
        {"CREATE TABLE X AS SELECT count(*) AS n, 'TEXT' FROM T",
         "CREATE TABLE X AS SELECT count(*) AS n, 'TEXT' FROM T"},
        {"ALTER TABLE [T] ADD COLUMN [When] DATETIME", "ALTER TABLE [T] ADD COLUMN [When] DATETIME"},
        {"ALTER TABLE T ADD Flag YESNO", "ALTER TABLE T ADD Flag BIT"},
        {"SELECT CAST(x AS TEXT) FROM T", "SELECT CAST(x AS TEXT) FROM T"},
        {"INSERT INTO T VALUES ('CREATE TABLE')", "INSERT INTO T VALUES ('CREATE TABLE')"},
    };
    // Structured binding over the pairs; SCOPED_TRACE labels any failure with the input text.
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(TranslateJetDdl(in), out);
    }
}

// Columns that did not come through the Jet DDL path take their ADO type from SQLite's
// declared-type affinity: an unsized TEXT reads as adLongVarWChar, and REAL and the unknown
// WHATEVER (numeric affinity under SQLite's rules) both read as adDouble.
TEST(AdoTypes, DeclaredTypesOfOtherOriginsFollowSqliteAffinity) {
    TempDatabase db;
    db.Exec("CREATE TABLE T (a INTEGER, b TEXT, c REAL, d BLOB, e VARCHAR(12), f NUMERIC, g)");
    sqlite3* raw = nullptr; // a table SQLite made itself, not through Execute
    // Opens the same file through the SQLite API directly, so Raw is created without translation,
    // and closes it before the recordset reads.
    sqlite3_open(db.Path().c_str(), &raw);
    sqlite3_exec(raw, "CREATE TABLE Raw (t TEXT, r REAL, x WHATEVER)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    auto rs = db.Open("SELECT * FROM Raw");
    EXPECT_EQ(rs->Fields().Item("t").Type(), adLongVarWChar);
    EXPECT_EQ(rs->Fields().Item("r").Type(), adDouble);
    EXPECT_EQ(rs->Fields().Item("x").Type(), adDouble);

    // Expression columns have no base table: count(*) reports adInteger with a VT_I4 value, its
    // BASETABLENAME is Null, and the concatenation reports adVarWChar.
    auto expr = db.Open("SELECT count(*) AS n, 'x' || 'y' AS s FROM T", adOpenStatic, adLockReadOnly);
    Field& n = expr->Fields().Item("n");
    EXPECT_EQ(n.Type(), adInteger);
    EXPECT_EQ(n.Value().vt, VT_I4);
    EXPECT_EQ(n.Properties().Item("BASETABLENAME").Value.vt, VT_NULL);
    EXPECT_EQ(expr->Fields().Item("s").Type(), adVarWChar);
}

// Writes one row with a value per column through AddNew, SetValue and Update, then reopens it
// read-only and expects each value back in the column's Variant type rather than the type written,
// such as si getting a VT_R8 1.5 and returning VT_R4.
TEST(AdoTypes, ValuesKeepTheirTypeThroughAWriteAndARead) {
    TempDatabase db;
    db.Exec("CREATE TABLE V (ID COUNTER PRIMARY KEY, sh SHORT, lo LONG, by BYTE, si SINGLE, do DOUBLE, cu "
            "CURRENCY, "
            "dt DATETIME, bo BIT, te TEXT(20), me MEMO, gu GUID, bi LONGBINARY, de DECIMAL(10,2))");
    Variant cy;
    cy.vt = VT_CY;
    // CY holds the amount times 10000 in an int64, so 123456789 / 10000 gives the value in the
    // comment.
    cy.cyVal.int64 = 123456789; // 12345.6789
    Variant dec;
    // Fields in order are reserved, scale, sign, Hi32 and Lo64: Lo64 1999 over 10 to the scale 2
    // with the negative sign.
    VariantSetDecimal(dec, DECIMAL{0, 2, DECIMAL_NEG, 0, 1999}); // -19.99
    // The VT_UI1 variant is built by setting its tag and bVal directly; 250 lies above the signed
    // byte range, so a signed round trip would not return it.
    Variant byteValue;
    byteValue.vt = VT_UI1;
    byteValue.bVal = 250;
    // column names the target field, in is the value written, vt is the Variant type expected on
    // reading.
    struct Case {
        const char* column;
        Variant in;
        VARTYPE vt;
    };
    const Case cases[] = {
        {"sh", Variant::FromI2(-32768), VT_I2},
        {"lo", Variant::FromI4(2147483647), VT_I4},
        {"by", byteValue, VT_UI1},
        {"si", Variant::FromR8(1.5), VT_R4},
        {"do", Variant::FromR8(0.1), VT_R8},
        {"cu", cy, VT_CY},
        {"dt", Variant::FromDate(45292.75), VT_DATE}, // 2024-01-01 18:00
        {"bo", Variant::FromBool(true), VT_BOOL},
        {"te", Variant::FromString("Grünfläche 'ß'"), VT_BSTR},
        {"me", Variant::FromString(std::string(5000, 'm')), VT_BSTR},
        {"gu", Variant::FromString("{6946f650-78f6-11cf-83fc-080036830302}"), VT_BSTR},
        {"bi", Variant::FromBytes("\x00\x01\xff", 3), VT_ARRAY | VT_UI1},
        {"de", dec, VT_DECIMAL},
    };
    auto rs = db.Open("SELECT * FROM V");
    rs->AddNew();
    for (const Case& c : cases) rs->Fields().Item(c.column).SetValue(c.in);
    rs->Update();

    auto back = db.Open("SELECT * FROM V", adOpenForwardOnly, adLockReadOnly);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        Variant v = back->Fields().Item(c.column).Value();
        // ASSERT_EQ returns from the whole test, so a wrong type ends the remaining columns'
        // checks too.
        ASSERT_EQ(v.vt, c.vt);
        switch (c.vt) {
        case VT_I2: EXPECT_EQ(v.iVal, c.in.iVal); break;
        case VT_I4: EXPECT_EQ(v.lVal, c.in.lVal); break;
        case VT_UI1: EXPECT_EQ(v.bVal, 250); break;
        case VT_R4: EXPECT_EQ(v.fltVal, 1.5f); break;
        case VT_R8: EXPECT_EQ(v.dblVal, 0.1); break;
        case VT_CY: EXPECT_EQ(v.cyVal.int64, 123456789); break;
        // Dates get EXPECT_DOUBLE_EQ, which allows a few units in the last place, unlike the exact
        // check for 0.1.
        case VT_DATE: EXPECT_DOUBLE_EQ(v.date, 45292.75); break;
        case VT_BOOL: EXPECT_EQ(v.boolVal, VARIANT_TRUE); break;
        case VT_DECIMAL: {
            DECIMAL d = VariantGetDecimal(v);
            EXPECT_EQ(d.scale, 2);
            EXPECT_EQ(d.sign, DECIMAL_NEG);
            EXPECT_EQ(d.Lo64, 1999u);
            break;
        }
        case VT_BSTR:
            if (std::string(c.column) == "gu")
                EXPECT_EQ(qz::ole::Utf8FromBstr(v.bstrVal), "{6946F650-78F6-11CF-83FC-080036830302}");
            else
                EXPECT_EQ(qz::ole::Utf8FromBstr(v.bstrVal), qz::ole::Utf8FromBstr(c.in.bstrVal));
            break;
        // Only the VT_ARRAY | VT_UI1 case of bi reaches here.
        default: {
            std::string bytes;
            ASSERT_TRUE(qz::ole::VariantToBytes(v, bytes));
            EXPECT_EQ(bytes, std::string("\x00\x01\xff", 3));
        }
        }
    }
    // The counter was never written, yet the first row must have received 1.
    EXPECT_EQ(back->Fields().Item("ID").Value().lVal, 1);
}

TEST(AdoTypes, ValuesThatDoNotFitAreRefusedAndLeaveTheEditPending) {
    // Texts are read with the process settings: German (Austria) ones here.
    const qz::rtl::TFormatSettings saved = qz::rtl::FormatSettings();
    // The settings are replaced with default-constructed ones for this test.
    qz::rtl::FormatSettings() = qz::rtl::TFormatSettings{};
    // The destructor writes the saved settings back when the test leaves scope, so later tests see
    // the process settings they started with.
    struct Restore {
        qz::rtl::TFormatSettings s;
        ~Restore() { qz::rtl::FormatSettings() = s; }
    } restore{saved};
    TempDatabase db;
    db.Exec("CREATE TABLE V (ID COUNTER PRIMARY KEY, sh SHORT, by BYTE, lo LONG, te TEXT(5), gu GUID, dt "
            "DATETIME, "
            "bi LONGBINARY, vb VARBINARY(2), do DOUBLE, t2 TEXT(20))");
    // SHORT tops out at 32767, BYTE starts at 0 and LONG ends at 2147483647; "sechs!" is six
    // characters for TEXT(5); February has no 31st; text is not bytes for LONGBINARY; three bytes
    // exceed VARBINARY(2).
    const std::pair<const char*, Variant> cases[] = {
        {"sh", Variant::FromI4(40000)},
        {"by", Variant::FromI4(-1)},
        {"lo", Variant::FromR8(3e10)},
        {"lo", Variant::FromString("zwölf")},
        {"te", Variant::FromString("sechs!")},
        {"gu", Variant::FromString("{not-a-guid}")},
        {"dt", Variant::FromString("31.02.2024")},
        {"dt", Variant::FromDate(3e6)}, // beyond the year 9999
        {"bi", Variant::FromString("text is not bytes")},
        {"vb", Variant::FromBytes("abc", 3)},
        {"ID", Variant::FromI4(7)}, // the auto-number is Jet's own
    };
    auto rs = db.Open("SELECT * FROM V");
    rs->AddNew();
    rs->Fields().Item("te").SetValue(Variant::FromString("fünf!")); // 5 characters, 6 bytes: fits
    for (const auto& [column, value] : cases) {
        SCOPED_TRACE(column);
        // Each refusal must throw from SetValue itself, not later at Update.
        EXPECT_THROW(rs->Fields().Item(column).SetValue(value), EAdoError);
    }
    // After all the refusals the new row is still pending in add mode.
    EXPECT_EQ(rs->EditMode(), adEditAdd);
    rs->Fields().Item("lo").SetValue(
        Variant::FromString("2,5")); // the process decimal comma, rounded to even
    rs->Fields().Item("sh").SetValue(Variant::FromR8(3.5));
    rs->Fields().Item("dt").SetValue(Variant::FromString("24.12.2023 17:30")); // the process date format
    // The dot is read as thousands separator and the comma as decimal separator, giving 1234.5.
    rs->Fields().Item("do").SetValue(Variant::FromString("1.234,5"));          // and number format
    // A number written into a text column is formatted with the process decimal comma, giving
    // "2,5".
    rs->Fields().Item("t2").SetValue(Variant::FromR8(2.5));
    rs->Update();
    EXPECT_EQ(rs->Fields().Item("do").Value().dblVal, 1234.5);
    EXPECT_EQ(qz::ole::Utf8FromBstr(rs->Fields().Item("t2").Value().bstrVal), "2,5");
    EXPECT_DOUBLE_EQ(rs->Fields().Item("dt").Value().date, 45284.0 + 17.5 / 24);
    EXPECT_EQ(rs->Fields().Item("lo").Value().lVal, 2);
    EXPECT_EQ(rs->Fields().Item("sh").Value().iVal, 4);
    EXPECT_EQ(qz::ole::Utf8FromBstr(rs->Fields().Item("te").Value().bstrVal), "fünf!");
}

// DateToText writes year-month-day and hh:mm:ss, adding milliseconds only when non-zero, and
// DateFromText must parse each text back within 1e-8 of a day.
TEST(AdoTypes, DatesAsStoredText) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {45292.75, "2024-01-01 18:00:00"},
        {-1.25, "1899-12-29 06:00:00"}, // before the epoch the time still counts forwards
        {36526.0 + 0.5 / 86400.0, "2000-01-01 00:00:00.500"},
        {2958465.99999, "9999-12-31 23:59:59.136"},
    };
    for (const auto& [date, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DateToText(date), text);
        DATE back = 0;
        ASSERT_TRUE(DateFromText(text, back));
        EXPECT_NEAR(back, date, 1e-8);
    }
    DATE d = 0;
    // A T separator and a time without seconds are accepted; the text written back uses a blank
    // and adds :00.
    EXPECT_TRUE(DateFromText("2023-12-24T17:30", d));
    EXPECT_EQ(DateToText(d), "2023-12-24 17:30:00");
    // Refused: an empty text, month 13, 29 February in a non-leap year, day 30 of February, hour
    // 24, the dotted format, trailing or leading characters, a five-digit year, a year written
    // 0099 and unpadded month and day.
    for (const char* bad :
         {"", "2023-13-01", "2023-02-29", "2024-02-30 10:00", "2024-01-01 24:00", "24.12.2023", "2024-01-01x",
          "99999-01-01", "0099-01-01", "2024-1-1", " 2024-01-01"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DateFromText(bad, d));
    }
}

} // namespace
} // namespace qz::ado
