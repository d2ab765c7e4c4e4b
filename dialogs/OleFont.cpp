/*
 * Serves OLE's standard font properties over a vcl::TFont. Getters read through Font(), which
 * gives the tied form font while FTarget is set and FOwn otherwise. Setters pass a one-field edit
 * to Change, which applies it to that font and then to every follower. The tied font and the
 * followers are held as raw pointers, so Untie and RemoveFollower must run before those fonts go
 * away. CopyInto works the other way: it reads any font object by dispid into a TFont.
 */
#include "dialogs/OleFont.h"

#include "platform/ole/objects/DispatchCall.h"

#include <algorithm>
#include <cmath>

// The get and put of one property share its dispid. The static table is built on the first call
// and then shared by every TOleFont.
const qz::ole::DispatchTable<IFontDisp>& IFontDisp::Dispatch() {
    using namespace qz::ole;
    static const DispatchTable<IFontDisp> table{PropGet("Name", 0, &IFontDisp::get_Name),
                                                PropPut("Name", 0, &IFontDisp::put_Name),
                                                PropGet("Size", 2, &IFontDisp::get_Size),
                                                PropPut("Size", 2, &IFontDisp::put_Size),
                                                PropGet("Bold", 3, &IFontDisp::get_Bold),
                                                PropPut("Bold", 3, &IFontDisp::put_Bold),
                                                PropGet("Italic", 4, &IFontDisp::get_Italic),
                                                PropPut("Italic", 4, &IFontDisp::put_Italic),
                                                PropGet("Underline", 5, &IFontDisp::get_Underline),
                                                PropPut("Underline", 5, &IFontDisp::put_Underline)};
    return table;
}

namespace qz {

namespace {

constexpr std::string_view kSource = "QZGDODialogs.Font";

// VARIANT_TRUE is -1, so a plain cast of true (1) would not compare equal to it.
VARIANT_BOOL Bool(bool on) {
    return on ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

// The primary font is edited first, then the followers in the order they were added. Fonts already
// edited stay edited if a later edit throws.
template <class F> HRESULT TOleFont::Change(F&& change) {
    return ole::ComBoundary(kSource, [&] {
        change(FTarget ? *FTarget : FOwn);
        for (vcl::TFont* f : FFollowers) change(*f);
    });
}

HRESULT TOleFont::get_Name(BSTR* value) {
    if (!value) return E_POINTER;
    *value = ole::BstrFromUtf8(Font().Name);
    return S_OK;
}
HRESULT TOleFont::put_Name(BSTR value) {
    return Change([&](vcl::TFont& f) { f.Name = ole::Utf8FromBstr(value); });
}
HRESULT TOleFont::get_Size(CY* value) {
    if (!value) return E_POINTER;
    value->int64 = static_cast<int64_t>(Font().Size) * 10000;
    return S_OK;
}
HRESULT TOleFont::put_Size(CY value) {
    // The form's font has whole points.
    const int points = static_cast<int>(std::llround(static_cast<double>(value.int64) / 10000.0));
    // CY holds four decimals, and the rounding happens once for all fonts: 105000 is 10.5 points,
    // which llround makes 11.
    return Change([&](vcl::TFont& f) { f.Size = points; });
}
HRESULT TOleFont::get_Bold(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = Bool(Font().Bold);
    return S_OK;
}
HRESULT TOleFont::put_Bold(VARIANT_BOOL value) {
    // Any nonzero value sets the flag, 1 as well as VARIANT_TRUE.
    return Change([&](vcl::TFont& f) { f.Bold = value != VARIANT_FALSE; });
}
HRESULT TOleFont::get_Italic(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = Bool(Font().Italic);
    return S_OK;
}
HRESULT TOleFont::put_Italic(VARIANT_BOOL value) {
    return Change([&](vcl::TFont& f) { f.Italic = value != VARIANT_FALSE; });
}
HRESULT TOleFont::get_Underline(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = Bool(Font().Underline);
    return S_OK;
}
HRESULT TOleFont::put_Underline(VARIANT_BOOL value) {
    return Change([&](vcl::TFont& f) { f.Underline = value != VARIANT_FALSE; });
}

// Copying first means later reads return the tied font's last values and not FOwn's older ones. A
// second call does nothing.
void TOleFont::Untie() {
    if (!FTarget) return;
    FOwn = *FTarget;
    FTarget = nullptr;
}

// Duplicates are kept, so a font added twice is edited twice. RemoveFollower drops every copy, and
// removing a font never added does nothing.
void TOleFont::AddFollower(vcl::TFont& font) {
    FFollowers.push_back(&font);
}

void TOleFont::RemoveFollower(vcl::TFont& font) {
    FFollowers.erase(std::remove(FFollowers.begin(), FFollowers.end(), &font), FFollowers.end());
}

// The copy is assigned only after all five reads have finished, so a read that throws leaves
// `font` as it was.
HRESULT TOleFont::CopyInto(IDispatch* source, vcl::TFont& font) {
    if (!source) return E_POINTER;
    return ole::ComBoundary(kSource, [&] {
        vcl::TFont copy = font;
        auto get = [&](DISPID id, VARTYPE vt) {
            ole::Variant v = ole::DispatchInvoke(source, id, DISPATCH_PROPERTYGET, {});
            ole::Variant converted;
            // The conversion lets a source return Size as a double or Bold as an integer.
            ole::OleCheck(VariantChangeType(&converted, &v, 0, vt));
            return converted;
        };
        copy.Name = ole::Utf8FromBstr(get(0, VT_BSTR).bstrVal);
        copy.Size = static_cast<int>(std::llround(static_cast<double>(get(2, VT_CY).cyVal.int64) / 10000.0));
        copy.Bold = get(3, VT_BOOL).boolVal != VARIANT_FALSE;
        copy.Italic = get(4, VT_BOOL).boolVal != VARIANT_FALSE;
        copy.Underline = get(5, VT_BOOL).boolVal != VARIANT_FALSE;
        font = copy;
    });
}

} // namespace qz
