/*
 * Runs statements against a SQLite database while answering chosen statements and procedures from
 * registered scripts. Execute and Prepare turn the statement text into a key. A key found in the
 * script map is recorded and answered through Answer, which turns a ScriptedAnswer into an
 * in-memory ScriptCursor or throws its error; any other text goes to SQLite. scriptedRows_ holds
 * the row count of the last scripted answer and is cleared whenever a statement runs natively, so
 * RowsAffected reports whichever kind ran last. Schemas named before Connect are remembered and
 * attached once the connection opens.
 */
#include "platform/dac/ServerConnection.h"

#include "platform/dac/DeclaredType.h"
#include "platform/dac/SqlText.h"
#include "platform/rtl/Exception.h"

namespace qz::dac {

namespace {

// Scripts are stored and looked up under this same key, so "select\n  *  from t;" and "SELECT *
// FROM T" match: white space collapses, trailing semicolons go, ASCII letters are upper-cased.
std::string Key(std::string_view statement) {
    return UpperAscii(NormaliseStatement(statement));
}

// The rows of a scripted answer.
class ScriptCursor : public Cursor {
public:
    // Each scripted column is copied into a ColumnInfo; a column whose kind is Unknown keeps it
    // until the first Next fills it in.
    explicit ScriptCursor(ScriptedAnswer a) : answer_(std::move(a)) {
        for (auto& c : answer_.columns) {
            ColumnInfo info;
            info.name = c.name;
            info.kind = c.kind;
            info.size = c.size;
            columns_.push_back(std::move(info));
        }
    }
    const std::vector<ColumnInfo>& Columns() override { return columns_; }
    bool Next() override {
        if (next_ >= answer_.rows.size()) return false;
        // Only on the first row are Unknown kinds taken from the types of row 0's values; a column
        // beyond row 0's width stays Unknown.
        if (next_ == 0)
            for (std::size_t c = 0; c < columns_.size(); ++c)
                if (columns_[c].kind == FieldKind::Unknown && c < answer_.rows[0].size())
                    columns_[c].kind = KindFromValueType(answer_.rows[0][c].type());
        // current_ names the row ReadRow reads, and next_ moves on, so each row is yielded once
        // and false follows the last.
        current_ = next_++;
        return true;
    }
    void ReadRow(RowSink& sink) override {
        const auto& row = answer_.rows[current_];
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            // A row shorter than the column list is padded with default-constructed values, so the
            // sink always gets one value per column.
            const DbValue v = c < row.size() ? row[c] : DbValue();
            switch (v.type()) {
            case DbValue::Type::Null: sink.PutNull(); break;
            case DbValue::Type::Int: sink.PutInt(v.IntValue()); break;
            case DbValue::Type::Float: sink.PutFloat(v.FloatValue()); break;
            case DbValue::Type::Text: sink.PutText(v.TextValue()); break;
            case DbValue::Type::Bytes: sink.PutBytes(v.TextValue()); break;
            // The sink receives a clone, not the object held in the answer.
            case DbValue::Type::Object: sink.PutObject(v.ObjectPtr()->Clone()); break;
            }
        }
    }

private:
    ScriptedAnswer answer_;
    std::vector<ColumnInfo> columns_;
    std::size_t next_ = 0, current_ = 0;
};

} // namespace

ServerConnection::ServerConnection(std::string database) : SQLiteConnection(std::move(database)) {
    // Logging starts on, so the client's statements are logged from the first one.
    SetLogging(true);
}

void ServerConnection::Connect() {
    // A second Connect returns early, so schemas are not attached twice.
    if (Connected()) return;
    SQLiteConnection::Connect();
    // Schemas registered while disconnected are attached here, in the order they were added.
    for (auto& s : schemas_) Attach(s);
}

void ServerConnection::AttachSchema(const std::string& name) {
    // Names are compared with SameText, so registering "dbo" and then "DBO" keeps only the first.
    for (auto& s : schemas_)
        if (SameText(s, name)) return;
    schemas_.push_back(name);
    if (Connected()) Attach(name);
}

