#pragma once
// "GeoMedia.GeometryStorageService": a geometry field's stored value (the geometry blob)
// and the host's geometry objects, both ways, through the foundation's blob reader and
// writer (the blob's value form, BlobGeometry); there is no second decoder here.
#include "foundation/blob/GeometryBlob.h"
#include "host/common/ComOut.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/objects/ComObject.h"

namespace qz::host {

// The host's geometry object of one decoded blob (a raster geometry for a raster blob).
ole::ComPtr<IDispatch> GeometryObjectOf(const BlobGeometry& geometry);

// The value form of any geometry object, read through the geometry interfaces by its "Type".
// Objects nested deeper than the blob allows (a collection holding itself, say) are refused.
BlobGeometry BlobGeometryOf(IDispatch* geometry);

class TGeometryStorageService final
    : public ole::ComObject<TGeometryStorageService, gmapi::DGMGeometryStorageService, ISupportErrorInfo> {
public:
    HRESULT raw_GeometryToStorage(IDispatch* geometry, VARIANT* storage) override;
    HRESULT raw_StorageToGeometry(VARIANT storage, IDispatch** geometry) override;
    HRESULT raw_CoordSystemReference(IDispatch* coordSystem, VARIANT* reference) override;
};

} // namespace qz::host
