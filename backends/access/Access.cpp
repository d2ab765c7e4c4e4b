#include "backends/access/Access.h"

namespace qz {

TAccess::TAccess() {
    FName = "QZGDO.Access";
    FTypeName = "QZGDO.Access";
}

void TAccess::OpenDatabase(const std::string&, const VARIANT&, const VARIANT&, const VARIANT&,
                           const VARIANT&) {
    RaiseError(-1, "Access-Warehouses sind noch nicht verfügbar!", ClassName(), true);
}

} // namespace qz
