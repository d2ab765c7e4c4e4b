#pragma once
// The command QZGMCaptureDifferences: shows the capture-differences form modally between the application's
// BeginWork and EndWork (EndWork also after a failure).
#include "commands/support/CommandFrame.h"
#include "typelibs/QZGMVevaDevev_TLB.h"

namespace qz {

class TQZGMCaptureDifferences final
    : public TGMCommandObject<TQZGMCaptureDifferences, QZGMVevaDevev_TLB::IQZGMCaptureDifferences> {
public:
    TQZGMCaptureDifferences();

private:
    void ActivateCommand() override;
};

} // namespace qz
