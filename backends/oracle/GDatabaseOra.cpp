#include "backends/oracle/GDatabaseOra.h"

#include "core/ServerSettings.h"

namespace qz {

TGDatabaseOra::TGDatabaseOra() {
    ReadServerSettings();
}

void TGDatabaseOra::OpenDatabase(const std::string&, const VARIANT&, const VARIANT&, const VARIANT&,
                                 const VARIANT&) {
    RaiseError(-1, "Oracle-Verbindungen sind noch nicht verfügbar!", ClassName(), true);
}

} // namespace qz
