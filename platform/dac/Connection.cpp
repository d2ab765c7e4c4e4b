#include "platform/dac/Connection.h"

#include "platform/rtl/Exception.h"

namespace qz::dac {

int64_t Connection::ExecSQL(std::string_view sql) {
    return ExecSQL(sql, ParamList());
}

int64_t Connection::ExecSQL(std::string_view sql, const ParamList& params) {
    auto cursor = Execute(sql, params);
    while (cursor->Next()) {
    }
    return RowsAffected();
}

std::vector<Param> Connection::DescribeProcedure(std::string_view name) {
    throw Exception("Stored procedure '" + std::string(name) + "' not found");
}

std::unique_ptr<Cursor> Connection::ExecuteProcedure(std::string_view name, ParamList&) {
    throw Exception("Stored procedure '" + std::string(name) + "' not found");
}

DbValue Connection::ColumnDefault(std::string_view, std::string_view) {
    return DbValue();
}

namespace {
std::string LogText(const Param& p) {
    if (p.IsNull()) return "NULL";
    if (p.Stored().type() == DbValue::Type::Bytes)
        return "<" + std::to_string(p.Stored().TextValue().size()) + " bytes>";
    if (p.Stored().type() == DbValue::Type::Object)
        return "<object " + p.Stored().ObjectPtr()->TypeName() + ">";
    return p.Stored().AsText();
}
} // namespace

void Connection::Record(std::string_view sql, const ParamList& params) {
    if (!logging_) return;
    LoggedStatement entry{std::string(sql), {}};
    for (std::size_t i = 0; i < params.Count(); ++i)
        entry.params.emplace_back(params.Items(i).Name(), LogText(params.Items(i)));
    log_.push_back(std::move(entry));
}

void Connection::RecordProcedure(std::string_view name, const ParamList& params) {
    Record("EXEC " + std::string(name), params);
}

} // namespace qz::dac
