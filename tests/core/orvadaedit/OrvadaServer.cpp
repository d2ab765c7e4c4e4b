/*
 * Builds an in-memory store in either dialect and gives the edit tests a database object that
 * works on it. Construction attaches the schemas, loads the fixture SQL with its schema
 * placeholders filled in, registers the scripted log and metadata procedures and only then
 * switches statement logging on. TOrvadaTestDatabase needs Attach before any other call, and sends
 * every statement through the server's connection. Its transaction calls add marks that LogText
 * prints between the logged statements.
 */
#include "tests/core/orvadaedit/OrvadaServer.h"

#include "core/temporal/OrvadaEdit.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"
#include "platform/server/ServerDialect.h"

#include <fstream>
#include <sstream>

namespace qz::test {

namespace {

// Values up to 80 characters pass unchanged; longer ones keep their first 20 characters plus their
// size, so a 100-byte value prints as its first 20 characters followed by "...(100 bytes)".
std::string Shown(const std::string& v) {
    if (v.size() <= 80) return v;
    return v.substr(0, 20) + "...(" + std::to_string(v.size()) + " bytes)";
}

// Rows prints the tables in this order, so the expected texts in tests depend on it.
const char* const kTables[] = {"GEBAEUDE",     "GEBAEUDE_ATT", "GEBAEUDE_GEOM",     "GEBAEUDE_GEOM2",
                               "GEBAEUDE_EIG", "GEBAEUDE_ADR", "GM_MODIFIEDTABLES", "GM_MODIFICATIONLOG"};

// Keys the Oracle store takes from sequences, as its back end names them.
const char* const kSequences[] = {"SEQ_GEBAEUDE_ID",           "SEQ_GEBAEUDE_ATT_ID",
                                  "SEQ_GEBAEUDE_GEOM_GDO_GID", "SEQ_GEBAEUDE_GEOM2_GDO_GID",
                                  "SEQ_GEBAEUDE_EIG_ID",       "SEQ_GEBAEUDE_ADR_ID"};

// Turns the connection's logging off for its own lifetime and then restores the earlier state, not
// simply true, so nested uses inside an already silent section keep it silent.
class LoggingOff {
public:
    explicit LoggingOff(dac::Connection& c) : c_(c), was_(c.Logging()) { c_.SetLogging(false); }
    ~LoggingOff() { c_.SetLogging(was_); }
    // Copying is deleted so that exactly one destructor restores the saved state.
    LoggingOff(const LoggingOff&) = delete;
    LoggingOff& operator=(const LoggingOff&) = delete;

private:
    dac::Connection& c_;
    bool was_;
};

} // namespace

// The next search starts just after the inserted text, so a replacement that itself contains
// `from` is not scanned again. For example, ReplaceAll("@S.T", "@S", "OV") gives "OV.T".
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

std::string DialectName(OvDialect d) {
    return d == OvDialect::SqlServer ? "SqlServer" : "Oracle";
}

// For Oracle both schema names are "ORVADA", so only one schema is attached.
OrvadaServer::OrvadaServer(OvDialect dialect)
    : dialect_(dialect), schema_(dialect == OvDialect::SqlServer ? "OV" : "ORVADA"),
      configSchema_(dialect == OvDialect::SqlServer ? "OV_System" : "ORVADA"), conn_(":memory:") {
    conn_.AttachSchema(schema_);
    if (configSchema_ != schema_) conn_.AttachSchema(configSchema_);
    conn_.Connect();
    // Logging stays off while fixtures load, so LogText and Mark see none of the setup statements.
    conn_.SetLogging(false);
    Load(dialect == OvDialect::SqlServer ? "sqlserver.sql" : "oracle.sql");
    Load("data.sql");
    Load("views.sql");
    // Only the Oracle store takes keys from sequences, each stored with the value 1000. SQL Server
    // gets none, which matches SQLNextAutoIncr returning nothing for that dialect.
    if (dialect == OvDialect::Oracle)
        for (const char* seq : kSequences) server::StoreSequence(conn_, schema_ + "." + seq, 1000);
    ScriptProcedures();
    // Sets the start dates and end date that the scripted metadata procedure hands back through
    // GetMetadata.
    context.von = context.geomVon = rtl::EncodeDate(2024, 3, 1);
    context.bis = rtl::EncodeDate(9999, 12, 31);
    conn_.SetLogging(true);
}

OrvadaServer::~OrvadaServer() = default;

// Statements may span lines. A statement ends at a line whose last character is ';', and text
// after the last such line never runs. Only lines that start with "--" count as comments. The
// empty-line check also keeps line.back() off empty strings.
void OrvadaServer::Load(const std::string& file) {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/tests/fixtures/orvada/" + file);
    if (!in) throw Exception("fixture not found: " + file);
    std::string line, statement;
    while (std::getline(in, line)) {
        if (line.rfind("--", 0) == 0 || line.empty()) continue;
        statement += line + "\n";
        if (line.back() == ';') {
            // The @S placeholder becomes the data schema and @C the configuration schema.
            conn_.ExecSQL(ReplaceAll(ReplaceAll(statement, "@S", schema_), "@C", configSchema_));
            statement.clear();
        }
    }
}

void OrvadaServer::Quiet(const std::string& sql) {
    LoggingOff off(conn_);
    conn_.ExecSQL(sql);
}

// Returns the first column of the first row as a 64-bit integer, with logging off.
int64_t OrvadaServer::Count(const std::string& sql) {
    LoggingOff off(conn_);
    dac::Query q(conn_);
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0).AsLargeInt();
}

