#pragma once
// The host's application object as the command libraries see it (DGMApplication), and the
// events it sends to the sinks its clients advise (IGMApplicationEvents). Commands call the
// application by dispatch id; the ids below are the ones they use, the names are ours.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::gmapi {

// Dispatch ids of the application's members.
namespace AppDispid {
inline constexpr DISPID Document = 3;
inline constexpr DISPID Left = 7;
inline constexpr DISPID Top = 11;
inline constexpr DISPID ActiveWindow = 19;
inline constexpr DISPID SetStatusText = 24;
inline constexpr DISPID CreateService = 25;
inline constexpr DISPID hWnd = 26;
inline constexpr DISPID Working = 28;
inline constexpr DISPID BeginWork = 29;
inline constexpr DISPID Idle = 30;
inline constexpr DISPID EndWork = 31;
inline constexpr DISPID ProgressBegin = 32;
inline constexpr DISPID ProgressRange = 33;
inline constexpr DISPID ProgressPosition = 34;
inline constexpr DISPID ProgressEnd = 35;
inline constexpr DISPID RunCommand = 46;
} // namespace AppDispid

// The command id the data-server utilities send through RunCommand after reloading connections.
inline constexpr LONG kReloadedConnectionsCommand = 40059;

struct DGMApplication : IDispatch {
    QZ_INTERFACE(DGMApplication, IDispatch, "{D8172C2C-6296-11D1-BC6B-080036D10B03}");
    QZ_DISPATCH(DGMApplication);
    // dispid 3: the active document (a DGMDocument); null when no document is open.
    virtual HRESULT get_Document(IDispatch** document) = 0;
    // dispid 7, 11: the main window's left and top edge.
    virtual HRESULT get_Left(LONG* value) = 0;
    virtual HRESULT get_Top(LONG* value) = 0;
    // dispid 19: the active window (DGMMapWindow or DGMDataWindow); null when none.
    virtual HRESULT get_ActiveWindow(IDispatch** window) = 0;
    // dispid 24: the status-bar text of a pane; an empty text clears it.
    virtual HRESULT raw_SetStatusText(BSTR text, LONG pane) = 0;
    // dispid 25: a new host object or service of that ProgID.
    virtual HRESULT raw_CreateService(BSTR progId, IDispatch** service) = 0;
    // dispid 26: the main window's handle.
    virtual HRESULT get_hWnd(LONG* handle) = 0;
    // dispid 28: set while a long run owns the host.
    virtual HRESULT get_Working(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Working(VARIANT_BOOL value) = 0;
    // dispid 29 before a command's work, 31 after it (also after a failure).
    virtual HRESULT raw_BeginWork() = 0;
    virtual HRESULT raw_EndWork() = 0;
    // dispid 30: one pass of a wait loop; the host handles what is pending. It fails once
    // the host no longer waits (the host's wait limit), which ends a loop on its error path.
    virtual HRESULT raw_Idle() = 0;
    // dispid 32 to 35: the progress bar: begin; range; position; end.
    virtual HRESULT raw_ProgressBegin() = 0;
    virtual HRESULT raw_ProgressRange(LONG minimum, LONG maximum) = 0;
    virtual HRESULT raw_ProgressPosition(LONG position) = 0;
    virtual HRESULT raw_ProgressEnd() = 0;
    // dispid 46: runs one of the host's own menu commands by its id.
    virtual HRESULT raw_RunCommand(LONG commandId) = 0;

protected:
    ~DGMApplication() = default;
};

// Dispatch ids of the events that the command libraries act on.
namespace AppEvent {
inline constexpr DISPID Fourth = 4;
inline constexpr DISPID Fifth = 5; // its argument is the cancel flag, by reference
} // namespace AppEvent

// The application's outgoing interface: 23 members, dispatch ids 1 to 23, with 2, 1, 2, 1,
// 1, 1, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 1, 6, 9, 2, 2, 2 and 0 arguments. The host fires them
// through IDispatch::Invoke; a sink implements the members it cares about and answers the
// others with success.
struct IGMApplicationEvents : IDispatch {
    QZ_INTERFACE(IGMApplicationEvents, IDispatch, "{47D64BBF-A399-414C-9F1C-6AF5803F29D4}");
    QZ_DISPATCH(IGMApplicationEvents);
    virtual HRESULT Event1(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event2(VARIANT a1) = 0;
    virtual HRESULT Event3(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event4(VARIANT a1) = 0;
    // The cancel flag: VT_BYREF|VT_BOOL (or a by-reference Variant holding one). A sink that
    // leaves it alone leaves the host's value.
    virtual HRESULT Event5(VARIANT* cancel) = 0;
    virtual HRESULT Event6(VARIANT a1) = 0;
    virtual HRESULT Event7(VARIANT a1) = 0;
    virtual HRESULT Event8() = 0;
    virtual HRESULT Event9(VARIANT a1) = 0;
    virtual HRESULT Event10(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event11(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event12(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event13(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event14(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event15(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event16(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event17(VARIANT a1) = 0;
    virtual HRESULT Event18(VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT a5, VARIANT a6) = 0;
    virtual HRESULT Event19(VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT a5, VARIANT a6,
                            VARIANT a7, VARIANT a8, VARIANT a9) = 0;
    virtual HRESULT Event20(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event21(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event22(VARIANT a1, VARIANT a2) = 0;
    virtual HRESULT Event23() = 0;

protected:
    ~IGMApplicationEvents() = default;
};

// The number of arguments of event `dispid` (1 to 23).
int ApplicationEventArgumentCount(DISPID dispid);

} // namespace qz::gmapi
