// The connection pages' connect strings: any text reads without failing, and the fields read
// from it, written again when the writer takes them, read back the same.
#include "backends/oracle/ConnectInfoOracle.h"
#include "backends/sqlserver/ConnectInfoSQLServer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const qz::TConnectInfoSQLServer s = qz::ReadConnectInfoSQLServer(text);
    if (qz::ConnectInfoSQLServerFault(s).empty())
        Check(qz::ReadConnectInfoSQLServer(qz::WriteConnectInfoSQLServer(s)) == s);
    else
        Check(s.Server.find(qz::cServerListSeparator) != std::string::npos);

    const qz::TConnectInfoOracle o = qz::ReadConnectInfoOracle(text);
    if (qz::ConnectInfoOracleFault(o).empty())
        Check(qz::ReadConnectInfoOracle(qz::WriteConnectInfoOracle(o)) == o);
    const qz::TConnectInfoOracle r = qz::ReadConnectInfoOracleR(text);
    Check(r.Schema.empty());
    return 0;
}
