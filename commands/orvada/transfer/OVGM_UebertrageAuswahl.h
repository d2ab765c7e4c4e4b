#pragma once
// The command "OVGM_UebertrageAuswahl": hands the records selected in the host to the outside
// application's selection transfer and returns at once. The user chooses between link
// parameters found from the selection's temporal identifier record and the link-parameter
// dialog, which may also name OBJEKT and NUMMER fields whose values go along. Failures are
// shown in an information box; Activate returns success.
#include "commands/orvada/outside/GMSelectedObjectsOV.h"
#include "commands/orvada/transfer/FormUAUserDefined.h"
#include "commands/support/CommandFrame.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "typelibs/GMOrvada_TLB.h"

#include <string>
#include <vector>

namespace qz {

class TOVGM_UebertrageAuswahl final
    : public TGMCommandObject<TOVGM_UebertrageAuswahl, GMOrvada_TLB::IOVGM_UebertrageAuswahl> {
public:
    TOVGM_UebertrageAuswahl() : TGMCommandObject("GMOrvada.OVGM_UebertrageAuswahl") {}

private:
    void InitializeSettings() override;
    void ActivateCommand() override;
    void TerminateCommand() override;

    void TransferAutomatic();
    void TransferUserDefined();
    void PrepareTransfer();
    // The connection's user, password, host, schema and database.
    void HandOverCredentials(gmapi::DGMConnection& connection);
    // Each entry through Add (the key, object or number values).
    void HandOverValues(HRESULT (orvadaapi::IOV_UebertrageAuswahl::*add)(BSTR),
                        const std::vector<std::string>& entries);
    // SetReadOnly False, then the bind token while an edit runs (transaction editing on); then
    // the transfer's dialog.
    void StartTransfer(gmapi::DGMConnection& connection);

    TGMSelectedObjectsOV FGMSelectedObjects;
    ole::ComPtr<orvadaapi::IOV_UebertrageAuswahl> FUebertrageAuswahl;
    vcl::FormPtr<TfrmUAUserDefined> FfrmUAUserDefined;
};

} // namespace qz
