#pragma once
// A statement without rows on a connection (DDL, INSERT, UPDATE, DELETE): SQL lines,
// ":name" parameters by name and position, Prepare once and Execute many times.
#include "platform/dac/Connection.h"
#include "platform/dac/sqltext/SqlText.h"

#include <optional>

namespace qz::dac {

class SqlCommand {
public:
    explicit SqlCommand(Connection& connection) : conn_(&connection) {}

    SqlLines& SQL() { return sql_; }
    ParamList& Params();
    Param& ParamByName(std::string_view name) { return Params().ParamByName(name); }
    void Prepare();
    bool Prepared() const { return prepared_ && *prepared_ == sql_.Text(); }
    void Execute();
    int64_t RowsAffected() const { return rowsAffected_; }

private:
    Connection* conn_;
    SqlLines sql_;
    ParamList params_;
    std::string scannedText_;
    std::optional<std::string> prepared_;
    int64_t rowsAffected_ = 0;
};

} // namespace qz::dac
