/*
 * Builds the dispatch tables that bind each page interface's member names and dispids to its
 * methods. The two macros spell out the entries every page shares. The three tables therefore
 * differ only in the number the standard block starts from and in each page's own members. Each
 * table is a function-local static, built on the first call to Dispatch() and shared afterwards.
 */
#include "dialogs/PageInterfaces.h"

namespace {

using qz::ole::Method;
using qz::ole::PropGet;
using qz::ole::PropPut;
using qz::ole::PropPutRef;

// The standard members up to HelpFile: the plain ones numbered from `b`.
#define QZ_AX_HEAD_ENTRIES(I, b)                                                                             \
    PropGet("Visible", (b) + 0, &I::get_Visible), PropPut("Visible", (b) + 0, &I::put_Visible),              \
        PropGet("AutoScroll", (b) + 1, &I::get_AutoScroll),                                                  \
        PropPut("AutoScroll", (b) + 1, &I::put_AutoScroll), PropGet("AutoSize", (b) + 2, &I::get_AutoSize),  \
        PropPut("AutoSize", (b) + 2, &I::put_AutoSize),                                                      \
        PropGet("AxBorderStyle", (b) + 3, &I::get_AxBorderStyle),                                            \
        PropPut("AxBorderStyle", (b) + 3, &I::put_AxBorderStyle), PropGet("Caption", -518, &I::get_Caption), \
        PropPut("Caption", -518, &I::put_Caption), PropGet("Color", -501, &I::get_Color),                    \
        PropPut("Color", -501, &I::put_Color), PropGet("Font", -512, &I::get_Font),                          \
        PropPut("Font", -512, &I::put_Font), PropPutRef("Font", -512, &I::putref_Font),                      \
        PropGet("KeyPreview", (b) + 4, &I::get_KeyPreview),                                                  \
        PropPut("KeyPreview", (b) + 4, &I::put_KeyPreview),                                                  \
        PropGet("PixelsPerInch", (b) + 5, &I::get_PixelsPerInch),                                            \
        PropPut("PixelsPerInch", (b) + 5, &I::put_PixelsPerInch),                                            \
        PropGet("PrintScale", (b) + 6, &I::get_PrintScale),                                                  \
        PropPut("PrintScale", (b) + 6, &I::put_PrintScale), PropGet("Scaled", (b) + 7, &I::get_Scaled),      \
        PropPut("Scaled", (b) + 7, &I::put_Scaled), PropGet("Active", (b) + 8, &I::get_Active),              \
        PropGet("DropTarget", (b) + 9, &I::get_DropTarget),                                                  \
        PropPut("DropTarget", (b) + 9, &I::put_DropTarget), PropGet("HelpFile", (b) + 10, &I::get_HelpFile), \
        PropPut("HelpFile", (b) + 10, &I::put_HelpFile)

// These dispids are fixed at 15 to 22, whatever number the standard block starts from. On the SQL
// Server page they sit below its 201 block; on the Oracle page they follow its own members, which
// end at 14.
#define QZ_CONNECTION_PAGE_ENTRIES(I)                                                                        \
    PropGet("ConnectionType", 15, &I::get_ConnectionType),                                                   \
        PropPut("ConnectionType", 15, &I::put_ConnectionType),                                               \
        PropGet("AuxiliaryPath", 16, &I::get_AuxiliaryPath),                                                 \
        PropPut("AuxiliaryPath", 16, &I::put_AuxiliaryPath),                                                 \
        PropGet("ConnectInfo", 17, &I::get_ConnectInfo), PropPut("ConnectInfo", 17, &I::put_ConnectInfo),    \
        PropGet("Location", 18, &I::get_Location), PropPut("Location", 18, &I::put_Location),                \
        Method("RestoreDefaults", 19, &I::RestoreDefaults), Method("StoreDefaults", 20, &I::StoreDefaults),  \
        PropGet("hWnd", 21, &I::get_hWnd), Method("ValidateUserData", 22, &I::ValidateUserData)

} // namespace

