#pragma once
// "GeoMedia.ServerTransService": a path between a coordinate-system manager's system (the
// document's) and a geometry field's (GetAltCoordSystemPath), and geometry objects moved
// along it in place (TransformGeometry). Systems are placed as CoordTransform.h says; a
// path between equal systems, or to or from a field without a system, changes nothing.
#include "host/common/ComOut.h"
#include "host/geometry/CoordTransform.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/objects/ComObject.h"

#include <memory>

namespace qz::host {

// The path object: which systems it joins, for the transcript and the tests.
struct IAltCoordSystemPath : IDispatch {
    QZ_INTERFACE(IAltCoordSystemPath, IDispatch, "{6F0B2D4E-93A1-4C57-8E26-B1D45A7C03F9}");
    QZ_DISPATCH(IAltCoordSystemPath);
    // "EPSG:31287 -> EPSG:31256", or "identity".
    virtual HRESULT get_Description(BSTR* value) = 0; // entry 7

protected:
    ~IAltCoordSystemPath() = default;
};

class TAltCoordSystemPath final
    : public ole::ComObject<TAltCoordSystemPath, IAltCoordSystemPath, ISupportErrorInfo> {
public:
    explicit TAltCoordSystemPath(std::shared_ptr<const CoordTransform> t) : transform_(std::move(t)) {}
    const CoordTransform& Transform() const { return *transform_; }
    HRESULT get_Description(BSTR* value) override;

private:
    std::shared_ptr<const CoordTransform> transform_;
};

class TServerTransService final
    : public ole::ComObject<TServerTransService, gmapi::DGMServerTransService, ISupportErrorInfo> {
public:
    HRESULT raw_GetAltCoordSystemPath(IDispatch* coordSystemsMgr, IDispatch* field,
                                      IDispatch** path) override;
    HRESULT raw_TransformGeometry(IDispatch* path, IDispatch* geometry) override;
};

} // namespace qz::host
