// The SQLite cursor makes the usual values straight from SQLite's own into the VARIANT a field
// answers with; whatever it makes must be exactly what the general rule makes from the value
// viewed in place, for every kind a field can have and every value a column can hold
// (SQLite keeps any value in any column).
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/dac/values/DbValue.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "tests/platform/dac/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace qz::dac {
namespace {

// The VARIANT to the last bit that says its value: its type, the text to the last code unit,
// the bytes of an array, else the eight bytes of the number.
std::string Exact(const VARIANT& v) {
    std::string out = "vt=" + std::to_string(v.vt) + ":";
    if (v.vt == VT_BSTR) {
        for (char16_t unit : qz::ole::BstrView(v.bstrVal)) out += std::to_string(unit) + ",";
        return out;
    }
    if (v.vt == (VT_ARRAY | VT_UI1)) {
        std::string bytes;
        qz::ole::VariantToBytes(v, bytes);
        char hex[3];
        for (char b : bytes) {
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(b));
            out += hex;
        }
        return out;
    }
    if (v.vt == VT_DECIMAL) {
        char raw[sizeof(DECIMAL)];
        std::memcpy(raw, &v, sizeof raw);
        return out + std::string(raw + sizeof(VARTYPE), sizeof raw - sizeof(VARTYPE));
    }
    char raw[8];
    std::memcpy(raw, &v.llVal, sizeof raw);
    // Only as many bytes as the type holds: the rest of the union is not part of the value.
    std::size_t used = 8;
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: used = 0; break;
    case VT_I1:
    case VT_UI1: used = 1; break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: used = 2; break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: used = 4; break;
    default: break;
    }
    return out + std::string(raw, used);
}

template <typename Make> std::string Outcome(Make make) {
    try {
        return Exact(make());
    } catch (const std::exception& e) {
        return std::string("threw: ") + e.what();
    }
}

struct StoredCase {
    const char* name;
    const char* literal; // the value as SQL writes it
};

// Values of every storage class, and the texts the decoder and the date rules treat apart.
const StoredCase kStored[] = {
    {"Null", "NULL"},
    {"Integer", "42"},
    {"NegativeBeyond32Bits", "-5000000000"},
    {"Zero", "0"},
    {"Real", "2.5"},
    {"RealWithoutFraction", "3.0"},
    {"Text", "'Grundstück Nr. 17'"},
    {"EmptyText", "''"},
    {"TextWithEmbeddedNul", "CAST(X'61006200' AS TEXT)"},
    {"TextBeyondTheBasicPlane", "'𝄞 Schlüssel'"},
    {"NumberAsText", "'17'"},
    {"DateText", "'2024-02-29'"},
    {"DateTimeText", "'2024-02-29T12:30:00.000Z'"},
    {"GuidText", "'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'"},
    {"Blob", "X'00FF10'"},
    {"EmptyBlob", "X''"},
};

constexpr FieldKind kKinds[] = {
    FieldKind::Unknown, FieldKind::String,   FieldKind::WideString, FieldKind::Memo, FieldKind::SmallInt,
    FieldKind::Integer, FieldKind::LargeInt, FieldKind::Word,       FieldKind::Byte, FieldKind::Boolean,
    FieldKind::Float,   FieldKind::Currency, FieldKind::Date,       FieldKind::Time, FieldKind::DateTime,
    FieldKind::Guid,    FieldKind::AutoInc,  FieldKind::Blob,
};

TEST(SQLiteCursorValue, IsTheGeneralRuleOfTheValueViewedForEveryKindAndStoredValue) {
    test::TempFolder dir;
    SQLiteConnection conn;
    conn.SetDatabase(dir.File("values.sqlite"));
    conn.Connect();
    std::string select = "SELECT ";
    for (std::size_t i = 0; i < std::size(kStored); ++i)
        select += (i ? ", " : "") + std::string(kStored[i].literal);
    // The same row twice: the second is read after the cursor stepped on from the first.
    std::unique_ptr<Cursor> cursor = conn.Execute(select + " UNION ALL " + select, ParamList());
    for (int row = 0; row < 2; ++row) {
        ASSERT_TRUE(cursor->Next());
        for (std::size_t c = 0; c < std::size(kStored); ++c)
            for (FieldKind kind : kKinds) {
                SCOPED_TRACE(std::string(kStored[c].name) + " as " + std::string(FieldKindName(kind)) +
                             ", row " + std::to_string(row));
                const std::string general = Outcome([&] { return ValueToVariant(cursor->View(c), kind); });
                EXPECT_EQ(Outcome([&] { return cursor->Value(c, kind); }), general);
            }
    }
    // Past the last row, and beyond the last column, there is no value: null, as the view says.
    EXPECT_FALSE(cursor->Next());
    EXPECT_EQ(cursor->Value(0, FieldKind::LargeInt).vt, VT_NULL);
    EXPECT_EQ(cursor->Value(std::size(kStored), FieldKind::Memo).vt, VT_NULL);
}

} // namespace
} // namespace qz::dac
