/*
 * Its coclass is refused for creating it alone, with the failure reported under kProgID.
 */
#include "backends/sqlserver/GRecordSetOraToSQL.h"

#include "core/base/CompanionObjects.h"

namespace qz {

HRESULT TGRecordSetOraToSQL::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

} // namespace qz
