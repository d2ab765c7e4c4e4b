#pragma once
// "GeoMedia.SortPipe": orders its input recordset by its sort keys (TSortRecordset). It
// starts with an empty "GeoMedia.SortKeys" of its own; another list can be given instead.
#include "host/connections/SortKeys.h"
#include "host/connections/SortRecordset.h"
#include "platform/gmapi/Pipes.h"

namespace qz::host {

class TSortPipe final : public ole::ComObject<TSortPipe, gmapi::SortPipe, ISupportErrorInfo>,
                        public SortRowSource {
public:
    ole::ComPtr<gdo::GRecordset> SortInput() override;
    std::vector<SortKeySpec> SortKeySpecs() override;
    void OutputReleased() override { output_ = nullptr; }

    HRESULT get_OutputRecordset(gdo::GRecordset** recordset) override;
    HRESULT get_InputRecordset(gdo::GRecordset** recordset) override;
    HRESULT putref_InputRecordset(gdo::GRecordset* recordset) override;
    HRESULT get_SortKeys(IDispatch** keys) override;
    HRESULT putref_SortKeys(IDispatch* keys) override;

private:
    void Changed();

    ole::ComPtr<gdo::GRecordset> input_;
    ole::ComPtr<TSortKeys> keys_ = ole::MakeComObject<TSortKeys>();
    TSortRecordset* output_ = nullptr; // alive while set: it holds the pipe
};

} // namespace qz::host
