#pragma once
// Oracle's catalogue as the stand-in shows it: views over the SQLite schemas that play the
// Oracle users, so that what a client creates shows up at once. Created per connection (as
// temporary views, which may read every attached schema):
//   DUAL                       one row, DUMMY = 'X'
//   CAT                        TABLE_NAME, TABLE_TYPE ('TABLE', 'VIEW', 'SEQUENCE') of the user
//   USER_TAB_COLUMNS           TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION,
//                              DATA_SCALE, NULLABLE, COLUMN_ID
//   ALL_CONSTRAINTS            OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE ('P'), TABLE_NAME
//   ALL_CONS_COLUMNS           OWNER, CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION
//   ALL_INDEXES                OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, UNIQUENESS,
//                              INDEX_TYPE ('NORMAL' or 'DOMAIN'), ITYP_OWNER, ITYP_NAME
//   ALL_IND_COLUMNS            INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, COLUMN_NAME,
//                              COLUMN_POSITION
//   USER_VIEWS                 VIEW_NAME, TEXT
//   ALL_SYNONYMS               OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME
//   USER_SDO_GEOM_METADATA     TABLE_NAME, COLUMN_NAME, DIMINFO, SRID: the user's rows of
//                              MDSYS.SDO_GEOM_METADATA_TABLE, writable (INSERT, UPDATE, DELETE)
// Names are shown as Oracle stores them: a name its CREATE statement wrote unquoted in upper
// case, a quoted one ("ModificationLog") as written. Owners, sequences, synonyms and spatial
// indexes are upper case. The stand-in's own tables (qz_...) and SQLite's are not shown.
#include <string>
#include <vector>

struct sqlite3;

namespace qz::server {

// The stand-in's own tables the catalogue reads, made when missing: sequences, synonyms,
// spatial indexes, and MDSYS.SDO_GEOM_METADATA_TABLE (schema "MDSYS" must be attached).
void CreateOracleStore(sqlite3* db);
// (Re)creates the views for `user` over the attached `schemas` (upper-case names).
void CreateOracleCatalog(sqlite3* db, const std::string& user, const std::vector<std::string>& schemas);

// The text after "AS" of a CREATE VIEW statement (what USER_VIEWS.TEXT shows).
std::string ViewText(const std::string& createView);
// The name of the table or view `name` (as SQLite keeps it) made by the CREATE statement
// `create`, as Oracle stores it: as written when the statement quoted it, else upper case.
std::string OracleObjectName(const std::string& create, const std::string& name);
// The same for a column of that table or view: a table's column by its definition, a
// view's by a quoted alias of its select list.
std::string OracleColumnName(const std::string& create, const std::string& column);
// The name of the primary-key constraint in a CREATE TABLE statement ("CONSTRAINT name
// PRIMARY KEY"), else "SYS_PK_" and the table's name.
std::string PrimaryKeyName(const std::string& createTable, const std::string& table);

} // namespace qz::server
