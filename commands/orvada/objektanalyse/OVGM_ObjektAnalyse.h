#pragma once
// The object-analysis command: opens the dialog "Objekt-Analyse", in which the objects of a
// feature class are checked by the temporal application against one of its analysis pools,
// the findings written into one of its protocols.
#include "commands/support/CommandFrame.h"
#include "typelibs/GMOrvada_TLB.h"

namespace qz {

class TOVGM_ObjektAnalyse final
    : public TGMCommandObject<TOVGM_ObjektAnalyse, GMOrvada_TLB::IOVGM_ObjektAnalyse> {
public:
    TOVGM_ObjektAnalyse() : TGMCommandObject("GMOrvada.OVGM_ObjektAnalyse") {}

private:
    void InitializeSettings() override;
    bool CanEnableNow() override;
    void ActivateCommand() override;
};

} // namespace qz