std::string OrvadaServer::Text(const std::string& sql) {
    LoggingOff off(conn_);
    dac::Query q(conn_);
    q.SQL().Add(sql);
    q.Open();
    return q.IsEmpty() || q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
}

// Returns an empty string when the configuration table has no record for the view.
std::string OrvadaServer::Kennung(const std::string& view) {
    LoggingOff off(conn_);
    dac::Query q(conn_);
    q.SQL().Add("SELECT Orvada_Kennung FROM " + configSchema_ + ".Orvada_Kennung WHERE View_Name = :v");
    q.ParamByName("v").SetAsString(view);
    q.Open();
    return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
}

// The temporal product's modification log: an entry for every view over the base table.
void OrvadaServer::InsertLog(const std::string& baseTable, const std::string& modField,
                             const std::string& type, const std::string& key) {
    // Runs unlogged, so the log shows only the procedure call and not the statements it performs.
    LoggingOff off(conn_);
    dac::Query views(conn_);
    // The slash-delimited match ties a view to its base table exactly. Base "GEBAEUDE" matches
    // "/GEBAEUDE/" but not "/GEBAEUDE_ATT/".
    views.SQL().Add("SELECT View_Schema, View_Name FROM " + configSchema_ +
                    ".Orvada_Kennung WHERE instr(Orvada_Kennung, '/' || :b || '/') > 0 ORDER BY View_Name");
    views.ParamByName("b").SetAsString(baseTable);
    views.Open();
    for (; !views.Eof(); views.Next()) {
        const std::string view = views.Fields(0).AsString() + "." + views.Fields(1).AsString();
        dac::Query table(conn_);
        table.SQL().Add("SELECT ModifiedTableID FROM " + schema_ + ".GM_MODIFIEDTABLES WHERE TableName = :v");
        table.ParamByName("v").SetAsString(view);
        table.Open();
        // A view gets its modified-tables entry on first use. Reopening the query reads the
        // ModifiedTableID that the insert just created.
        if (table.IsEmpty()) {
            dac::ParamList p;
            p.CreateParam("v").SetAsString(view);
            p.CreateParam("f").SetAsString(modField);
            conn_.ExecSQL(
                "INSERT INTO " + schema_ + ".GM_MODIFIEDTABLES (TableName, KeyField1) VALUES (:v, :f)", p);
            table.Close();
            table.Open();
        }
        // Writes one log row for every matching view, so a base table with no views logs nothing.
        dac::ParamList p;
        p.CreateParam("t").SetAsString(type);
        p.CreateParam("i").SetAsLargeInt(table.Fields(0).AsLargeInt());
        p.CreateParam("k").SetAsString(key);
        conn_.ExecSQL("INSERT INTO " + schema_ +
                          ".GM_MODIFICATIONLOG (Type, ModifiedTableId, KeyValue1) VALUES (:t, :i, :k)",
                      p);
    }
}

