#pragma once
// The well-known text of a geometry value read through GDO: the GeoMedia blob is loaded
// into the geometry stores, written out as ISO WKB by the WKB writer as the blob's
// structure gives it (a collection of one area a multi-polygon, of points, lines and
// areas a geometry collection, arcs as circular strings and composites as compound
// curves) and turned into ISO WKT by GDAL's OGR geometry API, so the text is spelt as
// GDAL spells it.
//
// A blob has no M and always a Z: whether the text has Z and M is the field's word
// (WRITEZ, WRITEM), which a data server may give per value.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ole/Variant.h"

namespace qz::gmhost {

struct GeometryShape {
    int32_t gdoType = 0; // the field's SubType: the GDO geometry type
    bool z = false;      // the value has Z (WRITEZ)
    bool m = false;      // the value has M (WRITEM)
};

class GeometryWkt {
public:
    GeometryWkt();
    ~GeometryWkt();
    GeometryWkt(const GeometryWkt&) = delete;
    GeometryWkt& operator=(const GeometryWkt&) = delete;

    // The ISO WKT of a field value: "" for Null; for Empty (the data server's empty
    // geometry) the empty geometry of the column's type. Raises on a malformed blob.
    std::string Text(const VARIANT& value, const GeometryShape& shape);

    // The empty geometry of the column's type, as GDAL writes it ("POINT Z EMPTY").
    static std::string EmptyText(const GeometryShape& shape);

    // ISO WKB to ISO WKT through OGR; raises when OGR does not read it.
    static std::string WktFromWkb(const std::string& wkb);

private:
    struct Stores;
    std::unique_ptr<Stores> stores_;
};

// A GeoMedia polygon blob of the rectangle, as a spatial filter for a recordset.
ole::Variant RectangleBlob(double xmin, double ymin, double xmax, double ymax);

} // namespace qz::gmhost
