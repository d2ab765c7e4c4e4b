/*
 * Registers the intersection command as a COM command object that uses the shared topology
 * dispatch table; activating it does nothing but raise an exception saying its form is not part of
 * this edition.
 */
#include "commands/topology/GMBuildIntersections.h"

#include "platform/rtl/Exception.h"

namespace QZGMVevaDevev_TLB {
const qz::ole::DispatchTable<IQZGMBuildIntersections>& IQZGMBuildIntersections::Dispatch() {
    return qz::TopologyCommandTable<IQZGMBuildIntersections>();
}
} // namespace QZGMVevaDevev_TLB

namespace qz {

TQZGMBuildIntersections::TQZGMBuildIntersections()
    : TGMCommandObject(QZGMVevaDevev_TLB::ProgID(QZGMVevaDevev_TLB::QZGMBuildIntersections)) {}

void TQZGMBuildIntersections::ActivateCommand() {
    throw Exception("Das Formular \"Verschneidung\" ist in dieser Ausgabe nicht enthalten");
}

} // namespace qz