void OrvadaServer::ScriptProcedures() {
    using dac::FieldKind;
    using dac::Param;
    using dac::ParamDirection;
    // Reads the four arguments by position, so both dialects' parameter lists must keep the order
    // base table, field, type, key.
    auto log = [this](dac::ParamList& p) {
        InsertLog(p.Items(0).AsString(), p.Items(1).AsString(), p.Items(2).AsString(), p.Items(3).AsString());
        return server::ScriptedAnswer{};
    };
    // Fills positions 1 to 6 from the public context and leaves position 0 alone. A test can
    // change context before the edit object asks for metadata.
    auto metadata = [this](dac::ParamList& p) {
        p.Items(1).SetAsDateTime(context.von);
        p.Items(2).SetAsString(context.vonAZ);
        p.Items(3).SetAsDateTime(context.bis);
        p.Items(4).SetAsString(context.bisAZ);
        p.Items(5).SetAsString(context.projekt);
        p.Items(6).SetAsDateTime(context.geomVon);
        return server::ScriptedAnswer{};
    };
    const auto out = ParamDirection::Output;
    // The names and parameter lists registered here are the ones InsertModificationLogOV and
    // GetMetadata call, so they must change together.
    if (dialect_ == OvDialect::SqlServer) {
        conn_.ScriptProcedure(schema_ + ".InsertModificationLog",
                              {Param("@BaseTable", FieldKind::String), Param("@ModField", FieldKind::String),
                               Param("@Type", FieldKind::Integer), Param("@Key", FieldKind::String)},
                              log);
        // The SQL Server metadata procedure takes the schema as input; the Oracle one below
        // declares every parameter as output.
        conn_.ScriptProcedure(
            "OV_System.GetMetadata",
            {Param("@Schema", FieldKind::String), Param("@Von_Datum", FieldKind::DateTime, out),
             Param("@Von_AZ", FieldKind::String, out), Param("@Bis_Datum", FieldKind::DateTime, out),
             Param("@Bis_AZ", FieldKind::String, out), Param("@Projekt", FieldKind::String, out),
             Param("@GeomVon_Datum", FieldKind::DateTime, out)},
            metadata);
    } else {
        conn_.ScriptProcedure("Orvada.Orvada_Insert_ModificationLog.Insert_ModificationLogUser",
                              {Param("P_BASETABLE", FieldKind::String),
                               Param("P_MODFIELD", FieldKind::String), Param("P_TYPE", FieldKind::String),
                               Param("P_KEY", FieldKind::String)},
                              log);
        // Oracle declares its dates as Date while SQL Server uses DateTime.
        conn_.ScriptProcedure(
            "ORVADA_UTILITIES.GETMETADATA",
            {Param("P_SCHEMA", FieldKind::String, out), Param("P_VON_DATUM", FieldKind::Date, out),
             Param("P_VON_AZ", FieldKind::String, out), Param("P_BIS_DATUM", FieldKind::Date, out),
             Param("P_BIS_AZ", FieldKind::String, out), Param("P_PROJEKT", FieldKind::String, out),
             Param("P_GEOMVON_DATUM", FieldKind::Date, out)},
            metadata);
    }
}

// A mark stored at position i is printed before statement i. The loop runs to log.size()
// inclusive, so marks made after the last statement, such as a final COMMIT, still appear. Marks
// are appended in log order, so one forward pass over them is enough.
std::string OrvadaServer::LogText() const {
    std::ostringstream o;
    auto mark = marks_.begin();
    const auto& log = conn_.Log();
    for (std::size_t i = 0; i <= log.size(); ++i) {
        for (; mark != marks_.end() && mark->first == i; ++mark) o << "-- " << mark->second << "\n";
        if (i == log.size()) break;
        o << log[i].sql << "\n";
        for (const auto& [name, value] : log[i].params) o << "    :" << name << " = " << Shown(value) << "\n";
    }
    return o.str();
}

// Marks are cleared with the log because their positions refer to it.
void OrvadaServer::ClearLog() {
    conn_.ClearLog();
    marks_.clear();
}

// Records the current log length as the step's place. Nothing is recorded while logging is off, so
// unlogged steps leave no mark.
void OrvadaServer::Mark(const std::string& step) {
    if (conn_.Logging()) marks_.emplace_back(conn_.Log().size(), step);
}

