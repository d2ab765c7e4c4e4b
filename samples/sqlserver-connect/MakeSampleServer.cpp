// Prepares the stand-in SQL Server that samples/sqlserver-connect.txt connects to: the server
// "SRV\GIS" with its database "GIS" in the server folder given (what QZ_SERVER_DIR names when
// gmhost runs), the login "gis_user" with the stand-in's demo password, the metadata table,
// the modification log and its procedure, and two feature classes in EPSG:31256.
//   make-sample-server <server folder>
// An existing sample database is replaced.
#include "backends/sqlserver/SQLServerStandIn.h"
#include "platform/dac/Param.h"
#include "platform/rtl/Exception.h"
#include "platform/server/ServerConnection.h"
#include "platform/server/ServerDirectory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kServer = "SRV\\GIS";
constexpr const char* kDatabase = "GIS";
constexpr const char* kUser = "gis_user";
// A demo account of a stand-in server in the build folder, named in the README.
constexpr const char* kDemoPassword = "Demo-Stand-In-1";
constexpr int32_t kSrid = 31256;

void PutInt(std::string& s, int32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}
void PutDouble(std::string& s, double v) {
    s.append(reinterpret_cast<const char*>(&v), 8);
}

// SQL Server's serialisation of a point, and of a polygon of one ring.
std::string Point(double x, double y) {
    std::string s;
    PutInt(s, kSrid);
    s += '\x01';
    s += '\x0C';
    PutDouble(s, x);
    PutDouble(s, y);
    return s;
}
std::string Square(double x, double y, double d) {
    const double corners[5][2] = {{x, y}, {x + d, y}, {x + d, y + d}, {x, y + d}, {x, y}};
    std::string s;
    PutInt(s, kSrid);
    s += '\x01';
    s += '\x04';
    PutInt(s, 5);
    for (const auto& c : corners) {
        PutDouble(s, c[0]);
        PutDouble(s, c[1]);
    }
    PutInt(s, 1); // one figure: an exterior ring from point 0
    s += '\x02';
    PutInt(s, 0);
    PutInt(s, 1); // one shape: a polygon of that figure
    PutInt(s, -1);
    PutInt(s, 0);
    s += '\x03';
    return s;
}

void Register(qz::server::ServerConnection& admin, const std::string& table, const std::string& type) {
    qz::dac::ParamList p;
    p.CreateParam("t").SetAsString(table);
    p.CreateParam("g").SetAsString(type);
    p.CreateParam("s").SetAsInteger(kSrid);
    admin.ExecSQL(
        "INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
        "GEOMETRY_TYPE, SRID, QGIS_XMIN, QGIS_YMIN, QGIS_XMAX, QGIS_YMAX, QGIS_PKEY, TOLERANCE, "
        "VERSION) VALUES ('dbo', :t, 'GEOM', :g, :s, -115000, 130000, 160000, 440000, 'ID', 0.001, 6)",
        p);
}

void Insert(qz::server::ServerConnection& admin, const std::string& sql, const std::string& name,
            const std::string& geometry) {
    qz::dac::ParamList p;
    p.CreateParam("n").SetAsString(name);
    p.CreateParam("g").SetAsBytes(geometry);
    admin.ExecSQL(sql, p);
}

void Make(const std::string& folder) {
    std::filesystem::create_directories(folder);
    ::setenv("QZ_SERVER_DIR", folder.c_str(), 1);
    const qz::server::ServerDirectory servers;
    try {
        std::error_code ec;
        std::filesystem::remove_all(servers.ServerFolder(kServer), ec);
    } catch (const qz::Exception&) {
        // No such server yet.
    }

    qz::server::ServerConnection admin(servers.CreateDatabase(kServer, kDatabase));
    for (const char* schema : {"dbo", "OV_System"}) admin.AttachSchema(schema);
    admin.Connect();
    admin.SetLogging(false);
    admin.StoreLogin(kUser, qz::server::ServerAuthentication::Server, kDemoPassword);
    qz::InstallSQLServerCatalog(admin);
    qz::AddPrincipal(admin, kUser, kUser, "dbo");
    admin.ExecSQL(
        "CREATE TABLE OV_System.Orvada_Kennung (View_Schema TEXT, View_Name TEXT, Orvada_Kennung TEXT)");
    qz::CreateGeometryColumnsTable(admin);
    qz::CreateLogTables(admin, "dbo");
    qz::CreateLogProcedure(admin, "dbo");

    admin.ExecSQL("CREATE TABLE dbo.PARCELS (ID INT IDENTITY(1,1) PRIMARY KEY, PARCEL_NO NVARCHAR(20), "
                  "GEOM geometry)");
    Register(admin, "PARCELS", "POLYGON");
    const char* parcels[] = {"101/1", "101/2", "102"};
    for (int i = 0; i < 3; ++i)
        Insert(admin, "INSERT INTO dbo.PARCELS (PARCEL_NO, GEOM) VALUES (:n, :g)", parcels[i],
               Square(1000.0 + 60.0 * i, 340000.0, 50.0));
    admin.ExecSQL(
        "CREATE TABLE dbo.WELLS (ID INT IDENTITY(1,1) PRIMARY KEY, NAME NVARCHAR(40), GEOM geometry)");
    Register(admin, "WELLS", "POINT");
    Insert(admin, "INSERT INTO dbo.WELLS (NAME, GEOM) VALUES (:n, :g)", "Brunnen Nord",
           Point(1025.0, 340040.0));
    Insert(admin, "INSERT INTO dbo.WELLS (NAME, GEOM) VALUES (:n, :g)", "Brunnen Ost",
           Point(1145.0, 340010.0));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <server folder>\n", argv[0]);
        return 2;
    }
    try {
        Make(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
