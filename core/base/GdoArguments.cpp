/*
 * Converts GDO Variant arguments with VariantChangeType into text or Boolean, tells whether an
 * optional argument was given, and sorts a collection's Item index into name, position or neither.
 * A failed conversion surfaces as EVariantError.
 */
#include "core/base/GdoArguments.h"

#include "foundation/util/Variants_QZ.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

namespace qz {

namespace {

ole::Variant Changed(const VARIANT& v, VARTYPE vt) {
    ole::Variant out;
    // Converts the value read through HoleVarDaten, not v itself. An overflow and any other
    // failure get different messages, and both keep hr.
    const HRESULT hr = VariantChangeType(&out, &HoleVarDaten(v), 0, vt);
    if (FAILED(hr))
        throw EVariantError(hr == DISP_E_OVERFLOW ? "Überlauf bei Variant-Typumwandlung"
                                                  : "Ungültige Variant-Typumwandlung",
                            hr);
    return out;
}

} // namespace

std::string VarAlsText(const VARIANT& v) {
    return ole::Utf8FromBstr(Changed(v, VT_BSTR).bstrVal);
}

bool VarAlsBool(const VARIANT& v) {
    return Changed(v, VT_BOOL).boolVal != VARIANT_FALSE;
}

bool NotGiven(const VARIANT& v) {
    return VarIstLeer(HoleVarDaten(v));
}

TItemIndex ReadItemIndex(const VARIANT& index) {
    const VARIANT& v = HoleVarDaten(index);
    TItemIndex result;
    // Strings are tested first. A value that is neither text nor number keeps Kind::Other, with an
    // empty name and position 0.
    if (VarIstString(v)) {
        result.kind = TItemIndex::Kind::Name;
        result.name = VarAlsText(v);
    } else if (VarIstNumerisch(v)) {
        result.kind = TItemIndex::Kind::Position;
        result.position = VarAlsInteger(v);
    }
    return result;
}

} // namespace qz
