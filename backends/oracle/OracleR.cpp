#include "backends/oracle/OracleR.h"

namespace qz {

TOracleR::TOracleR() {
    FName = "QZGDO.OracleR";
    FTypeName = "QZGDO.OracleR";
}

void TOracleR::OpenDatabase(const std::string&, const VARIANT&, const VARIANT&, const VARIANT&,
                            const VARIANT&) {
    RaiseError(-1, "Oracle-Verbindungen sind noch nicht verfügbar!", ClassName(), true);
}

} // namespace qz
