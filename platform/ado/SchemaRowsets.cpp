#include "platform/ado/SchemaRowsets.h"

#include "platform/rtl/AnsiStrings.h"

#include "platform/ado/AdoError.h"
#include "platform/ado/JetTypes.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SqliteSession.h"

#include <algorithm>
#include <cctype>

namespace qz::ado {

namespace {

// A restriction index past the end counts as empty, meaning no restriction. For r = {"", "",
// "Orders"}, i = 3 gives "".
std::string Restriction(const std::vector<std::string>& r, std::size_t i) {
    return i < r.size() ? r[i] : std::string();
}

// An empty restriction accepts every value; otherwise the value must match it under rtl::SameText.
bool Passes(const std::string& restriction, std::string_view value) {
    return restriction.empty() || rtl::SameText(restriction, value);
}

// Wide-text columns get a defined size of 128; every other type passes 0 to DescribeType.
FieldInfo Column(const char* name, DataTypeEnum type) {
    FieldInfo f = DescribeType(type, type == adVarWChar ? 128 : 0);
    f.name = name;
    return f;
}

FieldInfo Text(const char* name) {
    return Column(name, adVarWChar);
}

// OLE DB reports a type without ADO's distinction of variable and long lengths.
int64_t DbType(DataTypeEnum t) {
    // Folds the variable and long variants onto the fixed type: adLongVarWChar becomes adWChar,
    // adVarBinary becomes adBinary, and adInteger passes through unchanged.
    switch (t) {
    case adVarWChar:
    case adLongVarWChar: return adWChar;
    case adVarChar:
    case adLongVarChar: return adChar;
    case adVarBinary:
    case adLongVarBinary: return adBinary;
    default: return t;
    }
}

// One row of sqlite_master, kept only long enough to build schema rows.
struct TableEntry {
    std::string name;
    std::string type; // "table" or "view"
};

// Excludes SQLite's internal sqlite_ tables. The ESCAPE makes the underscore literal, since a bare
// _ in LIKE matches any character. Rows come sorted by name ignoring case, and the name
// restriction is applied here in C++ rather than in SQL.
std::vector<TableEntry> Tables(SqliteSession& session, const std::string& only) {
    auto stmt = session.Prepare("SELECT name, type FROM sqlite_master WHERE type IN ('table','view') "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name COLLATE NOCASE");
    std::vector<TableEntry> out;
    while (session.Step(stmt.get())) {
        TableEntry e{std::get<std::string>(SqliteSession::Column(stmt.get(), 0)),
                     std::get<std::string>(SqliteSession::Column(stmt.get(), 1))};
        if (Passes(only, e.name)) out.push_back(std::move(e));
    }
    return out;
}

struct ColumnEntry {
    int64_t cid;
    std::string name;
    std::string declared;
    bool notNull;
    SqlValue defaultValue;
    int64_t pk;
};

std::vector<ColumnEntry> Columns(SqliteSession& session, const std::string& table) {
    auto stmt = session.Prepare(
        "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid");
    session.Bind(stmt.get(), 1, table);
    std::vector<ColumnEntry> out;
    while (session.Step(stmt.get())) {
        // A non-text value becomes ""; for example, a column declared without a type has a NULL
        // type and yields "".
        auto text = [&](int i) {
            SqlValue v = SqliteSession::Column(stmt.get(), i);
            return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
        };
        // A non-integer value becomes 0. This covers notnull and pk, where pk is the column's
        // 1-based position in the primary key, or 0 when the column is not part of it.
        auto number = [&](int i) {
            SqlValue v = SqliteSession::Column(stmt.get(), i);
            return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : 0;
        };
        // The default is kept as the raw SqlValue, so NULL means the column has no default.
        out.push_back(
            {number(0), text(1), text(2), number(3) != 0, SqliteSession::Column(stmt.get(), 4), number(5)});
    }
    return out;
}

std::shared_ptr<Recordset> ColumnsRowset(SqliteSession& session, const std::vector<std::string>& r) {
    std::vector<FieldInfo> fields = {Text("TABLE_CATALOG"),
                                     Text("TABLE_SCHEMA"),
                                     Text("TABLE_NAME"),
                                     Text("COLUMN_NAME"),
                                     Column("COLUMN_GUID", adGUID),
                                     Column("COLUMN_PROPID", adInteger),
                                     Column("ORDINAL_POSITION", adInteger),
                                     Column("COLUMN_HASDEFAULT", adBoolean),
                                     Text("COLUMN_DEFAULT"),
                                     Column("COLUMN_FLAGS", adInteger),
                                     Column("IS_NULLABLE", adBoolean),
                                     Column("DATA_TYPE", adSmallInt),
                                     Column("TYPE_GUID", adGUID),
                                     Column("CHARACTER_MAXIMUM_LENGTH", adInteger),
                                     Column("CHARACTER_OCTET_LENGTH", adInteger),
                                     Column("NUMERIC_PRECISION", adSmallInt),
                                     Column("NUMERIC_SCALE", adSmallInt),
                                     Column("DATETIME_PRECISION", adInteger),
                                     Text("CHARACTER_SET_CATALOG"),
                                     Text("CHARACTER_SET_SCHEMA"),
                                     Text("CHARACTER_SET_NAME"),
                                     Text("COLLATION_CATALOG"),
                                     Text("COLLATION_SCHEMA"),
                                     Text("COLLATION_NAME"),
                                     Text("DOMAIN_CATALOG"),
                                     Text("DOMAIN_SCHEMA"),
                                     Text("DOMAIN_NAME"),
                                     Text("DESCRIPTION")};
    std::vector<std::vector<SqlValue>> rows;
    // Any catalog or schema restriction matches nothing, but the empty recordset still carries the
    // full field list.
    if (!Restriction(r, 0).empty() || !Restriction(r, 1).empty()) return Recordset::FromRows(fields, {});
    for (const TableEntry& t : Tables(session, Restriction(r, 2))) {
        for (const ColumnEntry& c : Columns(session, t.name)) {
            if (!Passes(Restriction(r, 3), c.name)) continue;
            FieldInfo f = TypeFromDeclared(c.declared);
            // Primary-key columns are reported as not nullable even without a NOT NULL constraint.
            f.nullable = !c.notNull && c.pk == 0;
            const bool text = f.type == adVarWChar || f.type == adWChar || f.type == adLongVarWChar;
            const bool binary = f.type == adVarBinary || f.type == adLongVarBinary;
            // A precision of 255 from TypeFromDeclared is treated as having no precision, so
            // NUMERIC_PRECISION stays null for such columns.
            const bool numeric = f.precision != 255;
            SqlValue maxLength, octetLength;
            if (text || binary) {
                // Long types report a maximum length of 0. Text counts two bytes per character, so
                // a definedSize of 50 gives a maximum length of 50 and an octet length of 100.
                const int64_t n = f.IsLong() ? 0 : f.definedSize;
                maxLength = n;
                octetLength = text ? 2 * n : n;
            }
            std::vector<SqlValue> row(fields.size());
            row[2] = t.name;
            row[3] = c.name;
            // ORDINAL_POSITION is 1-based while cid is 0-based, so cid 0 becomes 1.
            row[6] = c.cid + 1;
            // COLUMN_HASDEFAULT and IS_NULLABLE use -1 for true and 0 for false.
            row[7] = int64_t(IsNull(c.defaultValue) ? 0 : -1);
            if (!IsNull(c.defaultValue)) row[8] = c.defaultValue;
            row[9] = int64_t(f.Attributes() | 0x8); // the flags of an OLE DB column, writability unknown
            row[10] = int64_t(f.nullable ? -1 : 0);
            // DATA_TYPE gets the folded type, so a long text column reports adWChar.
            row[11] = DbType(f.type);
            row[13] = maxLength;
            row[14] = octetLength;
            if (numeric) row[15] = int64_t(f.precision);
            if (f.type == adNumeric) row[16] = int64_t(f.numericScale);
            // Date columns report a DATETIME_PRECISION of 0; every other type leaves it null.
            if (f.type == adDate) row[17] = int64_t(0);
            rows.push_back(std::move(row));
        }
    }
    return Recordset::FromRows(std::move(fields), std::move(rows));
}

std::shared_ptr<Recordset> PrimaryKeysRowset(SqliteSession& session, const std::vector<std::string>& r) {
    std::vector<FieldInfo> fields = {Text("TABLE_CATALOG"),
                                     Text("TABLE_SCHEMA"),
                                     Text("TABLE_NAME"),
                                     Text("COLUMN_NAME"),
                                     Column("COLUMN_GUID", adGUID),
                                     Column("COLUMN_PROPID", adInteger),
                                     Column("ORDINAL", adInteger),
                                     Text("PK_NAME")};
    std::vector<std::vector<SqlValue>> rows;
    if (!Restriction(r, 0).empty() || !Restriction(r, 1).empty()) return Recordset::FromRows(fields, {});
    for (const TableEntry& t : Tables(session, Restriction(r, 2))) {
        // Views have no primary key, so only tables are scanned.
        if (t.type != "table") continue;
        auto columns = Columns(session, t.name);
        // Sorting by pk puts key columns in key order. Non-key columns (pk 0) sort first and are
        // skipped below. Key columns have distinct pk values, so the unstable sort cannot reorder
        // them.
        std::sort(columns.begin(), columns.end(),
                  [](const ColumnEntry& a, const ColumnEntry& b) { return a.pk < b.pk; });
        for (const ColumnEntry& c : columns) {
            if (c.pk == 0) continue;
            std::vector<SqlValue> row(fields.size());
            row[2] = t.name;
            row[3] = c.name;
            // ORDINAL is the column's 1-based position within the key.
            row[6] = c.pk;
            row[7] = std::string("PrimaryKey"); // the name Jet gives a table's key index
            rows.push_back(std::move(row));
        }
    }
    return Recordset::FromRows(std::move(fields), std::move(rows));
}

std::shared_ptr<Recordset> TablesRowset(SqliteSession& session, const std::vector<std::string>& r) {
    std::vector<FieldInfo> fields = {Text("TABLE_CATALOG"),
                                     Text("TABLE_SCHEMA"),
                                     Text("TABLE_NAME"),
                                     Text("TABLE_TYPE"),
                                     Column("TABLE_GUID", adGUID),
                                     Text("DESCRIPTION"),
                                     Column("TABLE_PROPID", adInteger),
                                     Column("DATE_CREATED", adDate),
                                     Column("DATE_MODIFIED", adDate)};
    std::vector<std::vector<SqlValue>> rows;
    if (!Restriction(r, 0).empty() || !Restriction(r, 1).empty()) return Recordset::FromRows(fields, {});
    for (const TableEntry& t : Tables(session, Restriction(r, 2))) {
        // SQLite's lowercase catalog type is reported as TABLE or VIEW, and restriction 3 filters
        // on that reported value.
        const std::string type = t.type == "view" ? "VIEW" : "TABLE";
        if (!Passes(Restriction(r, 3), type)) continue;
        std::vector<SqlValue> row(fields.size());
        row[2] = t.name;
        row[3] = type;
        rows.push_back(std::move(row));
    }
    return Recordset::FromRows(std::move(fields), std::move(rows));
}

} // namespace

// Restrictions follow OLE DB order: catalog, schema, table name, then column name or table type.
std::shared_ptr<Recordset> BuildSchemaRowset(SqliteSession& session, SchemaEnum schema,
                                             const std::vector<std::string>& restrictions) {
    switch (schema) {
    case adSchemaColumns: return ColumnsRowset(session, restrictions);
    case adSchemaPrimaryKeys: return PrimaryKeysRowset(session, restrictions);
    case adSchemaTables: return TablesRowset(session, restrictions);
    }
    // Any schema other than the three handled above reaches this line and raises
    // FeatureNotAvailable, naming the schema's number.
    RaiseAdo(errc::FeatureNotAvailable, "OpenSchema: schema " + std::to_string(schema) + " is not supported");
}

} // namespace qz::ado
