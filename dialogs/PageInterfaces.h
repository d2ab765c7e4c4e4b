/*
 * Declares the page interfaces as abstract structs. Their pure virtual methods, after IDispatch's,
 * are vtable slots that early-bound callers reach by position, so declaration order is part of
 * each interface's contract. The two macros paste the shared declarations in one place, which
 * gives the interfaces the same leading slots. PageInterfaces.cpp binds these method names to
 * dispids. Each event interface id and the matching PageEventIds set below are handed together to
 * a page's TActiveFormControl.
 */
#pragma once
// The dual interfaces of the connection pages and the ids of their coclasses and event
// interfaces. Each interface holds the standard members of the page frame in their order
// (each get before its put), then the page's own members. The Oracle page numbers the
// standard members from 1, the others from 201.
#include "platform/ole/objects/DispatchTable.h"

// Inserting, removing or reordering a line here shifts the slot of every later method in all three
// interfaces, including each page's own members. Font alone has a putref besides its put, and
// Active has no put.
#define QZ_AX_STANDARD_HEAD                                                                                  \
    virtual HRESULT get_Visible(VARIANT_BOOL* value) = 0;                                                    \
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;                                                     \
    virtual HRESULT get_AutoScroll(VARIANT_BOOL* value) = 0;                                                 \
    virtual HRESULT put_AutoScroll(VARIANT_BOOL value) = 0;                                                  \
    virtual HRESULT get_AutoSize(VARIANT_BOOL* value) = 0;                                                   \
    virtual HRESULT put_AutoSize(VARIANT_BOOL value) = 0;                                                    \
    virtual HRESULT get_AxBorderStyle(LONG* value) = 0;                                                      \
    virtual HRESULT put_AxBorderStyle(LONG value) = 0;                                                       \
    virtual HRESULT get_Caption(BSTR* value) = 0;                                                            \
    virtual HRESULT put_Caption(BSTR value) = 0;                                                             \
    virtual HRESULT get_Color(ULONG* value) = 0;                                                             \
    virtual HRESULT put_Color(ULONG value) = 0;                                                              \
    virtual HRESULT get_Font(IDispatch** value) = 0;                                                         \
    virtual HRESULT put_Font(IDispatch* value) = 0;                                                          \
    virtual HRESULT putref_Font(IDispatch* value) = 0;                                                       \
    virtual HRESULT get_KeyPreview(VARIANT_BOOL* value) = 0;                                                 \
    virtual HRESULT put_KeyPreview(VARIANT_BOOL value) = 0;                                                  \
    virtual HRESULT get_PixelsPerInch(LONG* value) = 0;                                                      \
    virtual HRESULT put_PixelsPerInch(LONG value) = 0;                                                       \
    virtual HRESULT get_PrintScale(LONG* value) = 0;                                                         \
    virtual HRESULT put_PrintScale(LONG value) = 0;                                                          \
    virtual HRESULT get_Scaled(VARIANT_BOOL* value) = 0;                                                     \
    virtual HRESULT put_Scaled(VARIANT_BOOL value) = 0;                                                      \
    virtual HRESULT get_Active(VARIANT_BOOL* value) = 0;                                                     \
    virtual HRESULT get_DropTarget(VARIANT_BOOL* value) = 0;                                                 \
    virtual HRESULT put_DropTarget(VARIANT_BOOL value) = 0;                                                  \
    virtual HRESULT get_HelpFile(BSTR* value) = 0;                                                           \
    virtual HRESULT put_HelpFile(BSTR value) = 0

