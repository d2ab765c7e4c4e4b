#pragma once
// ADO's Command with positional parameters ('?' in the text, in the order appended).
// A prepared command keeps its SQLite statement between executions.
#include "platform/ado/AdoTypes.h"
#include "platform/ado/SqliteSession.h"
#include "platform/ole/values/Variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::ado {

class Connection;
class Recordset;

class Parameter {
public:
    Parameter(std::string name, DataTypeEnum type, ParameterDirectionEnum direction, int32_t size);

    const std::string& Name() const { return name_; }
    DataTypeEnum Type() const { return type_; }
    ParameterDirectionEnum Direction() const { return direction_; }
    int32_t Size() const { return size_; }
    const qz::ole::Variant& Value() const { return value_; }
    void SetValue(const VARIANT& value) { value_ = qz::ole::Variant(value); }

private:
    std::string name_;
    DataTypeEnum type_;
    ParameterDirectionEnum direction_;
    int32_t size_;
    qz::ole::Variant value_;
};

class Parameters {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    void Append(std::shared_ptr<Parameter> p);
    Parameter& Item(int32_t index) const;
    Parameter& Item(std::string_view name) const; // without regard to case
    void Delete(int32_t index);

private:
    std::vector<std::shared_ptr<Parameter>> items_;
};

class Command {
public:
    static std::shared_ptr<Command> Create();
    ~Command();

    void SetActiveConnection(std::shared_ptr<Connection> c);
    std::shared_ptr<Connection> ActiveConnection() const { return connection_; }
    const std::string& CommandText() const { return text_; }
    void SetCommandText(std::string_view text);
    CommandTypeEnum CommandType() const { return type_; }
    void SetCommandType(CommandTypeEnum t) { type_ = t; }
    bool Prepared() const { return prepared_; }
    void SetPrepared(bool p);

    std::shared_ptr<Parameter> CreateParameter(std::string_view name = {}, DataTypeEnum type = adEmpty,
                                               ParameterDirectionEnum direction = adParamInput,
                                               int32_t size = 0, const VARIANT* value = nullptr);
    ado::Parameters& Parameters() { return parameters_; }

    // Values are bound by position, converted to each parameter's type and size
    // (adEmpty and adVariant take the value's own type). `values`, when given, is a
    // VARIANT array that replaces the parameters' values for this call.
    // Returns a forward-only, read-only recordset when the statement gives rows and
    // adExecuteNoRecords is not set; null otherwise.
    std::shared_ptr<Recordset> Execute(int32_t* recordsAffected = nullptr, const VARIANT* values = nullptr,
                                       int32_t options = -1);

private:
    Command() = default;

    std::shared_ptr<Connection> connection_;
    std::string text_;
    CommandTypeEnum type_ = adCmdText;
    bool prepared_ = false;
    ado::Parameters parameters_;
    SqliteSession::Stmt statement_;  // kept while prepared
    sqlite3* statementDb_ = nullptr; // the database it was prepared on
};

} // namespace qz::ado
