#pragma once
// The command QZGMBuildIntersections: shows the intersection form modally.
#include "commands/support/CommandFrame.h"
#include "typelibs/QZGMVevaDevev_TLB.h"

namespace qz {

class TQZGMBuildIntersections final
    : public TGMCommandObject<TQZGMBuildIntersections, QZGMVevaDevev_TLB::IQZGMBuildIntersections> {
public:
    TQZGMBuildIntersections();

private:
    void ActivateCommand() override;
};

} // namespace qz
