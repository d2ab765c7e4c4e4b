/*
 * Registers the reduce-points command as a COM command object with the shared topology dispatch
 * table; activating it only raises an exception saying its form is missing from this edition.
 */
#include "commands/topology/QZGMReducePoints.h"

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
    throw Exception("Das Formular \"Punkte reduzieren\" ist in dieser Ausgabe nicht enthalten");
}

} // namespace qz
