#pragma once
// The SQL Server connect string: seven fields joined by "@" (server, user, password,
// database, schema, tolerance, geometry dimension), as the connection page writes it and
// the SQL Server database reads it, and the location text the page shows beside it.
// Reading takes the fields by number; a missing field is empty and fields after the
// seventh are not read. What a field means (Windows authentication for an empty user, the
// schema markers, the tolerance as a number) is the reader's caller's.
#include <string>
#include <string_view>

namespace qz {

// The schema field's two markers: the login's default schema, and every schema.
inline constexpr const char* cSchemaDefault = "DEFAULT";
inline constexpr const char* cSchemaAll = "ALL";
// Joins the server names of the connection page's history; a server cannot hold it.
inline constexpr char cServerListSeparator = '|';

struct TConnectInfoSQLServer {
    std::string Server;
    std::string User; // empty: Windows authentication
    std::string Password;
    std::string Database;
    std::string Schema;    // a schema name, "DEFAULT" or "ALL"
    std::string Tolerance; // as typed, with the locale's decimal separator
    std::string Dimension; // holds "Z" and/or "M" for new geometry columns
    friend bool operator==(const TConnectInfoSQLServer&, const TConnectInfoSQLServer&) = default;
};

TConnectInfoSQLServer ReadConnectInfoSQLServer(std::string_view Text);
// Why the fields cannot be written so that they read back the same: "'@' is not allowed in
// Server!" for the first field holding the field separator, or "'|' is not allowed in
// Server!" for a server holding the history separator. Empty when they can. The message
// names the field, never its text (it may be the password).
std::string ConnectInfoSQLServerFault(const TConnectInfoSQLServer& Info);
// The seven fields joined by "@"; EConvertError with the fault's message when there is one.
std::string WriteConnectInfoSQLServer(const TConnectInfoSQLServer& Info);
// server "@" user "@" database "@" schema: the location GeoMedia shows; no password.
std::string LocationSQLServer(const TConnectInfoSQLServer& Info);

} // namespace qz