// Prints a header line of column names per table, then each row ordered by its first column, with
// NULL for null cells.
std::string OrvadaServer::Rows() {
    LoggingOff off(conn_);
    std::ostringstream o;
    for (const char* t : kTables) {
        dac::Query q(conn_);
        q.SQL().Add("SELECT * FROM " + T(t) + " ORDER BY 1");
        q.Open();
        o << t << ":";
        for (std::size_t i = 0; i < q.FieldCount(); ++i) o << (i ? " | " : " ") << q.Fields(i).FieldName();
        o << "\n";
        for (; !q.Eof(); q.Next()) {
            o << " ";
            for (std::size_t i = 0; i < q.FieldCount(); ++i) {
                const dac::Field& f = q.Fields(i);
                std::string v = f.IsNull() ? "NULL" : f.AsString();
                // Non-null blobs print as hex literals, for example bytes 0x00 0xFF as X'00FF'.
                // Shown then shortens long ones.
                if (f.DataType() == dac::FieldKind::Blob && !f.IsNull()) {
                    static const char* hex = "0123456789ABCDEF";
                    std::string h = "X'";
                    for (const char ch : f.AsBytes()) {
                        const auto c = static_cast<unsigned char>(ch);
                        h += hex[c >> 4];
                        h += hex[c & 15];
                    }
                    v = h + "'";
                }
                o << (i ? " | " : " ") << Shown(v);
            }
            o << "\n";
        }
    }
    return o.str();
}

// ---------------------------------------------------------------- the database object

TOrvadaTestDatabase::TOrvadaTestDatabase() {
    FTypeName = "QZGDO.OrvadaTestDatabase";
}

TOrvadaTestDatabase::~TOrvadaTestDatabase() = default;

// Sets the schemas and the identifier table before InitAfterConnect. Every other method
// dereferences server_, so Attach must come first.
void TOrvadaTestDatabase::Attach(OrvadaServer& server) {
    server_ = &server;
    FSchema = FDefaultSchema = server.S();
    FOrvadaKennungT = server.C() + ".Orvada_Kennung";
    FReadOnly = false;
    FUpdateable = true;
    InitAfterConnect();
}

void TOrvadaTestDatabase::ReadMDTableNames() {
    FModLogT = FSchema + ".GM_MODIFICATIONLOG";
    FModTablesT = FSchema + ".GM_MODIFIEDTABLES";
}

void TOrvadaTestDatabase::FillTableDefs() {
    FillMDTableDefs();
}

int32_t TOrvadaTestDatabase::GetModifiedTableID(const std::string& TableName) {
    dac::Query q(server_->Conn());
    q.SQL().Add("SELECT ModifiedTableID FROM " + FModTablesT + " WHERE TableName = :t");
    q.ParamByName("t").SetAsString(TableName);
    q.Open();
    // Returns -1 when the view has no entry. Only InsertLog creates entries.
    return q.IsEmpty() ? -1 : q.Fields(0).AsInteger();
}

void TOrvadaTestDatabase::InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) {
    dac::ParamList p;
    p.CreateParam("t").SetAsInteger(Typ);
    p.CreateParam("i").SetAsInteger(TableID);
    p.CreateParam("k").SetAsString(KeyValue);
    server_->Conn().ExecSQL(
        "INSERT INTO " + FModLogT + " (Type, ModifiedTableId, KeyValue1) VALUES (:t, :i, :k)", p);
}

// The base class begins first, then the connection. Commit and Rollback below reverse this order,
// and each mark goes into the log after its connection step.
void TOrvadaTestDatabase::BeginTrans() {
    TGDatabaseQZ::BeginTrans();
    server_->Conn().StartTransaction();
    server_->Mark("BEGIN TRANSACTION");
}

void TOrvadaTestDatabase::CommitTrans() {
    server_->Conn().Commit();
    server_->Mark("COMMIT");
    TGDatabaseQZ::CommitTrans();
}

void TOrvadaTestDatabase::Rollback() {
    server_->Conn().Rollback();
    server_->Mark("ROLLBACK");
    TGDatabaseQZ::Rollback();
}

// The SQL Server back end's query options.
std::unique_ptr<dac::Query> TOrvadaTestDatabase::CreateQuery(bool) {
    auto q = std::make_unique<dac::Query>(server_->Conn());
    q->Options().defaultValues = true;
    q->Options().queryIdentity = true;
    q->Options().setEmptyStrToNull = true;
    q->Options().strictUpdate = false;
    return q;
}

std::unique_ptr<dac::SqlCommand> TOrvadaTestDatabase::CreateSQL() {
    return std::make_unique<dac::SqlCommand>(server_->Conn());
}

std::string TOrvadaTestDatabase::DateToSQLStr(rtl::TDateTime Date) {
    // SQL Server's CONVERT style 104 reads dd.mm.yyyy, matching the Oracle mask below.
    if (server_->Dialect() == OvDialect::SqlServer) return "CONVERT(Date,'" + OVDateText(Date) + "', 104)";
    return "TO_DATE('" + OVDateText(Date) + "', 'dd.MM.yyyy')";
}

void TOrvadaTestDatabase::ExecSQL(const std::string& SQL) {
    server_->Conn().ExecSQL(SQL);
}

