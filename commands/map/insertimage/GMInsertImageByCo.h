#pragma once
// The image insertion command: shows the image form modally on each activation.
#include "commands/support/CommandFrame.h"
#include "typelibs/QZInsertImageByCoord_TLB.h"

namespace qz {

class TGMInsertImageByCo final
    : public TGMCommandObject<TGMInsertImageByCo, QZInsertImageByCoord_TLB::IGMInsertImageByCo> {
public:
    TGMInsertImageByCo();

private:
    void ActivateCommand() override;
};

} // namespace qz
