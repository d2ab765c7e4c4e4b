/*
 * Converts Oracle connect strings to and from TConnectInfoOracle. Reading is left to the shared
 * parsers, and writing first checks with ConnectInfoOracleFault that every field reads back
 * unchanged. Rest builds the text after the first "/", and it serves both the length check and the
 * written string.
 */
#include "backends/oracle/ConnectInfoOracle.h"

#include "foundation/util/ConnectString.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

#include <utility>

namespace qz {

namespace {

TConnectInfoOracle FromConnect(OracleConnect c) {
    return {std::move(c.user), std::move(c.password), std::move(c.host), std::move(c.schema)};
}

std::string NotAllowed(char separator, const char* field) {
    return std::string("'") + separator + "' is not allowed in " + field + "!";
}

std::string Rest(const TConnectInfoOracle& Info) {
    return Info.Password + "@" + Info.Host + "@" + Info.Schema;
}

} // namespace

TConnectInfoOracle ReadConnectInfoOracle(std::string_view Text) {
    return FromConnect(ParseOracleObjectConnect(Text));
}

TConnectInfoOracle ReadConnectInfoOracleR(std::string_view Text) {
    return FromConnect(ParseOracleRelationalConnect(Text));
}

std::string ConnectInfoOracleFault(const TConnectInfoOracle& Info) {
    // A "/" is refused only in User, because the readers split at the first "/" and any later "/"
    // belongs to the password.
    if (Info.User.find('/') != std::string::npos) return NotAllowed('/', "User");
    const std::pair<const char*, const std::string*> fields[] = {
        {"User", &Info.User}, {"Password", &Info.Password}, {"Host", &Info.Host}, {"Schema", &Info.Schema}};
    for (const auto& [name, value] : fields)
        if (value->find('@') != std::string::npos) return NotAllowed('@', name);
    // The readers take only so many characters (UTF-16 units) after the first "/".
    if (ole::Utf8ToUtf16(Rest(Info)).size() > kOracleRestLength)
        return "Password, Host and Schema are too long!";
    return {};
}

std::string WriteConnectInfoOracle(const TConnectInfoOracle& Info) {
    if (std::string fault = ConnectInfoOracleFault(Info); !fault.empty()) throw EConvertError(fault);
    return Info.User + "/" + Rest(Info);
}

std::string LocationOracle(const TConnectInfoOracle& Info) {
    return Info.User + "@" + Info.Host + "@" + Info.Schema;
}

} // namespace qz
