#pragma once
// A topology command run by `gmhost run` over one GeoPackage that ogr2ogr writes: the data
// server and the topology library registered into a fresh registry, the workspace naming the
// file as connection "Daten", the result read back with GDAL.
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/e2e/GmHostRun.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace qz::test {

inline constexpr const char* kIntersection = "QZGMVevaDevev.QZGMBuildIntersections";

// The input layer dialog for one layer: connection, class, all its fields, OK.
inline std::string Auswahl(const std::string& klasse) {
    return "form \"Feature Select\"\n  pick cbConnection Daten\n  pick cbFeatureClass " + klasse +
           "\n  click btAlle\n  click btOK\nend\n";
}

class GmHostTopologyRun : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, QZ_TOPOLOGY_LIBRARY}));
        gpkg = files.Dir() + "daten.gpkg";
    }

    // The run of a command over the GeoPackage as connection "Daten", the document in the
    // system `coordsystem` names (none when empty).
    CommandResult Run(const char* progId, const std::string& coordsystem, const std::string& script) {
        const std::string ws = files.Dir() + "ws.txt", sc = files.Dir() + "script.txt";
        std::ofstream out(ws);
        if (!coordsystem.empty()) out << "coordsystem " << coordsystem << "\n";
        out << "connection Daten type=QZGDO.GeoPackage location=" << gpkg << " mode=1\n";
        out.close();
        std::ofstream(sc) << script;
        return RunFiles(progId, ws, sc);
    }

    // One value of a query on the file, through GDAL's SQLite dialect.
    std::string Sql(const std::string& statement) {
        return RunCommand("ogrinfo -ro -q -dialect SQLite -sql " + ShellQuote(statement) + " " +
                          ShellQuote(gpkg))
            .output;
    }

    GPFolder files;
    std::string gpkg;
};

} // namespace qz::test
