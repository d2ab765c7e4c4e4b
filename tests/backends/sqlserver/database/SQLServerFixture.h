#pragma once
// A SQL Server database object over a stand-in server of its own: a fresh registry (the
// settings at their defaults, statements logged, the generated coordinate-system catalogue)
// with the host's Access data server, a fresh server folder with the database "GIS" of server "SRV\INST", the
// login gis_user / secret whose default schema is "dbo", the metadata tables and the log tables.
#include "backends/sqlserver/SQLServer.h"
#include "backends/sqlserver/SQLServerStandIn.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "host/access/AccessDataServer.h"
#include "host/application/HostClasses.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/ole/values/Variant.h"
#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/ServerStandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qz::test {

// The database class with its protected state in view.
class TSQLServerProbe : public TSQLServer {
public:
    using TSQLServer::FDefaultCSS;
    using TSQLServer::FDisableModLog;
    using TSQLServer::FModLogT;
    using TSQLServer::FReadOnly;
    using TSQLServer::FSchemaUpdatable;
    using TSQLServer::FVTAttProp;
    using TSQLServer::FVTFieldLookup;
    using TSQLServer::FVTGAlias;
    using TSQLServer::FVTGeomProp;
    using TSQLServer::FVTGFeatures;
};

inline constexpr const char* kServer = "SRV\\INST";
inline constexpr const char* kPassword = "s3cr3t-Pa55";

// One statement of the log as the test compares it: the text and its parameters.
inline std::string Shown(const dac::LoggedStatement& s) {
    std::string text = s.sql;
    for (const auto& [name, value] : s.params) text += " |" + name + "=" + value;
    return text;
}

class SQLServerFixture : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        host::RegisterHostClasses();
        host::RegisterAccessDataServer();
        registry::TRegistry reg(registry::HKey::CurrentUser);
        reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true);
        reg.WriteString("Debug", "True");
        reg.WriteString("EPSGFolder", QZ_CATALOG_DIR "/");
        registry::TRegistry ov(registry::HKey::CurrentUser);
        ov.OpenKey("\\SOFTWARE\\Brendholt\\Orvada\\Diverses", true);
        ov.WriteString("cOV_TRANSACTIONEDIT", transactionEdit_ ? "True" : "False");
        ov.WriteString("cOV_GEOM_MBR_FIELDS", mbrFields_ ? "True" : "False");
        ResetOrvadaSettings();
        admin_ = servers_.CreateDatabase(kServer, "GIS", {"dbo", "OV_System"});
        admin_->StoreLogin("gis_user", server::ServerAuthentication::Server, kPassword);
        InstallSQLServerCatalog(*admin_, version_);
        AddPrincipal(*admin_, "gis_user", "gis_user", "dbo");
        admin_->ExecSQL("CREATE TABLE OV_System.Orvada_Kennung (View_Schema TEXT, View_Name TEXT, "
                        "Orvada_Kennung TEXT)");
    }
    void TearDown() override {
        admin_.reset();
        ServerSettings() = TServerSettings{};
        ResetOrvadaSettings();
        TempRegistry::TearDown();
    }

    // The usual store: metadata table, log tables, a registered geometry table with a point.
    void Standard() {
        CreateGeometryColumnsTable(*admin_);
        CreateLogTables(*admin_, "dbo");
        admin_->ExecSQL("CREATE TABLE dbo.PARCELS (ID INT IDENTITY(1,1) PRIMARY KEY, NAME NVARCHAR(50), "
                        "GEOM geometry, GEOM_A FLOAT)");
        admin_->ExecSQL("CREATE TABLE dbo.streets (street_no NVARCHAR(10) PRIMARY KEY, label NVARCHAR(40), "
                        "opened date)");
        admin_->ExecSQL("INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
                        "GEOMETRY_TYPE, SRID, QGIS_PKEY, TOLERANCE, VERSION, GEOM_AREA) VALUES ('dbo', "
                        "'PARCELS', 'GEOM', 'MULTIPOLYGON', 31256, 'ID', 0.001, 2, 'GEOM_A')");
    }

    static std::string Connect(const std::string& user = "gis_user", const std::string& schema = "",
                               const std::string& rest = "@") {
        return std::string(kServer) + "@" + user + "@" + (user.empty() ? "" : kPassword) + "@GIS@" + schema +
               "@" + rest;
    }

    ole::ComPtr<TSQLServerProbe> Open(const std::string& connect = Connect()) {
        ole::ComPtr<TSQLServerProbe> db = ole::MakeComObject<TSQLServerProbe>();
        db->OpenDatabase("GIS", ole::Variant(), ole::Variant(), ole::Variant(),
                         ole::Variant::FromString(connect));
        return db;
    }

    static std::vector<std::string> Log(TSQLServer& db) {
        std::vector<std::string> shown;
        for (const dac::LoggedStatement& s : db.Connection().Log()) shown.push_back(Shown(s));
        return shown;
    }
    static bool LogHolds(TSQLServer& db, const std::string& text) {
        for (const dac::LoggedStatement& s : db.Connection().Log())
            if (Shown(s).find(text) != std::string::npos) return true;
        return false;
    }
    // The first column of the first row the stand-in answers, as text ("" for none).
    std::string Ask(const std::string& sql) {
        dac::Query q(*admin_);
        q.SQL().SetText(sql);
        q.Open();
        return q.Eof() || q.Fields(0).IsNull() ? std::string() : q.Fields(0).AsString();
    }

    test::ServerStandIn servers_;
    std::unique_ptr<server::ServerConnection> admin_;
    std::string version_ = "15.0.2000.5";
    bool transactionEdit_ = false;
    bool mbrFields_ = false;
};

} // namespace qz::test
