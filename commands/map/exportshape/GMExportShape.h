#pragma once
// The export command: it can be registered, created and activated, and does no work.
#include "commands/support/CommandFrame.h"
#include "typelibs/QZExportShape_TLB.h"

namespace qz {

class TGMExportShape final : public TGMCommandObject<TGMExportShape, QZExportShape_TLB::IGMExportShape> {
public:
    TGMExportShape();

private:
    // Returns at once, with or without an application.
    void ActivateCommand() override {}
};

} // namespace qz
