/*
 * COM command object of reduce points. Its dispatch table is the shared topology command table.
 * Activating it creates the form, gives it the host application and shows it modally.
 */
#include "commands/topology/reducepoints/QZGMReducePoints.h"

#include "commands/topology/reducepoints/FormReducePoints.h"
#include "platform/rtl/Exception.h"

namespace QZGMVevaDevev_TLB {
const qz::ole::DispatchTable<IQZGMReducePoints>& IQZGMReducePoints::Dispatch() {
    return qz::TopologyCommandTable<IQZGMReducePoints>();
}
} // namespace QZGMVevaDevev_TLB

namespace qz {

TQZGMReducePoints::TQZGMReducePoints()
    : TGMCommandObject(QZGMVevaDevev_TLB::ProgID(QZGMVevaDevev_TLB::QZGMReducePoints)) {}

void TQZGMReducePoints::ActivateCommand() {
    auto form = vcl::CreateForm<TfrmReducePoints>();
    form->SetGeoMedia(ole::ComPtr<gmapi::DGMApplication>(&App()));
    form->ShowModal();
}

} // namespace qz