// The members both connection pages have, dispids 15 to 22.
#define QZ_CONNECTION_PAGE_MEMBERS                                                                           \
    virtual HRESULT get_ConnectionType(BSTR* value) = 0;                                                     \
    virtual HRESULT put_ConnectionType(BSTR value) = 0;                                                      \
    virtual HRESULT get_AuxiliaryPath(BSTR* value) = 0;                                                      \
    virtual HRESULT put_AuxiliaryPath(BSTR value) = 0;                                                       \
    virtual HRESULT get_ConnectInfo(BSTR* value) = 0;                                                        \
    virtual HRESULT put_ConnectInfo(BSTR value) = 0;                                                         \
    virtual HRESULT get_Location(BSTR* value) = 0;                                                           \
    virtual HRESULT put_Location(BSTR value) = 0;                                                            \
    virtual HRESULT RestoreDefaults(BSTR Prefix, IDispatch* PrefSet) = 0;                                    \
    virtual HRESULT StoreDefaults(BSTR Prefix, IDispatch* PrefSet) = 0;                                      \
    virtual HRESULT get_hWnd(LONG* value) = 0;                                                               \
    virtual HRESULT ValidateUserData(VARIANT_BOOL* IsValid) = 0

// After the standard head come the Oracle page's own seven methods, then the connection members.
// Their dispids (12 to 14, -514 and 15 to 22) are set in PageInterfaces.cpp, not by this order.
struct IOracleConnectionProperties : IDispatch {
    QZ_INTERFACE(IOracleConnectionProperties, IDispatch, "{BB791C52-3302-4666-9EBD-67C52CF0BCEB}");
    QZ_DISPATCH(IOracleConnectionProperties);
    QZ_AX_STANDARD_HEAD;
    virtual HRESULT get_DoubleBuffered(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_DoubleBuffered(VARIANT_BOOL value) = 0;
    virtual HRESULT get_VisibleDockClientCount(LONG* value) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Cursor(SHORT* value) = 0;
    virtual HRESULT put_Cursor(SHORT value) = 0;
    // This is the same macro as in ISQLServerConProp, so both connection pages end with the same
    // twelve methods.
    QZ_CONNECTION_PAGE_MEMBERS;

protected:
    // Being protected and non-virtual, the destructor cannot be called by code that holds only an
    // interface pointer, so that code cannot delete through it.
    ~IOracleConnectionProperties() = default;
};

// Its own members differ from the Oracle interface's: it adds ScreenSnap, SnapBuffer and
// AlignDisabled and has no Cursor. As a result, the connection members sit in different vtable
// slots on the two pages, even though their dispids (15 to 22) match.
struct ISQLServerConProp : IDispatch {
    QZ_INTERFACE(ISQLServerConProp, IDispatch, "{DF5E8A83-EE6F-4E5D-9B07-12C80D98DA20}");
    QZ_DISPATCH(ISQLServerConProp);
    QZ_AX_STANDARD_HEAD;
    virtual HRESULT get_ScreenSnap(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_ScreenSnap(VARIANT_BOOL value) = 0;
    virtual HRESULT get_SnapBuffer(LONG* value) = 0;
    virtual HRESULT put_SnapBuffer(LONG value) = 0;
    virtual HRESULT get_DoubleBuffered(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_DoubleBuffered(VARIANT_BOOL value) = 0;
    virtual HRESULT get_AlignDisabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_VisibleDockClientCount(LONG* value) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL value) = 0;
    QZ_CONNECTION_PAGE_MEMBERS;

protected:
    ~ISQLServerConProp() = default;
};

// The query page: the standard members as the SQL Server page has them, then its own.
struct ISQLServerQueryProp : IDispatch {
    QZ_INTERFACE(ISQLServerQueryProp, IDispatch, "{279726C3-2C82-4A88-BD67-C5C2D6A59935}");
    QZ_DISPATCH(ISQLServerQueryProp);
    QZ_AX_STANDARD_HEAD;
    virtual HRESULT get_ScreenSnap(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_ScreenSnap(VARIANT_BOOL value) = 0;
    virtual HRESULT get_SnapBuffer(LONG* value) = 0;
    virtual HRESULT put_SnapBuffer(LONG value) = 0;
    virtual HRESULT get_DoubleBuffered(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_DoubleBuffered(VARIANT_BOOL value) = 0;
    virtual HRESULT get_AlignDisabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_VisibleDockClientCount(LONG* value) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL value) = 0;
    // This interface is declared without QZ_CONNECTION_PAGE_MEMBERS, so these two come right after
    // Enabled. The query page has no ConnectInfo, Location or ValidateUserData.
    virtual HRESULT RestoreDefaults(BSTR Prefix, IDispatch* PrefSet) = 0; // 19
    virtual HRESULT StoreDefaults(BSTR Prefix, IDispatch* PrefSet) = 0;   // 20
    // TSQLServerQueryPropControl passes Cmd on only in AddToCallbackList; its
    // RemoveFromCallbackList ignores the argument.
    virtual HRESULT AddToCallbackList(IDispatch* Cmd) = 0;                // 217
    virtual HRESULT RemoveFromCallbackList(IDispatch* Cmd) = 0;           // 218
    virtual HRESULT get_OutputRecordset(IDispatch** value) = 0;           // 219: the GRecordset
    virtual HRESULT put_OutputRecordset(IDispatch* value) = 0;
    // Only this putref reaches the form's SetOutputRecordset.
    virtual HRESULT putref_OutputRecordset(IDispatch* value) = 0;
    virtual HRESULT get_InputConnection(IDispatch** value) = 0; // 220: the DGMConnection
    // For InputConnection and CoordSystemsMgr, TSQLServerQueryPropControl implements put and
    // putref alike, and both pass the object on to the form.
    virtual HRESULT put_InputConnection(IDispatch* value) = 0;
    virtual HRESULT putref_InputConnection(IDispatch* value) = 0;
    virtual HRESULT get_CoordSystemsMgr(IDispatch** value) = 0; // 221
    virtual HRESULT put_CoordSystemsMgr(IDispatch* value) = 0;
    virtual HRESULT putref_CoordSystemsMgr(IDispatch* value) = 0;
    // This property is read-only, and its getter in TSQLServerQueryPropControl hands out a new
    // reference.
    virtual HRESULT get_TemporaryRecordset(IDispatch** value) = 0; // 222
    virtual HRESULT get_hWnd(LONG* value) = 0;                     // 223

protected:
    ~ISQLServerQueryProp() = default;
};

namespace qz {

// Each class id pairs with the event interface id on the next line. The page controls pass the
// DIID and the matching PageEventIds set to TActiveFormControl.
constexpr CLSID CLSID_OracleConnectionProperties = MakeGuid("{21484628-6501-4C42-9980-842992C2DBAF}");
constexpr IID DIID_IOracleConnectionPropertiesEvents = MakeGuid("{2B0FE859-A306-4152-A949-D3899A25406B}");
constexpr CLSID CLSID_SQLServerConProp = MakeGuid("{860C7BAB-2A2F-4483-871D-F797D7A3FC1A}");
constexpr IID DIID_ISQLServerConPropEvents = MakeGuid("{2CA05F3E-0C58-4A84-B92D-E1DD08D30DE6}");
constexpr CLSID CLSID_SQLServerQueryProp = MakeGuid("{1478B6B2-D2BE-4E55-AACC-F88DC68CA430}");
constexpr IID DIID_ISQLServerQueryPropEvents = MakeGuid("{999E744A-AA7B-4573-838C-B32EA9D7704F}");

// The page frame's events and their dispids in one event interface.
struct PageEventIds {
    // The fields are matched by position, so kOracleEventIds and kSQLServerEventIds must list
    // their ids in this order. For example, OnKeyPress, the seventh field, is 11 on the Oracle
    // page and 207 on the SQL Server pages.
    DISPID OnActivate, OnClick, OnCreate, OnDblClick, OnDestroy, OnDeactivate, OnKeyPress, OnPaint;
};
// The Oracle ids are not consecutive: the list skips 4 and 8 to 10.
inline constexpr PageEventIds kOracleEventIds{1, 2, 3, 5, 6, 7, 11, 16};
// Both the SQL Server connection page control and the query page control use this set.
inline constexpr PageEventIds kSQLServerEventIds{201, 202, 203, 204, 205, 206, 207, 208};

// The control registration of every page: OLEMISC_SIMPLEFRAME | OLEMISC_ACTSLIKELABEL.
inline constexpr DWORD cPageMiscStatus = 0x12000;

} // namespace qz
