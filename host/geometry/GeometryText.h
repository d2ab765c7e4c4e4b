#pragma once
// The well-known text of a geometry, spelt as GDAL spells it: a GeoMedia blob goes through
// the geometry stores to ISO WKB (TBlobToWKB: the blob's structure kept, arcs as circular
// strings, composites as compound curves, rings the way round the stores keep them) and
// GDAL's OGR geometry API writes that as ISO WKT. gmhost prints records with it as ogr2ogr
// writes them, and the transcript shows with it what a command drew.
//
// A blob has no M and always a Z: whether the text has Z and M is the caller's word (a
// field's WRITEZ and WRITEM, which a data server may give per value).
#include "foundation/blob/GeometryBlob.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/io/BlobToWKB.h"
#include "platform/ole/types/OleTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::host {

struct GeometryShape {
    int32_t gdoType = GDOGeometryType::AnySpatial; // the field's SubType: the GDO geometry type
    bool z = false;                                // the value has Z (WRITEZ)
    bool m = false;                                // the value has M (WRITEM)
};

class GeometryText {
public:
    // The ISO WKT of a field value: "" for Null; for Empty (the data server's empty
    // geometry) the empty geometry of the column's type. Raises on a malformed blob.
    std::string Text(const VARIANT& value, const GeometryShape& shape);
    // The ISO WKB of a field value, Z and M as the shape says: no bytes for Null, for Empty and
    // for a blob that holds no part; valid until the next call. Raises on a malformed blob.
    std::string_view Wkb(const VARIANT& value, const GeometryShape& shape);
    // The ISO WKT of a blob: the empty geometry of the column's type when it holds no part.
    std::string BlobText(std::string_view blob, const GeometryShape& shape);

    // The empty geometry of the column's type, as GDAL writes it ("POINT Z EMPTY").
    static std::string EmptyText(const GeometryShape& shape);
    // ISO WKB to ISO WKT through OGR; raises when OGR does not read it.
    static std::string WktFromWkb(std::string_view wkb);

private:
    TBlobToWKB wkb_;
};

// The text of a geometry the host holds, X and Y, for the transcript.
std::string WktOf(const BlobGeometry& geometry);

// Room for RealText15's text.
inline constexpr std::size_t kRealTextSize = 32;

// A real as printf's %.15g writes it (GDAL's text of a real), without printf's parsing of
// the format and its locale look-ups, into First (kRealTextSize characters); returns its end.
char* RealText15(char* first, double value);

} // namespace qz::host
