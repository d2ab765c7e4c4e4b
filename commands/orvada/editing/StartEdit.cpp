/*
 * Begins the editing transaction when transaction editing is switched on in the settings and none
 * runs yet, first checking that the document has a data-server connection open; any error is shown
 * as information.
 */
#include "commands/orvada/editing/StartEdit.h"

#include "commands/orvada/editing/EditTransaction.h"
#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/rtl/Exception.h"

namespace GMOrvada_TLB {
const qz::ole::DispatchTable<IOV_StartEdit>& IOV_StartEdit::Dispatch() {
    return qz::TemporalCommandTable<IOV_StartEdit>();
}
} // namespace GMOrvada_TLB

namespace qz {

constexpr const char* cKeineOrvadaVerbindung = "Die Featureklasse entstammt keiner Orvada-Verbindung!";

void TOV_StartEdit::InitializeSettings() {
    ReadOrvadaSettings();
}

bool TOV_StartEdit::CanEnableNow() {
    return OrvadaSettings().cOV_TRANSACTIONEDIT && !EditTransactionRunning();
}

void TOV_StartEdit::ActivateCommand() {
    try {
        // Cleared first, so when no connection is open or Beginne fails the flag stays false and
        // the command remains enabled for another try.
        EditTransactionRunning() = false;
        if (!HasOpenQZGDOConnection(&App())) throw Exception(cKeineOrvadaVerbindung);
        TEditTransaktion::Instance().Beginne(App());
    } catch (const std::exception& e) {
        ZeigeInformation(e);
    }
}

} // namespace qz