void TOrvadaTestDatabase::InsertModificationLogOV(const std::string& TableName, const std::string& FieldName,
                                                  const std::string& Typ, const std::string& Key) {
    // Returns without calling the procedure while the modification log is disabled.
    if (FDisableModLog) return;
    // The procedure object is built and prepared once, on first use, then reused with new argument
    // values. Its name must match the one ScriptProcedures registered for the dialect.
    if (!insertModLogOV_) {
        insertModLogOV_ = std::make_unique<dac::StoredProc>(server_->Conn());
        insertModLogOV_->SetStoredProcName(
            server_->Dialect() == OvDialect::SqlServer
                ? FSchema + ".InsertModificationLog"
                : "Orvada.Orvada_Insert_ModificationLog.Insert_ModificationLogUser");
        for (std::size_t i = 0; i < 4; ++i)
            insertModLogOV_->Params().Items(i).SetDataType(dac::FieldKind::String);
        insertModLogOV_->Prepare();
    }
    insertModLogOV_->Params().Items(0).SetAsString(TableName);
    insertModLogOV_->Params().Items(1).SetAsString(FieldName);
    insertModLogOV_->Params().Items(2).SetAsString(Typ);
    insertModLogOV_->Params().Items(3).SetAsString(Key);
    insertModLogOV_->ExecProc();
}

void TOrvadaTestDatabase::GetMetadata(rtl::TDateTime& Von_Datum, rtl::TDateTime& GeomVon_Datum,
                                      rtl::TDateTime& Bis_Datum, std::string& Von_AZ, std::string& Bis_AZ,
                                      int32_t& Projekt) {
    const bool sqlServer = server_->Dialect() == OvDialect::SqlServer;
    // Prepared lazily once, like the log procedure.
    if (!getMetadataOV_) {
        getMetadataOV_ = std::make_unique<dac::StoredProc>(server_->Conn());
        getMetadataOV_->SetStoredProcName(sqlServer ? "OV_System.GetMetadata"
                                                    : "ORVADA_UTILITIES.GETMETADATA");
        getMetadataOV_->Prepare();
    }
    dac::ParamList& p = getMetadataOV_->Params();
    // Only SQL Server's first parameter is an input, so the schema is passed only there.
    if (sqlServer) p.Items(0).SetAsString(FSchema);
    getMetadataOV_->ExecProc();
    Von_Datum = p.Items(1).AsDateTime();
    // Null AZ values come back as empty strings. Dates and the project are read without a null
    // check.
    Von_AZ = p.Items(2).IsNull() ? std::string() : p.Items(2).AsString();
    Bis_Datum = p.Items(3).AsDateTime();
    Bis_AZ = p.Items(4).IsNull() ? std::string() : p.Items(4).AsString();
    Projekt = p.Items(5).AsInteger();
    GeomVon_Datum = p.Items(6).AsDateTime();
}

bool TOrvadaTestDatabase::NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                                       int32_t& NextNumber) {
    // NextNumber is -1 whenever false is returned, whether there is no sequence expression or the
    // query finds no row.
    NextNumber = -1;
    const std::string expr = SQLNextAutoIncr(TableName, FieldName);
    if (expr.empty()) return false;
    dac::Query q(server_->Conn());
    q.SQL().Add("SELECT " + expr + " FROM DUAL");
    q.Open();
    if (q.IsEmpty()) return false;
    NextNumber = q.Fields(0).AsInteger();
    return true;
}

// The Oracle back end's rule for a store with the temporal identifier table.
std::string TOrvadaTestDatabase::SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) {
    // SQL Server gets keys from identity columns, so there is no expression to return.
    if (server_->Dialect() == OvDialect::SqlServer) return {};
    const std::size_t dot = TableName.find('.');
    // An unqualified table name uses the ORVADA schema. For example, "ORVADA.GEBAEUDE" with "ID"
    // gives "ORVADA.SEQ_GEBAEUDE_ID.NEXTVAL", one of the sequences the constructor stores.
    const std::string schema = dot == std::string::npos ? "ORVADA" : TableName.substr(0, dot);
    const std::string table = dot == std::string::npos ? TableName : TableName.substr(dot + 1);
    return schema + ".SEQ_" + table + "_" + FieldName + ".NEXTVAL";
}

// Every table is treated as having its key in the field ID.
std::string TOrvadaTestDatabase::GetNativePrimKeyFieldName(const std::string&) {
    return "ID";
}

} // namespace qz::test
