#pragma once
// The host's pipes. Each keeps its settings and makes its output recordset (a
// TPipeRecordset) when asked; the output holds the pipe, the pipe only knows its output while
// it lives. Filters are parsed with the data-access filter engine when they are set (a text
// that does not parse, or names a field the input lacks, is refused and the old filter
// stays) and evaluated on the rows; no filter text ever reaches a data server.
#include "host/connections/PipeRecordset.h"
#include "platform/gmapi/Pipes.h"

#include <memory>
#include <optional>
#include <string>

namespace qz::host {

// Holds one output recordset at a time, made on request.
class PipeOutput : public PipeRowSource {
public:
    // The pipe's output, made when there is none.
    ole::ComPtr<TPipeRecordset> Output(std::string_view kind, IDispatch* pipe);
    void OutputReleased() override { output_ = nullptr; }
    // Called when an input is replaced.
    void InputsChanged();

protected:
    ~PipeOutput() = default;

private:
    TPipeRecordset* output_ = nullptr; // alive while set: it holds the pipe
};

// A parsed filter text, or none.
struct PipeFilter {
    std::string text;
    std::optional<dac::FilterExpression> expression;
    // Parses `text` (empty: no filter); when `input` is given, every field the text names
    // must be one of the input's. Throws without changing this filter.
    void Set(const std::string& text, gdo::GRecordset* input);
    const dac::FilterExpression* Get() const { return expression ? &*expression : nullptr; }
};

class TOriginatingPipe final
    : public ole::ComObject<TOriginatingPipe, gmapi::OriginatingPipe, ISupportErrorInfo>,
      public PipeOutput {
public:
    explicit TOriginatingPipe(ole::ComPtr<IDispatch> connection = {}) : connection_(std::move(connection)) {}

    std::vector<ole::ComPtr<gdo::GRecordset>> RowInputs() override;
    const dac::FilterExpression* RowFilter() override { return filter_.Get(); }
    std::string OutputName() override { return table_; }

    HRESULT get_OutputRecordset(gdo::GRecordset** recordset) override;
    HRESULT get_Table(BSTR* value) override;
    HRESULT put_Table(BSTR value) override;
    HRESULT get_Filter(BSTR* value) override;
    HRESULT put_Filter(BSTR value) override;
    HRESULT get_Connection(IDispatch** connection) override;
    HRESULT putref_Connection(IDispatch* connection) override;
    HRESULT get_OutputCSSType(SHORT* value) override;
    HRESULT put_OutputCSSType(SHORT value) override;
    HRESULT get_GeometryFieldName(BSTR* value) override;
    HRESULT put_GeometryFieldName(BSTR value) override;
    HRESULT get_OutputCSS(VARIANT* value) override;
    HRESULT put_OutputCSS(VARIANT value) override;

private:
    ole::ComPtr<IDispatch> connection_;
    std::string table_;
    PipeFilter filter_;
    std::string geometryField_;
    SHORT outputCSSType_ = 0;
    ole::Variant outputCSS_;
};

class TAttributeFilterPipe final
    : public ole::ComObject<TAttributeFilterPipe, gmapi::AttributeFilterPipe, ISupportErrorInfo>,
      public PipeOutput {
public:
    std::vector<ole::ComPtr<gdo::GRecordset>> RowInputs() override { return {input_}; }
    const dac::FilterExpression* RowFilter() override { return filter_.Get(); }
    std::string OutputName() override { return "AttributeFilter"; }

    HRESULT get_OutputRecordset(gdo::GRecordset** recordset) override;
    HRESULT get_InputRecordset(gdo::GRecordset** recordset) override;
    HRESULT putref_InputRecordset(gdo::GRecordset* recordset) override;
    HRESULT get_Filter(BSTR* value) override;
    HRESULT put_Filter(BSTR value) override;

private:
    ole::ComPtr<gdo::GRecordset> input_;
    PipeFilter filter_;
};

// The recordsets a union pipe is given.
class TRecordsetList final : public ole::ComObject<TRecordsetList, gmapi::DGMRecordsets, ISupportErrorInfo> {
public:
    const std::vector<ole::ComPtr<gdo::GRecordset>>& Items() const { return items_; }
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(VARIANT index, gdo::GRecordset** recordset) override;
    HRESULT raw_Append(gdo::GRecordset* recordset) override;

private:
    std::vector<ole::ComPtr<gdo::GRecordset>> items_;
};

class TUnionPipe final : public ole::ComObject<TUnionPipe, gmapi::UnionPipe, ISupportErrorInfo>,
                         public PipeOutput {
public:
    std::vector<ole::ComPtr<gdo::GRecordset>> RowInputs() override { return inputs_->Items(); }
    const dac::FilterExpression* RowFilter() override { return nullptr; }
    std::string OutputName() override { return "Union"; }

    HRESULT get_OutputRecordset(gdo::GRecordset** recordset) override;
    HRESULT get_InputRecordsets(IDispatch** inputs) override;

private:
    ole::ComPtr<TRecordsetList> inputs_ = ole::MakeComObject<TRecordsetList>();
};

class TEquijoinPipe final : public ole::ComObject<TEquijoinPipe, gmapi::EquijoinPipe, ISupportErrorInfo>,
                            public PipeOutput {
public:
    std::vector<ole::ComPtr<gdo::GRecordset>> RowInputs() override { return {left_}; }
    const dac::FilterExpression* RowFilter() override { return nullptr; }
    std::string OutputName() override { return "Equijoin"; }

    HRESULT get_OutputRecordset(gdo::GRecordset** recordset) override;
    HRESULT get_LeftRecordSet(gdo::GRecordset** recordset) override;
    HRESULT putref_LeftRecordSet(gdo::GRecordset* recordset) override;
    HRESULT get_RightRecordSet(gdo::GRecordset** recordset) override;
    HRESULT putref_RightRecordSet(gdo::GRecordset* recordset) override;

private:
    ole::ComPtr<gdo::GRecordset> left_, right_;
};

// A pass-through kind: its output shows its input's rows unchanged.
template <class Interface>
class TPassThroughPipe final
    : public ole::ComObject<TPassThroughPipe<Interface>, Interface, ISupportErrorInfo>,
      public PipeOutput {
public:
    explicit TPassThroughPipe(std::string kind) : kind_(std::move(kind)) {}

    std::vector<ole::ComPtr<gdo::GRecordset>> RowInputs() override { return {input_}; }
    const dac::FilterExpression* RowFilter() override { return nullptr; }
    std::string OutputName() override { return kind_; }

    HRESULT get_OutputRecordset(gdo::GRecordset** recordset) override {
        return HostCall(kind_, [&] { HandOut(Output(kind_, static_cast<Interface*>(this)), recordset); });
    }
    HRESULT get_InputRecordset(gdo::GRecordset** recordset) override {
        return HostCall(kind_, [&] { HandOut(input_, recordset); });
    }
    HRESULT putref_InputRecordset(gdo::GRecordset* recordset) override {
        return HostCall(kind_, [&] {
            input_ = ole::ComPtr<gdo::GRecordset>(recordset);
            this->InputsChanged();
        });
    }

private:
    std::string kind_;
    ole::ComPtr<gdo::GRecordset> input_;
};

// A new pass-through pipe of that kind (one of gmapi::kPassThroughPipes); null for another name.
ole::ComPtr<IDispatch> MakePassThroughPipe(std::string_view kind);

} // namespace qz::host
