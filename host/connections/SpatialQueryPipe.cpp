/*
 * Holds the spatial-query pipe's property accessors and its single row input. Setters of the
 * query's settings go through Set, which stores the value and then marks changed_; getters go
 * through Get, which only runs the body under this pipe's error source. get_OutputRecordset takes
 * the pipe's output, reopens it once after any such change and then makes it open, so failures
 * surface in that call. RowInputs builds the one recordset the output reads, handing every setting
 * to the data server's NativeSpatialQuery extension as it was stored.
 */
#include "host/connections/SpatialQueryPipe.h"

#include "platform/gdo/GDatabase.h"
#include "platform/gdo/NativeSpatialQuery.h"
#include "platform/gmapi/Connection.h"

namespace qz::host {

namespace {

constexpr std::string_view kSource = gmapi::kSpatialQueryConnectionPipe;

// VariantCopyInd resolves a by-reference argument, so the stored copy holds the value itself
// rather than pointing into the caller's variant; a failed copy throws through OleCheck.
ole::Variant Copy(const VARIANT& v) {
    ole::Variant copy;
    ole::OleCheck(VariantCopyInd(&copy, &v));
    return copy;
}

// The out variant is initialised first because VariantCopy clears its destination, and a caller's
// uninitialised out parameter must not be freed as if it held a value.
void HandOutCopy(const VARIANT& v, VARIANT* out) {
    if (!out) throw Exception("null out pointer");
    VariantInit(out);
    ole::OleCheck(VariantCopy(out, &v));
}

// A geometry field as the data server takes it: a name, or left out for the primary one
// (0, empty or no value).
ole::Variant GeometryField(const ole::Variant& v) {
    // Only a non-empty BSTR counts as a name; a number such as 0, an empty string, a null BSTR or
    // VT_EMPTY all yield Missing, so the data server uses the table's primary geometry field.
    if (v.vt == VT_BSTR && v.bstrVal && SysStringLen(v.bstrVal) > 0) return v;
    return ole::Variant::Missing();
}

// An empty filter is passed as Missing, so the data server gets no filter argument at all rather
// than an empty expression.
ole::Variant TextOrMissing(const std::string& text) {
    return text.empty() ? ole::Variant::Missing() : ole::Variant::FromString(text);
}

} // namespace

// changed_ is set only after body returns, so a setter whose conversion throws leaves the output's
// pending state as it was.
template <class F> HRESULT TSpatialQueryConnectionPipe::Set(F&& body) {
    return HostCall(kSource, [&] {
        body();
        changed_ = true;
    });
}

template <class F> HRESULT TSpatialQueryConnectionPipe::Get(F&& body) {
    return HostCall(kSource, std::forward<F>(body));
}

// Checks run in order: a connection that is a DGMConnection, both table names, an open database,
// then the extension; each failing step throws a message naming what is lacking.
std::vector<ole::ComPtr<gdo::GRecordset>> TSpatialQueryConnectionPipe::RowInputs() {
    auto connection = connection_.As<gmapi::DGMConnection>();
    if (!connection) throw Exception("the spatial query pipe has no connection");
    if (table_.empty() || criteriaTable_.empty()) throw Exception("the spatial query pipe lacks a table");
    ole::ComPtr<IDispatch> database;
    ole::OleCheck(connection->get_Database(database.out()));
    auto gdb = database.As<gdo::GDatabase>();
    if (!gdb) throw Exception("the connection is not open");
    ole::ComPtr<IDispatch> extension;
    // The HRESULT is kept so the exception can report it when the extension is absent, including a
    // success that returned no usable object.
    const HRESULT hr = gdb->raw_GetExtension(ole::Bstr("NativeSpatialQuery").get(), extension.out());
    auto nsq = SUCCEEDED(hr) ? extension.As<gdo::NativeSpatialQuery>() : nullptr;
    if (!nsq)
        throw Exception("the connection's data server has no NativeSpatialQuery (" + HResultHex(hr) + ")");
    const ole::Variant missing = ole::Variant::Missing();
    ole::ComPtr<gdo::GRecordset> rs;
    // Arguments follow the extension's order: the table, its filter and geometry field, the
    // operator text, the distance as set, then the same three for the criteria table; the four
    // trailing optional arguments stay Missing.
    ole::OleCheck(nsq->raw_OpenRecordset(
        ole::Bstr(table_).get(), TextOrMissing(filter_), GeometryField(geometryField_),
        ole::Variant::FromString(operator_), distance_, ole::Bstr(criteriaTable_).get(),
        TextOrMissing(criteriaFilter_), GeometryField(criteriaGeometryField_), missing, missing, missing,
        missing, rs.out()));
    if (!rs) throw Exception("the data server gave no recordset for " + table_);
    // A single input: the data server has already related the two tables, so the output reads just
    // this recordset.
    return {rs};
}

HRESULT TSpatialQueryConnectionPipe::get_InputConnection(IDispatch** connection) {
    return Get([&] { HandOut(connection_, connection); });
}
HRESULT TSpatialQueryConnectionPipe::putref_InputConnection(IDispatch* connection) {
    return Set([&] { connection_ = ole::ComPtr<IDispatch>(connection); });
}
HRESULT TSpatialQueryConnectionPipe::get_TableName(BSTR* value) {
    return Get([&] { HandOutText(table_, value); });
}
HRESULT TSpatialQueryConnectionPipe::put_TableName(BSTR value) {
    return Set([&] { table_ = ole::Utf8FromBstr(value); });
}
HRESULT TSpatialQueryConnectionPipe::get_Filter(BSTR* value) {
    return Get([&] { HandOutText(filter_, value); });
}
HRESULT TSpatialQueryConnectionPipe::put_Filter(BSTR value) {
    return Set([&] { filter_ = ole::Utf8FromBstr(value); });
}
HRESULT TSpatialQueryConnectionPipe::get_GeometryFieldName(VARIANT* value) {
    return Get([&] { HandOutCopy(geometryField_, value); });
}
HRESULT TSpatialQueryConnectionPipe::put_GeometryFieldName(VARIANT value) {
    return Set([&] { geometryField_ = Copy(value); });
}
HRESULT TSpatialQueryConnectionPipe::get_CriteriaTableName(BSTR* value) {
    return Get([&] { HandOutText(criteriaTable_, value); });
}
HRESULT TSpatialQueryConnectionPipe::put_CriteriaTableName(BSTR value) {
    return Set([&] { criteriaTable_ = ole::Utf8FromBstr(value); });
}
HRESULT TSpatialQueryConnectionPipe::get_CriteriaFilter(BSTR* value) {
    return Get([&] { HandOutText(criteriaFilter_, value); });
}
HRESULT TSpatialQueryConnectionPipe::put_CriteriaFilter(BSTR value) {
    return Set([&] { criteriaFilter_ = ole::Utf8FromBstr(value); });
}
HRESULT TSpatialQueryConnectionPipe::get_CriteriaGeometryFieldName(VARIANT* value) {
    return Get([&] { HandOutCopy(criteriaGeometryField_, value); });
}
HRESULT TSpatialQueryConnectionPipe::put_CriteriaGeometryFieldName(VARIANT value) {
    return Set([&] { criteriaGeometryField_ = Copy(value); });
}
HRESULT TSpatialQueryConnectionPipe::get_SpatialOperator(BSTR* value) {
    return Get([&] { HandOutText(operator_, value); });
}
HRESULT TSpatialQueryConnectionPipe::put_SpatialOperator(BSTR value) {
    return Set([&] { operator_ = ole::Utf8FromBstr(value); });
}
HRESULT TSpatialQueryConnectionPipe::get_Distance(VARIANT* value) {
    return Get([&] { HandOutCopy(distance_, value); });
}
HRESULT TSpatialQueryConnectionPipe::put_Distance(VARIANT value) {
    return Set([&] { distance_ = Copy(value); });
}
HRESULT TSpatialQueryConnectionPipe::get_OutputCSSType(VARIANT* value) {
    return Get([&] { HandOutCopy(outputCSSType_, value); });
}
HRESULT TSpatialQueryConnectionPipe::put_OutputCSSType(VARIANT value) {
    return Get([&] { outputCSSType_ = Copy(value); });
}
HRESULT TSpatialQueryConnectionPipe::get_OutputCSS(VARIANT* value) {
    return Get([&] { HandOutCopy(outputCSS_, value); });
}
HRESULT TSpatialQueryConnectionPipe::put_OutputCSS(VARIANT value) {
    return Get([&] { outputCSS_ = Copy(value); });
}

// The output is opened here, so that a table the connection lacks or an operator the data
// server refuses comes back from this call.
HRESULT TSpatialQueryConnectionPipe::get_OutputRecordset(gdo::GRecordset** recordset) {
    return HostCall(kSource, [&] {
        ole::ComPtr<TPipeRecordset> output =
            Output(kSource, static_cast<gmapi::SpatialQueryConnectionPipe*>(this));
        // A pending change reopens the output before it is handed out, so the caller sees rows for
        // the current settings; the flag is cleared even if the open below then fails.
        if (changed_) output->Reopen();
        changed_ = false;
        output->ColumnCount(); // a failed open is tried again at the next request
        HandOut(output, recordset);
    });
}

} // namespace qz::host
