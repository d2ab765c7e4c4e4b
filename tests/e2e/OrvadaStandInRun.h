#pragma once
// A host for `gmhost run` of GMOrvada's commands over the SQL Server data server on its
// stand-in: a fresh registry with QZGDO and GMOrvada registered, and the database GIS of the
// server SRV\INST holding the temporal product's feature class PARCELS (three rows, key ID,
// identifier record "Table/PARCELS"). The login's password must never reach a transcript.
#include "tests/e2e/GisUserDatabase.h"
#include "tests/e2e/GmHostRun.h"
#include "tests/support/ServerStandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qz::test {

inline constexpr const char* kOrvadaPassword = "ge/heim";

class OrvadaStandInRun : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, GMORVADA_LIBRARY}));
        admin_ = GisUserDatabase(servers_, "GIS", kOrvadaPassword, {"dbo", "OV_System"});
        admin_->ExecSQL(
            "CREATE TABLE dbo.PARCELS (ID INT IDENTITY(1,1) PRIMARY KEY, NAME NVARCHAR(50), GEOM geometry)");
        admin_->ExecSQL("INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
                        "GEOMETRY_TYPE, SRID, QGIS_PKEY) VALUES ('dbo', 'PARCELS', 'GEOM', 'MULTIPOLYGON', "
                        "31256, 'ID')");
        admin_->ExecSQL("INSERT INTO dbo.PARCELS (NAME) VALUES ('a'), ('b'), ('c')");
        admin_->ExecSQL(
            "CREATE TABLE OV_System.Orvada_Kennung (View_Schema TEXT, View_Name TEXT, Orvada_Kennung TEXT)");
        admin_->ExecSQL("INSERT INTO OV_System.Orvada_Kennung VALUES ('dbo', 'PARCELS', 'Table/PARCELS')");
    }

    // The data server's settings and its connection Kataster, first lines of a workspace.
    static std::string KatasterConnection() {
        return std::string("setting SOFTWARE\\Brendholt\\QZGDO EPSGFolder " QZ_CATALOG_DIR "/\n"
                           "connection Kataster type=QZGDO.SQLServer location=GIS "
                           "connect=\"SRV\\INST@gis_user@") +
               kOrvadaPassword + "@GIS@dbo@@\"\n";
    }

    ServerStandIn servers_;
    std::unique_ptr<server::ServerConnection> admin_; // set-up connection, not logged
};

} // namespace qz::test
