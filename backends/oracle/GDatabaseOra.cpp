/*
 * Connects to Oracle and serves the core database layer over that session. A connect string of the
 * form user/password@host@schema is split into the session login and a working schema. Table names
 * are qualified with that schema, and names that are not plain identifiers are quoted. Queries,
 * commands and stored procedures are built here for the other Oracle classes. The same session
 * feeds the catalogue key lookups, the modification log, the temporal product's procedures and the
 * transaction calls. The log's cached append query and sequence query are built lazily, are reused
 * across calls and are released on Close.
 */
#include "backends/oracle/GDatabaseOra.h"

#include "backends/oracle/GFieldOra.h"
#include "backends/oracle/OracleSpatialRelate.h"
#include "core/base/SQLNames.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/util/StringDatei.h"
#include "platform/dac/Field.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <cctype>
#include <cstdio>

namespace qz {

namespace {

// Longest text accepted after the first "/" of a connect string, or the whole string when it has
// no "/".
constexpr std::size_t kConnectLimit = 2000;
// CheckSQL splits only lines longer than this, and a split comma must start before this 0-based
// offset.
constexpr std::size_t kLineLimit = 2000;
// A split comma must sit at this 1-based position or later, so the first piece of a split line is
// at least this long.
constexpr std::size_t kSplitFrom = 1000;

// The "@"-separated field `index` of `text` (empty when missing).
std::string Field(std::string_view text, int index) {
    // Each pass skips past one "@". When the text has fewer separators than index, the empty
    // string comes back.
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t at = text.find('@', start);
        if (at == std::string_view::npos) return {};
        start = at + 1;
    }
    // With no later "@", find yields npos and substr keeps the rest, so "tiger@db@gis" gives
    // "tiger", "db" and "gis" for indexes 0, 1 and 2.
    return std::string(text.substr(start, text.find('@', start) - start));
}

// Decides whether OraName may emit the name unquoted: an empty name, or one whose first character
// is not a letter, is never plain.
bool IsPlainOraName(std::string_view name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return false;
    return true;
}

} // namespace

// Trace: "scott/tiger@db@gis" gives User "scott", Password "tiger", Host "db" and Schema "GIS".
// With no "/", "scott@db" gives User "scott@db", Password "scott" and Host "db".
TOraConnectInfo ReadOraConnectString(const std::string& Connect) {
    TOraConnectInfo info;
    const std::size_t slash = Connect.find('/');
    // Without "/" the whole text is the user, and the fields are read from the whole text too.
    info.User = slash == std::string::npos ? Connect : Connect.substr(0, slash);
    const std::string rest = slash == std::string::npos ? Connect : Connect.substr(slash + 1);
    // The length check runs before any field is read, so an overlong string is refused and never
    // cut down.
    if (rest.size() > kConnectLimit) throw Exception(cOraVerbindungZuLang);
    info.Password = Field(rest, 0);
    info.Host = Field(rest, 1);
    info.Schema = rtl::AnsiUpperCase(Field(rest, 2));
    // An empty password or schema is accepted; only user and host are required.
    if (info.User.empty() || info.Host.empty()) throw Exception(cOraVerbindungUnvollstaendig);
    return info;
}

// Server settings are read and the spatial relate installed when the object is built, before any
// session exists.
TGDatabaseOra::TGDatabaseOra() {
    ReadServerSettings();
    InstallOracleSpatialRelate();
}

TGDatabaseOra::~TGDatabaseOra() = default;

server::OracleConnection& TGDatabaseOra::Session() const {
    // Every query, command and procedure factory goes through here, so each of them throws the
    // same error until ConnectSession has run.
    if (!FSession) throw Exception("Nicht verbunden!");
    return *FSession;
}

std::string TGDatabaseOra::Clean(const std::string& Message) const {
    // Replaces each occurrence of the password with "***". With an empty password the message is
    // returned unchanged, so no empty search text is ever passed on.
    return FPassword.empty() ? Message : ErsetzeText(Message, FPassword, "***");
}

void TGDatabaseOra::ConnectSession(const std::string& Connect) {
    const TOraConnectInfo info = ReadOraConnectString(Connect);
    FUser = info.User;
    FPassword = info.Password;
    FHost = info.Host;
    FSchema = info.Schema;
    // The previous session object, if any, is replaced; the stored fields hold the last connect
    // string's parts.
    FSession = std::make_unique<server::OracleConnection>(server::OracleLogin{FHost, FUser, FPassword});
    FSession->Connect();
}

