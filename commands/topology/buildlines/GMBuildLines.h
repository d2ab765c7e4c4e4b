#pragma once
// The command QZGMBuildLines: shows the build-lines form modally.
#include "commands/support/CommandFrame.h"
#include "typelibs/QZGMVevaDevev_TLB.h"

namespace qz {

class TQZGMBuildLines final : public TGMCommandObject<TQZGMBuildLines, QZGMVevaDevev_TLB::IQZGMBuildLines> {
public:
    TQZGMBuildLines();

private:
    void ActivateCommand() override;
};

} // namespace qz
