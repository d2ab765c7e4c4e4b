/*
 * Turns a GDO geometry value into ISO WKT in two steps. The blob is loaded into a per-instance
 * geometry store and written out as ISO WKB, then OGR reads that WKB back and exports it as ISO
 * WKT. Each Text call reuses the same store and clears it first, so one GeometryWkt converts one
 * value at a time. A Null value gives empty text, while an Empty value or a blob with no part
 * gives the empty geometry of the column's GDO type. RectangleBlob works the other way round,
 * building a polygon blob to use as a spatial filter.
 */
#include "tools/gmhost/GeometryWkt.h"

#include <ogr_api.h>

#include <cpl_conv.h>
#include <stdexcept>

#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/io/WKBWriterStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"

namespace qz::gmhost {

// Converter stores: points are kept as they come, so no vertex is snapped onto another.
struct GeometryWkt::Stores {
    TGeometrieSpeicher speicher;
    TBlobLoaderStruktur loader;
    TStrukturToWKB writer;
    Stores() {
        loader.Attach(speicher);
        loader.SetCanLine(true); // a polyline stays a line, not a ring
        writer.Attach(speicher);
    }
};

GeometryWkt::GeometryWkt() : stores_(std::make_unique<Stores>()) {}
GeometryWkt::~GeometryWkt() = default;

namespace {

// Any GDO type other than point, linear or areal maps to a geometry collection, so an unknown
// subtype still yields some empty geometry text.
OGRwkbGeometryType FlatType(int32_t gdoType) {
    switch (gdoType) {
    case GDOGeometryType::Point: return wkbPoint;
    case GDOGeometryType::Linear: return wkbLineString;
    case GDOGeometryType::Areal: return wkbPolygon;
    default: return wkbGeometryCollection;
    }
}

// Takes ownership of the geometry. It is destroyed on success and on failure alike, and the
// OGR-allocated text is freed before the copy is returned or the error raised.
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

std::string GeometryWkt::EmptyText(const GeometryShape& shape) {
    OGRGeometryH geometry = OGR_G_CreateGeometry(FlatType(shape.gdoType));
    if (shape.z) OGR_G_Set3D(geometry, TRUE);
    if (shape.m) OGR_G_SetMeasured(geometry, TRUE);
    return TakeWkt(geometry);
}

std::string GeometryWkt::WktFromWkb(const std::string& wkb) {
    OGRGeometryH geometry = nullptr;
    // The byte count is passed so that OGR reads no further than the buffer. A partly built
    // geometry is destroyed before raising.
    const OGRErr err = OGR_G_CreateFromWkbEx(wkb.data(), nullptr, &geometry, wkb.size());
    if (err != OGRERR_NONE || !geometry) {
        if (geometry) OGR_G_DestroyGeometry(geometry);
        throw std::runtime_error("OGR does not read the geometry's WKB");
    }
    return TakeWkt(geometry);
}

std::string GeometryWkt::Text(const VARIANT& value, const GeometryShape& shape) {
    if (value.vt == VT_NULL) return {};
    if (value.vt == VT_EMPTY) return EmptyText(shape);
    if (value.vt != (VT_ARRAY | VT_UI1)) throw std::runtime_error("the geometry value is no byte array");
    Stores& s = *stores_;
    // The store still holds the previous value's parts, so it is cleared before each load.
    s.speicher.Clear();
    {
        // Scoped so that the byte view ends as soon as the blob has been loaded.
        const SafeArrayBytes bytes(value.parray);
        s.loader.LoadPGeomBuffer(bytes.Bytes(), 0, 1);
    }
    // A blob that loads into no part gives the column's empty geometry rather than an error.
    if (!StrukturHatTeil(s.speicher.GliedTab)) return EmptyText(shape);
    // Set on every call because Z and M can differ from value to value within one column.
    s.writer.SetWriteZ(shape.z);
    s.writer.SetWriteM(shape.m);
    s.writer.WriteStrukturGeometrie(1);
    return WktFromWkb(s.writer.GetBufAsString());
}

// The ring runs xmin,ymin, then xmax,ymin, then xmax,ymax, then xmin,ymax, and back to the start,
// so five points close it. For example, 0 0 10 5 gives (0 0),(10 0),(10 5),(0 5),(0 0). Every Z is
// 0.
ole::Variant RectangleBlob(double xmin, double ymin, double xmax, double ymax) {
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Polygon);
    w.WriteCount(5);
    w.WriteXYZ(xmin, ymin, 0.0);
    w.WriteXYZ(xmax, ymin, 0.0);
    w.WriteXYZ(xmax, ymax, 0.0);
    w.WriteXYZ(xmin, ymax, 0.0);
    w.WriteXYZ(xmin, ymin, 0.0);
    return ole::Variant::FromBytes(w.Bytes().data(), w.Size());
}

} // namespace qz::gmhost
