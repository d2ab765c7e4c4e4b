#pragma once
// The command QZGMReducePoints: shows the reduce-points form modally.
#include "commands/support/CommandFrame.h"
#include "typelibs/QZGMVevaDevev_TLB.h"

namespace qz {

class TQZGMReducePoints final
    : public TGMCommandObject<TQZGMReducePoints, QZGMVevaDevev_TLB::IQZGMReducePoints> {
public:
    TQZGMReducePoints();

private:
    void ActivateCommand() override;
};

} // namespace qz
