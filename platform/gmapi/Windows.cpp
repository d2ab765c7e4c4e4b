/*
 * Builds the late-bound dispatch tables of the window interfaces declared in Windows.h, each
 * mapping member names and dispatch ids onto the virtual members. Each Dispatch() keeps its table
 * in a function-local static that is built on the first call and returned by reference after that.
 * Both window kinds give Type dispid 1 and their view kWindowViewDispid, so once Type has told a
 * caller which window it has, the caller reads the view by the same id.
 */
#include "platform/gmapi/Windows.h"

namespace qz::gmapi {

const ole::DispatchTable<DGMMapWindow>& DGMMapWindow::Dispatch() {
    static const ole::DispatchTable<DGMMapWindow> table{
        ole::PropGet("Type", 1, &DGMMapWindow::get_Type),
        ole::PropGet("MapView", kWindowViewDispid, &DGMMapWindow::get_MapView)};
    return table;
}

const ole::DispatchTable<DGMDataWindow>& DGMDataWindow::Dispatch() {
    static const ole::DispatchTable<DGMDataWindow> table{
        ole::PropGet("Type", 1, &DGMDataWindow::get_Type),
        ole::PropGet("DataView", kWindowViewDispid, &DGMDataWindow::get_DataView)};
    return table;
}

// The map view's ids come from MapViewDispid, the ids the commands call by, instead of counting up
// from 1.
const ole::DispatchTable<_DMapview>& _DMapview::Dispatch() {
    using V = _DMapview;
    static const ole::DispatchTable<_DMapview> table{
        ole::PropGet("Legend", MapViewDispid::Legend, &V::get_Legend),
        ole::PropGet("SelectedObjects", MapViewDispid::SelectedObjects, &V::get_SelectedObjects),
        ole::Method("ShowSelection", MapViewDispid::ShowSelection, &V::raw_ShowSelection),
        ole::Method("Redraw", MapViewDispid::Redraw, &V::raw_Redraw),
        ole::Method("ZoomArea", MapViewDispid::ZoomArea, &V::raw_ZoomArea),
        ole::Method("Refresh", MapViewDispid::Refresh, &V::raw_Refresh),
        ole::PropGet("Dispatch", MapViewDispid::Dispatch, &V::get_Dispatch)};
    return table;
}

// Title's getter and putter share dispid 1, because IDispatch tells a property's get from its put
// by invoke kind, not by id.
const ole::DispatchTable<DGMLegend>& DGMLegend::Dispatch() {
    static const ole::DispatchTable<DGMLegend> table{
        ole::PropGet("Title", 1, &DGMLegend::get_Title), ole::PropPut("Title", 1, &DGMLegend::put_Title),
        ole::PropGet("LegendEntries", 9, &DGMLegend::get_LegendEntries)};
    return table;
}

// Item has DISPID_VALUE, which makes it the default member, so a late-bound entries(1) reaches
// get_Item.
const ole::DispatchTable<DGMLegendEntries>& DGMLegendEntries::Dispatch() {
    static const ole::DispatchTable<DGMLegendEntries> table{
        ole::PropGet("Count", 1, &DGMLegendEntries::get_Count),
        ole::PropGet("Item", DISPID_VALUE, &DGMLegendEntries::get_Item)};
    return table;
}

const ole::DispatchTable<DGMLegendEntry>& DGMLegendEntry::Dispatch() {
    using E = DGMLegendEntry;
    static const ole::DispatchTable<DGMLegendEntry> table{
        ole::PropGet("Type", 1, &E::get_Type),
        ole::PropGet("Visible", 2, &E::get_Visible),
        ole::PropGet("Status", 3, &E::get_Status),
        ole::PropGet("Locatable", 4, &E::get_Locatable),
        ole::PropGet("Title", 5, &E::get_Title),
        ole::PropGet("DisplayMode", 6, &E::get_DisplayMode),
        ole::PropGet("RecordSet", 7, &E::get_RecordSet),
        ole::PropGet("InputRecordSet", 8, &E::get_InputRecordSet)};
    return table;
}

// Only named members have rows, so no name or id reaches the reserved entries, and Name sits at id
// 11 after the gap.
const ole::DispatchTable<_DDtview2>& _DDtview2::Dispatch() {
    using V = _DDtview2;
    static const ole::DispatchTable<_DDtview2> table{
        ole::PropGet("Recordset", 1, &V::get_Recordset),
        ole::PropGet("SelectedRowCount", 2, &V::get_SelectedRowCount),
        ole::Method("GetSelectedRows", 3, &V::raw_GetSelectedRows),
        ole::Method("ColumnIndex", 4, &V::raw_ColumnIndex),
        ole::Method("CellText", 5, &V::raw_CellText),
        ole::Method("ClearSelection", 6, &V::raw_ClearSelection),
        ole::Method("SelectRows", 7, &V::raw_SelectRows),
        ole::PropGet("Name", 11, &V::get_Name)};
    return table;
}

} // namespace qz::gmapi
