#pragma once
// How Jet's column types live in a SQLite file that stands in for an Access database:
// CREATE TABLE and ALTER TABLE ... ADD statements have their Jet type names rewritten
// into declared types that keep the Jet type (and give SQLite the right affinity),
// and a declared type reads back as the ADO type Jet would report.
#include "platform/ado/AdoValue.h"

#include <string>
#include <string_view>

namespace qz::ado {

// The ADO type, size, precision and scale of a column by its declared type. Names
// unknown here fall back on SQLite's affinity rules.
FieldInfo TypeFromDeclared(std::string_view declared);

// The ADO type of a result column that has no declared type (an expression), by the
// SQLite storage class of its values (SQLITE_INTEGER ... SQLITE_NULL).
DataTypeEnum TypeFromStorage(int storageClass, bool fitsInt32);

// The statement with Jet column types rewritten; any other statement unchanged.
// COUNTER (AUTOINCREMENT, IDENTITY) becomes SQLite's INTEGER PRIMARY KEY AUTOINCREMENT,
// so it must be the table's only key column; otherwise EAdoError.
std::string TranslateJetDdl(std::string_view sql);

} // namespace qz::ado
