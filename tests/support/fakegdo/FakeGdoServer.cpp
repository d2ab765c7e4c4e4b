// The fake data server as a library of its own, for runs of the command-line host: the five
// classes of FakeDatabase.h, registered by DllRegisterServer under their ProgIDs.
#include "platform/comserver/ComModule.h"
#include "platform/comserver/ServerExports.h"
#include "tests/support/fakegdo/FakeDatabase.h"

namespace {

using qz::comserver::ClassRegistrar;

// Each creation request builds a new database of the chosen kind and hands back the interface
// asked for by riid, with QueryInterface's result as the call's result.
qz::comserver::CreateFunction Creator(bool dataServer) {
    return [dataServer](REFIID riid, void** ppv) {
        return qz::test::MakeFakeDatabase(dataServer)->QueryInterface(riid, ppv);
    };
}

// The type library record registered alongside the classes, under a GUID of its own.
constexpr qz::comserver::TypeLibraryRecord kTypeLibrary{
    "QZFakeGDO", MakeGuid("{4E1D8A37-0B6C-4F29-A3E1-7C5D9B2F6A1F}"), 1, 0, 0x409, "QZFakeGDO Bibliothek"};
const qz::comserver::TypeLibraryRegistrar typeLibrary(kTypeLibrary);

// Four records create the data-server kind under their ProgIDs; only Access.GDatabase creates the
// plain GDatabase kind, the same pairing RegisterFakeDataServersInProcess uses for in-process
// runs.
const ClassRegistrar sqlServer{{.clsid = qz::test::CLSID_FakeSQLServer,
                                .progId = "QZGDO.SQLServer",
                                .description = "SQLServer Objekt",
                                .create = Creator(true)}};
const ClassRegistrar geoPackage{{.clsid = qz::test::CLSID_FakeGeoPackage,
                                 .progId = "QZGDO.GeoPackage",
                                 .description = "GeoPackage Objekt",
                                 .create = Creator(true)}};
const ClassRegistrar oracleO{{.clsid = qz::test::CLSID_FakeOracleO,
                              .progId = "QZGDO.OracleO",
                              .description = "OracleO Objekt",
                              .create = Creator(true)}};
const ClassRegistrar oracleR{{.clsid = qz::test::CLSID_FakeOracleR,
                              .progId = "QZGDO.OracleR",
                              .description = "OracleR Objekt",
                              .create = Creator(true)}};
const ClassRegistrar access{{.clsid = qz::test::CLSID_FakeAccess,
                             .progId = "Access.GDatabase",
                             .description = "GDatabase Objekt",
                             .create = Creator(false)}};

} // namespace

QZ_SERVER_EXPORTS(qz::comserver::KeepResult)
