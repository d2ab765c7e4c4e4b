#pragma once
// GRecordset and GRecordsets: rows of a table or query, with a cursor and editing.
#include "platform/gdo/GField.h"

namespace qz::gdo {

struct GRecordset : IDispatch {
    QZ_INTERFACE(GRecordset, IDispatch, "{BCBD18C0-72D2-11CF-8357-08003601E5F9}");
    QZ_DISPATCH(GRecordset);
    virtual HRESULT get_BOF(VARIANT_BOOL* value) = 0; // kGdoBase + 0
    virtual HRESULT get_Bookmark(VARIANT* value) = 0; // + 1, a byte array
    virtual HRESULT put_Bookmark(VARIANT value) = 0;
    virtual HRESULT get_Bookmarkable(VARIANT_BOOL* value) = 0;          // + 2
    virtual HRESULT get_EditMode(LONG* value) = 0;                      // + 3, the EditMode values below
    virtual HRESULT get_EOF(VARIANT_BOOL* value) = 0;                   // + 4
    virtual HRESULT get_GFields(GFields** fields) = 0;                  // + 5
    virtual HRESULT get_LastModified(VARIANT* value) = 0;               // + 6, a bookmark
    virtual HRESULT get_Name(BSTR* value) = 0;                          // + 7
    virtual HRESULT get_RecordCount(LONG* value) = 0;                   // + 8
    virtual HRESULT get_Type(LONG* value) = 0;                          // + 9
    virtual HRESULT get_Updatable(VARIANT_BOOL* value) = 0;             // + 10
    virtual HRESULT raw_AddNew() = 0;                                   // + 11
    virtual HRESULT raw_CancelUpdate() = 0;                             // + 12
    virtual HRESULT raw_Close() = 0;                                    // + 13
    virtual HRESULT raw_Delete() = 0;                                   // + 14
    virtual HRESULT raw_Edit() = 0;                                     // + 15
    virtual HRESULT raw_GetExtension(BSTR name, IDispatch** value) = 0; // + 16
    // A two-dimensional array of Variants, fields by rows.
    virtual HRESULT raw_GetRows(VARIANT rows, VARIANT* result) = 0; // + 17
    // Positions on `start` (a bookmark, or nothing to stay), then steps `rows` rows.
    virtual HRESULT raw_Move(LONG rows, VARIANT* start) = 0; // + 18
    virtual HRESULT raw_MoveFirst() = 0;                     // + 19
    virtual HRESULT raw_MoveLast() = 0;                      // + 20
    virtual HRESULT raw_MoveNext() = 0;                      // + 21
    virtual HRESULT raw_MovePrevious() = 0;                  // + 22
    virtual HRESULT raw_Update() = 0;                        // + 23

protected:
    ~GRecordset() = default;
};

// EditMode answers.
inline constexpr LONG gdbEditNone = 0;
inline constexpr LONG gdbEditInProgress = 1;
inline constexpr LONG gdbEditAdd = 2;

struct GRecordsets : _IGCollection {
    QZ_INTERFACE(GRecordsets, _IGCollection, "{468239DC-88A0-40A9-8DFD-058E3F0C9B3D}");
    QZ_DISPATCH(GRecordsets);
    virtual HRESULT get_Item(VARIANT index, GRecordset** item) = 0; // DISPID_VALUE; a name or a position

protected:
    ~GRecordsets() = default;
};

} // namespace qz::gdo
