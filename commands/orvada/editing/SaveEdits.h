#pragma once
// TOV_SaveEdits: commits what the connections in the editing transaction hold and begins
// again, so that editing goes on. Enabled while an editing transaction runs.
#include "commands/support/CommandFrame.h"
#include "typelibs/GMOrvada_TLB.h"

namespace qz {

class TOV_SaveEdits final : public TGMCommandObject<TOV_SaveEdits, GMOrvada_TLB::IOV_SaveEdits> {
public:
    TOV_SaveEdits() : TGMCommandObject("GMOrvada.OV_SaveEdits") {}

    // The save itself, also run by the stop command's fourth application event. Shows its
    // error and leaves the flags as they were.
    static void SaveEdits(gmapi::DGMApplication& App);

private:
    void InitializeSettings() override;
    bool CanEnableNow() override;
    void ActivateCommand() override;
};

} // namespace qz
