/*
 * Runs a command's SQL on the connection's SQLite session. Execute builds the SQL: a table command
 * becomes SELECT * FROM the quoted name, and other text goes through TranslateJetDdl. It then
 * binds one value to each '?' by position and either hands the statement to a forward-only,
 * read-only recordset or steps it to the end and counts the changes. Parameters holds the appended
 * Parameter objects in order, and Execute reads their values unless a VARIANT array is passed.
 * With Prepared set, the statement is kept together with the database handle it was prepared on;
 * changing the connection or the text, or clearing Prepared, discards it.
 */
#include "platform/ado/Command.h"

#include "platform/rtl/AnsiStrings.h"

#include "platform/ado/AdoError.h"
#include "platform/ado/AdoValue.h"
#include "platform/ado/Connection.h"
#include "platform/ado/JetTypes.h"
#include "platform/ado/Recordset.h"
#include "platform/ole/values/SafeArray.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace qz::ado {

namespace {

SqlValue Stored(const VARIANT& value, const Parameter& p, int index) {
    // Untyped (adEmpty) and adVariant parameters are stored by the value's own type; every other
    // parameter is converted against its declared type and size.
    if (p.Type() == adEmpty || p.Type() == adVariant) return FromVariantNatural(value);
    // A size of 0 takes the type's default size, so a parameter created without a size still gets
    // a limit.
    FieldInfo f = DescribeType(p.Type(), p.Size());
    // An unnamed parameter is labelled by its zero-based index, so the third one becomes
    // "parameter 2".
    f.name = p.Name().empty() ? "parameter " + std::to_string(index) : p.Name();
    // A fixed-length parameter type takes the text as it is: Jet stores it in a text column.
    if (f.type == adChar || f.type == adWChar) f.type = adVarWChar;
    return FromVariant(value, f);
}

} // namespace

Parameter::Parameter(std::string name, DataTypeEnum type, ParameterDirectionEnum direction, int32_t size)
    : name_(std::move(name)), type_(type), direction_(direction), size_(size) {}

void Parameters::Append(std::shared_ptr<Parameter> p) {
    // Refusing null here lets Item dereference every element without a check.
    if (!p) RaiseAdo(errc::InvalidArgument, "Parameters.Append: no parameter");
    items_.push_back(std::move(p));
}

Parameter& Parameters::Item(int32_t index) const {
    // Indexes are zero-based.
    if (index < 0 || index >= Count()) RaiseNotFound(std::to_string(index));
    return *items_[static_cast<std::size_t>(index)];
}

// When two parameters share a name, the first one appended is returned.
Parameter& Parameters::Item(std::string_view name) const {
    for (const auto& p : items_)
        if (rtl::SameText(p->Name(), name)) return *p;
    RaiseNotFound(name);
}

void Parameters::Delete(int32_t index) {
    if (index < 0 || index >= Count()) RaiseNotFound(std::to_string(index));
    // The parameters after the deleted one move down a place, so each now binds to the '?' before
    // its old one.
    items_.erase(items_.begin() + index);
}

std::shared_ptr<Command> Command::Create() {
    return std::shared_ptr<Command>(new Command());
}
Command::~Command() = default;

void Command::SetActiveConnection(std::shared_ptr<Connection> c) {
    connection_ = std::move(c);
    // A kept statement belongs to the old connection or text and must not run again.
    statement_.reset();
}

void Command::SetCommandText(std::string_view text) {
    text_ = std::string(text);
    statement_.reset();
}

void Command::SetPrepared(bool p) {
    // Setting Prepared does not prepare anything here; the next Execute prepares the statement and
    // keeps it.
    prepared_ = p;
    if (!p) statement_.reset();
}

std::shared_ptr<Parameter> Command::CreateParameter(std::string_view name, DataTypeEnum type,
                                                    ParameterDirectionEnum direction, int32_t size,
                                                    const VARIANT* value) {
    if (direction != adParamInput) RaiseAdo(errc::FeatureNotAvailable, "Only input parameters are supported");
    auto p = std::make_shared<Parameter>(std::string(name), type, direction, size);
    if (value) p->SetValue(*value);
    return p;
}

