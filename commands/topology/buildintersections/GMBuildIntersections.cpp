#include "commands/topology/buildintersections/GMBuildIntersections.h"

#include "commands/topology/buildintersections/FormVerschneidung.h"

namespace QZGMVevaDevev_TLB {
const qz::ole::DispatchTable<IQZGMBuildIntersections>& IQZGMBuildIntersections::Dispatch() {
    return qz::TopologyCommandTable<IQZGMBuildIntersections>();
}
} // namespace QZGMVevaDevev_TLB

namespace qz {

TQZGMBuildIntersections::TQZGMBuildIntersections()
    : TGMCommandObject(QZGMVevaDevev_TLB::ProgID(QZGMVevaDevev_TLB::QZGMBuildIntersections)) {}

void TQZGMBuildIntersections::ActivateCommand() {
    // A fresh form per activation, freed also when showing it raised.
    vcl::FormPtr<TfrmVerschneidung> form = vcl::CreateForm<TfrmVerschneidung>();
    form->GeoMedia = FGeoMedia;
    form->ShowModal();
}

} // namespace qz
