#include "backends/oracle/OracleR.h"

namespace qz {

TOracleR::TOracleR() {
    FName = "QZGDO.OracleR";
    FTypeName = "QZGDO.OracleR";
}

} // namespace qz
