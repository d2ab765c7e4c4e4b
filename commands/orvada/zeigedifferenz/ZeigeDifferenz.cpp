/*
 * Runs the difference tool window through the command frame's steps. Activation creates the form
 * once, under a form owner parented to the host's main window, then binds it to the view of the
 * active window and shows it. Deactivation hides the form, and the command counts as done while
 * the form is missing or hidden. Termination releases the form, then its owner.
 */
#include "commands/orvada/zeigedifferenz/ZeigeDifferenz.h"

#include "core/temporal/Orvada_Konstanten.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/vcl/forms/UIResponder.h"

namespace GMOrvada_TLB {
// The host calls this interface through the difference-display layout, where Deactivate and IsDone
// come before the four common members.
const qz::ole::DispatchTable<IOVGM_ZeigeDifferenz>& IOVGM_ZeigeDifferenz::Dispatch() {
    return qz::DifferenceDisplayTable<IOVGM_ZeigeDifferenz>();
}
} // namespace GMOrvada_TLB

namespace qz {

namespace {

// The width of the screen the tool window is put on the right edge of.
constexpr int cBildschirmBreite = 1920;

} // namespace

TOVGM_ZeigeDifferenz::~TOVGM_ZeigeDifferenz() = default;

void TOVGM_ZeigeDifferenz::InitializeSettings() {
    ReadOrvadaSettings();
}

void TOVGM_ZeigeDifferenz::ActivateCommand() {
    try {
        // The owner is made only once, but its parent handle is read again on each activation.
        if (!FGMFormOwner) FGMFormOwner = std::make_unique<TGMFormOwner>();
        LONG hwnd = 0;
        ole::OleCheck(App().get_hWnd(&hwnd));
        FGMFormOwner->FParentWindowHdl = static_cast<int>(hwnd);
        if (!FfrmZeigeDifferenz) {
            FfrmZeigeDifferenz = vcl::CreateForm<TfrmZeigeDifferenz>(FGMFormOwner.get());
            // Puts the window against the right edge of the assumed screen width: a form 400 wide
            // gets Left 1520.
            FfrmZeigeDifferenz->Left = cBildschirmBreite - FfrmZeigeDifferenz->Width;
            FfrmZeigeDifferenz->FGeoMedia = FGeoMedia;
        }
        if (!FfrmZeigeDifferenz->Visible()) {
            ole::Variant window =
                ole::DispatchInvoke(&App(), gmapi::AppDispid::ActiveWindow, DISPATCH_PROPERTYGET, {});
            // Both lookups throw rather than show a form with no view, so a missing window reaches
            // the catch below.
            if (window.vt != VT_DISPATCH || !window.pdispVal) throw Exception("Kein aktives Kartenfenster");
            ole::Variant view = ole::DispatchInvoke(window.pdispVal, 2, DISPATCH_PROPERTYGET, {});
            if (view.vt != VT_DISPATCH || !view.pdispVal) throw Exception("Kein aktives Kartenfenster");
            FfrmZeigeDifferenz->FMapView = ole::ComPtr<IDispatch>(view.pdispVal);
            FfrmZeigeDifferenz->Show();
        }
    } catch (const std::exception& e) {
        // Any failure drops the form, so the next activation builds a fresh one. The error is
        // shown to the user here instead of failing Activate at the COM boundary.
        FfrmZeigeDifferenz.reset();
        vcl::UIResponder::Instance().ShowException(e);
    }
}

void TOVGM_ZeigeDifferenz::DeactivateCommand() {
    if (FfrmZeigeDifferenz && FfrmZeigeDifferenz->Visible()) FfrmZeigeDifferenz->Hide();
}

bool TOVGM_ZeigeDifferenz::IsDoneNow() {
    return !FfrmZeigeDifferenz || !FfrmZeigeDifferenz->Visible();
}

void TOVGM_ZeigeDifferenz::TerminateCommand() {
    // The form is released before the owner it was created under.
    FfrmZeigeDifferenz.reset();
    FGMFormOwner.reset();
}

} // namespace qz
