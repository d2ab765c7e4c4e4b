#pragma once
// The output recordset of a host pipe: a GDO recordset over the pipe's input recordsets
// (an originating pipe's over the data server's). Its rows are the inputs' rows that pass the
// pipe's filter, input after input, read once when the output is first read; moving through
// it moves the input a row came from, so its field values are that input's. Edits go to the
// input (new rows to the first one). Its bookmarks are 4-byte arrays of the row number.
//
// GetExtension answers the pipe's kind with the pipe and "Name" with the output's query
// (_DGMQuery), whose name the output keeps; every other name fails.
#include "host/common/ComOut.h"
#include "host/connections/RowListRecordset.h"
#include "platform/dac/filter/FilterExpression.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/QueryFolders.h"
#include "platform/ole/objects/ComObject.h"

#include <map>
#include <string>
#include <vector>

namespace qz::host {

class TQuery;

// What an output recordset asks of the pipe that made it.
class PipeRowSource {
public:
    // The recordsets whose rows the output shows, in order; asked once, when the output is
    // first read.
    virtual std::vector<ole::ComPtr<gdo::GRecordset>> RowInputs() = 0;
    // The filter rows must pass; null for none. Valid while the output lives.
    virtual const dac::FilterExpression* RowFilter() = 0;
    // GRecordset.Name of the output.
    virtual std::string OutputName() = 0;
    // The output is gone; the next request for the pipe's output makes a new one.
    virtual void OutputReleased() = 0;
    // The value the output shows for a field's stored value (the transform pipe's geometries).
    virtual ole::Variant ShownValue(const std::string& /*field*/, ole::Variant value) { return value; }

protected:
    ~PipeRowSource() = default;
};

// A row of a pipe's output: the input it comes from and where it stands there.
struct PipeRow {
    std::size_t input;
    ole::Variant bookmark; // the input's bookmark of the row
};

class TPipeRecordset final : public TRowListRecordset<TPipeRecordset, PipeRow> {
public:
    // `pipe` is the pipe object (kept alive by the output); `source` is the same object.
    TPipeRecordset(std::string kind, ole::ComPtr<IDispatch> pipe, PipeRowSource& source);
    ~TPipeRecordset() override;

    const std::string& Kind() const { return kind_; }
    const std::string& QueryName() const { return queryName_; }
    void SetQueryName(std::string name) { queryName_ = std::move(name); }
    void QueryReleased() { query_ = nullptr; }
    // The query's properties (its PropertySet), kept as long as the output lives.
    void SetProperty(const std::string& name, const VARIANT& value);
    ole::Variant Property(const std::string& name) const;

    // The pipe's settings changed: its inputs are asked for again at the next read, and the
    // output stands before its first row. Refused while the output is being read.
    void Reopen();

    // For the output's fields (host/connections/OutputFields.h), whose template fields are the first
    // input's: the value of a column on the current row.
    static constexpr const char* kErrorSource = "GeoMedia.Recordset";
    ole::Variant ReadValue(std::size_t column, const std::string& name);
    void WriteValue(std::size_t column, const std::string& name, const VARIANT& value);

    HRESULT get_LastModified(VARIANT* value) override;
    HRESULT get_Name(BSTR* value) override;
    HRESULT raw_AddNew() override;
    HRESULT raw_Edit() override;
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) override;
    HRESULT raw_Update() override;

    // A pipe's input was replaced: inputs taken for a read that never succeeded are let go (a
    // pipe fed by its own output would otherwise keep itself alive).
    void ForgetUnreadInputs();

private:
    friend TRowListRecordset;

    // Marks an output as being read or described; an input that leads back to it would read
    // it again while it is being read, without end.
    class Busy {
    public:
        explicit Busy(bool& flag) : flag_(flag) {
            if (flag_) throw Exception("a pipe's input leads back to its own output");
            flag_ = true;
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        ~Busy() { flag_ = false; }

    private:
        bool& flag_;
    };

    void EnsureInputs();
    void EnsureRows();
    void ScanInput(std::size_t input);
    // The input of the current row, positioned on it (not while a new row is being added).
    gdo::GRecordset& PositionedInput();
    // The first input: its fields describe the output's.
    gdo::GRecordset& TemplateInput();
    template <class F> auto Describe(F&& describe) {
        gdo::GRecordset& input = TemplateInput();
        const Busy busy(describing_);
        return describe(input);
    }
    gdo::GRecordset& EditedInput() { return *inputs_[editInput_]; }
    void ReleaseInputs() { inputs_.clear(); }
    static ole::Variant BookmarkAt(std::size_t row);
    std::size_t RowOf(const VARIANT& bookmark) const;

    std::string kind_;
    ole::ComPtr<IDispatch> pipe_;
    PipeRowSource& source_;
    std::string queryName_;
    std::map<std::string, ole::Variant> properties_;
    TQuery* query_ = nullptr; // alive while set: it holds this recordset

    bool inputsRead_ = false;
    bool rowsRead_ = false;
    bool reading_ = false;    // the rows are being read
    bool describing_ = false; // the fields are being described
    std::vector<ole::ComPtr<gdo::GRecordset>> inputs_;
    std::size_t editInput_ = 0;
    long lastModified_ = -1;
};

// The query a pipe's output is: its "Name" extension. Its name lives in the output, so every
// query object of one output shows the same name.
class TQuery final : public ole::ComObject<TQuery, gmapi::_DGMQuery, ISupportErrorInfo> {
public:
    explicit TQuery(ole::ComPtr<TPipeRecordset> output) : output_(std::move(output)) {}
    ~TQuery() override { output_->QueryReleased(); }
    TPipeRecordset& Output() const { return *output_; }

    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_OutputRecordset(IDispatch** recordset) override;
    HRESULT get_PropertySet(IDispatch** properties) override;

private:
    ole::ComPtr<TPipeRecordset> output_;
};

// A query's properties; they live in its output, so every query object of one output shows
// the same values.
class TQueryPropertySet final
    : public ole::ComObject<TQueryPropertySet, gmapi::DGMPropertySet, ISupportErrorInfo> {
public:
    explicit TQueryPropertySet(ole::ComPtr<TPipeRecordset> output) : output_(std::move(output)) {}
    HRESULT raw_SetValue(BSTR name, VARIANT value) override;
    HRESULT raw_GetValue(BSTR name, VARIANT* value) override;

private:
    ole::ComPtr<TPipeRecordset> output_;
};

} // namespace qz::host
