#include "backends/oracle/OracleO.h"

#include "core/Orvada_Konstanten.h"

namespace qz {

TOracleO::TOracleO() {
    FName = "QZGDO.OracleO";
    FTypeName = "QZGDO.OracleO";
    ReadOrvadaSettings();
}

} // namespace qz
