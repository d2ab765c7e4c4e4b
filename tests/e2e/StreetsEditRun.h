#pragma once
// `gmhost run` of GMOrvada's editing commands over the SQL Server data server on the server
// stand-in: the databases GIS1 and GIS2 of SRV\INST, each with the table STREETS (key
// STREET_NO, label "alt"), and a GeoPackage with the layer punkte. The workspace opens K1 on
// GIS1, K2 on GIS2, a closed connection Zu on GIS1 and GP on the GeoPackage.
#include "tests/e2e/GisUserDatabase.h"
#include "tests/e2e/GmHostRun.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::test {

inline constexpr const char* kStreetsPassword = "geheim";

class StreetsEditRun : public GmHostRun {
protected:
    // `rows` are the values STREETS is filled with in both databases.
    explicit StreetsEditRun(std::string rows) : rows_(std::move(rows)) {}

    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, GMORVADA_LIBRARY}));
        for (const char* db : {"GIS1", "GIS2"}) {
            auto admin = GisUserDatabase(servers_, db, kStreetsPassword);
            admin->ExecSQL(
                "CREATE TABLE dbo.STREETS (STREET_NO NVARCHAR(10) PRIMARY KEY, LABEL NVARCHAR(40))");
            admin->ExecSQL("INSERT INTO dbo.STREETS VALUES " + rows_);
            admins_.push_back(std::move(admin));
        }
        gpkg_ = files_.Dir() + "kataster.gpkg";
        files_.AddLayer(gpkg_, "punkte", "WKT,nr\n\"POINT(1 2)\",7\n", "EPSG:31256", "-nlt POINT");
    }

    // Without the data server only the GeoPackage is connected.
    std::string Workspace(bool transactionEdit = true, bool withDataServer = true) const {
        std::string ws = "setting SOFTWARE\\Brendholt\\QZGDO EPSGFolder " QZ_CATALOG_DIR "/\n"
                         "setting SOFTWARE\\Brendholt\\Orvada\\Diverses cOV_TRANSACTIONEDIT " +
                         std::string(transactionEdit ? "True" : "False") + "\n";
        ws += "connection GP type=QZGDO.GeoPackage location=" + gpkg_ + "\n";
        if (withDataServer) {
            for (const char* db : {"GIS1", "GIS2"})
                ws += std::string("connection K") + db[3] + " type=QZGDO.SQLServer location=" + db +
                      " connect=\"SRV\\INST@gis_user@" + kStreetsPassword + "@" + db + "@dbo@@\"\n";
            ws += "connection Zu type=QZGDO.SQLServer location=GIS1 status=0 connect=\"SRV\\INST@gis_user@" +
                  std::string(kStreetsPassword) + "@GIS1@dbo@@\"\n";
        }
        return ws;
    }

    ServerStandIn servers_;
    GPFolder files_;
    std::string gpkg_;
    std::vector<std::unique_ptr<server::ServerConnection>> admins_; // set-up connections, GIS1 and GIS2
    std::string rows_;
};

} // namespace qz::test