void ServerConnection::Attach(const std::string& name) {
    const std::string& db = Database();
    const bool inMemory = db.empty() || db == ":memory:";
    // With no file or ":memory:", each schema is its own in-memory database; otherwise it is a
    // file beside the main one, e.g. database "srv.db" and schema "dbo" give "srv.db.dbo".
    const std::string file = inMemory ? ":memory:" : db + "." + name;
    ParamList params;
    params.CreateParam("file").SetAsString(file);
    const bool wasLogging = Logging();
    SetLogging(false); // the stand-in's own set-up is no statement of the client's
    // Logging is restored on both paths, so a failed ATTACH leaves the earlier setting in place
    // while the error propagates.
    try {
        // The file goes in as a bound parameter and the schema as a quoted identifier; Next makes
        // the statement run.
        ExecuteNative("ATTACH DATABASE :file AS " + QuoteIdentifier(name), params)->Next();
    } catch (...) {
        SetLogging(wasLogging);
        throw;
    }
    SetLogging(wasLogging);
}

void ServerConnection::Script(const std::string& statement, ScriptedAnswer answer) {
    // The fixed answer is wrapped in a lambda that ignores the parameters; scripting the same key
    // again replaces the earlier script.
    statements_[Key(statement)] = [answer](const ParamList&) { return answer; };
}

void ServerConnection::Script(const std::string& statement, StatementScript script) {
    statements_[Key(statement)] = std::move(script);
}

void ServerConnection::ScriptProcedure(const std::string& name, std::vector<Param> declared,
                                       ProcedureScript body) {
    // Only letter case is ignored in procedure names; a procedure scripted again replaces the
    // earlier one.
    procedures_[UpperAscii(name)] = Procedure{std::move(declared), std::move(body)};
}

void ServerConnection::MapObjectType(const std::string& declaredType, const std::string& typeName) {
    objectTypes_[UpperAscii(declaredType)] = typeName;
}

// Object type mappings and attached schemas are kept.
void ServerConnection::ClearScripts() {
    statements_.clear();
    procedures_.clear();
}

FieldKind ServerConnection::MapDeclaredType(std::string_view declared, int& size) const {
    // A declared type mapped to an object type takes precedence over SQLite's own mapping and
    // reports size 0.
    if (objectTypes_.count(UpperAscii(declared))) {
        size = 0;
        return FieldKind::Object;
    }
    return SQLiteConnection::MapDeclaredType(declared, size);
}

std::unique_ptr<Cursor> ServerConnection::Answer(ScriptedAnswer answer) {
    // The error throws before scriptedRows_ changes, so RowsAffected still reports the statement
    // before.
    if (!answer.error.empty()) throw Exception(answer.error);
    scriptedRows_ = answer.rowsAffected;
    return std::make_unique<ScriptCursor>(std::move(answer));
}

std::unique_ptr<Cursor> ServerConnection::Execute(std::string_view sql, const ParamList& params) {
    RequireNoNul(sql); // before the scripts: the answer must not depend on text the server drops
    auto it = statements_.find(Key(sql));
    if (it == statements_.end()) {
        // Clearing the scripted count makes RowsAffected fall back to SQLite's count for this
        // statement.
        scriptedRows_.reset();
        return ExecuteNative(sql, params);
    }
    // Recorded before the script runs, so a script that throws or answers with an error still
    // appears in the record.
    Record(sql, params);
    return Answer(it->second(params));
}

void ServerConnection::Prepare(std::string_view sql) {
    RequireNoNul(sql);
    // Scripted statements are not handed to SQLite for preparation.
    if (!statements_.count(Key(sql))) SQLiteConnection::Prepare(sql);
}

int64_t ServerConnection::RowsAffected() const {
    return scriptedRows_ ? *scriptedRows_ : SQLiteConnection::RowsAffected();
}

std::vector<Param> ServerConnection::DescribeProcedure(std::string_view name) {
    auto it = procedures_.find(UpperAscii(name));
    if (it == procedures_.end()) throw Exception("Stored procedure '" + std::string(name) + "' not found");
    return it->second.declared;
}

// The body gets the parameters by reference and may set output values; the call is recorded before
// the body runs.
std::unique_ptr<Cursor> ServerConnection::ExecuteProcedure(std::string_view name, ParamList& params) {
    auto it = procedures_.find(UpperAscii(name));
    if (it == procedures_.end()) throw Exception("Stored procedure '" + std::string(name) + "' not found");
    RecordProcedure(name, params);
    return Answer(it->second.body(params));
}

} // namespace qz::dac
