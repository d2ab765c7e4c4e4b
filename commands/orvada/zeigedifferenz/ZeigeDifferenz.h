#pragma once
// TOVGM_ZeigeDifferenz: opens the tool window "zeige Differenz" on the active map view. The
// window is made on the first activation and lives until Terminate; closing it only hides it.
#include "commands/orvada/zeigedifferenz/FormZeigeDifferenz.h"
#include "commands/support/CommandFrame.h"
#include "commands/support/GMFormOwner.h"
#include "typelibs/GMOrvada_TLB.h"

#include <memory>

namespace qz {

class TOVGM_ZeigeDifferenz final
    : public TGMCommandObject<TOVGM_ZeigeDifferenz, GMOrvada_TLB::IOVGM_ZeigeDifferenz> {
public:
    TOVGM_ZeigeDifferenz() : TGMCommandObject("GMOrvada.OVGM_ZeigeDifferenz") {}
    ~TOVGM_ZeigeDifferenz() override;

    // The tool window, null before the first activation (for the host's tests and scripts).
    TfrmZeigeDifferenz* Form() const { return FfrmZeigeDifferenz.get(); }

private:
    void InitializeSettings() override;
    void ActivateCommand() override;
    void DeactivateCommand() override;
    bool IsDoneNow() override;
    void TerminateCommand() override;

    vcl::FormPtr<TfrmZeigeDifferenz> FfrmZeigeDifferenz;
    std::unique_ptr<TGMFormOwner> FGMFormOwner;
};

} // namespace qz
