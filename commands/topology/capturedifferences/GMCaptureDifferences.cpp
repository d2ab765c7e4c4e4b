/*
 * Binds the command's dispatch table and, when the command is activated, hands the application to
 * the capture-differences form and shows the form modally. The modal run sits between BeginWork
 * and EndWork, so EndWork is called whether the form returns or throws.
 */
#include "commands/topology/capturedifferences/GMCaptureDifferences.h"

#include "commands/topology/capturedifferences/FormCaptureDifferences.h"
#include "platform/rtl/Exception.h"

namespace QZGMVevaDevev_TLB {
const qz::ole::DispatchTable<IQZGMCaptureDifferences>& IQZGMCaptureDifferences::Dispatch() {
    return qz::TopologyCommandTable<IQZGMCaptureDifferences>();
}
} // namespace QZGMVevaDevev_TLB

namespace qz {

TQZGMCaptureDifferences::TQZGMCaptureDifferences()
    : TGMCommandObject(QZGMVevaDevev_TLB::ProgID(QZGMVevaDevev_TLB::QZGMCaptureDifferences)) {}

void TQZGMCaptureDifferences::ActivateCommand() {
    gmapi::DGMApplication& app = App();
    // EndWork is called on both paths below: in the catch before the exception is rethrown, and
    // after a normal return.
    static_cast<void>(app.raw_BeginWork()); // neither result is relied on
    try {
        auto form = vcl::CreateForm<TfrmCaptureDifferences>();
        form->GeoMedia = ole::ComPtr<gmapi::DGMApplication>(&app);
        form->ShowModal();
    } catch (...) {
        static_cast<void>(app.raw_EndWork());
        throw;
    }
    static_cast<void>(app.raw_EndWork());
}

} // namespace qz
