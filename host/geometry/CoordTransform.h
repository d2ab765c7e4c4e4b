#pragma once
// Moving coordinates between two coordinate systems of the EPSG register through PROJ, for
// the transform pipe and the server transformation service.
//
// The host knows a system by its EPSG code: a coordinate-system GUID of the host's EPSG form
// (EpsgCoordSystemGuid) names it, and a geometry field whose GUID is of another form names
// it by its data server's "SRID" property (the GeoPackage srs_id, which is the EPSG code in
// files that GDAL writes). Coordinates are in GIS order (x east, y north), whatever axis
// order the register gives the system. Between equal systems, or when either side has no
// system, nothing is transformed.
#include "foundation/blob/GeometryBlob.h"
#include "platform/ole/types/ComPtr.h"

#include <memory>
#include <optional>
#include <string_view>

namespace qz::gdo {
struct GField;
}

namespace qz::host {

class CoordTransform {
public:
    // Identity when either code is missing or both are equal; raises qz::Exception when PROJ
    // knows no operation between the two.
    CoordTransform(std::optional<int> from, std::optional<int> to);
    ~CoordTransform();
    CoordTransform(const CoordTransform&) = delete;
    CoordTransform& operator=(const CoordTransform&) = delete;

    bool IsIdentity() const { return !pj_; }
    std::optional<int> From() const { return from_; }
    std::optional<int> To() const { return to_; }

    // Raises qz::Exception for a coordinate that is not finite or that PROJ cannot move.
    void Apply(XYZ& point) const;
    // Every coordinate of a decoded blob; an arc keeps its sweep, its radius scaled as its
    // chord is. A raster is refused unless this is the identity.
    void Apply(BlobGeometry& geometry) const;
    // A geometry object in place, through the geometry interfaces (the host's points are live).
    void ApplyInPlace(IDispatch* geometry) const;

private:
    struct Context;
    std::optional<int> from_, to_;
    std::unique_ptr<Context> context_;
    void* pj_ = nullptr; // PJ*
};

// The EPSG code of a GUID of the host's EPSG form; none for any other text.
std::optional<int> EpsgCodeOfGuid(std::string_view guid);

// The system of a coordinate-system manager (DGMCoordSystemsMgr): none when it holds no
// system; raises qz::Exception for a system the host cannot place in the EPSG register.
std::optional<int> EpsgCodeOfManager(IDispatch* coordSystemsMgr);

// The system of a geometry field: none when it has none; raises for one the host cannot place.
std::optional<int> EpsgCodeOfField(gdo::GField* field);

} // namespace qz::host
