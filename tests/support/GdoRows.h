#pragma once
// Reading and writing a GDO recordset's current row by field name, for tests that drive a
// data server through its GDO interfaces; a missing field or a failing call is a test failure.
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Variant.h"

#include <gtest/gtest.h>

namespace qz::test {

inline ole::ComPtr<gdo::GField> FieldOf(gdo::GRecordset& rs, const char* field) {
    ole::ComPtr<gdo::GFields> fields;
    EXPECT_EQ(rs.get_GFields(fields.out()), S_OK);
    ole::ComPtr<gdo::GField> f;
    EXPECT_EQ(fields->get_Item(ole::Variant::FromString(field), f.out()), S_OK) << field;
    return f;
}

inline ole::Variant Value(gdo::GRecordset& rs, const char* field) {
    ole::Variant v;
    if (ole::ComPtr<gdo::GField> f = FieldOf(rs, field)) {
        EXPECT_EQ(f->get_Value(&v), S_OK) << field;
    }
    return v;
}

inline HRESULT Set(gdo::GRecordset& rs, const char* field, const ole::Variant& value) {
    ole::ComPtr<gdo::GField> f = FieldOf(rs, field);
    return f ? f->put_Value(value) : E_FAIL;
}

inline bool Eof(gdo::GRecordset& rs) {
    VARIANT_BOOL eof = VARIANT_FALSE;
    rs.get_EOF(&eof);
    return eof != VARIANT_FALSE;
}

} // namespace qz::test
