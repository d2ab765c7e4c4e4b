/*
 * A command whose activation creates the build-lines form, hands it the application, and shows it
 * modally. Its dispatch table is the topology table without a CanEnable entry.
 */
#include "commands/topology/buildlines/GMBuildLines.h"

#include "commands/topology/buildlines/FormBuildLines.h"
#include "platform/rtl/Exception.h"

namespace QZGMVevaDevev_TLB {
const qz::ole::DispatchTable<IQZGMBuildLines>& IQZGMBuildLines::Dispatch() {
    return qz::TopologyCommandTableWithoutCanEnable<IQZGMBuildLines>();
}
} // namespace QZGMVevaDevev_TLB

namespace qz {

TQZGMBuildLines::TQZGMBuildLines()
    : TGMCommandObject(QZGMVevaDevev_TLB::ProgID(QZGMVevaDevev_TLB::QZGMBuildLines)) {}

void TQZGMBuildLines::ActivateCommand() {
    auto form = vcl::CreateForm<TfrmBuildLines>();
    form->SetGeoMedia(ole::ComPtr<gmapi::DGMApplication>(&App()));
    form->ShowModal();
}

} // namespace qz
