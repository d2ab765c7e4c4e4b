#pragma once
// The data server's connect strings, one reader per form, as its back ends read them: the
// SQL Server form (seven fields joined by '@') and the two Oracle forms (user '/' password
// '@' host, and '@' schema for the object-model servers). The fields come back as written;
// what a back end does with them (upper-casing an Oracle user or schema, converting the
// tolerance) is the back end's. No form is guessed from the text: the caller knows which
// data server the string belongs to.
#include <string>
#include <string_view>

namespace qz {

// server@user@password@database@schema@tolerance@dimension; missing fields are empty, fields
// after the seventh are ignored. A password cannot hold '@' (it would end the field).
struct SQLServerConnect {
    std::string server, user, password, database, schema, tolerance, dimension;
};
SQLServerConnect ParseSQLServerConnect(std::string_view text);

// The user is the text before the first '/' (the whole text when there is none); of the text
// after it (the whole text when there is no '/'), at most kOracleRestLength characters are
// read, split at '@': password, host and, for the object-model form, schema. A '/' in the
// password is kept; a password cannot hold '@'.
struct OracleConnect {
    std::string user, password, host, schema;
};
inline constexpr std::size_t kOracleRestLength = 2000;
OracleConnect ParseOracleObjectConnect(std::string_view text);
// The relational form: a third '@' field is ignored; the schema is empty.
OracleConnect ParseOracleRelationalConnect(std::string_view text);

} // namespace qz
