/*
 * Implements the sort pipe. It keeps an input recordset and a sort-key list, and makes at most one
 * output TSortRecordset at a time. The output is reached through a raw pointer, which the output
 * clears through OutputReleased when it is destroyed. Replacing the input or the key list tells a
 * live output through SettingsChanged.
 */
#include "host/connections/SortPipe.h"

namespace qz::host {

namespace {
constexpr const char* kSource = "GeoMedia.SortPipe";
} // namespace

ole::ComPtr<gdo::GRecordset> TSortPipe::SortInput() {
    return input_;
}

std::vector<SortKeySpec> TSortPipe::SortKeySpecs() {
    return keys_->Specs();
}

void TSortPipe::Changed() {
    // With no live output there is nothing to tell; the next output reads the current settings
    // itself.
    if (output_) output_->SettingsChanged();
}

HRESULT TSortPipe::get_OutputRecordset(gdo::GRecordset** recordset) {
    return HostCall(kSource, [&] {
        // A live output is reused, so repeated reads hand out the same recordset. The new output
        // holds the pipe, which keeps output_ valid while it is set.
        ole::ComPtr<TSortRecordset> output(output_);
        if (!output) {
            output = ole::MakeComObject<TSortRecordset>(
                ole::ComPtr<IDispatch>(static_cast<gmapi::SortPipe*>(this)), *this);
            output_ = output.get();
        }
        HandOut(output, recordset);
    });
}

HRESULT TSortPipe::get_InputRecordset(gdo::GRecordset** recordset) {
    return HostCall(kSource, [&] { HandOut(input_, recordset); });
}

HRESULT TSortPipe::putref_InputRecordset(gdo::GRecordset* recordset) {
    return HostCall(kSource, [&] {
        input_ = ole::ComPtr<gdo::GRecordset>(recordset);
        Changed();
    });
}

HRESULT TSortPipe::get_SortKeys(IDispatch** keys) {
    return HostCall(
        kSource, [&] { HandOut(ole::ComPtr<IDispatch>(static_cast<gmapi::SortKeys*>(keys_.get())), keys); });
}

HRESULT TSortPipe::putref_SortKeys(IDispatch* keys) {
    return HostCall(kSource, [&] {
        ole::ComPtr<gmapi::SortKeys> list;
        if (keys) keys->QueryInterface(ole::IidOf<gmapi::SortKeys>(), list.outVoid());
        // Only a list made by this host is taken, because Specs reads its keys directly. When the
        // list is refused, the old one stays.
        auto* own = list ? dynamic_cast<TSortKeys*>(list.get()) : nullptr;
        if (!own) throw Exception("not a sort-key list of this host");
        keys_ = ole::ComPtr<TSortKeys>(own);
        Changed();
    });
}

} // namespace qz::host
