#pragma once
// The Oracle connect string of the object-model servers, user "/" password "@" host "@"
// schema, as the Oracle connection page writes it and the Oracle databases read it, with
// the relational servers' reading (user "/" password "@" host) and the location text the
// page shows beside it. The readers are the data server's own (foundation/util/ConnectString):
// the user is the text before the first "/", the rest is split at "@", so a password may
// hold "/" and a host may name a service ("db:1521/orcl").
#include <string>
#include <string_view>

namespace qz {

struct TConnectInfoOracle {
    std::string User;
    std::string Password;
    std::string Host;
    std::string Schema; // empty: the connected user's own schema
    friend bool operator==(const TConnectInfoOracle&, const TConnectInfoOracle&) = default;
};

// The object-model form (with schema) and the relational form (the schema stays empty).
TConnectInfoOracle ReadConnectInfoOracle(std::string_view Text);
TConnectInfoOracle ReadConnectInfoOracleR(std::string_view Text);
// Why the fields cannot be written so that they read back the same: "'/' is not allowed in
// User!" or "'@' is not allowed in " + field + "!" for the first field holding a separator
// that ends it on reading, or a rest (password, host and schema) longer than the readers
// take. Empty when they can be written. The message names the field, never its text.
std::string ConnectInfoOracleFault(const TConnectInfoOracle& Info);
// user "/" password "@" host "@" schema; EConvertError with the fault's message when there is one.
std::string WriteConnectInfoOracle(const TConnectInfoOracle& Info);
// user "@" host "@" schema: the location GeoMedia shows; no password.
std::string LocationOracle(const TConnectInfoOracle& Info);

} // namespace qz
