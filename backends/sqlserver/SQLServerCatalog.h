#pragma once
// The statements the SQL Server database sends to learn about its server: the login, the
// schema, the version, the session, the tables and geometry columns, keys, indexes and the
// bind token. They are named here, in one place, so that a stand-in playing the server can
// answer exactly them. Every value a statement depends on is a bound parameter.
namespace qz::sqlserver_catalog {

// The database user of the login.
inline constexpr const char* kSelectUser = "Select User";
// :name the database user.
inline constexpr const char* kDefaultSchema =
    "SELECT default_schema_name from sys.database_principals where name = :name";
inline constexpr const char* kProductVersion = "SELECT SERVERPROPERTY('ProductVersion')";
// The session's server process id, login and user.
inline constexpr const char* kSession =
    "SELECT @@SPID AS 'ID', SYSTEM_USER AS 'Login Name', USER AS 'User Name'";
inline constexpr const char* kBindToken = "DECLARE @bind_token varchar(255)\n"
                                          "EXECUTE sp_getbindtoken @bind_token OUTPUT\n"
                                          "SELECT @bind_token AS Token";

// Geometry columns from the standard catalogue, of one schema (:TABLE_SCHEMA) or of all.
inline constexpr const char* kGeometryColumnsOfSchema =
    "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME\n"
    "FROM INFORMATION_SCHEMA.COLUMNS WHERE\n"
    "TABLE_SCHEMA = :TABLE_SCHEMA AND\n"
    "(DATA_TYPE = 'geometry' OR DATA_TYPE = 'geography')\n"
    "ORDER BY TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION";
inline constexpr const char* kGeometryColumnsOfAll = "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME\n"
                                                     "FROM INFORMATION_SCHEMA.COLUMNS WHERE\n"
                                                     "(DATA_TYPE = 'geometry' OR DATA_TYPE = 'geography')\n"
                                                     "ORDER BY TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, "
                                                     "ORDINAL_POSITION";

// The tables: with dbo.GEOMETRY_COLUMNS a table with geometry columns only when it is
// registered there, every table without; of one schema (:TABLE_SCHEMA) or of all.
inline constexpr const char* kRegisteredTablesOfSchema =
    "Select t.TABLE_SCHEMA, t.TABLE_NAME, t.TABLE_TYPE from INFORMATION_SCHEMA.TABLES t\n"
    "WHERE\n"
    "(\n"
    "EXISTS(select g.F_TABLE_NAME from dbo.GEOMETRY_COLUMNS g\n"
    "WHERE g.F_TABLE_SCHEMA = t.TABLE_SCHEMA AND g.F_TABLE_NAME = t.TABLE_NAME)\n"
    "or not EXISTS(select c.TABLE_NAME from INFORMATION_SCHEMA.COLUMNS c\n"
    "WHERE c.TABLE_SCHEMA = t.TABLE_SCHEMA and c.TABLE_NAME = t.TABLE_NAME\n"
    "AND (c.DATA_TYPE = 'geometry' OR c.DATA_TYPE = 'geography'))\n"
    ")\n"
    "AND t.TABLE_SCHEMA = :TABLE_SCHEMA";
inline constexpr const char* kRegisteredTablesOfAll =
    "Select t.TABLE_SCHEMA, t.TABLE_NAME, t.TABLE_TYPE from INFORMATION_SCHEMA.TABLES t\n"
    "WHERE\n"
    "(\n"
    "EXISTS(select g.F_TABLE_NAME from dbo.GEOMETRY_COLUMNS g\n"
    "WHERE g.F_TABLE_SCHEMA = t.TABLE_SCHEMA AND g.F_TABLE_NAME = t.TABLE_NAME)\n"
    "or not EXISTS(select c.TABLE_NAME from INFORMATION_SCHEMA.COLUMNS c\n"
    "WHERE c.TABLE_SCHEMA = t.TABLE_SCHEMA and c.TABLE_NAME = t.TABLE_NAME\n"
    "AND (c.DATA_TYPE = 'geometry' OR c.DATA_TYPE = 'geography'))\n"
    ")";
inline constexpr const char* kTablesOfSchema =
    "Select t.TABLE_SCHEMA, t.TABLE_NAME, t.TABLE_TYPE from INFORMATION_SCHEMA.TABLES t\n"
    "where t.TABLE_SCHEMA = :TABLE_SCHEMA";
inline constexpr const char* kTablesOfAll =
    "Select t.TABLE_SCHEMA, t.TABLE_NAME, t.TABLE_TYPE from INFORMATION_SCHEMA.TABLES t";

// The columns of a table's primary key (:schema, :table), first key column first.
inline constexpr const char* kPrimaryKeyColumns =
    "SELECT i.name AS index_name,COL_NAME(ic.object_id,ic.column_id) AS column_name,ic.index_column_id "
    ",key_ordinal\n"
    "FROM sys.indexes AS i INNER JOIN sys.index_columns AS ic ON i.object_id = ic.object_id AND "
    "i.index_id = ic.index_id\n"
    "WHERE i.is_primary_key = 1 AND i.object_id = OBJECT_ID(QUOTENAME(:schema) + '.' + QUOTENAME(:table))\n"
    "ORDER BY ic.key_ordinal";
// A row when :column of :schema.:table is an identity column.
inline constexpr const char* kIdentityColumn =
    "Select is_identity from sys.identity_columns join sys.objects on (sys.identity_columns.object_id = "
    "sys.objects.object_id) join sys.schemas on (sys.objects.schema_id = sys.schemas.schema_id) where "
    "sys.identity_columns.name = :column and sys.objects.name = :table and sys.schemas.name = :schema";
// The tables a view (:schema, :view) reads.
inline constexpr const char* kViewTables =
    "SELECT TABLE_SCHEMA, TABLE_NAME FROM INFORMATION_SCHEMA.VIEW_TABLE_USAGE\n"
    "WHERE VIEW_SCHEMA = :schema\n"
    "AND VIEW_NAME = :view";
// A row when the table (:schema, :table) has an index of that name (:index).
inline constexpr const char* kIndexExists =
    "SELECT i.name FROM sys.indexes i JOIN sys.objects o ON i.object_id = o.object_id\n"
    "JOIN sys.schemas s ON o.schema_id = s.schema_id\n"
    "WHERE s.name = :schema AND o.name = :table AND i.name = :index";

// Procedures: the modification log of the temporal product, in the schema of the log
// tables, and the temporal product's metadata.
inline constexpr const char* kInsertModificationLog = "InsertModificationLog";
inline constexpr const char* kGetMetadata = "OV_System.GetMetadata";

} // namespace qz::sqlserver_catalog
