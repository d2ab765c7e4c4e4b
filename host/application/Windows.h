/*
 * Holds the host's window objects as COM classes in two parallel chains: a map window wraps one
 * map view, and a data window wraps one data view. The map view creates its own legend at
 * construction, the legend creates its own entry collection, and host code fills that collection
 * through `Legend().Entries().Items()` while COM clients read it back through the getters. The map
 * view shares its journal and the document's select set with whoever constructed it. The data view
 * keeps a name, one recordset and a list of selected row numbers, which host code reads or
 * replaces directly through `SelectedRows` and `SetSelectedRows`.
 */
#pragma once
// The host's windows: a map window (map view with legend and the document's select set) or
// a data window (data view over one recordset with selected rows). What the views are asked
// to do (zoom, redraw, select) goes into the journal.
#include "host/application/SelectSet.h"
#include "host/common/ComOut.h"
#include "host/common/HostJournal.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Windows.h"
#include "platform/ole/objects/ComObject.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::host {

// Starting values for what a legend entry reports to clients. A default-built entry is visible and
// locatable, has an empty title, and is of type "RecordLegendEntry".
struct LegendEntrySettings {
    std::string type = "RecordLegendEntry";
    bool visible = true;
    LONG status = 1;
    bool locatable = true;
    std::string title;
    LONG displayMode = 1;
};

// A legend entry is fixed once built: it has no setters, and its settings can only be read back
// through the const `Settings()` accessor.
class TLegendEntry final : public ole::ComObject<TLegendEntry, gmapi::DGMLegendEntry, ISupportErrorInfo> {
public:
    // All three arguments are taken by value and moved in, so the entry shares the two recordset
    // objects rather than copying them.
    TLegendEntry(LegendEntrySettings settings, ole::ComPtr<IDispatch> recordset, ole::ComPtr<IDispatch> input)
        : settings_(std::move(settings)), recordset_(std::move(recordset)), input_(std::move(input)) {}
    const LegendEntrySettings& Settings() const { return settings_; }
    const ole::ComPtr<IDispatch>& Recordset() const { return recordset_; }

    HRESULT get_Type(BSTR* value) override;
    HRESULT get_Visible(VARIANT_BOOL* value) override;
    HRESULT get_Status(LONG* value) override;
    HRESULT get_Locatable(VARIANT_BOOL* value) override;
    HRESULT get_Title(BSTR* value) override;
    HRESULT get_DisplayMode(LONG* value) override;
    HRESULT get_RecordSet(IDispatch** recordset) override;
    HRESULT get_InputRecordSet(IDispatch** recordset) override;

private:
    LegendEntrySettings settings_;
    ole::ComPtr<IDispatch> recordset_, input_;
};

// The collection COM clients count and index, while the host adds or removes entries by editing
// the vector that `Items()` returns.
class TLegendEntries final
    : public ole::ComObject<TLegendEntries, gmapi::DGMLegendEntries, ISupportErrorInfo> {
public:
    // The vector holds `ComPtr`s, so an entry stays alive as long as it is listed here, even after
    // the caller's own pointer is gone.
    std::vector<ole::ComPtr<TLegendEntry>>& Items() { return items_; }
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(VARIANT index, IDispatch** entry) override;

private:
    std::vector<ole::ComPtr<TLegendEntry>> items_;
};

class TLegend final : public ole::ComObject<TLegend, gmapi::DGMLegend, ISupportErrorInfo> {
public:
    TLegendEntries& Entries() { return *entries_; }
    HRESULT get_Title(BSTR* value) override;
    HRESULT put_Title(BSTR value) override;
    // These are placeholder slots the interface declares, and each of them answers `E_NOTIMPL`.
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT Reserved10() override { return E_NOTIMPL; }
    HRESULT Reserved11() override { return E_NOTIMPL; }
    HRESULT Reserved12() override { return E_NOTIMPL; }
    HRESULT Reserved13() override { return E_NOTIMPL; }
    HRESULT Reserved14() override { return E_NOTIMPL; }
    HRESULT get_LegendEntries(IDispatch** entries) override;

private:
    std::string title_;
    // Created together with the legend, so `Entries()` can dereference this pointer without a null
    // check.
    ole::ComPtr<TLegendEntries> entries_ = ole::MakeComObject<TLegendEntries>();
};

