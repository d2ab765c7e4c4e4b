/*
 * Holds a simple linear-style object whose properties are only stored and handed back, and an edit
 * service that records each added geometry as WKT text paired with a text form of its style. Every
 * COM entry point runs its body through HostCall under the object's name, kStyle or kSource.
 * AddGeometry, GeometryCount and RemoveAllGeometries all act on the service's recorded list and on
 * its journal lines.
 */
#include "host/geometry/GeometryEditService.h"

#include "host/geometry/GeometryStorageService.h"
#include "host/geometry/GeometryText.h"

#include <charconv>
#include <cstdio>

namespace qz::host {

namespace {
constexpr const char* kStyle = "GeoMedia.LinearStyle";
constexpr const char* kSource = "GeoMedia.GeometryEditService";
} // namespace

HRESULT TLinearStyle::get_Name(BSTR* value) {
    return HostCall(kStyle, [&] { HandOutText(name_, value); });
}
HRESULT TLinearStyle::put_Name(BSTR value) {
    return HostCall(kStyle, [&] { name_ = ole::Utf8FromBstr(value); });
}
HRESULT TLinearStyle::get_Pattern(LONG* value) {
    return HostCall(kStyle, [&] { HandOutValue(pattern_, value); });
}
HRESULT TLinearStyle::put_Pattern(LONG value) {
    return HostCall(kStyle, [&] { pattern_ = value; });
}
HRESULT TLinearStyle::get_Color(LONG* value) {
    return HostCall(kStyle, [&] { HandOutValue(color_, value); });
}
HRESULT TLinearStyle::put_Color(LONG value) {
    return HostCall(kStyle, [&] { color_ = value; });
}
HRESULT TLinearStyle::get_Width(double* value) {
    return HostCall(kStyle, [&] { HandOutValue(width_, value); });
}
HRESULT TLinearStyle::put_Width(double value) {
    return HostCall(kStyle, [&] { width_ = value; });
}
HRESULT TLinearStyle::get_Units(LONG* value) {
    return HostCall(kStyle, [&] { HandOutValue(units_, value); });
}
HRESULT TLinearStyle::put_Units(LONG value) {
    return HostCall(kStyle, [&] { units_ = value; });
}

std::string StyleText(IDispatch* style) {
    // A null style gives "no style" and one without DGMLinearStyle2 gives "style", so any style
    // object can still be written to the journal.
    if (!style) return "no style";
    auto linear = ole::ComPtr<IDispatch>(style).As<gmapi::DGMLinearStyle2>();
    if (!linear) return "style";
    LONG color = 0, units = 0, pattern = 0;
    double width = 0;
    ole::OleCheck(linear->get_Color(&color));
    ole::OleCheck(linear->get_Width(&width));
    ole::OleCheck(linear->get_Units(&units));
    ole::OleCheck(linear->get_Pattern(&pattern));
    char hex[16];
    // The colour is shown as eight hex digits, so 255 gives 0x000000FF; the width uses the
    // shortest text that reads back exactly.
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(color));
    char w[32];
    const auto r = std::to_chars(w, w + sizeof w, width);
    return std::string("color=") + hex + " width=" + std::string(w, r.ptr) +
           " units=" + std::to_string(units) + " pattern=" + std::to_string(pattern);
}

HRESULT TGeometryEditService::get_MapView(IDispatch** view) {
    return HostCall(kSource, [&] { HandOut(mapView_, view); });
}
HRESULT TGeometryEditService::putref_MapView(IDispatch* view) {
    return HostCall(kSource, [&] { mapView_ = ole::ComPtr<IDispatch>(view); });
}

HRESULT TGeometryEditService::raw_AddGeometry(IDispatch* geometry, IDispatch* style, VARIANT, VARIANT) {
    return HostCall(kSource, [&] {
        // Adding needs a map view set through putref_MapView first; the last two arguments are
        // ignored.
        if (!mapView_) throw Exception("the geometry edit service has no map view");
        DrawnGeometry d{WktOf(BlobGeometryOf(geometry)), StyleText(style)};
        if (journal_) journal_->Add("draw " + d.wkt + " " + d.style);
        drawn_.push_back(std::move(d));
    });
}

HRESULT TGeometryEditService::get_GeometryCount(LONG* count) {
    return HostCall(kSource, [&] { HandOutValue(static_cast<LONG>(drawn_.size()), count); });
}

HRESULT TGeometryEditService::raw_RemoveAllGeometries() {
    return HostCall(kSource, [&] {
        // The count is written to the journal before the list is cleared, so it tells how many
        // drawings were dropped.
        if (journal_) journal_->Add("drawing removed (" + std::to_string(drawn_.size()) + ")");
        drawn_.clear();
    });
}

} // namespace qz::host
