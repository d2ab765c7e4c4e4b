/*
 * Registers the line-building command as a COM command object with the topology dispatch table
 * that has no CanEnable; activating it only raises an exception saying its form is absent here.
 */
#include "commands/topology/GMBuildLines.h"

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
    throw Exception("Das Formular \"Linien bilden\" ist in dieser Ausgabe nicht enthalten");
}

} // namespace qz