std::shared_ptr<Recordset> Command::Execute(int32_t* recordsAffected, const VARIANT* values,
                                            int32_t options) {
    if (!connection_) RaiseAdo(errc::InvalidArgument, "The command has no active connection");
    SqliteSession& session = connection_->Session();
    connection_->ClearErrors();
    // With the default options of -1 the command's own type decides; otherwise the options,
    // without the adExecuteNoRecords bit, give the kind.
    const int32_t kind = options < 0 ? type_ : (options & ~adExecuteNoRecords);
    const bool noRecords = options >= 0 && (options & adExecuteNoRecords);
    if (kind == adCmdStoredProc) RaiseAdo(errc::FeatureNotAvailable, "Stored procedures are not supported");

    // A statement prepared on an earlier session of the connection cannot be reused.
    if (statement_ && statementDb_ != session.Handle()) statement_.reset();
    // When the statement is not kept, oneShot owns it for this call.
    SqliteSession::Stmt oneShot;
    sqlite3_stmt* stmt = statement_.get();
    if (!stmt) {
        const std::string sql = (kind == adCmdTable || kind == adCmdTableDirect)
                                    ? "SELECT * FROM " + QuoteIdentifier(text_)
                                    : TranslateJetDdl(text_);
        oneShot = session.Prepare(sql);
        stmt = oneShot.get();
        if (prepared_) {
            statement_ = std::move(oneShot);
            statementDb_ = session.Handle();
        }
    }
    // A kept statement may still hold the position and values of its last run, so both are cleared
    // before binding.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);

    // The values to bind: the parameters', or those of the array given.
    std::vector<qz::ole::Variant> given;
    // Only a one-dimensional array of VARIANTs replaces the parameters' values; any other value,
    // or an empty array, leaves the parameters in use.
    if (values && values->vt == (VT_ARRAY | VT_VARIANT) && values->parray &&
        SafeArrayGetDim(values->parray) == 1) {
        // These starting bounds make the loop run zero times if the bound queries fail.
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(values->parray, 1, &lo);
        SafeArrayGetUBound(values->parray, 1, &hi);
        for (LONG i = lo; i <= hi; ++i) {
            qz::ole::Variant v;
            SafeArrayGetElement(values->parray, &i, &v);
            given.push_back(std::move(v));
        }
    }
    const int needed = sqlite3_bind_parameter_count(stmt);
    const int available = given.empty() ? parameters_.Count() : static_cast<int>(given.size());
    // Three '?' markers with two parameters and no array raise "needs 3 parameters, 2 were given";
    // values beyond the count needed are ignored.
    if (available < needed)
        RaiseAdo(errc::InvalidArgument, "The command needs " + std::to_string(needed) + " parameters, " +
                                            std::to_string(available) + " were given");
    for (int i = 0; i < needed; ++i) {
        const bool fromArray = !given.empty();
        const Parameter fallback("", adEmpty, adParamInput, 0);
        // With an array of three values and one parameter, value 0 takes that parameter's type,
        // while values 1 and 2 go through fallback and keep their own types.
        const Parameter& p = i < parameters_.Count() ? parameters_.Item(i) : fallback;
        const VARIANT& v =
            fromArray ? static_cast<const VARIANT&>(given[static_cast<std::size_t>(i)]) : p.Value();
        // SQLite numbers its parameters from 1.
        session.Bind(stmt, i + 1, Stored(v, p, i));
    }

    // A statement with result columns gives a recordset unless adExecuteNoRecords is set; in that
    // case even a SELECT is stepped to its end below.
    if (sqlite3_column_count(stmt) > 0 && !noRecords) {
        if (recordsAffected) *recordsAffected = -1;
        return Recordset::FromStatement(connection_, stmt, adOpenForwardOnly, adLockReadOnly, text_);
    }
    const int64_t before = session.TotalChanges();
    while (session.Step(stmt)) {
    }
    // The difference in total changes gives the count; for example, 10 before and 13 after report
    // 3.
    if (recordsAffected) *recordsAffected = static_cast<int32_t>(session.TotalChanges() - before);
    sqlite3_reset(stmt);
    return nullptr;
}

} // namespace qz::ado
