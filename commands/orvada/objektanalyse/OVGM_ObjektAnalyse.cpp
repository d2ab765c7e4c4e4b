#include "commands/orvada/objektanalyse/OVGM_ObjektAnalyse.h"

#include "commands/orvada/objektanalyse/OAFormHaupt.h"
#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"

namespace GMOrvada_TLB {
const qz::ole::DispatchTable<IOVGM_ObjektAnalyse>& IOVGM_ObjektAnalyse::Dispatch() {
    return qz::TemporalCommandTable<IOVGM_ObjektAnalyse>();
}
} // namespace GMOrvada_TLB

namespace qz {

void TOVGM_ObjektAnalyse::InitializeSettings() {
    ReadOrvadaSettings();
}

bool TOVGM_ObjektAnalyse::CanEnableNow() {
    return FGeoMedia && HasOpenQZGDOConnection(FGeoMedia.get());
}

void TOVGM_ObjektAnalyse::ActivateCommand() {
    gmapi::DGMApplication& app = App();
    ole::OleCheck(app.raw_BeginWork());
    // The host's work ends also when the dialog cannot be made (the outside component not
    // installed): the failure is this member's.
    try {
        auto form = vcl::CreateForm<TfrmOAHaupt>();
        form->GeoMedia = FGeoMedia;
        form->ShowModal();
    } catch (...) {
        app.raw_EndWork();
        throw;
    }
    ole::OleCheck(app.raw_EndWork());
}

} // namespace qz
