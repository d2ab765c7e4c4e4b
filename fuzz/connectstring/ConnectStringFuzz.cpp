// Connect strings come from users' connection definitions: every form reads any text without
// failing, and its fields never hold the separators that end them.
#include "commands/support/GMUtilities.h"
#include "foundation/util/ConnectString.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Holds(const std::string& s, char c) {
    return s.find(c) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qz::SQLServerConnect s = qz::ParseSQLServerConnect(text);
    for (const std::string* f :
         {&s.server, &s.user, &s.password, &s.database, &s.schema, &s.tolerance, &s.dimension})
        Check(!Holds(*f, '@'));
    for (auto parse : {qz::ParseOracleObjectConnect, qz::ParseOracleRelationalConnect}) {
        const qz::OracleConnect o = parse(text);
        Check(!Holds(o.user, '/'));
        for (const std::string* f : {&o.password, &o.host, &o.schema}) Check(!Holds(*f, '@'));
    }
    for (const char* type :
         {"QZGDO.SQLServer", "QZGDO.OracleO", "QZGDO.OracleMDSYS", "QZGDO.OracleR", "QZGDO.GeoPackage"})
        qz::SplitConnectInfo(type, text);
    return 0;
}
