#pragma once
// The host's select set (the map view's dispatch id 18 and the document's SelectedObjects
// give the same one) and its items. An item names one record by its recordset and bookmark,
// or a whole recordset.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::gmapi {

// DGMRecordObject.Type.
inline constexpr const char* kGeometryObject = "GeometryObject";
inline constexpr const char* kRasterObject = "RasterObject";
inline constexpr const char* kRecordsetObject = "RecordsetObject";

struct DGMSelectSet : IDispatch {
    QZ_INTERFACE(DGMSelectSet, IDispatch, "{EB05A030-E443-4548-BDEC-E4749AFDC90C}");
    QZ_DISPATCH(DGMSelectSet);
    virtual HRESULT get_Count(LONG* count) = 0; // entry 7
    // entry 8: item `index`, counted from 1; any integer Variant (a byte too).
    virtual HRESULT get_Item(VARIANT index, IDispatch** item) = 0;
    virtual HRESULT raw_Add(IDispatch* item) = 0; // entry 9: a DGMRecordObject
    virtual HRESULT raw_Clear() = 0;              // entry 10: empties the set

protected:
    ~DGMSelectSet() = default;
};

// "GeoMedia.RecordObject": one record of a recordset, as the select set holds it.
struct DGMRecordObject : IDispatch {
    QZ_INTERFACE(DGMRecordObject, IDispatch, "{10426CAC-5CE5-43C6-A63E-EED313B16B36}");
    QZ_DISPATCH(DGMRecordObject);
    // "GeometryObject", "RasterObject" or "RecordsetObject" (a whole recordset, no bookmark).
    virtual HRESULT get_Type(BSTR* value) = 0;
    virtual HRESULT get_Recordset(IDispatch** recordset) = 0; // a GRecordset
    virtual HRESULT putref_Recordset(IDispatch* recordset) = 0;
    virtual HRESULT get_Bookmark(VARIANT* bookmark) = 0; // a byte array; empty for a recordset object
    virtual HRESULT put_Bookmark(VARIANT bookmark) = 0;

protected:
    ~DGMRecordObject() = default;
};

} // namespace qz::gmapi
