/*
 * Implements the key helpers of the difference walk: classifying the current pair of keys,
 * checking each side's key order, and turning Variant keys into message text and SQL filter
 * literals. By-reference Variants are unwrapped before any test, so a key passed as
 * VT_VARIANT|VT_BYREF is judged by the value it points at. Numbers are converted through
 * VariantChangeType to 64-bit integers or doubles, and every failed conversion surfaces as an
 * exception through OleCheck.
 */
#include "commands/topology/GMFeatureDifferences.h"

#include "platform/ole/Bstr.h"
#include "platform/ole/ErrorInfo.h"
#include "platform/ole/VariantCompare.h"
#include "platform/rtl/Exception.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace qz {

namespace {

// Follows nested by-reference Variants recursively; a by-reference Variant whose pointer is null
// is returned unchanged.
const VARIANT& Entpackt(const VARIANT& v) {
    if (v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal) return Entpackt(*v.pvarVal);
    return v;
}

// VT_ERROR, the form in which an omitted COM argument arrives, counts as having no value, like
// VT_EMPTY and VT_NULL.
bool IstLeer(const VARIANT& v) {
    return v.vt == VT_EMPTY || v.vt == VT_NULL || v.vt == VT_ERROR;
}

bool IstGanzzahl(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8: return true;
    default: return false;
    }
}

bool IstZahl(VARTYPE vt) {
    return IstGanzzahl(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_CY || vt == VT_DECIMAL;
}

// A number in the form every SQL dialect reads: "." as separator, the shortest digits that
// read back as the same double, never a locale's "1,5".
std::string ZahlLiteral(const VARIANT& v) {
    // Integer types are widened to VT_I8, so that an unsigned VT_UI4 of 4294967295 still prints
    // exactly and without a fraction.
    if (IstGanzzahl(v.vt)) {
        ole::Variant n;
        ole::OleCheck(VariantChangeType(&n, &v, 0, VT_I8));
        return std::to_string(n.llVal);
    }
    ole::Variant d;
    ole::OleCheck(VariantChangeType(&d, &v, 0, VT_R8));
    // NaN or infinity would print as text that no filter reads as a number, so they are refused.
    if (!std::isfinite(d.dblVal)) throw Exception("Der Schlüsselwert ist keine endliche Zahl");
    char buf[64];
    // With no precision given, to_chars writes the shortest form that reads back as the same
    // double, always with '.': 0.1 gives 0.1, and 1e21 gives 1e+21.
    const auto r = std::to_chars(buf, buf + sizeof buf, d.dblVal);
    return std::string(buf, r.ptr);
}

std::string TextVon(const VARIANT& v) {
    // Strings pass through as UTF-8 and numbers use the invariant literal; any other type, such as
    // a date or boolean, is left to VariantChangeType's conversion to BSTR.
    if (v.vt == VT_BSTR) return ole::Utf8FromBstr(v.bstrVal);
    if (IstZahl(v.vt)) return ZahlLiteral(v);
    ole::Variant t;
    ole::OleCheck(VariantChangeType(&t, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(t.bstrVal);
}

// Each single quote is doubled, so it's becomes 'it''s'.
std::string TextLiteral(std::string_view text) {
    std::string s = "'";
    for (const char ch : text) {
        s += ch;
        if (ch == '\'') s += '\'';
    }
    return s + "'";
}

// A name is plain if it starts with a letter or underscore and has only letters, digits and
// underscores: ID_2 is plain, while 2ID and Flur-Nr are not.
bool IstEinfacherName(std::string_view name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (const char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
    return true;
}

// Any other name is double-quoted with its inner double quotes doubled: Flur-Nr becomes "Flur-Nr".
std::string FeldName(std::string_view name) {
    if (IstEinfacherName(name)) return std::string(name);
    std::string s = "\"";
    for (const char ch : name) {
        s += ch;
        if (ch == '"') s += '"';
    }
    return s + "\"";
}

} // namespace

// An ended side decides before any keys are read, and the target is checked first, so with both
// sides ended the result is 2.
int CompareKeys(bool zielEof, bool quelleEof, const VARIANT& keyZ, const VARIANT& keyQ) {
    if (zielEof) return 2;
    if (quelleEof) return 1;
    const int c = ole::CompareVariants(keyZ, keyQ);
    // Maps the sign of the comparison: a target key of 5 against a source key of 7 gives 1,
    // meaning a target record with no source.
    return c == 0 ? 0 : (c < 0 ? 1 : 2);
}

std::string KeyText(const VARIANT& key0) {
    const VARIANT& key = Entpackt(key0);
    if (IstLeer(key)) return "(leer)";
    return TextVon(key);
}

// The first key is only remembered; from the second key on, each one is compared with the key
// before it.
void TKeyFolge::Pruefe(const VARIANT& key) {
    if (letzter_) {
        const int c = ole::CompareVariants(key, *letzter_);
        if (c < 0)
            throw Exception("Die Schlüssel der " + seite_ + " sind nicht aufsteigend sortiert: " +
                            KeyText(key) + " folgt auf " + KeyText(*letzter_) + "!");
        if (c == 0 && eindeutig_)
            throw Exception("Der Schlüssel " + KeyText(key) + " kommt in der " + seite_ + " mehrfach vor!");
    }
    // Stores a copy of the unwrapped key, so the next check does not depend on the caller's
    // Variant. A key that raises is not stored.
    letzter_.emplace();
    ole::OleCheck(VariantCopy(&*letzter_, &Entpackt(key)));
}

std::string DeleteFilter(std::string_view keyField, const VARIANT& key0, bool keyIsNumeric) {
    const VARIANT& key = Entpackt(key0);
    if (IstLeer(key)) throw Exception("Ein Datensatz ohne Schlüsselwert kann nicht gelöscht werden!");
    if (keyIsNumeric) {
        // Only the Variant's type counts: a text '12' for a numeric key field is refused, not
        // converted.
        if (!IstZahl(key.vt)) throw Exception("Der Schlüsselwert " + KeyText(key) + " ist keine Zahl!");
        return FeldName(keyField) + " = " + ZahlLiteral(key);
    }
    // A non-numeric field takes any key as quoted text: key 12 on field Nr gives Nr = '12'.
    return FeldName(keyField) + " = " + TextLiteral(TextVon(key));
}

} // namespace qz
