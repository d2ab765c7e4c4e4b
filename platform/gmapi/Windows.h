#pragma once
// The host's windows and what they show: the map window with its map view, legend and
// select set, and the data window with its data view (a grid of a recordset's rows). The
// application's active window is one of the two; its late-bound "Type" tells which.
// Dispatch ids of the map view are the ones the commands use; the other objects count
// "entry N" in the function table (IUnknown 0-2, IDispatch 3-6, own members from 7).
// Entries marked reserved answer E_NOTIMPL.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::gmapi {

inline constexpr const char* kMapWindowType = "MapWindow";
inline constexpr const char* kDataWindowType = "DataWindow";

// The window's view is its dispatch id 2.
inline constexpr DISPID kWindowViewDispid = 2;

struct DGMMapWindow : IDispatch {
    QZ_INTERFACE(DGMMapWindow, IDispatch, "{9EEB4C7B-80F6-4CC8-A39C-56E51F0A4B18}");
    QZ_DISPATCH(DGMMapWindow);
    virtual HRESULT get_Type(BSTR* value) = 0;         // dispid 1: "MapWindow"
    virtual HRESULT get_MapView(IDispatch** view) = 0; // dispid 2: the _DMapview

protected:
    ~DGMMapWindow() = default;
};

struct DGMDataWindow : IDispatch {
    QZ_INTERFACE(DGMDataWindow, IDispatch, "{FE601E3E-CA5F-42B1-9436-06B7047EE01B}");
    QZ_DISPATCH(DGMDataWindow);
    virtual HRESULT get_Type(BSTR* value) = 0;          // dispid 1: "DataWindow"
    virtual HRESULT get_DataView(IDispatch** view) = 0; // dispid 2: the _DDtview2

protected:
    ~DGMDataWindow() = default;
};

namespace MapViewDispid {
inline constexpr DISPID Legend = 3;
inline constexpr DISPID SelectedObjects = 18;
inline constexpr DISPID ShowSelection = 23;
inline constexpr DISPID Redraw = 29;
inline constexpr DISPID ZoomArea = 41;
inline constexpr DISPID Refresh = 42;
inline constexpr DISPID Dispatch = 43;
} // namespace MapViewDispid

struct _DMapview : IDispatch {
    QZ_INTERFACE(_DMapview, IDispatch, "{B253936F-A097-4BF3-A059-AC54DB89638A}");
    QZ_DISPATCH(_DMapview);
    virtual HRESULT get_Legend(IDispatch** legend) = 0; // dispid 3: the DGMLegend
    // dispid 18: the select set (DGMSelectSet), the same as the document's SelectedObjects.
    virtual HRESULT get_SelectedObjects(IDispatch** selectSet) = 0;
    virtual HRESULT raw_ShowSelection(VARIANT_BOOL zoom) = 0; // dispid 23
    virtual HRESULT raw_Redraw(LONG how) = 0;                 // dispid 29
    // Shows the box (MinX, MinY, MinZ) to (MaxX, MaxY, MaxZ).
    virtual HRESULT raw_ZoomArea(double minX, double minY, double minZ, double maxX, double maxY,
                                 double maxZ) = 0;
    virtual HRESULT raw_Refresh() = 0;
    // The view object itself (the control's automation object on the host).
    virtual HRESULT get_Dispatch(IDispatch** view) = 0;

protected:
    ~_DMapview() = default;
};

struct DGMLegend : IDispatch {
    QZ_INTERFACE(DGMLegend, IDispatch, "{7FCE9A3C-CF7F-4F1F-BCF8-1209B52812E9}");
    QZ_DISPATCH(DGMLegend);
    virtual HRESULT get_Title(BSTR* value) = 0; // entry 7
    virtual HRESULT put_Title(BSTR value) = 0;  // entry 8
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    // entry 15: the entries (DGMLegendEntries), in legend order.
    virtual HRESULT get_LegendEntries(IDispatch** entries) = 0;

protected:
    ~DGMLegend() = default;
};

struct DGMLegendEntries : IDispatch {
    QZ_INTERFACE(DGMLegendEntries, IDispatch, "{5F5FC3B7-7808-43EF-9CE6-095EF2E479A2}");
    QZ_DISPATCH(DGMLegendEntries);
    virtual HRESULT get_Count(LONG* count) = 0;                     // entry 7
    virtual HRESULT get_Item(VARIANT index, IDispatch** entry) = 0; // entry 8; from 1

protected:
    ~DGMLegendEntries() = default;
};

// One legend entry; read late-bound by name.
struct DGMLegendEntry : IDispatch {
    QZ_INTERFACE(DGMLegendEntry, IDispatch, "{EA293F53-D707-4E0F-8D53-B7AF54FAE956}");
    QZ_DISPATCH(DGMLegendEntry);
    // "RecordLegendEntry", "UniqueValueLegendEntry", "RangeLegendEntry", "RasterLegendEntry".
    virtual HRESULT get_Type(BSTR* value) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_Status(LONG* value) = 0; // 1 when the entry shows its recordset
    virtual HRESULT get_Locatable(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_Title(BSTR* value) = 0;
    virtual HRESULT get_DisplayMode(LONG* value) = 0;
    virtual HRESULT get_RecordSet(IDispatch** recordset) = 0;      // a GRecordset
    virtual HRESULT get_InputRecordSet(IDispatch** recordset) = 0; // a GRecordset; may be null

protected:
    ~DGMLegendEntry() = default;
};

// The data view of a data window: the rows of one recordset, some of them selected. Rows
// are counted from 0 in the recordset's order.
struct _DDtview2 : IDispatch {
    QZ_INTERFACE(_DDtview2, IDispatch, "{55C14191-402E-4A3A-8D76-350D30A70843}");
    QZ_DISPATCH(_DDtview2);
    virtual HRESULT get_Recordset(IDispatch** recordset) = 0; // entry 7: the GRecordset shown
    virtual HRESULT get_SelectedRowCount(LONG* count) = 0;    // entry 8
    // entry 9: the selected rows, a VT_ARRAY|VT_I4 with lower bound 0, in selection order.
    virtual HRESULT raw_GetSelectedRows(VARIANT* rows) = 0;
    // entry 10: the column of a field, -1 when the view has none of that name.
    virtual HRESULT raw_ColumnIndex(BSTR fieldName, LONG* column) = 0;
    virtual HRESULT raw_CellText(LONG row, LONG column, BSTR* text) = 0; // entry 11
    virtual HRESULT raw_ClearSelection() = 0;                            // entry 12
    // entry 13: selects the rows of an array of row numbers (any integer element type).
    virtual HRESULT raw_SelectRows(VARIANT rows) = 0;
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT get_Name(BSTR* value) = 0; // entry 17: the name the window shows

protected:
    ~_DDtview2() = default;
};

} // namespace qz::gmapi
