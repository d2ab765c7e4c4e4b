#pragma once
// A database of the server SRV\INST on the SQL Server stand-in as the data server's SQL Server
// connection expects it: the login gis_user (user gis_user, default schema dbo) with its
// password, the server's catalogue, the table GEOMETRY_COLUMNS and the log tables of dbo.
#include "backends/sqlserver/SQLServerStandIn.h"
#include "tests/support/ServerStandIn.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::test {

// The database `name` with the schemas given, opened for setting it up (not logged).
inline std::unique_ptr<server::ServerConnection>
GisUserDatabase(ServerStandIn& servers, const std::string& name, const std::string& password,
                const std::vector<std::string>& schemas = {"dbo"}) {
    auto admin = servers.CreateDatabase("SRV\\INST", name, schemas);
    admin->StoreLogin("gis_user", server::ServerAuthentication::Server, password);
    InstallSQLServerCatalog(*admin);
    AddPrincipal(*admin, "gis_user", "gis_user", "dbo");
    CreateGeometryColumnsTable(*admin);
    CreateLogTables(*admin, "dbo");
    return admin;
}

} // namespace qz::test
