#pragma once
// The output recordset of "GeoMedia.SortPipe": its input's rows in the order of the sort
// keys, read once when the output is first read. Keys are compared in the one Variant order
// of platform/ole/VariantCompare.h (nulls first, numbers by value, texts by code point), the
// same order a walk over two sorted outputs compares in; rows with equal keys keep the
// input's order. Its bookmarks are the input's own; moving moves the input, whose fields give
// the values; edits, new rows and deletions go to the input.
#include "host/common/ComOut.h"
#include "host/connections/RowListRecordset.h"
#include "host/connections/SortKeys.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/ComObject.h"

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

// A row of a sort output is the input's bookmark of it.
class TSortRecordset final : public TRowListRecordset<TSortRecordset, ole::Variant> {
public:
    TSortRecordset(ole::ComPtr<IDispatch> pipe, SortRowSource& source);
    ~TSortRecordset() override;

    // The pipe's settings changed: an output not read yet reads them when it is read.
    void SettingsChanged();

    // For the output's fields (host/connections/OutputFields.h), whose template fields are the input's: the
    // value of a column on the current row.
    static constexpr const char* kErrorSource = "GeoMedia.SortPipe";
    ole::Variant ReadValue(std::size_t column, const std::string& name);
    void WriteValue(std::size_t column, const std::string& name, const VARIANT& value);

    HRESULT get_LastModified(VARIANT* value) override;
    HRESULT get_Name(BSTR* value) override;
    HRESULT raw_AddNew() override;
    HRESULT raw_Edit() override;
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) override;
    HRESULT raw_Update() override;

private:
    friend TRowListRecordset;

    // The input's field at `column`, the input standing on the current row.
    ole::ComPtr<gdo::GField> PositionedField(std::size_t column);
    gdo::GRecordset& Input();
    void EnsureRows(); // the rows in sorted order
    // The input, on the current row (not while a new row is being added).
    gdo::GRecordset& PositionedInput();
    gdo::GRecordset& TemplateInput() { return Input(); }
    template <class F> auto Describe(F&& describe) { return describe(Input()); }
    gdo::GRecordset& EditedInput() { return Input(); }
    void ReleaseInputs() { input_ = nullptr; }
    ole::Variant BookmarkAt(std::size_t row) const;
    std::size_t RowOf(const VARIANT& bookmark) const;

    ole::ComPtr<IDispatch> pipe_;
    SortRowSource& source_;
    ole::ComPtr<gdo::GRecordset> input_;
    bool rowsRead_ = false;
    ole::Variant lastModified_;
};

} // namespace qz::host
