#pragma once
// The client library through which the SQL Server database reaches its server: given who
// connects where (server, database, authentication, user, password, connection options) it
// hands out a connection not yet connected. The database needs nothing else of it than the
// connection's face (platform/dac/Connection.h): connect, transactions, statements with
// bound parameters, stored procedures with parameters by position, the statement log.
//
// This machine has no network client for SQL Server; the provider in use is the server
// stand-in (platform/server/ServerConnection.h), which finds the server's database file
// through the server directory. A real client is put behind the same face and installed
// with SetSQLServerProvider.
#include "platform/dac/Connection.h"
#include "platform/server/ServerConnection.h"

#include <memory>

namespace qz {

class TSQLServerProvider {
public:
    virtual ~TSQLServerProvider() = default;
    virtual std::unique_ptr<dac::Connection> NewConnection(const server::ServerLogin& Login) = 0;
};

// The provider the databases of this library use: the server stand-in unless replaced.
TSQLServerProvider& SQLServerProvider();
// Replaces it for the databases connected from now on; null restores the stand-in.
void SetSQLServerProvider(std::unique_ptr<TSQLServerProvider> Provider);

} // namespace qz
