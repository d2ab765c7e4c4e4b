#pragma once
// The stand-in for a database server (the SQL Server and Oracle roles): a SQLite database
// with attached schemas (so "dbo.T" and "OV_System.T" name tables), a log of every
// statement with its parameter values, and scripted answers for what SQLite cannot run
// (catalogue views, @@SPID, sequences, stored procedures with output parameters, spatial
// methods, object-typed values). A statement that is neither scripted nor valid SQLite
// fails with an error naming the statement.
#include "platform/dac/SQLiteConnection.h"

#include <functional>
#include <map>
#include <optional>

namespace qz::dac {

struct ScriptColumn {
    std::string name;
    FieldKind kind = FieldKind::Unknown; // Unknown: from the first row's value
    int size = 0;
};

// What a scripted statement or procedure answers: rows, a count of changed rows, or an error.
struct ScriptedAnswer {
    std::vector<ScriptColumn> columns;
    std::vector<std::vector<DbValue>> rows;
    int64_t rowsAffected = 0;
    std::string error; // when set, running the statement fails with this text
};

using StatementScript = std::function<ScriptedAnswer(const ParamList& params)>;
using ProcedureScript = std::function<ScriptedAnswer(ParamList& params)>; // sets output parameters

class ServerConnection : public SQLiteConnection {
public:
    // `database`: the file that holds the server's tables (":memory:" for none); attached
    // schemas live beside it ("<file>.<schema>") or in memory.
    explicit ServerConnection(std::string database = ":memory:");

    void Connect() override;
    // A schema for qualified names; attached at once when connected, else at Connect.
    void AttachSchema(const std::string& name);

    // Statements are matched after white space is collapsed, without regard to letter case.
    void Script(const std::string& statement, ScriptedAnswer answer);
    void Script(const std::string& statement, StatementScript script);
    void ScriptProcedure(const std::string& name, std::vector<Param> declared, ProcedureScript body);
    // Columns declared with `declaredType` hold values of the object type `typeName`.
    void MapObjectType(const std::string& declaredType, const std::string& typeName);
    void ClearScripts();

    std::unique_ptr<Cursor> Execute(std::string_view sql, const ParamList& params) override;
    void Prepare(std::string_view sql) override;
    std::vector<Param> DescribeProcedure(std::string_view name) override;
    std::unique_ptr<Cursor> ExecuteProcedure(std::string_view name, ParamList& params) override;
    int64_t RowsAffected() const override;

protected:
    FieldKind MapDeclaredType(std::string_view declared, int& size) const override;

private:
    struct Procedure {
        std::vector<Param> declared;
        ProcedureScript body;
    };
    void Attach(const std::string& name);
    std::unique_ptr<Cursor> Answer(ScriptedAnswer answer);

    std::vector<std::string> schemas_;
    std::map<std::string, StatementScript> statements_; // by normalised, upper-cased text
    std::map<std::string, Procedure> procedures_;       // by upper-cased name
    std::map<std::string, std::string> objectTypes_;    // upper-cased declared type -> type name
    std::optional<int64_t> scriptedRows_;
};

} // namespace qz::dac
