/*
 * Thin readers over a GDO recordset: each wraps one getter in OleCheck, so a failing call throws,
 * and a null Fields collection or a position without a field becomes an Exception instead of a
 * null pointer handed back to the caller.
 */
#include "host/connections/InputRecordset.h"

#include "foundation/util/StringDatei.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"

namespace qz::host {

namespace {

// Calls the given VARIANT_BOOL getter through a member pointer on rs; any nonzero value counts as
// true, not only VARIANT_TRUE.
bool Flag(HRESULT (gdo::GRecordset::*get)(VARIANT_BOOL*), gdo::GRecordset& rs) {
    VARIANT_BOOL b = VARIANT_FALSE;
    ole::OleCheck((rs.*get)(&b));
    return b != VARIANT_FALSE;
}

} // namespace

// EOF alone is also true once the cursor has moved past the last row of a non-empty input, so BOF
// is asked as well.
bool InputIsEmpty(gdo::GRecordset& input) {
    return Flag(&gdo::GRecordset::get_EOF, input) && Flag(&gdo::GRecordset::get_BOF, input);
}

bool InputAtEnd(gdo::GRecordset& input) {
    return Flag(&gdo::GRecordset::get_EOF, input);
}

ole::ComPtr<gdo::GFields> FieldsOf(gdo::GRecordset& input) {
    ole::ComPtr<gdo::GFields> fields;
    ole::OleCheck(input.get_GFields(fields.out()));
    if (!fields) throw Exception("a recordset without fields");
    return fields;
}

ole::ComPtr<gdo::GField> FieldAt(gdo::GFields& fields, std::size_t column) {
    ole::ComPtr<gdo::GField> field;
    ole::OleCheck(fields.get_Item(ole::Variant::FromI4(static_cast<LONG>(column)), field.out()));
    if (!field) throw Exception("no field at " + std::to_string(column));
    return field;
}

std::size_t FieldCount(gdo::GRecordset& input) {
    LONG n = 0;
    ole::OleCheck(FieldsOf(input)->get_Count(&n));
    // A negative count reads as no fields rather than wrapping to a huge size_t.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::size_t ColumnNamed(gdo::GFields& fields, std::size_t count, const std::string& name) {
    for (std::size_t i = 0; i < count; ++i) {
        ole::ComPtr<gdo::GField> field;
        ole::OleCheck(fields.get_Item(ole::Variant::FromI4(static_cast<LONG>(i)), field.out()));
        ole::Bstr fieldName;
        ole::OleCheck(field->get_Name(fieldName.out()));
        // The first match wins, so with two names differing only in letter case the lower position
        // is returned.
        if (IstGleichOhneCase(fieldName.utf8(), name)) return i;
    }
    return kNoColumn;
}

} // namespace qz::host
