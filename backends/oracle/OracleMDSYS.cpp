#include "backends/oracle/OracleMDSYS.h"

namespace qz {

TOracleMDSYS::TOracleMDSYS() {
    FName = "QZGDO.OracleMDSYS";
    FTypeName = "QZGDO.OracleMDSYS";
}

void* TOracleMDSYS::QueryExtra(REFIID riid) {
    if (riid == QZGDO_TLB::IOracleMDSYS::kIid) return static_cast<IGDatabaseQZ*>(this);
    return TOracleO::QueryExtra(riid);
}

} // namespace qz
