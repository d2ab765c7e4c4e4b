/*
 * Keeps one table of creatable host classes, each a ProgID, a CLSID and a creator, and serves it
 * three ways: CreateHostObject finds a creator by ProgID, RegisterHostClasses wraps every creator
 * in a class factory registered with COM for in-process use, and WriteHostProgIds writes the
 * ProgID links into the registry. The table is built once, on first use, from fixed entries plus
 * one generated entry per pass-through pipe kind. Registration passes a null journal to every
 * creator, so objects made through COM creation get no journal.
 */
#include "host/application/HostClasses.h"

#include "foundation/util/StringDatei.h"
#include "host/application/SelectSet.h"
#include "host/application/Styles.h"
#include "host/connections/CSSTransformPipe.h"
#include "host/connections/MetadataService.h"
#include "host/connections/Pipes.h"
#include "host/connections/SortPipe.h"
#include "host/connections/SpatialQueryPipe.h"
#include "host/dialogs/FilterDialog.h"
#include "host/geometry/CoordSystem.h"
#include "host/geometry/GeometryEditService.h"
#include "host/geometry/GeometryObjects.h"
#include "host/geometry/GeometryStorageService.h"
#include "host/geometry/RasterGeometry.h"
#include "host/geometry/RasterPropertiesService.h"
#include "host/geometry/ServerTransService.h"
#include "host/outside/QTComponent.h"
#include "platform/gmapi/HostTypeLibraries.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Exception.h"

#include <mutex>

namespace qz::host {

namespace {

// Class factory around a creator; each CreateInstance call makes a fresh object, and the factory
// keeps no lock count.
template <class T> class HostClassFactory final : public ole::ComObject<HostClassFactory<T>, IClassFactory> {
public:
    explicit HostClassFactory(std::function<ole::ComPtr<T>()> create) : create_(std::move(create)) {}
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        return ole::ComBoundary("HostClassFactory", [&] {
            // The query result is returned as is; the local pointer drops its own reference on
            // leaving, so after a successful query the caller holds the object alone.
            ole::ComPtr<T> object = create_();
            return object->QueryInterface(riid, ppvObject);
        });
    }
    // Succeeds without counting; registrations are not revoked in this file, so there is nothing
    // to keep alive.
    HRESULT LockServer(int) { return S_OK; }

private:
    std::function<ole::ComPtr<T>()> create_;
};

template <class T> void RegisterFactory(REFCLSID clsid, std::function<ole::ComPtr<T>()> create) {
    auto factory = ole::MakeComObject<HostClassFactory<T>>(std::move(create));
    // The cookie is discarded, so no CoRevokeClassObject can be issued for this registration;
    // REGCLS_MULTIPLEUSE lets one factory serve every creation request.
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(clsid, factory->GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie)))
        throw Exception("cannot register a host class");
}

CLSID Guid(const char* text) {
    CLSID g{};
    // A malformed CLSID string throws with the text, so a bad table entry fails while the table is
    // built.
    if (!ole::GuidFromString(text, g)) throw Exception(std::string("bad class id ") + text);
    return g;
}

template <class T, class I = IDispatch> HostClass Simple(std::string progId, const char* clsid) {
    return {std::move(progId), Guid(clsid), [](const std::shared_ptr<HostJournal>&) {
                return ole::ComPtr<IDispatch>(static_cast<I*>(ole::MakeComObject<T>().get()));
            }};
}

