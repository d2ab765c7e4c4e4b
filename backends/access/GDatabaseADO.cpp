#include "backends/access/GDatabaseADO.h"

namespace qz {

TGDatabaseADO::TGDatabaseADO() = default;

} // namespace qz