std::unique_ptr<dac::Query> TGDatabaseOra::NewQuery() {
    auto q = std::make_unique<dac::Query>(Session());
    // These internal queries fetch all rows at once; CreateQuery instead lets the caller choose.
    q->Options().fetchAll = true;
    return q;
}

std::unique_ptr<dac::Query> TGDatabaseOra::CreateQuery(bool FetchAll) {
    auto q = std::make_unique<dac::Query>(Session());
    dac::DataSetOptions& o = q->Options();
    o.fetchAll = FetchAll;
    // Queries handed to the core neither enforce required fields nor skip default values.
    o.requiredFields = false;
    o.defaultValues = true;
    return q;
}

std::unique_ptr<dac::SqlCommand> TGDatabaseOra::NewSQL() {
    return std::make_unique<dac::SqlCommand>(Session());
}

// The core's command factory adds nothing over NewSQL.
std::unique_ptr<dac::SqlCommand> TGDatabaseOra::CreateSQL() {
    return NewSQL();
}

void TGDatabaseOra::ExecSQL(const std::string& SQL) {
    Session().ExecSQL(SQL);
}

std::string TGDatabaseOra::OraName(std::string_view Name) {
    // Example: EMP_1 stays as it is, my table becomes "my table", a"b becomes "a""b", and an empty
    // name becomes "".
    if (IsPlainOraName(Name)) return std::string(Name);
    std::string quoted = "\"";
    for (char c : Name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

std::string TGDatabaseOra::CheckTableName(const std::string& TableName) {
    const std::vector<std::string> parts = SplitTableName(rtl::Trim(TableName));
    std::string name;
    // Parts are joined with "." after each one passes through OraName, so a.b c gives a."b c".
    for (const std::string& part : parts) name += (name.empty() ? "" : ".") + OraName(part);
    // Only a one-part name gets the working schema; a name that already names an owner keeps it.
    if (!FSchema.empty() && FSchema != FDefaultSchema && parts.size() == 1)
        name = OraName(FSchema) + "." + name;
    return name;
}

std::pair<std::string, std::string> TGDatabaseOra::OwnerAndTable(const std::string& TableName) const {
    const std::vector<std::string> parts = SplitTableName(rtl::Trim(TableName));
    // Only the first two parts are used as owner and table.
    if (parts.size() >= 2) return {parts[0], parts[1]};
    // A bare name is looked up under the working schema, and an empty input yields an empty table
    // name.
    return {FSchema, parts.empty() ? std::string() : parts[0]};
}

TFieldBasicAtt TGDatabaseOra::GeomFieldAtt(const std::string& FieldName, const std::string& SourceTable,
                                           const std::string& SourceField) const {
    TFieldBasicAtt att;
    att.Name = CutText(FieldName, TFieldBasicAtt::kTextLen);
    att.SourceDatabase = CutText(FName, TFieldBasicAtt::kTextLen);
    att.SourceTable = CutText(SourceTable, TFieldBasicAtt::kTextLen);
    att.SourceField = CutText(SourceField, TFieldBasicAtt::kTextLen);
    // The type, size and attribute values are fixed for every geometry field; only the names vary.
    att.FieldType = 1;
    att.FieldSize = 0;
    att.FieldAttributes = 2;
    att.FieldDataUpdatable = true;
    att.FieldRequired = false;
    return att;
}

// ---- Metadata-table names.

void TGDatabaseOra::ReadMDTableNames() {
    // Any failure, a missing alias table included, is taken as the table being absent.
    try {
        std::unique_ptr<dac::Query> q = NewQuery();
        q->SQL().SetText(FormatSQL("Select TableType, TableName from " + CheckTableName(FGAliasT), false));
        q->Open();
        // Each row maps a table type (column 0) to its table name (column 1).
        for (; !q->Eof(); q->Next()) SetMDTableName(q->Fields(0).AsString(), q->Fields(1).AsString());
    } catch (const std::exception&) {
        // No alias table here: the core tries GDOSYS's.
        FGAliasT.clear();
    }
}

// ---- Primary keys from the catalogue.

std::string TGDatabaseOra::CatalogKey(const std::string& Owner, const std::string& Table) {
    // Tried in order: a primary-key constraint first, then any unique index. The owner and table
    // are bound as parameters.
    static constexpr const char* kLookups[] = {
        "Select b.column_name from all_constraints a, all_cons_columns b where a.owner = :Owner and "
        "b.owner = :Owner and a.constraint_name = b.constraint_name and a.constraint_type = 'P' and "
        "a.table_name = :TableName",
        "Select b.column_name from all_indexes a, all_ind_columns b where a.owner = :Owner and "
        "b.index_owner = :Owner and a.index_name = b.index_name and a.uniqueness = 'UNIQUE' and "
        "a.table_name = :TableName",
    };
    for (const char* sql : kLookups) {
        std::unique_ptr<dac::Query> q = NewQuery();
        q->SQL().SetText(sql);
        q->ParamByName("Owner").SetAsString(Owner);
        q->ParamByName("TableName").SetAsString(Table);
        q->Open();
        // Only the first row's column of the first lookup that returns a row is used; an empty
        // string means neither lookup found a key.
        if (!q->Eof()) return q->Fields(0).AsString();
    }
    return {};
}

std::string TGDatabaseOra::GetNativePrimKeyFieldName(const std::string& TableName) {
    const auto [owner, table] = OwnerAndTable(TableName);
    return CatalogKey(owner, table);
}

int32_t TGDatabaseOra::GetTableRecordCount(const std::string& TableName) {
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText(FormatSQL("Select count(*) from " + CheckTableName(TableName), false));
    q->Open();
    // A result with no row counts as zero.
    return q->Eof() ? 0 : q->Fields(0).AsInteger();
}

// ---- Modification log.

void TGDatabaseOra::InitModificationLog() {
    // Without a log table name the append query is never built, and InsertModificationLog then
    // does nothing.
    if (FModLogT.empty()) return;
    FInsertMod = NewQuery();
    FInsertMod->SQL().SetText("Select UserEnv('SessionID') from dual");
    FInsertMod->Open();
    // The session id is kept for every later log row this object writes.
    if (!FInsertMod->Eof()) FSessionID = FInsertMod->Fields(0).AsInteger();
    FInsertMod->Close();
    FInsertMod->SQL().SetText(
        FormatSQL("SELECT MAX(ModificationNumber) FROM " + CheckTableName(FModLogT), false));
    FInsertMod->Open();
    const int64_t highest =
        FInsertMod->Eof() || FInsertMod->Fields(0).IsNull() ? 0 : FInsertMod->Fields(0).AsLargeInt();
    FInsertMod->Close();
    FInsertMod->SQL().SetText(
        FormatSQL("SELECT ModificationNumber,Type,ModifiedTableID,SESSIONID,ModifiedDate,KeyValue1,KeyValue2,"
                  "KeyValue3,KeyValue4,KeyValue5,KeyValue6,KeyValue7,KeyValue8 FROM " +
                      CheckTableName(FModLogT) + " WHERE ModificationNumber > :Highest",
                  false));
    FInsertMod->ParamByName("Highest").SetAsLargeInt(highest);
    // The updating table and key field let Post write appended rows back into the log table by
    // ModificationNumber. The query is left closed and is opened on first use.
    FInsertMod->SetUpdatingTable(CheckTableName(FModLogT));
    FInsertMod->SetKeyFields("ModificationNumber");
}

int32_t TGDatabaseOra::GetModifiedTableID(const std::string& TableName) {
    // -1 is returned while the log is disabled, and no lookup or insert runs.
    if (FDisableModLog) return -1;
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText(FormatSQL(
        "SELECT ModifiedTableID from " + CheckTableName(FModTablesT) + " where TableName = :1", false));
    q->ParamByName("1").SetAsString(TableName);
    q->Open();
    if (!q->Eof()) return q->Fields(0).AsInteger();
    // A table not yet listed gets a new row, so repeated calls for one name return the same id
    // once it is stored.
    return InsertModifiedTable(TableName);
}

int32_t TGDatabaseOra::InsertModifiedTable(const std::string& TableName) {
    const std::string table = CheckTableName(FModTablesT);
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText(FormatSQL("Select max(ModifiedTableID) from " + table, false));
    q->Open();
    // The new id is the current maximum plus one, for example 7 gives 8; an empty table starts at
    // 1.
    const int32_t id = q->Eof() || q->Fields(0).IsNull() ? 1 : q->Fields(0).AsInteger() + 1;
    q->Close();
    // The key column name comes from the core's primary-key lookup and is stored with the table
    // row.
    const std::string key = GetPrimKeyFieldName(TableName);
    std::unique_ptr<dac::SqlCommand> insert = NewSQL();
    insert->SQL().Add(FormatSQL("INSERT INTO " + table + "(ModifiedTableID,TableName,KeyField1)", false));
    insert->SQL().Add("Values(:ModifiedTableID, :TableName, :KeyField1)");
    insert->Params().ParamByName("ModifiedTableID").SetAsInteger(id);
    insert->Params().ParamByName("TableName").SetAsString(TableName);
    insert->Params().ParamByName("KeyField1").SetAsString(key);
    insert->Execute();
    return id;
}

void TGDatabaseOra::InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) {
    // The call is silently skipped while logging is disabled, no log table is set, or
    // InitModificationLog has not built the append query.
    if (FDisableModLog || FModLogT.empty() || !FInsertMod) return;
    if (!FSEQMod) {
        FSEQMod = NewQuery();
        // The sequence query is built once and reopened for each entry, one NEXTVAL per log row.
        FSEQMod->SQL().SetText("SELECT " + CheckTableName(FModLogSequece) + ".NEXTVAL FROM DUAL");
    }
    // The append query is opened on first use and then kept open between entries.
    if (!FInsertMod->Active()) FInsertMod->Open();
    FInsertMod->Append();
    try {
        FSEQMod->Open();
        // The sequence value becomes the row's ModificationNumber, the key Post writes by.
        FInsertMod->FieldByName("ModificationNumber").SetAsLargeInt(FSEQMod->Fields(0).AsLargeInt());
        FSEQMod->Close();
        FInsertMod->FieldByName("Type").SetAsInteger(Typ);
        FInsertMod->FieldByName("ModifiedTableID").SetAsInteger(TableID);
        FInsertMod->FieldByName("SESSIONID").SetAsInteger(FSessionID);
        FInsertMod->FieldByName("ModifiedDate").SetAsDateTime(rtl::Now());
        // Only the first key value column is filled; the other seven are left as the append leaves
        // them.
        FInsertMod->FieldByName("KeyValue1").SetAsString(KeyValue);
        FInsertMod->Post();
    } catch (...) {
        // On any failure the sequence query is closed and the half-built row cancelled, so the
        // next entry starts clean; the error is then rethrown.
        if (FSEQMod->Active()) FSEQMod->Close();
        FInsertMod->Cancel();
        throw;
    }
}

// ---- The temporal product's procedures.

namespace {
constexpr const char* kInsertModLogOV = "Orvada.Orvada_Insert_ModificationLog.Insert_ModificationLogUser";
constexpr const char* kGetMetadataOV = "ORVADA_UTILITIES.GETMETADATA";

std::string TextOrEmpty(const dac::Param& p) {
    return p.IsNull() ? std::string() : p.AsString();
}
} // namespace

void TGDatabaseOra::InsertModificationLogOV(const std::string& TableName, const std::string& FieldName,
                                            const std::string& Typ, const std::string& Key) {
    if (FDisableModLog) return;
    // The procedure object is built once and reused for every later call.
    if (!FInsertModLogOV) {
        auto proc = std::make_unique<dac::StoredProc>(Session());
        proc->SetStoredProcName(kInsertModLogOV);
        FInsertModLogOV = std::move(proc);
    }
    dac::ParamList& params = FInsertModLogOV->Params();
    if (!FInsertModLogOV->Prepared()) {
        // The four parameters are typed as strings only before the first Prepare; later calls only
        // assign values.
        for (std::size_t i = 0; i < 4; ++i) params.Items(i).SetDataType(dac::FieldKind::String);
        FInsertModLogOV->Prepare();
    }
    const std::string* values[] = {&TableName, &FieldName, &Typ, &Key};
    // The values go in by position: table, field, type, key.
    for (std::size_t i = 0; i < 4; ++i) params.Items(i).SetAsString(*values[i]);
    FInsertModLogOV->ExecProc();
}

void TGDatabaseOra::GetMetadata(rtl::TDateTime& Von_Datum, rtl::TDateTime& GeomVon_Datum,
                                rtl::TDateTime& Bis_Datum, std::string& Von_AZ, std::string& Bis_AZ,
                                int32_t& Projekt) {
    if (!FGetMetadataOV) {
        auto proc = std::make_unique<dac::StoredProc>(Session());
        proc->SetStoredProcName(kGetMetadataOV);
        FGetMetadataOV = std::move(proc);
    }
    dac::ParamList& params = FGetMetadataOV->Params();
    // Output parameters are read by position after execution. Parameter 0 is not read here.
    if (!FGetMetadataOV->Prepared()) FGetMetadataOV->Prepare();
    FGetMetadataOV->ExecProc();
    Von_Datum = params.Items(1).AsDateTime();
    // A NULL text parameter becomes an empty string, while the date and integer outputs are
    // converted as they come.
    Von_AZ = TextOrEmpty(params.Items(2));
    Bis_Datum = params.Items(3).AsDateTime();
    Bis_AZ = TextOrEmpty(params.Items(4));
    Projekt = params.Items(5).AsInteger();
    GeomVon_Datum = params.Items(6).AsDateTime();
}

// ---- Dates and long statements.

std::string TGDatabaseOra::DateToSQLStr(rtl::TDateTime Date) {
    int year = 0, month = 0, day = 0;
    rtl::DecodeDate(Date, year, month, day);
    char iso[16];
    // Only the date part is kept, with the year padded to four digits and month and day to two;
    // the literal's fixed mask makes it independent of session date settings.
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
    return std::string("TO_DATE('") + iso + "','YYYY-MM-DD')";
}

void TGDatabaseOra::CheckSQL(dac::SqlLines& SQL) {
    // Walks from the last line to the first, so inserting after line i never shifts a line still
    // to be visited.
    for (std::size_t i = SQL.Count(); i-- > 0;) {
        const std::string line = SQL[i];
        if (line.size() <= kLineLimit) continue;
        // The first comma from position 1,000 (1-based) on, outside literals and quoted names.
        std::size_t comma = std::string::npos;
        const dac::SqlTokens tokens(line);
        // Tokens are scanned only while they start before offset 2,000, so each piece of a split
        // is at most 2,000 characters before the comma.
        for (std::size_t k = 0; k < tokens.Count() && tokens[k].begin < kLineLimit; ++k)
            if (tokens.IsOperator(k, ",") && tokens[k].begin + 1 >= kSplitFrom) {
                comma = tokens[k].begin;
                break;
            }
        if (comma == std::string::npos) continue; // nothing to split at: the line stays whole
        // The comma stays at the end of the first piece: 1,201 characters here, followed by a
        // remainder of 1,299.
        SQL[i] = line.substr(0, comma + 1);
        SQL.Insert(i + 1, line.substr(comma + 1));
        // After i += 2 the loop test decrements i to i + 1, so the remainder is checked next and
        // split again if it is still too long.
        i += 2; // the rest is visited next
    }
}

// ---- Field objects.

int32_t TGDatabaseOra::ColumnIndex(dac::DataSet& DataSet, const std::string& Name) {
    // An exact match wins over an earlier column that matches only without regard to case.
    for (std::size_t i = 0; i < DataSet.FieldCount(); ++i)
        if (DataSet.Fields(i).FieldName() == Name) return static_cast<int32_t>(i);
    for (std::size_t i = 0; i < DataSet.FieldCount(); ++i)
        if (rtl::AnsiSameText(DataSet.Fields(i).FieldName(), Name)) return static_cast<int32_t>(i);
    return -1;
}

TFieldBasicAtt TGDatabaseOra::FieldBasicAttFromNativeField(const std::string& SourceTable,
                                                           const dac::Field& NativeField,
                                                           dac::FieldKind NativeDataType) {
    // The attributes come from the core's native-field helper, with the Oracle type mapping
    // applied first.
    return NativeFieldBasicAtt(SourceTable, NativeField.FieldName(),
                               GetGDOFieldTypeOra(NativeField, NativeDataType), true);
}

void TGDatabaseOra::FillGFields(TGRecordSetDAC* RecordSet, const std::string& SourceTable,
                                const std::string& GeometryFieldName, dac::DataSet& DataSet,
                                TGFieldsQZ& GFields, TGTableDefQZ* TableDef) {
    using K = dac::FieldKind;
    // The column position i becomes the field's index into the dataset, which TGFieldOra uses to
    // find its column again.
    for (std::size_t i = 0; i < DataSet.FieldCount(); ++i) {
        const dac::Field& column = DataSet.Fields(i);
        // The geometry column is left to AddGeomField; with an empty name nothing is skipped.
        if (!GeometryFieldName.empty() && rtl::AnsiSameText(column.FieldName(), GeometryFieldName)) continue;
        K kind = column.DataType();
        switch (kind) {
        case K::String:
        case K::WideString:
        case K::SmallInt:
        case K::Integer:
        case K::Word:
        case K::Boolean:
        case K::Float:
        case K::Currency:
        case K::Date:
        case K::Time:
        case K::DateTime: break;
        // The number mapping makes NUMBER(p) with p over 9 a wide integer: a number as any other.
        case K::LargeInt: kind = K::Float; break;
        // Columns of any other kind get no field object at all.
        default: continue;
        }
        const TFieldBasicAtt att = FieldBasicAttFromNativeField(SourceTable, column, kind);
        // Each field keeps this database, its column index, the recordset (null for a table
        // definition) and the definition.
        GFields.Append(
            ole::MakeComObject<TGFieldOra>(this, static_cast<int32_t>(i), att, RecordSet, TableDef));
    }
}

void TGDatabaseOra::AddGeomField(TGRecordSetDAC*, const std::string&, const std::string&, const std::string&,
                                 const std::string&, dac::DataSet&, TGFieldsQZ&, TGTableDefQZ*) {
    // The base has no geometry support; classes with a geometry field must override this.
    throw Exception("AddGeomField not implemented!");
}

void TGDatabaseOra::PrepareTableDef(TGTableDefQZ& TableDef) {
    const std::string name = TableDef.Name();
    const std::string geomField = GetPrimGeomFieldName(name);
    const std::string key = GetPrimKeyFieldName(name);
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    // A condition that is never true returns no row but still gives the column descriptions the
    // fields are built from.
    q->SQL().SetText(FormatSQL("select * from " + CheckTableName(name) + " where 1 = 2", true));
    q->Open();
    const ole::ComPtr<TGFieldsQZ>& fields = TableDef.Fields();
    FillGFields(nullptr, name, geomField, *q, *fields, &TableDef);
    // The geometry field is added only when the named column really appears in the result.
    if (!geomField.empty() && q->FindField(geomField))
        AddGeomField(nullptr, name, geomField, geomField, key, *q, *fields, &TableDef);
    // Without a key name, or a key column in the result, no index is added and no field is marked
    // required.
    if (key.empty()) return;
    const dac::Field* keyColumn = q->FindField(key);
    if (!keyColumn) return;
    if (const int32_t at = fields->IndexOfName(key); at >= 0)
        ole::OleCheck(fields->At(static_cast<std::size_t>(at))->put_Required(VARIANT_TRUE));
    const TFieldBasicAtt keyAtt = FieldBasicAttFromNativeField(
        CheckTableName(name), *keyColumn,
        keyColumn->DataType() == dac::FieldKind::LargeInt ? dac::FieldKind::Float : keyColumn->DataType());
    TableDef.Indexes()->Append(ole::MakeComObject<TGIndexPrimKey>(this, keyAtt));
}

// ---- Transactions.

void TGDatabaseOra::BeginTrans() {
    // With the transaction-edit setting on, each of these calls acts only when FTransactionEdit is
    // set, and clears it, so one setting of the flag arms one call.
    if (OrvadaSettings().cOV_TRANSACTIONEDIT && !FTransactionEdit) return;
    FTransactionEdit = false;
    // The core's bookkeeping runs before the server transaction starts.
    TGDatabaseQZ::BeginTrans();
    Session().StartTransaction();
}

void TGDatabaseOra::CommitTrans() {
    if (OrvadaSettings().cOV_TRANSACTIONEDIT && !FTransactionEdit) return;
    FTransactionEdit = false;
    // The session commits only while the core reports an open transaction; the core's commit runs
    // after it.
    if (FInTrans) Session().Commit();
    TGDatabaseQZ::CommitTrans();
}

void TGDatabaseOra::Rollback() {
    if (OrvadaSettings().cOV_TRANSACTIONEDIT && !FTransactionEdit) return;
    FTransactionEdit = false;
    // As in CommitTrans, the server rollback runs only inside an open transaction and before the
    // core's rollback.
    if (FInTrans) Session().Rollback();
    TGDatabaseQZ::Rollback();
}

void TGDatabaseOra::Close() {
    // The log queries are released before the session disconnects; the stored procedure objects
    // are kept.
    FInsertMod.reset();
    FSEQMod.reset();
    if (FSession) FSession->Disconnect();
    TGDatabaseQZ::Close();
}

} // namespace qz
