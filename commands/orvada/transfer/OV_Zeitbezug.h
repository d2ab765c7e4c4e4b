#pragma once
// The command "OV_Zeitbezug": hands the first connected data-server connection, with the
// bind token of the running edit, to the outside application's time-reference dialog and
// waits until the user closes it. Enabled only while an edit runs. Its failures go back to
// the host as Activate's error.
#include "commands/support/CommandFrame.h"
#include "platform/orvadaapi/OV_Callback_TLB.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "typelibs/GMOrvada_TLB.h"

namespace qz {

class TOV_Zeitbezug final : public TGMCommandObject<TOV_Zeitbezug, GMOrvada_TLB::IOV_Zeitbezug> {
public:
    TOV_Zeitbezug() : TGMCommandObject("GMOrvada.OV_Zeitbezug") {}

private:
    void InitializeSettings() override;
    bool CanEnableNow() override;
    void ActivateCommand() override;
    void TerminateCommand() override;

    ole::ComPtr<orvadaapi::IOV_Zeitbezug> FZeitbezug;
    ole::ComPtr<orvadaapi::ICallback> FCallback;
};

} // namespace qz
