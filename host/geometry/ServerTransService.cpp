/*
 * Implements the coordinate-transformation service. GetAltCoordSystemPath builds a CoordTransform
 * from the EPSG codes of a coordinate-system manager and of a geometry field, and wraps it in a
 * TAltCoordSystemPath. TransformGeometry accepts such a path and applies its transform to a
 * geometry in place. The transform is held as a shared, read-only object by the path.
 */
#include "host/geometry/ServerTransService.h"

#include "platform/gdo/GField.h"

#include <string>

namespace qz::host {

namespace {
constexpr const char* kSource = "GeoMedia.ServerTransService";
} // namespace

HRESULT TAltCoordSystemPath::get_Description(BSTR* value) {
    return HostCall("GeoMedia.AltCoordSystemPath", [&] {
        // transform_ is never null for paths made by raw_GetAltCoordSystemPath. From and To are
        // read only for a non-identity transform.
        const CoordTransform& t = *transform_;
        HandOutText(t.IsIdentity()
                        ? std::string("identity")
                        : "EPSG:" + std::to_string(*t.From()) + " -> EPSG:" + std::to_string(*t.To()),
                    value);
    });
}

HRESULT TServerTransService::raw_GetAltCoordSystemPath(IDispatch* coordSystemsMgr, IDispatch* field,
                                                       IDispatch** path) {
    return HostCall(kSource, [&] {
        if (!path) throw Exception("null out pointer");
        *path = nullptr;
        if (!coordSystemsMgr) throw Exception("no coordinate-system manager");
        ole::ComPtr<gdo::GField> geometryField =
            VariantObject<gdo::GField>(ole::Variant::FromDispatch(field));
        if (!geometryField) throw Exception("no geometry field");
        // The manager's code is passed first and the field's code second.
        auto t = std::make_shared<const CoordTransform>(EpsgCodeOfManager(coordSystemsMgr),
                                                        EpsgCodeOfField(geometryField.get()));
        HandOut(ole::ComPtr<IDispatch>(static_cast<IAltCoordSystemPath*>(
                    ole::MakeComObject<TAltCoordSystemPath>(std::move(t)).get())),
                path);
    });
}

HRESULT TServerTransService::raw_TransformGeometry(IDispatch* path, IDispatch* geometry) {
    return HostCall(kSource, [&] {
        ole::ComPtr<IAltCoordSystemPath> p;
        // Only objects answering this host's IAltCoordSystemPath IID are accepted. The static_cast
        // that follows relies on the object being a TAltCoordSystemPath.
        if (!path || FAILED(path->QueryInterface(ole::IidOf<IAltCoordSystemPath>(), p.outVoid())) || !p)
            throw Exception("no coordinate-system path of this host");
        static_cast<TAltCoordSystemPath*>(p.get())->Transform().ApplyInPlace(geometry);
    });
}

const ole::DispatchTable<IAltCoordSystemPath>& IAltCoordSystemPath::Dispatch() {
    // The table maps the name "Description" with DISPID 1 to its getter. It is built once, on the
    // first call.
    static const ole::DispatchTable<IAltCoordSystemPath> table{
        ole::PropGet("Description", 1, &IAltCoordSystemPath::get_Description)};
    return table;
}

} // namespace qz::host
