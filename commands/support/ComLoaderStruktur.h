#pragma once
// TComLoaderStruktur: reads one of the host's geometry objects, with all its parts, into the
// geometry stores, through the same insert operations as the blob reader, so that a geometry
// taken from the map and one read from its stored blob end up as the same structure.
//
// A geometry's kind is recognised by its late-bound "Type" text; its members are then read
// through the geometry interfaces, one COM call per value. Errors of the objects propagate
// (what was read before stays in the stores); a type that is not recognised adds nothing.
#include "foundation/io/LoaderStruktur.h"
#include "platform/ole/types/Unknown.h"

#include <cstdint>

namespace qz {

class TComLoaderStruktur : public TLoaderStruktur {
public:
    using TLoaderStruktur::Load;
    // Reads oGeometry with FUserFlag := UserFlag. May be called again with other flags to
    // collect several geometries in the same stores; the stores belong to the caller.
    void Load(IDispatch* oGeometry, int32_t UserFlag);

private:
    void LoadGeometryObject(IDispatch* Geometry, int Tiefe);
    void LoadPoints(IDispatch* Points);
    void LoadPolygon(IDispatch* Geometry);
    void LoadRectangle(IDispatch* Geometry);
    void LoadCompositePolygon(IDispatch* Geometry, int Tiefe);
    void LoadBoundary(IDispatch* Geometry, int Tiefe);
    void LoadCollection(IDispatch* Geometry, int Tiefe);
    void LoadLine(IDispatch* Geometry);
    void LoadPolyline(IDispatch* Geometry);
    void LoadArc(IDispatch* Geometry);
    void LoadCompositePolyline(IDispatch* Geometry, int Tiefe);
    void LoadPoint(IDispatch* Geometry);
    void LoadOrientedPoint(IDispatch* Geometry);
    void LoadTextPoint(IDispatch* Geometry);
    // The members of a composite, each continuing the part begun by the caller.
    template <class Composite> void LoadCompositeMembers(IDispatch* Geometry, int Tiefe);
};

} // namespace qz
