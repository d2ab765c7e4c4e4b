#pragma once
// A stand-in database playing SQL Server for the SQL Server database class: the answers to
// the catalogue statements it sends (the login's user and schema, the version, the session,
// INFORMATION_SCHEMA, the key and identity lookups, the bind token) kept in the database
// file, each a SQLite statement over SQLite's own catalogue, so that a library in another
// process sees them too; the metadata tables and the log procedure of the metadata schema.
//
// What SQLite cannot tell is kept in tables of the file: the database user and default
// schema of each login (qz_database_principals) and the tables a view reads
// (qz_view_table_usage). A column is an identity when it is the table's INTEGER PRIMARY
// KEY, which is what the stand-in makes of "INT IDENTITY".
#include "backends/sqlserver/SQLServerCatalog.h"
#include "platform/dac/Param.h"
#include "platform/server/ServerConnection.h"

#include <string>
#include <vector>

namespace qz {

// The user tables and views of the attached schemas, with SQL Server's table types.
inline constexpr const char* kStandInTables =
    "(SELECT l.schema AS TABLE_SCHEMA, l.name AS TABLE_NAME, "
    "CASE l.type WHEN 'view' THEN 'VIEW' ELSE 'BASE TABLE' END AS TABLE_TYPE FROM pragma_table_list AS l "
    "WHERE l.schema NOT IN ('main', 'temp') AND l.name NOT LIKE 'sqlite!_%' ESCAPE '!')";
// A user table's columns have a geometry type.
inline std::string HasGeometryColumn(const std::string& t) {
    return "EXISTS (SELECT 1 FROM pragma_table_info(" + t + ".TABLE_NAME, " + t +
           ".TABLE_SCHEMA) AS c WHERE lower(c.type) IN ('geometry', 'geography'))";
}

inline void InstallSQLServerCatalog(server::ServerConnection& admin,
                                    const std::string& version = "15.0.2000.5") {
    namespace c = sqlserver_catalog;
    admin.ExecSQL("CREATE TABLE IF NOT EXISTS qz_database_principals (login TEXT NOT NULL COLLATE NOCASE, "
                  "name TEXT NOT NULL COLLATE NOCASE, default_schema_name TEXT)");
    admin.ExecSQL("CREATE TABLE IF NOT EXISTS qz_view_table_usage (VIEW_SCHEMA TEXT COLLATE NOCASE, "
                  "VIEW_NAME TEXT COLLATE NOCASE, TABLE_SCHEMA TEXT, TABLE_NAME TEXT)");
    admin.StoreScript(c::kSelectUser,
                      "SELECT COALESCE((SELECT name FROM qz_database_principals WHERE login = qz_login()), "
                      "qz_login())");
    admin.StoreScript(c::kDefaultSchema,
                      "SELECT default_schema_name FROM qz_database_principals WHERE name = :name");
    admin.StoreScript(c::kProductVersion, "SELECT '" + version + "'");
    admin.StoreScript(c::kSession,
                      "SELECT qz_spid() AS \"ID\", qz_login() AS \"Login Name\", "
                      "COALESCE((SELECT name FROM qz_database_principals WHERE login = qz_login()), "
                      "qz_login()) AS \"User Name\"");
    // The token of a bound session: a new one per transaction, as the server's.
    admin.StoreScript(c::kBindToken, "SELECT 'tok-' || hex(randomblob(12)) AS Token");

    const std::string geometryColumns = "SELECT t.TABLE_SCHEMA, t.TABLE_NAME, c.name AS COLUMN_NAME FROM " +
                                        std::string(kStandInTables) +
                                        " AS t JOIN pragma_table_info(t.TABLE_NAME, t.TABLE_SCHEMA) AS c "
                                        "WHERE lower(c.type) IN ('geometry', 'geography') ";
    admin.StoreScript(c::kGeometryColumnsOfSchema, geometryColumns +
                                                       "AND t.TABLE_SCHEMA = :TABLE_SCHEMA COLLATE NOCASE "
                                                       "ORDER BY 1, 2, 3, c.cid");
    admin.StoreScript(c::kGeometryColumnsOfAll, geometryColumns + "ORDER BY 1, 2, 3, c.cid");

    const std::string tables = "SELECT t.TABLE_SCHEMA, t.TABLE_NAME, t.TABLE_TYPE FROM " +
                               std::string(kStandInTables) + " AS t WHERE 1 = 1 ";
    const std::string registered = "AND (EXISTS (SELECT 1 FROM dbo.GEOMETRY_COLUMNS AS g WHERE "
                                   "g.F_TABLE_SCHEMA = t.TABLE_SCHEMA COLLATE "
                                   "NOCASE AND g.F_TABLE_NAME = t.TABLE_NAME COLLATE NOCASE) OR NOT " +
                                   HasGeometryColumn("t") + ") ";
    const std::string ofSchema = "AND t.TABLE_SCHEMA = :TABLE_SCHEMA COLLATE NOCASE ";
    const std::string order = "ORDER BY 1, 2";
    admin.StoreScript(c::kRegisteredTablesOfSchema, tables + registered + ofSchema + order);
    admin.StoreScript(c::kRegisteredTablesOfAll, tables + registered + order);
    admin.StoreScript(c::kTablesOfSchema, tables + ofSchema + order);
    admin.StoreScript(c::kTablesOfAll, tables + order);

    admin.StoreScript(c::kPrimaryKeyColumns,
                      "SELECT 'PK_' || :table AS index_name, k.name AS column_name, k.pk AS index_column_id, "
                      "k.pk AS key_ordinal FROM pragma_table_info(:table, :schema) AS k WHERE k.pk > 0 "
                      "ORDER BY k.pk");
    admin.StoreScript(c::kIdentityColumn,
                      "SELECT 1 AS is_identity FROM pragma_table_info(:table, :schema) AS k "
                      "WHERE k.name = :column COLLATE NOCASE AND k.pk = 1 AND upper(k.type) = 'INTEGER' "
                      "AND (SELECT count(*) FROM pragma_table_info(:table, :schema) WHERE pk > 0) = 1");
    admin.StoreScript(c::kViewTables, "SELECT TABLE_SCHEMA, TABLE_NAME FROM qz_view_table_usage "
                                      "WHERE VIEW_SCHEMA = :schema AND VIEW_NAME = :view ORDER BY 1, 2");
    admin.ExecSQL("CREATE TABLE IF NOT EXISTS qz_spatial_index (schema_name TEXT NOT NULL COLLATE NOCASE, "
                  "table_name TEXT NOT NULL COLLATE NOCASE, index_name TEXT NOT NULL COLLATE NOCASE, "
                  "column_name TEXT NOT NULL COLLATE NOCASE, definition TEXT NOT NULL, "
                  "PRIMARY KEY (schema_name, table_name, index_name))");
    admin.StoreScript(c::kIndexExists,
                      "SELECT index_name FROM qz_spatial_index WHERE schema_name = :schema AND "
                      "table_name = :table AND index_name = :index "
                      "UNION ALL SELECT i.name FROM pragma_index_list(:table, :schema) AS i "
                      "WHERE i.name = :index COLLATE NOCASE");
}

// The database user and default schema of a login.
inline void AddPrincipal(server::ServerConnection& admin, const std::string& login, const std::string& user,
                         const std::string& defaultSchema) {
    dac::ParamList p;
    p.CreateParam("l").SetAsString(login);
    p.CreateParam("n").SetAsString(user);
    p.CreateParam("s").SetAsString(defaultSchema);
    admin.ExecSQL("INSERT INTO qz_database_principals VALUES (:l, :n, :s)", p);
}

// The one table a view reads.
inline void AddViewTable(server::ServerConnection& admin, const std::string& viewSchema,
                         const std::string& view, const std::string& tableSchema, const std::string& table) {
    dac::ParamList p;
    p.CreateParam("vs").SetAsString(viewSchema);
    p.CreateParam("v").SetAsString(view);
    p.CreateParam("ts").SetAsString(tableSchema);
    p.CreateParam("t").SetAsString(table);
    admin.ExecSQL("INSERT INTO qz_view_table_usage VALUES (:vs, :v, :ts, :t)", p);
}

// Names compare as the server's default collation compares them: without regard to case.
inline void CreateGeometryColumnsTable(server::ServerConnection& admin) {
    admin.ExecSQL(
        "CREATE TABLE dbo.GEOMETRY_COLUMNS (F_TABLE_CATALOG NVARCHAR(255), F_TABLE_SCHEMA SYSNAME NOT "
        "NULL COLLATE NOCASE, F_TABLE_NAME SYSNAME NOT NULL COLLATE NOCASE, F_GEOMETRY_COLUMN SYSNAME "
        "NOT NULL COLLATE NOCASE, GEOMETRY_TYPE "
        "NVARCHAR(30) NOT NULL, SRID INT NOT NULL DEFAULT 0, QGIS_XMIN FLOAT, QGIS_YMIN FLOAT, "
        "QGIS_XMAX FLOAT, QGIS_YMAX FLOAT, QGIS_PKEY NVARCHAR(255), TOLERANCE FLOAT, VERSION INT, "
        "GEOM_AREA NVARCHAR(255), GEOM_LENGTH NVARCHAR(255), GEOM_XMIN NVARCHAR(255), GEOM_YMIN "
        "NVARCHAR(255), GEOM_XMAX NVARCHAR(255), GEOM_YMAX NVARCHAR(255), GDO_ORIENTATION "
        "NVARCHAR(255), GDO_TEXT NVARCHAR(255), GDO_ROTATION NVARCHAR(255), GDO_TEXT_FORMAT "
        "NVARCHAR(255), GDO_RASTER NVARCHAR(255), GDO_RASTER_FILE NVARCHAR(255), G_TABLE_CATALOG "
        "NVARCHAR(255), G_TABLE_SCHEMA NVARCHAR(255), G_TABLE_NAME NVARCHAR(255), STORAGE_TYPE INT, "
        "MAX_PPR INT, COORD_DIMENSION INT, CONSTRAINT PK_GEOMETRY_COLUMNS PRIMARY KEY "
        "(F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN))");
}

// The modification-log tables of a schema, and its log procedure: for each view the
// identifier table registers for the base table, a log row under the view's own entry.
inline void CreateLogTables(server::ServerConnection& admin, const std::string& schema) {
    admin.ExecSQL("CREATE TABLE " + schema +
                  ".GM_MODIFIEDTABLES (ModifiedTableID INT IDENTITY (1, 1) PRIMARY KEY, TableName SYSNAME, "
                  "KeyField1 NVARCHAR(255), KeyField2 NVARCHAR(255))");
    admin.ExecSQL(
        "CREATE TABLE " + schema +
        ".GM_MODIFICATIONLOG (ModificationNumber INT IDENTITY (1, 1) PRIMARY KEY, Type tinyint, "
        "ModifiedTableId int, SESSIONID int, ModifiedDate date, KeyValue1 NVARCHAR(255), KeyValue2 "
        "NVARCHAR(255), KeyValue3 NVARCHAR(255), KeyValue4 NVARCHAR(255), KeyValue5 NVARCHAR(255), "
        "KeyValue6 NVARCHAR(255), KeyValue7 NVARCHAR(255), KeyValue8 NVARCHAR(255), KeyValue9 "
        "NVARCHAR(255), KeyValue10 NVARCHAR(255), KeyValue11 NVARCHAR(255), KeyValue12 NVARCHAR(255), "
        "KeyValue13 NVARCHAR(255), KeyValue14 NVARCHAR(255), KeyValue15 NVARCHAR(255), KeyValue16 "
        "NVARCHAR(255))");
}

// The temporal product's identifier table and the log procedure of `schema` over it.
inline void CreateLogProcedure(server::ServerConnection& admin, const std::string& schema) {
    const std::string views = "FROM OV_System.Orvada_Kennung AS k WHERE k.View_Schema = '" + schema +
                              "' AND instr(k.Orvada_Kennung, '/' || :BaseTable || '/') > 0";
    admin.StoreProcedure(
        schema + ".InsertModificationLog",
        {dac::Param("@BaseTable", dac::FieldKind::String), dac::Param("@ModField", dac::FieldKind::String),
         dac::Param("@Type", dac::FieldKind::Integer), dac::Param("@Key", dac::FieldKind::String)},
        {"INSERT INTO " + schema +
             ".GM_MODIFIEDTABLES (TableName, KeyField1) SELECT k.View_Name, :ModField " + views +
             " AND NOT EXISTS (SELECT 1 FROM " + schema +
             ".GM_MODIFIEDTABLES AS m WHERE m.TableName = k.View_Name)",
         "INSERT INTO " + schema +
             ".GM_MODIFICATIONLOG (Type, ModifiedTableId, SESSIONID, ModifiedDate, KeyValue1) SELECT "
             ":Type, m.ModifiedTableID, qz_spid(), datetime('now', 'localtime'), :Key FROM " +
             schema +
             ".GM_MODIFIEDTABLES AS m JOIN OV_System.Orvada_Kennung AS k ON m.TableName = k.View_Name "
             "WHERE k.View_Schema = '" +
             schema + "' AND instr(k.Orvada_Kennung, '/' || :BaseTable || '/') > 0"});
}

} // namespace qz
