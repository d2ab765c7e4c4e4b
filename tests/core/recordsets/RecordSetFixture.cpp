/*
 * Helpers shared by the recordset tests: opening a recordset through the database, reading and
 * writing fields by name, and reading BOF, EOF, the record count and bookmarks, and walking the
 * cursor. Each helper checks its calls with EXPECT_EQ and still returns a value on failure (-1 for
 * a count, an empty variant), so a test goes on and reports further mismatches. GErrorsEntry reads
 * the database's error collection.
 */
#include "RecordSetFixture.h"

#include "foundation/util/Variants_QZ.h"

namespace qz::test {

namespace {

// A loop over more rows than any store here holds has lost its end.
constexpr int kLoopLimit = 1000;

// A failed lookup is flagged with the field's name, and the pointer is returned as it stands.
ole::ComPtr<gdo::GField> FieldOf(gdo::GRecordset& rs, const std::string& field) {
    ole::ComPtr<gdo::GFields> fields;
    EXPECT_EQ(rs.get_GFields(fields.out()), S_OK);
    ole::ComPtr<gdo::GField> f;
    EXPECT_EQ(fields->get_Item(ole::Variant::FromString(field), f.out()), S_OK) << field;
    return f;
}

} // namespace

ole::ErrorText GErrorsEntry(TGDatabaseQZ& db) {
    ole::ErrorText entry;
    TGErrorsQZ& errors = db.Errors();
    // Returns an empty entry unless there is exactly one error, so zero errors and two or more
    // errors both give empty text.
    if (errors.Count() != 1) return entry;
    ole::Bstr text;
    if (SUCCEEDED(errors.At(0)->get_Description(text.out()))) entry.description = text.utf8();
    if (SUCCEEDED(errors.At(0)->get_Source(text.out()))) entry.source = text.utf8();
    return entry;
}

ole::ComPtr<gdo::GRecordset> RecordSetTest::Open(TTestDatabase& db, const std::string& name,
                                                 const VARIANT& geometryFieldName) {
    const ole::Variant none = ole::Variant::Missing();
    ole::ComPtr<gdo::GRecordset> rs;
    const HRESULT hr =
        db.raw_OpenRecordset(ole::Bstr(name).get(), none, none, none, none, geometryFieldName, rs.out());
    EXPECT_EQ(hr, S_OK) << name << ": " << LastError().description;
    return rs;
}

std::string RecordSetTest::Value(gdo::GRecordset& rs, const std::string& field) {
    ole::Variant v;
    EXPECT_EQ(FieldOf(rs, field)->get_Value(&v), S_OK) << LastError().description;
    return Describe(v);
}

int64_t RecordSetTest::Number(gdo::GRecordset& rs, const std::string& field) {
    ole::Variant v;
    EXPECT_EQ(FieldOf(rs, field)->get_Value(&v), S_OK) << LastError().description;
    // NULL gives -1. Any other value goes through double and is truncated toward zero, so 3.7
    // gives 3.
    return v.vt == VT_NULL ? -1 : static_cast<int64_t>(VarAlsDouble(v));
}

void RecordSetTest::Put(gdo::GRecordset& rs, const std::string& field, const ole::Variant& value) {
    EXPECT_EQ(FieldOf(rs, field)->put_Value(value), S_OK) << field << ": " << LastError().description;
}

bool RecordSetTest::Bof(gdo::GRecordset& rs) {
    VARIANT_BOOL b = VARIANT_FALSE;
    EXPECT_EQ(rs.get_BOF(&b), S_OK);
    return b != VARIANT_FALSE;
}

bool RecordSetTest::Eof(gdo::GRecordset& rs) {
    VARIANT_BOOL b = VARIANT_FALSE;
    EXPECT_EQ(rs.get_EOF(&b), S_OK);
    return b != VARIANT_FALSE;
}

LONG RecordSetTest::RecordCount(gdo::GRecordset& rs) {
    LONG n = -1;
    EXPECT_EQ(rs.get_RecordCount(&n), S_OK);
    return n;
}

ole::Variant RecordSetTest::Bookmark(gdo::GRecordset& rs) {
    ole::Variant b;
    EXPECT_EQ(rs.get_Bookmark(&b), S_OK) << LastError().description;
    return b;
}

std::vector<int64_t> RecordSetTest::Forward(gdo::GRecordset& rs, const std::string& field) {
    std::vector<int64_t> seen;
    // The limit ends a walk that never reaches EOF after 1000 steps instead of hanging. Each
    // step's MoveNext result is checked.
    for (int i = 0; i < kLoopLimit && !Eof(rs); ++i) {
        seen.push_back(Number(rs, field));
        EXPECT_EQ(rs.raw_MoveNext(), S_OK);
    }
    return seen;
}

std::vector<int64_t> RecordSetTest::Backward(gdo::GRecordset& rs, const std::string& field) {
    std::vector<int64_t> seen;
    for (int i = 0; i < kLoopLimit && !Bof(rs); ++i) {
        seen.push_back(Number(rs, field));
        EXPECT_EQ(rs.raw_MovePrevious(), S_OK);
    }
    return seen;
}

ole::Variant BytesVariant(const std::string& bytes) {
    return ole::Variant::FromBytes(bytes.data(), bytes.size());
}

} // namespace qz::test