// With b = 1 the standard block runs from Visible at 1 to HelpFile at 11, and Active (9) is
// read-only. DoubleBuffered, VisibleDockClientCount and Cursor then take 12 to 14, leaving no gap
// before the connection members at 15.
const qz::ole::DispatchTable<IOracleConnectionProperties>& IOracleConnectionProperties::Dispatch() {
    using I = IOracleConnectionProperties;
    // Caption, Color, Font and Enabled keep the same fixed negative ids on every page. Font alone
    // has three entries: separate PropPut and PropPutRef entries bind put_Font and putref_Font to
    // different methods.
    static const qz::ole::DispatchTable<I> table{
        QZ_AX_HEAD_ENTRIES(I, 1),
        PropGet("DoubleBuffered", 12, &I::get_DoubleBuffered),
        PropPut("DoubleBuffered", 12, &I::put_DoubleBuffered),
        PropGet("VisibleDockClientCount", 13, &I::get_VisibleDockClientCount),
        PropGet("Enabled", -514, &I::get_Enabled),
        PropPut("Enabled", -514, &I::put_Enabled),
        PropGet("Cursor", 14, &I::get_Cursor),
        PropPut("Cursor", 14, &I::put_Cursor),
        QZ_CONNECTION_PAGE_ENTRIES(I)};
    return table;
}

// With b = 201 the standard block runs from 201 to 211, and this page's own members follow at 212
// to 216. The connection members still come at 15 to 22.
const qz::ole::DispatchTable<ISQLServerConProp>& ISQLServerConProp::Dispatch() {
    using I = ISQLServerConProp;
    static const qz::ole::DispatchTable<I> table{
        QZ_AX_HEAD_ENTRIES(I, 201),
        PropGet("ScreenSnap", 212, &I::get_ScreenSnap),
        PropPut("ScreenSnap", 212, &I::put_ScreenSnap),
        PropGet("SnapBuffer", 213, &I::get_SnapBuffer),
        PropPut("SnapBuffer", 213, &I::put_SnapBuffer),
        PropGet("DoubleBuffered", 214, &I::get_DoubleBuffered),
        PropPut("DoubleBuffered", 214, &I::put_DoubleBuffered),
        PropGet("AlignDisabled", 215, &I::get_AlignDisabled),
        PropGet("VisibleDockClientCount", 216, &I::get_VisibleDockClientCount),
        PropGet("Enabled", -514, &I::get_Enabled),
        PropPut("Enabled", -514, &I::put_Enabled),
        QZ_CONNECTION_PAGE_ENTRIES(I)};
    return table;
}

// The query page shares the SQL Server page's standard block and its own members. From the
// connection members it takes only RestoreDefaults (19) and StoreDefaults (20), and hWnd moves to
// 223 instead of 21.
const qz::ole::DispatchTable<ISQLServerQueryProp>& ISQLServerQueryProp::Dispatch() {
    using I = ISQLServerQueryProp;
    // OutputRecordset, InputConnection and CoordSystemsMgr each get a PropPut and a PropPutRef
    // entry on one dispid, binding put_ and putref_ separately. TemporaryRecordset has only a
    // getter.
    static const qz::ole::DispatchTable<I> table{
        QZ_AX_HEAD_ENTRIES(I, 201),
        PropGet("ScreenSnap", 212, &I::get_ScreenSnap),
        PropPut("ScreenSnap", 212, &I::put_ScreenSnap),
        PropGet("SnapBuffer", 213, &I::get_SnapBuffer),
        PropPut("SnapBuffer", 213, &I::put_SnapBuffer),
        PropGet("DoubleBuffered", 214, &I::get_DoubleBuffered),
        PropPut("DoubleBuffered", 214, &I::put_DoubleBuffered),
        PropGet("AlignDisabled", 215, &I::get_AlignDisabled),
        PropGet("VisibleDockClientCount", 216, &I::get_VisibleDockClientCount),
        PropGet("Enabled", -514, &I::get_Enabled),
        PropPut("Enabled", -514, &I::put_Enabled),
        Method("RestoreDefaults", 19, &I::RestoreDefaults),
        Method("StoreDefaults", 20, &I::StoreDefaults),
        Method("AddToCallbackList", 217, &I::AddToCallbackList),
        Method("RemoveFromCallbackList", 218, &I::RemoveFromCallbackList),
        PropGet("OutputRecordset", 219, &I::get_OutputRecordset),
        PropPut("OutputRecordset", 219, &I::put_OutputRecordset),
        PropPutRef("OutputRecordset", 219, &I::putref_OutputRecordset),
        PropGet("InputConnection", 220, &I::get_InputConnection),
        PropPut("InputConnection", 220, &I::put_InputConnection),
        PropPutRef("InputConnection", 220, &I::putref_InputConnection),
        PropGet("CoordSystemsMgr", 221, &I::get_CoordSystemsMgr),
        PropPut("CoordSystemsMgr", 221, &I::put_CoordSystemsMgr),
        PropPutRef("CoordSystemsMgr", 221, &I::putref_CoordSystemsMgr),
        PropGet("TemporaryRecordset", 222, &I::get_TemporaryRecordset),
        PropGet("hWnd", 223, &I::get_hWnd)};
    return table;
}
