/*
 * Ties the save command to the shared editing record: it saves, clears the pending-changes flag
 * only when the save did not throw, and is enabled while the running flag is set.
 */
#include "commands/orvada/editing/SaveEdits.h"

#include "commands/orvada/editing/EditTransaction.h"
#include "core/temporal/Orvada_Konstanten.h"

namespace GMOrvada_TLB {
const qz::ole::DispatchTable<IOV_SaveEdits>& IOV_SaveEdits::Dispatch() {
    return qz::TemporalCommandTable<IOV_SaveEdits>();
}
} // namespace GMOrvada_TLB

namespace qz {

void TOV_SaveEdits::SaveEdits(gmapi::DGMApplication& App) {
    try {
        TEditTransaktion::Instance().Speichere(App);
        ChangesPending() = false;
    } catch (const std::exception& e) {
        ZeigeInformation(e);
    }
}

void TOV_SaveEdits::InitializeSettings() {
    ReadOrvadaSettings();
}

bool TOV_SaveEdits::CanEnableNow() {
    return EditTransactionRunning();
}

void TOV_SaveEdits::ActivateCommand() {
    SaveEdits(App());
}

} // namespace qz