std::vector<HostClass> MakeTable() {
    using namespace gmapi;
    // Entry order is the table order; CreateHostObject returns the first ProgID match, so an
    // earlier entry would shadow a later one with the same ProgID.
    std::vector<HostClass> t{
        Simple<TGeoPoint, _DGMPoint>("GeoMedia.Point", "{15B1E2C4-4C5B-4DE6-A7A5-7E45F4B2B1C0}"),
        Simple<TGeoVector, _DGMVector>("GeoMedia.Vector", "{8A6F3D9E-2C41-4B7A-9E0D-6B1C5F2A7D83}"),
        Simple<TPointGeometry, DGMPointGeometry>("GeoMedia.PointGeometry",
                                                 "{3D2B8F61-7A9C-4E15-B0D4-91C6E2F7A358}"),
        Simple<TLineGeometry, DGMLineGeometry>("GeoMedia.LineGeometry",
                                               "{C7E41A92-5B3D-4F68-8A1E-2D9F0B6C4E17}"),
        Simple<TPolylineGeometry, DGMPolylineGeometry>("GeoMedia.PolylineGeometry",
                                                       "{52F9D0B3-8E6A-4C21-A7F4-3B5E9C1D6A08}"),
        Simple<TPolygonGeometry, DGMPolygonGeometry>("GeoMedia.PolygonGeometry",
                                                     "{A4C83E17-6D2F-4B95-8C0A-7E1F3D5B9264}"),
        Simple<TBoundaryGeometry, DGMBoundaryGeometry>("GeoMedia.BoundaryGeometry",
                                                       "{6E1B7C58-3A9D-4F02-B6E8-5C4A2D0F1973}"),
        Simple<TGeometryCollection, DGMGeometryCollection>("GeoMedia.GeometryCollection",
                                                           "{F08D5A36-9C1E-4B73-A2D5-8E6B4F0C3A19}"),
        Simple<TRectangleGeometry, DGMRectangleGeometry>("GeoMedia.RectangleGeometry",
                                                         "{2B9E6F14-D73A-4C58-9F1B-0A8C5E3D7261}"),
        Simple<TOrientedPointGeometry, DGMOrientedPointGeometry>("GeoMedia.OrientedPointGeometry",
                                                                 "{9D4A2C87-1F5B-4E36-B8D0-6C3E7A9F2154}"),
        Simple<TTextPointGeometry, DGMTextPointGeometry>("GeoMedia.TextPointGeometry",
                                                         "{E5C17B39-8A4F-4D62-9B0E-3F6D1A8C5742}"),
        Simple<TArcGeometry, DGMArcGeometry>("GeoMedia.ArcGeometry",
                                             "{7F3A9D52-4B1C-4E87-A6D3-0C9E2B5F8A16}"),
        Simple<TCompositePolylineGeometry, DGMCompositePolylineGeometry>(
            "GeoMedia.CompositePolylineGeometry", "{B1D65E83-2C9A-4F47-8E3B-7A0D4C6F1925}"),
        Simple<TCompositePolygonGeometry, DGMCompositePolygonGeometry>(
            "GeoMedia.CompositePolygonGeometry", "{4C8F1A26-E5B3-4D90-A7C2-9B6E0F3D8154}"),
        Simple<TRecordObject, DGMRecordObject>("GeoMedia.RecordObject",
                                               "{D92E4B61-7C3A-4F58-B1D6-2E8A5C0F9B37}"),
        Simple<TAttributeFilterPipe, AttributeFilterPipe>("GeoMedia.AttributeFilterPipe",
                                                          "{83B6C2F1-5A9E-4D07-9C4B-1F7E3A6D2C58}"),
        Simple<TUnionPipe, UnionPipe>("GeoMedia.UnionPipe", "{5E0A9D74-3C6B-4F81-A2E9-8D1B7C4F0A63}"),
        Simple<TEquijoinPipe, EquijoinPipe>("GeoMedia.EquijoinPipe",
                                            "{A7F2C5B8-9E1D-4A36-B0C7-4D3E8F6A1B92}"),
        Simple<TMetadataService, DGMMetadataService>("GMService.MetadataService",
                                                     "{1E6D8B43-F2A7-4C95-8D0B-5A3C9E7F1264}"),
        Simple<TTableProperty, DGMTableProperty>("GMService.TableProperty",
                                                 "{C3A59F1E-6B8D-4072-9E4A-0F2D7B5C8E31}"),
        Simple<TFieldProperty, DGMFieldProperty>("GMService.FieldProperty",
                                                 "{8F4E2D6B-1A3C-4B59-A0E7-6C9D5F3B2A18}"),
        Simple<TGeometryStorageService, DGMGeometryStorageService>("GeoMedia.GeometryStorageService",
                                                                   "{2D7C9A5F-8B4E-4163-B9A0-3E6F1C8D7B45}"),
        {"GeoMedia.GeometryEditService", Guid("{6B3F8E1A-4D92-4C7B-A5E0-9F2C6D1B3A87}"),
         [](const std::shared_ptr<HostJournal>& journal) {
             // The only fixed entry that passes its journal on to the object it makes.
             return ole::ComPtr<IDispatch>(static_cast<_DGMGeometryEditService*>(
                 ole::MakeComObject<TGeometryEditService>(journal).get()));
         }},
        Simple<TLinearStyle, DGMLinearStyle2>("GeoMedia.LinearStyle",
                                              "{F1A8D3C6-2E5B-4907-8C4D-7B0E9A3F6D52}"),
        Simple<TAreaStyle, DGMAreaStyle>("GeoMedia.AreaStyle", "{3C1E5A7D-9B24-4F6E-8A13-D5C7E9B1F405}"),
        Simple<TAnyStyle, DGMAnyStyle>("GeoMedia.AnyStyle", "{3C1E5A7D-9B24-4F6E-8A13-D5C7E9B1F406}"),
        Simple<TGeoMatrix, DGMMatrix>("GeoMedia.Matrix", "{3C1E5A7D-9B24-4F6E-8A13-D5C7E9B1F402}"),
        Simple<TRasterGeometry, DGMRasterGeometry>("GeoMedia.RasterGeometry",
                                                   "{3C1E5A7D-9B24-4F6E-8A13-D5C7E9B1F403}"),
        Simple<TRasterPropertiesService, DGMRasterPropertiesService>(
            "GeoMedia.RasterPropertiesService", "{3C1E5A7D-9B24-4F6E-8A13-D5C7E9B1F404}"),
        Simple<TSpatialQueryConnectionPipe, SpatialQueryConnectionPipe>(
            "GeoMedia.SpatialQueryConnectionPipe", "{9FEEBE00-8BCE-11D2-BFAC-006008A495B4}"),
        Simple<TSortPipe, SortPipe>("GeoMedia.SortPipe", "{4E2B7A91-6C3D-4F58-9A1E-2B7D5C8F3E60}"),
        Simple<TSortKey, SortKey>("GeoMedia.SortKey", "{4E2B7A91-6C3D-4F58-9A1E-2B7D5C8F3E61}"),
        Simple<TSortKeys, SortKeys>("GeoMedia.SortKeys", "{4E2B7A91-6C3D-4F58-9A1E-2B7D5C8F3E62}"),
        Simple<TFilterDialog, DGMFilterDialog>("GMCmdSupt.FilterDialog",
                                               "{3B7E0C25-D1A4-4F96-8E3B-6A2C9F5D0B71}"),
        Simple<TCSSTransformPipe, CSSTransformPipe>("GeoMedia.CSSTransformPipe",
                                                    "{939DA201-0C08-11D0-A1B2-08003601D503}"),
        Simple<TServerTransService, DGMServerTransService>("GeoMedia.ServerTransService",
                                                           "{50265C37-AAE2-4E1F-99C7-EB78BB9B053A}"),
    };
    // The pass-through pipes, one CLSID each (the last two hex digits count them).
    for (std::size_t i = 0; i < kPassThroughPipes.size(); ++i) {
        // Copied into a std::string because the creator lambda below captures it by value and
        // outlives the loop.
        const std::string kind(kPassThroughPipes[i]);
        char clsid[40];
        // The index is printed as two uppercase hex digits at the end, so i = 10 gives ...9C410A}.
        std::snprintf(clsid, sizeof clsid, "{0C5E7A3B-91D4-4F26-8B3A-5D7E2F9C41%02X}",
                      static_cast<unsigned>(i));
        // The ProgID is the shared prefix followed by the kind.
        t.push_back({"GeoMedia." + kind, Guid(clsid),
                     [kind](const std::shared_ptr<HostJournal>&) { return MakePassThroughPipe(kind); }});
    }
    return t;
}

