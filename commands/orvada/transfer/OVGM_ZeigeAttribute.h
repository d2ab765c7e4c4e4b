#pragma once
// The command "OVGM_ZeigeAttribute": opens the outside application's attribute display for
// the records selected in the host and waits until the user closes it. The table, feature
// class, key field and keys come from the selection's temporal identifier record, or, when
// that fails for any reason, from the link-parameter dialog. Failures are shown in an
// information box; Activate returns success.
#include "commands/orvada/outside/GMSelectedObjectsOV.h"
#include "commands/orvada/transfer/FormUAUserDefined.h"
#include "commands/support/CommandFrame.h"
#include "platform/orvadaapi/OV_Callback_TLB.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "typelibs/GMOrvada_TLB.h"

#include <string>

namespace qz {

class TOVGM_ZeigeAttribute final
    : public TGMCommandObject<TOVGM_ZeigeAttribute, GMOrvada_TLB::IOVGM_ZeigeAttribute> {
public:
    TOVGM_ZeigeAttribute() : TGMCommandObject("GMOrvada.OVGM_ZeigeAttribute") {}

private:
    void InitializeSettings() override;
    void ActivateCommand() override;
    void TerminateCommand() override;

    void ShowAttributes();
    void AskUserDefined();

    ole::ComPtr<orvadaapi::IOV_ZeigeAttribute> FOV_ZeigeAttribute;
    std::string FFeatureName, FPrimKeyName, FTableName;
    TGMSelectedObjectsOV FGMSelectedObjects;
    vcl::FormPtr<TfrmUAUserDefined> FfrmUAUserDefined;
    ole::ComPtr<orvadaapi::ICallback> FCallback;
};

} // namespace qz
