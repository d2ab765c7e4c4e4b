/*
 * Describes PClient and PCSS as type libraries built from this program's interface descriptions,
 * and registers both with the process once. Each Make function fills a library record from the
 * library's reference (name, libid, major and minor version) and lists its interfaces. PCSS also
 * declares one creatable class. RegisterHostTypeLibraries hands the two maker functions to the OLE
 * layer inside std::call_once.
 */
#include "platform/gmapi/HostTypeLibraries.h"

#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/LiteralConversion.h"
#include "platform/gdo/NativeSpatialQuery.h"
#include "platform/gdo/Notification.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Document.h"
#include "platform/ole/objects/TypeLibraryCatalogue.h"

#include <mutex>

namespace qz::gmapi {

namespace {

template <class... I> std::vector<ole::InterfaceEntry> Interfaces() {
    // Produces one entry per interface type, in the order given, each pointing at that type's
    // description.
    return {{&ole::InterfaceTypeOf<I>()}...};
}

ole::ComPtr<ITypeLib> MakePClient() {
    static constexpr ole::TypeLibraryRecord record{
        gdo::PClient.name, gdo::PClient.libid, gdo::PClient.majorVersion, gdo::PClient.minorVersion, 0, ""};
    using namespace gdo;
    // PClient gets the GDO interfaces and DGMConnection, with an empty list of classes.
    return ole::MakeTypeLibrary(
        record,
        Interfaces<_IGCollection, GDatabase, GRecordset, GRecordsets, GField, GFields, GTableDef, GTableDefs,
                   GIndex, GIndexes, GError, GErrors, ExtendedPropertySet, IGMProperties, GMProperty,
                   Notification, NativeSpatialQuery, LiteralConversion, DGMConnection>(),
        {});
}

ole::ComPtr<ITypeLib> MakePCSS() {
    static constexpr ole::TypeLibraryRecord record{PCSS.name,         PCSS.libid, PCSS.majorVersion,
                                                   PCSS.minorVersion, 0,          ""};
    return ole::MakeTypeLibrary(record, Interfaces<DGMCoordSystemsMgr>(),
                                {{"CoordSystemsMgr", CLSID_CoordSystemsMgr, "", TYPEFLAG_FCANCREATE,
                                  &ole::InterfaceTypeOf<DGMCoordSystemsMgr>()}});
}

} // namespace

void RegisterHostTypeLibraries() {
    static std::once_flag once;
    // Concurrent first calls wait for one registration, and later calls return at once.
    std::call_once(once, [] {
        ole::RegisterProcessTypeLibrary(gdo::PClient, &MakePClient);
        ole::RegisterProcessTypeLibrary(PCSS, &MakePCSS);
    });
}

} // namespace qz::gmapi
