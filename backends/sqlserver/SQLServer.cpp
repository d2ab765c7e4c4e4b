#include "backends/sqlserver/SQLServer.h"

#include "core/Orvada_Konstanten.h"
#include "core/ServerSettings.h"

namespace qz {

TSQLServer::TSQLServer() {
    FName = "QZGDO.SQLServer";
    FTypeName = "QZGDO.SQLServer";
    ReadServerSettings();
    ReadOrvadaSettings();
}

void TSQLServer::OpenDatabase(const std::string&, const VARIANT&, const VARIANT&, const VARIANT&,
                              const VARIANT&) {
    RaiseError(-1, "SQL Server-Verbindungen sind noch nicht verfügbar!", ClassName(), true);
}

} // namespace qz
