#pragma once
// The part a host pipe's output recordset shares with every other pipe's: a list of rows read
// once, a position on it, the edit mode and the closed state, and the GRecordset members that
// only move over that list or ask the input the output shows. What a row is, how the rows are
// read and where edits go stay with the output.
//
// `Output` derives from TRowListRecordset<Output, Row> and provides (the base is its friend):
//   kErrorSource                              the source named in errors;
//   void EnsureRows()                         reads rows_ once and stands on the first row;
//   std::size_t RowOf(const VARIANT&) const   the row a bookmark of the output names, or throws;
//   ole::Variant BookmarkAt(std::size_t row)  the bookmark the output hands out for a row;
//   gdo::GRecordset& PositionedInput()        the input of the current row, standing on it;
//   gdo::GRecordset& TemplateInput()          the input whose fields, type and updatability
//                                             the output shows;
//   auto Describe(F describe)                 describe(TemplateInput()), guarded as the output
//                                             needs while its fields are described;
//   gdo::GRecordset& EditedInput()            the input the edit in progress goes to;
//   void ReleaseInputs()                      lets the inputs go when the output is closed.
#include "host/common/ComOut.h"
#include "host/connections/InputRecordset.h"
#include "host/connections/OutputFields.h"
#include "host/connections/RowPosition.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/ComObject.h"

#include <string>
#include <vector>

namespace qz::host {

template <class Output, class Row>
class TRowListRecordset : public ole::ComObject<Output, gdo::GRecordset, ISupportErrorInfo> {
public:
    // For the output's fields (host/connections/OutputFields.h): they are the template input's.
    ole::ComPtr<gdo::GField> TemplateField(std::size_t column) {
        CheckOpen();
        return Self().Describe([&](gdo::GRecordset& input) { return FieldAt(*FieldsOf(input), column); });
    }
    std::size_t ColumnCount() {
        CheckOpen();
        return Self().Describe([](gdo::GRecordset& input) { return FieldCount(input); });
    }
    std::size_t ColumnOf(const std::string& name) { // kNoColumn when absent
        CheckOpen();
        return Self().Describe([&](gdo::GRecordset& input) {
            const std::size_t n = FieldCount(input);
            return ColumnNamed(*FieldsOf(input), n, name);
        });
    }

    HRESULT get_BOF(VARIANT_BOOL* value) override {
        return Call([&] {
            Self().EnsureRows();
            HandOutValue(AsVariantBool(current_.BeforeFirst(rows_.size())), value);
        });
    }
    HRESULT get_EOF(VARIANT_BOOL* value) override {
        return Call([&] {
            Self().EnsureRows();
            HandOutValue(AsVariantBool(current_.AfterLast(rows_.size())), value);
        });
    }
    HRESULT get_Bookmark(VARIANT* value) override {
        return Call([&] {
            Self().EnsureRows();
            if (!value) throw Exception("null out pointer");
            const std::size_t row = current_.Row(rows_.size());
            VariantClear(value);
            *value = Self().BookmarkAt(row).Detach();
        });
    }
    HRESULT put_Bookmark(VARIANT value) override {
        return Call([&] {
            Self().EnsureRows();
            current_.Set(Self().RowOf(value));
        });
    }
    HRESULT get_Bookmarkable(VARIANT_BOOL* value) override {
        return Call([&] { HandOutValue(VARIANT_TRUE, value); });
    }
    HRESULT get_EditMode(LONG* value) override {
        return Call([&] { HandOutValue(editMode_, value); });
    }
    HRESULT get_GFields(gdo::GFields** fields) override {
        return Call([&] {
            Self().TemplateInput();
            HandOut(ole::MakeComObject<TOutputFields<Output>>(ole::ComPtr<Output>(&Self())), fields);
        });
    }
    HRESULT get_RecordCount(LONG* value) override {
        return Call([&] {
            Self().EnsureRows();
            HandOutValue(static_cast<LONG>(rows_.size()), value);
        });
    }
    HRESULT get_Type(LONG* value) override {
        return Call([&] { ole::OleCheck(Self().TemplateInput().get_Type(value)); });
    }
    HRESULT get_Updatable(VARIANT_BOOL* value) override {
        return Call([&] { ole::OleCheck(Self().TemplateInput().get_Updatable(value)); });
    }
    HRESULT raw_CancelUpdate() override {
        return Call([&] {
            if (editMode_ == gdo::gdbEditNone) return;
            ole::OleCheck(Self().EditedInput().raw_CancelUpdate());
            editMode_ = gdo::gdbEditNone;
        });
    }
    HRESULT raw_Delete() override {
        return Call([&] {
            if (editMode_ != gdo::gdbEditNone) throw Exception("an edit is in progress");
            ole::OleCheck(Self().PositionedInput().raw_Delete());
            rows_.erase(rows_.begin() + current_.At()); // the next row becomes the current one
        });
    }
    HRESULT raw_Close() override {
        return HostCall(Output::kErrorSource, [&] {
            closed_ = true;
            rows_.clear();
            Self().ReleaseInputs();
        });
    }
    HRESULT raw_GetRows(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT raw_Move(LONG rows, VARIANT* start) override {
        return Call([&] {
            Self().EnsureRows();
            long from = current_.At();
            if (start && start->vt != VT_EMPTY &&
                !(start->vt == VT_ERROR && start->scode == DISP_E_PARAMNOTFOUND))
                from = static_cast<long>(Self().RowOf(*start));
            current_.Move(from, rows, rows_.size());
        });
    }
    HRESULT raw_MoveFirst() override {
        return Call([&] {
            Self().EnsureRows();
            current_.First();
        });
    }
    HRESULT raw_MoveLast() override {
        return Call([&] {
            Self().EnsureRows();
            current_.Last(rows_.size());
        });
    }
    HRESULT raw_MoveNext() override {
        return Call([&] {
            Self().EnsureRows();
            current_.Next(rows_.size());
        });
    }
    HRESULT raw_MovePrevious() override {
        return Call([&] {
            Self().EnsureRows();
            current_.Previous();
        });
    }

protected:
    // A member of an open output: a closed one fails every call but Close.
    template <class F> HRESULT Call(F&& body) {
        return HostCall(Output::kErrorSource, [&] {
            CheckOpen();
            return body();
        });
    }
    void CheckOpen() const {
        if (closed_) throw Exception("the recordset is closed");
    }

    std::vector<Row> rows_;
    RowPosition current_;
    LONG editMode_ = gdo::gdbEditNone;
    bool closed_ = false;

private:
    Output& Self() { return static_cast<Output&>(*this); }
};

} // namespace qz::host
