/*
 * Implements the area and combined style properties as plain stored values: each getter reports
 * its field, each setter overwrites it, and nothing is drawn or validated. Three small helpers
 * share the HostCall wrapping for numeric getters, style getters and style setters.
 */
#include "host/application/Styles.h"

namespace qz::host {

namespace {
constexpr const char* kArea = "Geomedia.AreaStyle";
constexpr const char* kAny = "Geomedia.AnyStyle";

// Hands the stored value to out under the given error source.
template <class T> HRESULT Get(const char* source, const T& field, T* out) {
    return HostCall(source, [&] { HandOutValue(field, out); });
}
HRESULT Keep(const char* source, ole::ComPtr<IDispatch>& field, IDispatch* style) {
    // Stores the pointer as given; a null style leaves the field empty, and the previous style is
    // released.
    return HostCall(source, [&] { field = style; });
}
HRESULT Give(const char* source, const ole::ComPtr<IDispatch>& field, IDispatch** style) {
    return HostCall(source, [&] { HandOut(field, style); });
}
} // namespace

HRESULT TAreaStyle::get_Name(BSTR* value) {
    return HostCall(kArea, [&] { HandOutText(name_, value); });
}
HRESULT TAreaStyle::put_Name(BSTR value) {
    return HostCall(kArea, [&] { name_ = ole::Utf8FromBstr(value); });
}
HRESULT TAreaStyle::get_Pattern(LONG* value) {
    return Get(kArea, pattern_, value);
}
HRESULT TAreaStyle::put_Pattern(LONG value) {
    // A plain assignment cannot fail, so the comma expression stores the value and yields S_OK
    // without the HostCall wrapper; any LONG is kept, with no range check.
    return pattern_ = value, S_OK;
}
HRESULT TAreaStyle::get_BackColor(LONG* value) {
    return Get(kArea, backColor_, value);
}
HRESULT TAreaStyle::put_BackColor(LONG value) {
    return backColor_ = value, S_OK;
}
HRESULT TAreaStyle::get_Color(LONG* value) {
    return Get(kArea, color_, value);
}
HRESULT TAreaStyle::put_Color(LONG value) {
    return color_ = value, S_OK;
}
HRESULT TAreaStyle::get_BoundaryStyle(IDispatch** style) {
    // Until it is replaced, this is the linear style made together with the area style.
    return Give(kArea, boundary_, style);
}
HRESULT TAreaStyle::putref_BoundaryStyle(IDispatch* style) {
    return Keep(kArea, boundary_, style);
}
HRESULT TAreaStyle::get_Units(LONG* value) {
    return Get(kArea, units_, value);
}
HRESULT TAreaStyle::put_Units(LONG value) {
    return units_ = value, S_OK;
}
HRESULT TAreaStyle::get_Translucency(LONG* value) {
    return Get(kArea, translucency_, value);
}
HRESULT TAreaStyle::put_Translucency(LONG value) {
    return translucency_ = value, S_OK;
}

HRESULT TAnyStyle::get_Name(BSTR* value) {
    return HostCall(kAny, [&] { HandOutText(name_, value); });
}
HRESULT TAnyStyle::put_Name(BSTR value) {
    return HostCall(kAny, [&] { name_ = ole::Utf8FromBstr(value); });
}
HRESULT TAnyStyle::get_AreaStyle(IDispatch** style) {
    // Empty until a caller sets one.
    return Give(kAny, area_, style);
}
HRESULT TAnyStyle::putref_AreaStyle(IDispatch* style) {
    return Keep(kAny, area_, style);
}
HRESULT TAnyStyle::get_LineStyle(IDispatch** style) {
    return Give(kAny, line_, style);
}
HRESULT TAnyStyle::putref_LineStyle(IDispatch* style) {
    return Keep(kAny, line_, style);
}
HRESULT TAnyStyle::get_PointStyle(IDispatch** style) {
    return Give(kAny, point_, style);
}
HRESULT TAnyStyle::putref_PointStyle(IDispatch* style) {
    return Keep(kAny, point_, style);
}

} // namespace qz::host
