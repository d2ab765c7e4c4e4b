#pragma once
// TOV_StartEdit: begins the editing transaction on every open connection of the data server.
// Enabled when transaction editing is switched on and no editing transaction runs.
#include "commands/support/CommandFrame.h"
#include "typelibs/GMOrvada_TLB.h"

namespace qz {

class TOV_StartEdit final : public TGMCommandObject<TOV_StartEdit, GMOrvada_TLB::IOV_StartEdit> {
public:
    TOV_StartEdit() : TGMCommandObject("GMOrvada.OV_StartEdit") {}

private:
    void InitializeSettings() override;
    bool CanEnableNow() override;
    void ActivateCommand() override;
};

} // namespace qz