// The map view records the calls it is asked to make into the shared journal and hands out the
// select set it was given.
class TMapView final : public ole::ComObject<TMapView, gmapi::_DMapview, ISupportErrorInfo> {
public:
    TMapView(std::shared_ptr<HostJournal> journal, ole::ComPtr<TSelectSet> selectSet)
        : journal_(std::move(journal)), selectSet_(std::move(selectSet)) {}
    // The returned reference stays valid as long as this view does, because the view owns the
    // legend through `legend_`.
    TLegend& Legend() { return *legend_; }
    const std::shared_ptr<HostJournal>& Journal() const { return journal_; }

    HRESULT get_Legend(IDispatch** legend) override;
    HRESULT get_SelectedObjects(IDispatch** selectSet) override;
    HRESULT raw_ShowSelection(VARIANT_BOOL zoom) override;
    HRESULT raw_Redraw(LONG how) override;
    HRESULT raw_ZoomArea(double minX, double minY, double minZ, double maxX, double maxY,
                         double maxZ) override;
    HRESULT raw_Refresh() override;
    HRESULT get_Dispatch(IDispatch** view) override;

private:
    void Note(const std::string& what) const;
    std::shared_ptr<HostJournal> journal_;
    // This is the same select set object the constructor received, so selection changes made
    // elsewhere in the document show through this view.
    ole::ComPtr<TSelectSet> selectSet_;
    ole::ComPtr<TLegend> legend_ = ole::MakeComObject<TLegend>();
};

// `View()` dereferences `view_` unchecked, so a map window must be constructed with a non-null
// view.
class TMapWindow final : public ole::ComObject<TMapWindow, gmapi::DGMMapWindow, ISupportErrorInfo> {
public:
    explicit TMapWindow(ole::ComPtr<TMapView> view) : view_(std::move(view)) {}
    TMapView& View() { return *view_; }
    HRESULT get_Type(BSTR* value) override;
    HRESULT get_MapView(IDispatch** view) override;

private:
    ole::ComPtr<TMapView> view_;
};

// Apart from its COM members, the data view exposes its selection to host code as a plain vector
// of row numbers, which starts out empty.
class TDataView final : public ole::ComObject<TDataView, gmapi::_DDtview2, ISupportErrorInfo> {
public:
    TDataView(std::shared_ptr<HostJournal> journal, std::string name, ole::ComPtr<gdo::GRecordset> recordset)
        : journal_(std::move(journal)), name_(std::move(name)), recordset_(std::move(recordset)) {}
    const std::vector<LONG>& SelectedRows() const { return selected_; }
    // Replaces the whole selection rather than adding to it; passing an empty vector clears it.
    void SetSelectedRows(std::vector<LONG> rows) { selected_ = std::move(rows); }
    const std::string& Name() const { return name_; }

    HRESULT get_Recordset(IDispatch** recordset) override;
    HRESULT get_SelectedRowCount(LONG* count) override;
    HRESULT raw_GetSelectedRows(VARIANT* rows) override;
    HRESULT raw_ColumnIndex(BSTR fieldName, LONG* column) override;
    HRESULT raw_CellText(LONG row, LONG column, BSTR* text) override;
    HRESULT raw_ClearSelection() override;
    HRESULT raw_SelectRows(VARIANT rows) override;
    HRESULT Reserved14() override { return E_NOTIMPL; }
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT Reserved16() override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR* value) override;

private:
    std::shared_ptr<HostJournal> journal_;
    std::string name_;
    ole::ComPtr<gdo::GRecordset> recordset_;
    std::vector<LONG> selected_;
};

// Like `TMapWindow`, `View()` dereferences `view_` unchecked, so the window needs a non-null data
// view.
class TDataWindow final : public ole::ComObject<TDataWindow, gmapi::DGMDataWindow, ISupportErrorInfo> {
public:
    explicit TDataWindow(ole::ComPtr<TDataView> view) : view_(std::move(view)) {}
    TDataView& View() { return *view_; }
    HRESULT get_Type(BSTR* value) override;
    HRESULT get_DataView(IDispatch** view) override;

private:
    ole::ComPtr<TDataView> view_;
};

} // namespace qz::host
