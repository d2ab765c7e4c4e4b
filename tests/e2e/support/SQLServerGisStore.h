#pragma once
// The GIS database on a stand-in SQL Server as the end-to-end tests set it up before the host
// connects: gis_user's login in dbo, the catalogue, the temporal product's identifier table,
// the geometry-columns table and the modification log with its procedure. Geometries go in as
// SQL Server serialises them.
#include "backends/sqlserver/SQLServerStandIn.h"
#include "platform/dac/Param.h"
#include "platform/server/ServerConnection.h"
#include "tests/support/ServerStandIn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {

// The database GIS of `server`, gis_user logging in with `password`; the connection set it up.
inline std::unique_ptr<server::ServerConnection>
NewGisDatabase(ServerStandIn& servers, const std::string& server, const std::string& password) {
    auto admin = servers.CreateDatabase(server, "GIS", {"dbo", "OV_System"});
    admin->StoreLogin("gis_user", server::ServerAuthentication::Server, password);
    InstallSQLServerCatalog(*admin);
    AddPrincipal(*admin, "gis_user", "gis_user", "dbo");
    admin->ExecSQL("CREATE TABLE OV_System.Orvada_Kennung (View_Schema TEXT, View_Name TEXT, "
                   "Orvada_Kennung TEXT)");
    CreateGeometryColumnsTable(*admin);
    CreateLogTables(*admin, "dbo");
    CreateLogProcedure(*admin, "dbo");
    return admin;
}

// dbo.Table's column GEOM (key ID) registered with its shape type and SRID; Orientation is the
// SQL of GDO_ORIENTATION: NULL or the quoted name of the orientation column.
inline void RegisterGeomColumn(server::ServerConnection& admin, const std::string& Table,
                               const std::string& Type, int32_t Srid,
                               const std::string& Orientation = "NULL") {
    admin.ExecSQL("INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
                  "GEOMETRY_TYPE, SRID, QGIS_PKEY, TOLERANCE, VERSION, GDO_ORIENTATION) VALUES ('dbo', '" +
                  Table + "', 'GEOM', '" + Type + "', " + std::to_string(Srid) + ", 'ID', 0.001, 1, " +
                  Orientation + ")");
}

// Sql run with its parameter :g bound to the bytes Value.
inline void InsertGeometry(server::ServerConnection& admin, const std::string& Sql,
                           const std::string& Value) {
    dac::ParamList p;
    p.CreateParam("g").SetAsBytes(Value);
    admin.ExecSQL(Sql, p);
}

namespace sqlgeometry {

inline void PutInt(std::string& s, int32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}
inline void PutDouble(std::string& s, double v) {
    s.append(reinterpret_cast<const char*>(&v), 8);
}

// SQL Server's serialisation of a point.
inline std::string Point(int32_t srid, double x, double y) {
    std::string s;
    PutInt(s, srid);
    s += '\x01';
    s += '\x0C';
    PutDouble(s, x);
    PutDouble(s, y);
    return s;
}

// A line (shape 2, figure attribute 1) or a polygon of one ring (shape 3, attribute 2).
inline std::string General(int32_t srid, const std::vector<std::pair<double, double>>& pts, bool polygon) {
    std::string s;
    PutInt(s, srid);
    s += '\x01';
    s += '\x04';
    PutInt(s, static_cast<int32_t>(pts.size()));
    for (const auto& [x, y] : pts) {
        PutDouble(s, x);
        PutDouble(s, y);
    }
    PutInt(s, 1);
    s += polygon ? '\x02' : '\x01';
    PutInt(s, 0);
    PutInt(s, 1);
    PutInt(s, -1);
    PutInt(s, 0);
    s += polygon ? '\x03' : '\x02';
    return s;
}

// A square of one ring, corner (x, y), counter-clockwise.
inline std::string Square(int32_t srid, double x, double y, double d) {
    return General(srid, {{x, y}, {x + d, y}, {x + d, y + d}, {x, y + d}, {x, y}}, true);
}

} // namespace sqlgeometry
} // namespace qz::test
