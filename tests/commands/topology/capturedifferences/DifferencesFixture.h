#pragma once
// Two GeoPackages written by ogr2ogr, a source ("Quelle", connection Q) and a target
// ("Ziel", connection Z), opened through the GeoPackage data server in this process under a
// host with an open document; the target read back through ogr2ogr, independent of the code
// under test.
#include "backends/geopackage/GeoPackage.h"
#include "host/access/AccessDataServer.h"
#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "host/connections/Connection.h"
#include "platform/ole/activation/Activation.h"
#include "platform/registry/Registry.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/InProcessClass.h"
#include "typelibs/QZGDO_TLB.h"

#include <string>

namespace qz::test {

class DifferencesFixture : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        host::RegisterHostClasses();
        host::RegisterAccessDataServer();
        ASSERT_TRUE(RegisterInProcess<TGeoPackage>(QZGDO_TLB::GeoPackage.clsid, "QZGDO.GeoPackage"));
    }

    std::string Quelle() const { return folder.Dir() + "quelle.gpkg"; }
    std::string Ziel() const { return folder.Dir() + "ziel.gpkg"; }

    // Layers from CSV text "WKT,NR,NAME\n..." (types detected, empty fields null).
    void Layers(const std::string& quelleCsv, const std::string& zielCsv) {
        const std::string options = "-oo AUTODETECT_TYPE=YES -oo EMPTY_STRING_AS_NULL=YES";
        folder.AddLayer(Quelle(), "quelle", quelleCsv, "EPSG:31256", options);
        folder.AddLayer(Ziel(), "ziel", zielCsv, "EPSG:31256", options);
    }

    // The host over both files, connections Q and Z read-write.
    void Open() {
        app = ole::MakeComObject<host::TGMApplication>();
        host::TGMDocument& doc = app->OpenDocument();
        quelle = doc.AddConnection({"Q", "QZGDO.GeoPackage", Quelle(), "", 1, {}}, 1);
        ziel = doc.AddConnection({"Z", "QZGDO.GeoPackage", Ziel(), "", 1, {}}, 1);
    }

    // A layer as ogr2ogr reads it: "WKT,NR,NAME" lines in key order.
    std::string Dump(const std::string& gpkg, const std::string& layer) const {
        const CommandResult r =
            RunCommand("ogr2ogr -f CSV /vsistdout/ " + ShellQuote(gpkg) + " -sql " +
                       ShellQuote("SELECT * FROM \"" + layer + "\" ORDER BY NR") + " -lco GEOMETRY=AS_WKT");
        return r.output;
    }

    // An SQL statement run by the sqlite3 shell on a file.
    static void Sql(const std::string& gpkg, const std::string& sql) {
        const CommandResult r = RunCommand("sqlite3 " + ShellQuote(gpkg) + " " + ShellQuote(sql));
        ASSERT_EQ(r.status, 0) << r.output;
    }

    // Lets go of the host and its connections, so that the files can be read by others.
    void Close() {
        quelle = nullptr;
        ziel = nullptr;
        app = nullptr;
    }

    GPFolder folder;
    ole::ComPtr<host::TGMApplication> app;
    ole::ComPtr<host::TGMConnection> quelle, ziel;
};

} // namespace qz::test
