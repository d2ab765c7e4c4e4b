#include "host/geometry/GeometryText.h"

#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/io/LoaderStruktur.h"

#include <ogr_api.h>

#include <cpl_conv.h>
#include <stdexcept>

namespace qz::host {

namespace {

OGRwkbGeometryType FlatType(int32_t gdoType) {
    switch (gdoType) {
    case GDOGeometryType::Point: return wkbPoint;
    case GDOGeometryType::Linear: return wkbLineString;
    case GDOGeometryType::Areal: return wkbPolygon;
    default: return wkbGeometryCollection;
    }
}

std::string TakeWkt(OGRGeometryH geometry) {
    char* text = nullptr;
    const OGRErr err = OGR_G_ExportToIsoWkt(geometry, &text);
    std::string out = err == OGRERR_NONE && text ? text : "";
    CPLFree(text);
    OGR_G_DestroyGeometry(geometry);
    if (err != OGRERR_NONE) throw std::runtime_error("OGR cannot write the geometry as WKT");
    return out;
}

} // namespace

std::string GeometryText::EmptyText(const GeometryShape& shape) {
    OGRGeometryH geometry = OGR_G_CreateGeometry(FlatType(shape.gdoType));
    if (shape.z) OGR_G_Set3D(geometry, TRUE);
    if (shape.m) OGR_G_SetMeasured(geometry, TRUE);
    return TakeWkt(geometry);
}

std::string GeometryText::WktFromWkb(std::string_view wkb) {
    OGRGeometryH geometry = nullptr;
    const OGRErr err = OGR_G_CreateFromWkbEx(wkb.data(), nullptr, &geometry, wkb.size());
    if (err != OGRERR_NONE || !geometry) {
        if (geometry) OGR_G_DestroyGeometry(geometry);
        throw std::runtime_error("OGR does not read the geometry's WKB");
    }
    return TakeWkt(geometry);
}

std::string GeometryText::Text(const VARIANT& value, const GeometryShape& shape) {
    if (value.vt == VT_NULL) return {};
    if (value.vt == VT_EMPTY) return EmptyText(shape);
    if (value.vt != (VT_ARRAY | VT_UI1)) throw std::runtime_error("the geometry value is no byte array");
    const SafeArrayBytes bytes(value.parray);
    return BlobText(bytes.Bytes(), shape);
}

std::string GeometryText::BlobText(std::string_view blob, const GeometryShape& shape) {
    if (!wkb_.Load(blob)) return EmptyText(shape);
    return WktFromWkb(wkb_.Wkb(shape.z, shape.m));
}

std::string WktOf(const BlobGeometry& geometry) {
    return GeometryText().BlobText(EncodeGeometryBlob(geometry), {});
}

} // namespace qz::host
