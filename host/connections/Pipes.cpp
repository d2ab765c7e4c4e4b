/*
 * Implements the host's pipe objects. Each pipe keeps its settings and hands out one output
 * recordset, made on first request and reused while it lives. The originating pipe opens a dynaset
 * on its connection's database for its table when the output first asks for inputs. The attribute
 * filter, union and equijoin pipes expose their inputs as properties. Filter text is parsed when
 * it is set, and it is checked against the input's fields when an input is already known.
 * MakePassThroughPipe creates the other pipe kinds by name.
 */
#include "host/connections/Pipes.h"

#include "platform/gdo/GDatabase.h"
#include "platform/gmapi/Connection.h"

namespace qz::host {

namespace {

// GDO's recordset types: a dynaset can be edited.
constexpr LONG kOpenDynaset = 2;

template <class I> ole::ComPtr<IDispatch> Make(std::string_view kind) {
    return ole::ComPtr<IDispatch>(
        static_cast<I*>(ole::MakeComObject<TPassThroughPipe<I>>(std::string(kind)).get()));
}

} // namespace

// output_ does not keep the recordset alive, but the returned ComPtr does; the recordset gets this
// pipe as its row source and holds the pipe's dispatch pointer.
ole::ComPtr<TPipeRecordset> PipeOutput::Output(std::string_view kind, IDispatch* pipe) {
    ole::ComPtr<TPipeRecordset> output(output_);
    if (!output) {
        output = ole::MakeComObject<TPipeRecordset>(std::string(kind), ole::ComPtr<IDispatch>(pipe), *this);
        output_ = output.get();
    }
    return output;
}

// With no output made yet there is nothing to do; otherwise only inputs that were not yet read
// into rows are dropped.
void PipeOutput::InputsChanged() {
    if (output_) output_->ForgetUnreadInputs();
}

// Empty text clears both the text and the parsed expression. Otherwise the members change only at
// the end, so a name check that fails leaves the previous filter in place; with a null input only
// the syntax is checked.
void PipeFilter::Set(const std::string& newText, gdo::GRecordset* input) {
    if (newText.empty()) {
        text.clear();
        expression.reset();
        return;
    }
    dac::FilterExpression parsed = dac::FilterExpression::Parse(newText);
    if (input) {
        ole::ComPtr<gdo::GFields> fields;
        ole::OleCheck(input->get_GFields(fields.out()));
        for (const std::string& column : parsed.Columns()) {
            ole::ComPtr<gdo::GField> field;
            // A null fields collection counts as a missing field, like a failed or empty lookup.
            if (!fields || FAILED(fields->get_Item(ole::Variant::FromString(column), field.out())) || !field)
                throw dac::EFilterError("the filter names a field the input does not have: " + column);
        }
    }
    text = newText;
    expression = std::move(parsed);
}

std::vector<ole::ComPtr<gdo::GRecordset>> TOriginatingPipe::RowInputs() {
    // Each failing step throws with its own message, so the output's first read reports which
    // setting is absent.
    auto connection = connection_.As<gmapi::DGMConnection>();
    if (!connection) throw Exception("the originating pipe has no connection");
    if (table_.empty()) throw Exception("the originating pipe has no table");
    ole::ComPtr<IDispatch> database;
    ole::OleCheck(connection->get_Database(database.out()));
    auto gdb = database.As<gdo::GDatabase>();
    if (!gdb) throw Exception("the connection is not open");
    const ole::Variant missing = ole::Variant::Missing();
    // An empty geometry field name is passed as a missing argument, not as an empty string.
    const ole::Variant geometry = geometryField_.empty() ? missing : ole::Variant::FromString(geometryField_);
    ole::ComPtr<gdo::GRecordset> rs;
    // Each call opens a new recordset.
    ole::OleCheck(gdb->raw_OpenRecordset(ole::Bstr(table_).get(), ole::Variant::FromI4(kOpenDynaset), missing,
                                         missing, missing, geometry, rs.out()));
    if (!rs) throw Exception("the data server gave no recordset for " + table_);
    return {rs};
}

// Passes the OriginatingPipe interface as the pipe's dispatch pointer; the output returns this
// pointer for the pipe's kind extension.
HRESULT TOriginatingPipe::get_OutputRecordset(gdo::GRecordset** recordset) {
    return HostCall(gmapi::kOriginatingPipe, [&] {
        HandOut(Output(gmapi::kOriginatingPipe, static_cast<gmapi::OriginatingPipe*>(this)), recordset);
    });
}
HRESULT TOriginatingPipe::get_Table(BSTR* value) {
    return HostCall(gmapi::kOriginatingPipe, [&] { HandOutText(table_, value); });
}
HRESULT TOriginatingPipe::put_Table(BSTR value) {
    // Only the setting changes here; an output that has already read its rows keeps them.
    return HostCall(gmapi::kOriginatingPipe, [&] { table_ = ole::Utf8FromBstr(value); });
}
HRESULT TOriginatingPipe::get_Filter(BSTR* value) {
    return HostCall(gmapi::kOriginatingPipe, [&] { HandOutText(filter_.text, value); });
}
HRESULT TOriginatingPipe::put_Filter(BSTR value) {
    // The table's fields are not known before the data server is asked, so only the text is
    // checked here; a field it names that the table lacks fails the output's first read.
    return HostCall(gmapi::kOriginatingPipe, [&] { filter_.Set(ole::Utf8FromBstr(value), nullptr); });
}
HRESULT TOriginatingPipe::get_Connection(IDispatch** connection) {
    return HostCall(gmapi::kOriginatingPipe, [&] { HandOut(connection_, connection); });
}
HRESULT TOriginatingPipe::putref_Connection(IDispatch* connection) {
    return HostCall(gmapi::kOriginatingPipe, [&] { connection_ = ole::ComPtr<IDispatch>(connection); });
}
HRESULT TOriginatingPipe::get_OutputCSSType(SHORT* value) {
    return HostCall(gmapi::kOriginatingPipe, [&] { HandOutValue(outputCSSType_, value); });
}
HRESULT TOriginatingPipe::put_OutputCSSType(SHORT value) {
    // The CSS type and CSS are only stored and returned here; RowInputs does not use them.
    return HostCall(gmapi::kOriginatingPipe, [&] { outputCSSType_ = value; });
}
HRESULT TOriginatingPipe::get_GeometryFieldName(BSTR* value) {
    return HostCall(gmapi::kOriginatingPipe, [&] { HandOutText(geometryField_, value); });
}
HRESULT TOriginatingPipe::put_GeometryFieldName(BSTR value) {
    return HostCall(gmapi::kOriginatingPipe, [&] { geometryField_ = ole::Utf8FromBstr(value); });
}
HRESULT TOriginatingPipe::get_OutputCSS(VARIANT* value) {
    return HostCall(gmapi::kOriginatingPipe, [&] {
        if (!value) throw Exception("null out pointer");
        // VariantCopy gives the caller its own copy of the stored CSS, so later changes to the
        // pipe do not reach it.
        ole::OleCheck(VariantCopy(value, &outputCSS_));
    });
}
HRESULT TOriginatingPipe::put_OutputCSS(VARIANT value) {
    return HostCall(gmapi::kOriginatingPipe, [&] { outputCSS_ = ole::Variant(value); });
}

HRESULT TAttributeFilterPipe::get_OutputRecordset(gdo::GRecordset** recordset) {
    return HostCall(gmapi::kAttributeFilterPipe, [&] {
        HandOut(Output(gmapi::kAttributeFilterPipe, static_cast<gmapi::AttributeFilterPipe*>(this)),
                recordset);
    });
}
HRESULT TAttributeFilterPipe::get_InputRecordset(gdo::GRecordset** recordset) {
    return HostCall(gmapi::kAttributeFilterPipe, [&] { HandOut(input_, recordset); });
}
// Stores the new input, null included, then lets an output that has not yet read rows drop the
// inputs it took for the old one.
HRESULT TAttributeFilterPipe::putref_InputRecordset(gdo::GRecordset* recordset) {
    return HostCall(gmapi::kAttributeFilterPipe, [&] {
        input_ = ole::ComPtr<gdo::GRecordset>(recordset);
        InputsChanged();
    });
}
HRESULT TAttributeFilterPipe::get_Filter(BSTR* value) {
    return HostCall(gmapi::kAttributeFilterPipe, [&] { HandOutText(filter_.text, value); });
}
// The filter is checked against the current input's fields when one is set; with no input only its
// text is parsed.
HRESULT TAttributeFilterPipe::put_Filter(BSTR value) {
    return HostCall(gmapi::kAttributeFilterPipe,
                    [&] { filter_.Set(ole::Utf8FromBstr(value), input_.get()); });
}

HRESULT TRecordsetList::get_Count(LONG* count) {
    return HostCall("GeoMedia.Recordsets", [&] { HandOutValue(static_cast<LONG>(items_.size()), count); });
}
HRESULT TRecordsetList::get_Item(VARIANT index, gdo::GRecordset** recordset) {
    return HostCall("GeoMedia.Recordsets",
                    [&] { HandOut(items_[ItemPosition(index, items_.size())], recordset); });
}
// A null recordset is refused; the same recordset may be appended more than once and then appears
// twice.
HRESULT TRecordsetList::raw_Append(gdo::GRecordset* recordset) {
    return HostCall("GeoMedia.Recordsets", [&] {
        if (!recordset) throw Exception("no recordset to append");
        items_.emplace_back(recordset);
    });
}

HRESULT TUnionPipe::get_OutputRecordset(gdo::GRecordset** recordset) {
    return HostCall(gmapi::kUnionPipe, [&] {
        HandOut(Output(gmapi::kUnionPipe, static_cast<gmapi::UnionPipe*>(this)), recordset);
    });
}
// Hands out the pipe's own input list object, through which callers append inputs.
HRESULT TUnionPipe::get_InputRecordsets(IDispatch** inputs) {
    return HostCall(gmapi::kUnionPipe, [&] { HandOut(inputs_, inputs); });
}

HRESULT TEquijoinPipe::get_OutputRecordset(gdo::GRecordset** recordset) {
    return HostCall(gmapi::kEquijoinPipe, [&] {
        HandOut(Output(gmapi::kEquijoinPipe, static_cast<gmapi::EquijoinPipe*>(this)), recordset);
    });
}
HRESULT TEquijoinPipe::get_LeftRecordSet(gdo::GRecordset** recordset) {
    return HostCall(gmapi::kEquijoinPipe, [&] { HandOut(left_, recordset); });
}
// Like the attribute filter's input, replacing the left input lets an unread output drop the
// inputs it took earlier.
HRESULT TEquijoinPipe::putref_LeftRecordSet(gdo::GRecordset* recordset) {
    return HostCall(gmapi::kEquijoinPipe, [&] {
        left_ = ole::ComPtr<gdo::GRecordset>(recordset);
        InputsChanged();
    });
}
HRESULT TEquijoinPipe::get_RightRecordSet(gdo::GRecordset** recordset) {
    return HostCall(gmapi::kEquijoinPipe, [&] { HandOut(right_, recordset); });
}
HRESULT TEquijoinPipe::putref_RightRecordSet(gdo::GRecordset* recordset) {
    return HostCall(gmapi::kEquijoinPipe, [&] { right_ = ole::ComPtr<gdo::GRecordset>(recordset); });
}

// Kinds are matched exactly, letter case included; an unknown kind gives an empty pointer instead
// of an error, so callers must check for null.
ole::ComPtr<IDispatch> MakePassThroughPipe(std::string_view kind) {
    using namespace gmapi;
    if (kind == "SpatialFilterPipe") return Make<SpatialFilterPipe>(kind);
    if (kind == "OldAttributeFilterPipe") return Make<OldAttributeFilterPipe>(kind);
    if (kind == "MovePipe") return Make<MovePipe>(kind);
    if (kind == "SchemaProjectPipe") return Make<SchemaProjectPipe>(kind);
    if (kind == "CenterPointPipe") return Make<CenterPointPipe>(kind);
    if (kind == "BufferZonePipe") return Make<BufferZonePipe>(kind);
    if (kind == "GraphicsTextPipe") return Make<GraphicsTextPipe>(kind);
    if (kind == "CachePipe") return Make<CachePipe>(kind);
    if (kind == "MergePipe") return Make<MergePipe>(kind);
    if (kind == "BufferPipe") return Make<BufferPipe>(kind);
    if (kind == "FunctionalAttributesPipe") return Make<FunctionalAttributesPipe>(kind);
    if (kind == "SchemaProjectionPipe") return Make<SchemaProjectionPipe>(kind);
    if (kind == "SpatialDifferencePipe") return Make<SpatialDifferencePipe>(kind);
    if (kind == "SpatialSubsetPipe") return Make<SpatialSubsetPipe>(kind);
    return {};
}

} // namespace qz::host
