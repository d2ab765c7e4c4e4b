/*
 * Turns the seven SQL Server connection fields into one "@"-joined text and back, and builds the
 * shorter location text. Writing first asks ConnectInfoSQLServerFault, so only fields that would
 * read back the same get joined. Reading takes each field by its position with HoleToken.
 */
#include "backends/sqlserver/ConnectInfoSQLServer.h"

#include "foundation/util/StringDatei.h"
#include "platform/rtl/Exception.h"

#include <utility>

namespace qz {

namespace {

constexpr char kTrenner = '@';

// The message holds only the separator and the field name, e.g. '@' and "User" give "'@' is not
// allowed in User!".
std::string NotAllowed(char separator, const char* field) {
    return std::string("'") + separator + "' is not allowed in " + field + "!";
}

} // namespace

TConnectInfoSQLServer ReadConnectInfoSQLServer(std::string_view Text) {
    TConnectInfoSQLServer info;
    // Fields are taken by position 0 to 6, so this order must match the order in which
    // WriteConnectInfoSQLServer joins them.
    info.Server = HoleToken(Text, kTrenner, 0);
    info.User = HoleToken(Text, kTrenner, 1);
    info.Password = HoleToken(Text, kTrenner, 2);
    info.Database = HoleToken(Text, kTrenner, 3);
    info.Schema = HoleToken(Text, kTrenner, 4);
    info.Tolerance = HoleToken(Text, kTrenner, 5);
    info.Dimension = HoleToken(Text, kTrenner, 6);
    return info;
}

std::string ConnectInfoSQLServerFault(const TConnectInfoSQLServer& Info) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"Server", &Info.Server},      {"User", &Info.User},     {"Password", &Info.Password},
        {"Database", &Info.Database},  {"Schema", &Info.Schema}, {"ArcTolerance", &Info.Tolerance},
        {"Dimension", &Info.Dimension}};
    for (const auto& [name, value] : fields) {
        if (value->find(kTrenner) != std::string::npos) return NotAllowed(kTrenner, name);
        // The history separator is checked only for the Server field, recognised by its address;
        // every other field may hold '|'.
        if (value == &Info.Server && value->find(cServerListSeparator) != std::string::npos)
            return NotAllowed(cServerListSeparator, name);
    }
    return {};
}

std::string WriteConnectInfoSQLServer(const TConnectInfoSQLServer& Info) {
    if (std::string fault = ConnectInfoSQLServerFault(Info); !fault.empty()) throw EConvertError(fault);
    std::string text;
    for (const std::string* value : {&Info.Server, &Info.User, &Info.Password, &Info.Database, &Info.Schema,
                                     &Info.Tolerance, &Info.Dimension}) {
        text += *value;
        text += kTrenner;
    }
    // Each of the seven fields got a trailing separator, so the last one is dropped, leaving six.
    // E.g. server "srv", database "db", schema "dbo" and all else empty give "srv@@@db@dbo@@".
    text.pop_back();
    return text;
}

std::string LocationSQLServer(const TConnectInfoSQLServer& Info) {
    // Leaves out password, tolerance and dimension. No fault check runs here, so a field holding
    // '@' shifts the parts.
    return Info.Server + kTrenner + Info.User + kTrenner + Info.Database + kTrenner + Info.Schema;
}

} // namespace qz
