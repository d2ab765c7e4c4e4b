#pragma once
// The OLE DB schema rowsets ADO's OpenSchema returns, read from SQLite's catalogue:
// COLUMNS, TABLES and PRIMARY_KEYS with their standard columns and restrictions.
#include "platform/ado/AdoTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::ado {

class Recordset;
class SqliteSession;

// Restrictions in OLE DB order; an empty text does not restrict. Names compare
// without regard to case, as Jet's do.
std::shared_ptr<Recordset> BuildSchemaRowset(SqliteSession& session, SchemaEnum schema,
                                             const std::vector<std::string>& restrictions);

} // namespace qz::ado
