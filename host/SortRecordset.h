#pragma once
// The output recordset of "GeoMedia.SortPipe": its input's rows in the order of the sort
// keys, read once when the output is first read. Keys are compared in the one Variant order
// of platform/ole/VariantCompare.h (nulls first, numbers by value, texts by code point), the
// same order a walk over two sorted outputs compares in; rows with equal keys keep the
// input's order. Its bookmarks are the input's own; moving moves the input, whose fields give
// the values; edits, new rows and deletions go to the input.
#include "host/ComOut.h"
#include "host/RowPosition.h"
#include "host/SortKeys.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/ComObject.h"

#include <string>
#include <vector>

namespace qz::host {

// What a sort output asks of its pipe.
class SortRowSource {
public:
    virtual ole::ComPtr<gdo::GRecordset> SortInput() = 0;
    virtual std::vector<SortKeySpec> SortKeySpecs() = 0;
    virtual void OutputReleased() = 0;

protected:
    ~SortRowSource() = default;
};

class TSortRecordset final : public ole::ComObject<TSortRecordset, gdo::GRecordset, ISupportErrorInfo> {
public:
    TSortRecordset(ole::ComPtr<IDispatch> pipe, SortRowSource& source);
    ~TSortRecordset() override;

    // The pipe's settings changed: an output not read yet reads them when it is read.
    void SettingsChanged();

    // For the output's fields (host/OutputFields.h): the input's field at `column`, and its
    // value on the current row.
    static constexpr const char* kErrorSource = "GeoMedia.SortPipe";
    ole::ComPtr<gdo::GField> TemplateField(std::size_t column) { return InputField(column, false); }
    ole::Variant ReadValue(std::size_t column, const std::string& name);
    void WriteValue(std::size_t column, const std::string& name, const VARIANT& value);
    std::size_t ColumnCount();
    std::size_t ColumnOf(const std::string& name); // -1 (as size_t) when absent

    HRESULT get_BOF(VARIANT_BOOL* value) override;
    HRESULT get_Bookmark(VARIANT* value) override;
    HRESULT put_Bookmark(VARIANT value) override;
    HRESULT get_Bookmarkable(VARIANT_BOOL* value) override;
    HRESULT get_EditMode(LONG* value) override;
    HRESULT get_EOF(VARIANT_BOOL* value) override;
    HRESULT get_GFields(gdo::GFields** fields) override;
    HRESULT get_LastModified(VARIANT* value) override;
    HRESULT get_Name(BSTR* value) override;
    HRESULT get_RecordCount(LONG* value) override;
    HRESULT get_Type(LONG* value) override;
    HRESULT get_Updatable(VARIANT_BOOL* value) override;
    HRESULT raw_AddNew() override;
    HRESULT raw_CancelUpdate() override;
    HRESULT raw_Close() override;
    HRESULT raw_Delete() override;
    HRESULT raw_Edit() override;
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) override;
    HRESULT raw_GetRows(VARIANT rows, VARIANT* result) override;
    HRESULT raw_Move(LONG rows, VARIANT* start) override;
    HRESULT raw_MoveFirst() override;
    HRESULT raw_MoveLast() override;
    HRESULT raw_MoveNext() override;
    HRESULT raw_MovePrevious() override;
    HRESULT raw_Update() override;

private:
    template <class F> HRESULT Call(F&& body);
    ole::ComPtr<gdo::GField> InputField(std::size_t column, bool positioned);
    gdo::GRecordset& Input();
    void EnsureRows();
    // The input, on the current row (not while a new row is being added).
    gdo::GRecordset& PositionedInput();
    std::size_t RowOf(const VARIANT& bookmark) const;

    ole::ComPtr<IDispatch> pipe_;
    SortRowSource& source_;
    ole::ComPtr<gdo::GRecordset> input_;
    bool rowsRead_ = false;
    bool closed_ = false;
    std::vector<ole::Variant> rows_; // the input's bookmarks, in sorted order
    RowPosition current_;
    LONG editMode_ = gdo::gdbEditNone;
    ole::Variant lastModified_;
};

} // namespace qz::host
