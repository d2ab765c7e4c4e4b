#pragma once
// The frame every command of the command libraries follows: the host creates the command by
// ProgID, hands it its application object (Initialize), asks whether it may be enabled
// (CanEnable, any number of times, also before Initialize), activates it (any number of
// times) and terminates it before the last release. The command keeps the application's
// DGMApplication from Initialize to Terminate; the view listeners are neither kept nor used.
// No exception leaves a member: one that reaches the boundary becomes E_UNEXPECTED with its
// message as error info (source: the command's ProgID).
//
// A library declares each command interface in its type library, its members in the
// library's order, and its dispatch table with one of the layouts below; the command class is
// a TGMCommandObject over that interface and overrides the steps it needs. The members of an
// interface follow IDispatch's seven function-table entries: the first is entry 7.
#include "platform/comserver/ComModule.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/DispatchTable.h"

#include <string>

namespace qz {

class TGMCommand {
public:
    virtual ~TGMCommand() = default;

protected:
    explicit TGMCommand(std::string source) : FSource(std::move(source)) {}

    // Runs first in Initialize (the temporal-product commands read their settings here); a
    // failure fails Initialize and leaves the application unassigned.
    virtual void InitializeSettings() {}
    // CanEnable's answer, from the process-wide state alone (it may be asked before Initialize).
    virtual bool CanEnableNow() { return true; }
    // Activate's work, on FGeoMedia.
    virtual void ActivateCommand() {}
    // Releases what the command holds besides the application; may run twice.
    virtual void TerminateCommand() {}
    virtual void DeactivateCommand() {}
    virtual bool IsDoneNow() { return true; }

    HRESULT FrameInitialize(IDispatch* theApplication, IDispatch* theViewListeners);
    HRESULT FrameCanEnable(VARIANT_BOOL* Value);
    HRESULT FrameActivate();
    HRESULT FrameTerminate();
    HRESULT FrameDeactivate();
    HRESULT FrameIsDone(VARIANT_BOOL* Value);

    const std::string& Source() const { return FSource; }
    // The application handed to Initialize; raises when there is none (a command activated
    // without it fails at its boundary instead of reaching for nothing).
    gmapi::DGMApplication& App() const;

    ole::ComPtr<gmapi::DGMApplication> FGeoMedia;

private:
    std::string FSource;
};

// A command class over a library's command interface. The interface declares the members it
// has (Initialize, CanEnable, Activate, Terminate, and for some Deactivate and get_IsDone) in
// its own order; those it has are implemented here through the frame.
template <class Derived, class Interface>
class TGMCommandObject : public ole::ComObject<Derived, Interface, ISupportErrorInfo>,
                         public comserver::ModuleObject,
                         public TGMCommand {
public:
    explicit TGMCommandObject(std::string source) : TGMCommand(std::move(source)) {}

    HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) {
        return FrameInitialize(theApplication, theViewListeners);
    }
    HRESULT CanEnable(VARIANT_BOOL* Value) { return FrameCanEnable(Value); }
    HRESULT Activate() { return FrameActivate(); }
    HRESULT Terminate() { return FrameTerminate(); }
    HRESULT Deactivate() { return FrameDeactivate(); }
    HRESULT get_IsDone(VARIANT_BOOL* Value) { return FrameIsDone(Value); }
};

// The dispatch tables of the libraries' command interfaces.

// The temporal-product commands: Initialize 201, CanEnable 202, Activate 203, Terminate 204.
template <class I> const ole::DispatchTable<I>& TemporalCommandTable() {
    static const ole::DispatchTable<I> table{
        ole::Method("Initialize", 201, &I::Initialize), ole::Method("CanEnable", 202, &I::CanEnable),
        ole::Method("Activate", 203, &I::Activate), ole::Method("Terminate", 204, &I::Terminate)};
    return table;
}

// The difference display: Deactivate 201, IsDone 202, Initialize 203, CanEnable 204,
// Activate 205, Terminate 206.
template <class I> const ole::DispatchTable<I>& DifferenceDisplayTable() {
    static const ole::DispatchTable<I> table{
        ole::Method("Deactivate", 201, &I::Deactivate), ole::PropGet("IsDone", 202, &I::get_IsDone),
        ole::Method("Initialize", 203, &I::Initialize), ole::Method("CanEnable", 204, &I::CanEnable),
        ole::Method("Activate", 205, &I::Activate),     ole::Method("Terminate", 206, &I::Terminate)};
    return table;
}

// The topology commands: IsDone 1, Activate 2, Initialize 4, Terminate 5, CanEnable 6 (the
// build-lines command has no CanEnable).
template <class I> const ole::DispatchTable<I>& TopologyCommandTable() {
    static const ole::DispatchTable<I> table{
        ole::PropGet("IsDone", 1, &I::get_IsDone), ole::Method("Activate", 2, &I::Activate),
        ole::Method("Initialize", 4, &I::Initialize), ole::Method("Terminate", 5, &I::Terminate),
        ole::Method("CanEnable", 6, &I::CanEnable)};
    return table;
}
template <class I> const ole::DispatchTable<I>& TopologyCommandTableWithoutCanEnable() {
    static const ole::DispatchTable<I> table{
        ole::PropGet("IsDone", 1, &I::get_IsDone), ole::Method("Activate", 2, &I::Activate),
        ole::Method("Initialize", 4, &I::Initialize), ole::Method("Terminate", 5, &I::Terminate)};
    return table;
}

// The map commands: Initialize 1, Activate 3, Terminate 4.
template <class I> const ole::DispatchTable<I>& MapCommandTable() {
    static const ole::DispatchTable<I> table{ole::Method("Initialize", 1, &I::Initialize),
                                             ole::Method("Activate", 3, &I::Activate),
                                             ole::Method("Terminate", 4, &I::Terminate)};
    return table;
}

} // namespace qz