void WriteProgId(const HostClass& c) {
    using registry::HKey;
    using registry::TRegistry;
    const std::string clsid = ole::GuidToString(c.clsid);
    TRegistry reg(HKey::ClassesRoot);
    // If the ProgID key already names this CLSID, nothing is written, so repeated starts leave the
    // registry untouched; a key naming another CLSID is overwritten.
    if (reg.OpenKeyReadOnly(c.progId + "\\CLSID") && reg.ValueExists("") && reg.ReadString("") == clsid)
        return;
    // The read-only key is closed before the same path is reopened for writing.
    reg.CloseKey();
    if (!reg.OpenKey("\\" + c.progId + "\\CLSID", true)) throw Exception("cannot write " + c.progId);
    // Forward link: the ProgID key's default value gets the CLSID.
    reg.WriteString("", clsid);
    reg.CloseKey();
    // Reverse link: the CLSID key's ProgID subkey gets the ProgID; a failure here leaves the
    // forward link already written.
    if (!reg.OpenKey("\\CLSID\\" + clsid + "\\ProgID", true)) throw Exception("cannot write " + c.progId);
    reg.WriteString("", c.progId);
}

} // namespace

const std::vector<HostClass>& HostClassTable() {
    // A function-local static is initialized once, thread-safely, on the first call; every later
    // caller gets the same vector, whose entries keep their addresses for the life of the process.
    static const std::vector<HostClass> table = MakeTable();
    return table;
}

ole::ComPtr<IDispatch> CreateHostObject(std::string_view progId,
                                        const std::shared_ptr<HostJournal>& journal) {
    // Linear search in table order; the first entry matching by IstGleichOhneCase is created with
    // the given journal, and no match gives an empty pointer.
    for (const HostClass& c : HostClassTable())
        if (IstGleichOhneCase(c.progId, progId)) return c.create(journal);
    return {};
}

void RegisterHostClasses() {
    static std::once_flag once;
    // call_once runs the body once; if the body throws, the flag stays unset and the next call
    // runs the body again from the start.
    std::call_once(once, [] {
        // These two are registered by CLSID only and have no table entry, so CreateHostObject
        // cannot make them.
        RegisterFactory<TCoordSystem>(gmapi::CLSID_CoCoordSystem,
                                      [] { return ole::MakeComObject<TCoordSystem>(); });
        RegisterFactory<TQTComponent>(qtapi::CLSID_cQT, [] { return ole::MakeComObject<TQTComponent>(); });
        for (const HostClass& c : HostClassTable())
            RegisterFactory<IDispatch>(c.clsid, [&c] { return c.create(nullptr); });
        gmapi::RegisterHostTypeLibraries();
    });
}

void WriteHostProgIds() {
    // Entries are written in table order; the first failure throws and leaves the remaining
    // ProgIDs unwritten.
    for (const HostClass& c : HostClassTable()) WriteProgId(c);
}

} // namespace qz::host
