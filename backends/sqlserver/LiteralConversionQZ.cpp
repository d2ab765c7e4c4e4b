/*
 * The two COM entry points wrap the virtual conversions. Each runs inside ole::ComBoundary under
 * kProgID and first checks its out pointer. It then converts between BSTR and UTF-8 text, so a
 * subclass overrides only ValueToLiteral and LiteralToValue and never touches COM types.
 */
#include "backends/sqlserver/LiteralConversionQZ.h"

#include "core/base/GdoArguments.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

namespace qz {

HRESULT TLiteralConversionQZ::raw_ValueToLiteral(VARIANT value, BSTR* literal) {
    return ole::ComBoundary(kProgID, [&] {
        // A null out pointer raises before any conversion runs, so nothing is written through it.
        if (!literal) throw Exception("ValueToLiteral: no place for the result");
        *literal = ole::BstrFromUtf8(ValueToLiteral(value));
    });
}

HRESULT TLiteralConversionQZ::raw_LiteralToValue(BSTR literal, VARIANT* value) {
    return ole::ComBoundary(kProgID, [&] {
        if (!value) throw Exception("LiteralToValue: no place for the result");
        // The Variant is built in full before anything is written; Detach then hands its content
        // to the caller's VARIANT.
        ole::Variant result = LiteralToValue(ole::Utf8FromBstr(literal));
        *value = result.Detach();
    });
}

// The base conversions ignore their input and give an empty text and an empty Variant;
// TLiteralConversionQZ_Date overrides both.
std::string TLiteralConversionQZ::ValueToLiteral(const VARIANT&) {
    return {};
}

ole::Variant TLiteralConversionQZ::LiteralToValue(const std::string&) {
    return {};
}

std::string TLiteralConversionQZ_Date::ValueToLiteral(const VARIANT& Value) {
    return VarAlsText(Value);
}

ole::Variant TLiteralConversionQZ_Date::LiteralToValue(const std::string& Literal) {
    if (Literal.empty()) return ole::Variant::FromI4(1);
    // The date starts at 0 and is returned only when TryStrToDate succeeds; otherwise the
    // exception names the literal as given.
    rtl::TDateTime date = 0;
    if (!rtl::TryStrToDate(Literal, date)) throw Exception("'" + Literal + "' is not a valid date");
    return ole::Variant::FromDate(date);
}

} // namespace qz
