// The class factories of GMOrvada, one row per coclass in the order the library registers
// them while it loads. Every class is an automation object created by its ProgID
// ("GMOrvada." followed by the coclass name).
#include "commands/orvada/editing/SaveEdits.h"
#include "commands/orvada/editing/StartEdit.h"
#include "commands/orvada/editing/StopEdit.h"
#include "commands/orvada/holeauswahl/OVGM_HoleAuswahl.h"
#include "commands/orvada/objektanalyse/OVGM_ObjektAnalyse.h"
#include "commands/orvada/transfer/OVGM_UebertrageAuswahl.h"
#include "commands/orvada/transfer/OVGM_ViewVerwaltung.h"
#include "commands/orvada/transfer/OVGM_ZeigeAttribute.h"
#include "commands/orvada/transfer/OV_Zeitbezug.h"
#include "commands/orvada/zeigedifferenz/ZeigeDifferenz.h"
#include "platform/comserver/ComClass.h"
#include "platform/comserver/ComModule.h"
#include "typelibs/GMOrvada_TLB.h"

#include <string>
#include <vector>

namespace {

using qz::comserver::ClassInfo;

// A command class: its coclass's help string is its name and " Objekt", its interface's names
// the coclass as the library's other interfaces do.
template <class T, class I> ClassInfo Row(const char* coclass, const CLSID& clsid) {
    return {.clsid = clsid,
            .progId = std::string("GMOrvada.") + coclass,
            .description = std::string(coclass) + " Objekt",
            .create = qz::comserver::CreatorOf<T>(),
            .defaultInterface = &qz::ole::InterfaceTypeOf<I>(),
            .interfaceHelpString = GMOrvada_TLB::InterfaceHelpString(coclass)};
}

struct ClassTable {
    ClassTable() {
        using namespace GMOrvada_TLB;
        auto& module = qz::comserver::ComModule::Instance();
        for (ClassInfo& info : std::vector<ClassInfo>{
                 Row<qz::TOV_StartEdit, IOV_StartEdit>("OV_StartEdit", CLSID_OV_StartEdit),
                 Row<qz::TOV_SaveEdits, IOV_SaveEdits>("OV_SaveEdits", CLSID_OV_SaveEdits),
                 Row<qz::TOV_StopEdit, IOV_StopEdit>("OV_StopEdit", CLSID_OV_StopEdit),
                 Row<qz::TOVGM_ZeigeDifferenz, IOVGM_ZeigeDifferenz>("OVGM_ZeigeDifferenz",
                                                                     CLSID_OVGM_ZeigeDifferenz),
                 Row<qz::TOVGM_ZeigeAttribute, IOVGM_ZeigeAttribute>("OVGM_ZeigeAttribute",
                                                                     CLSID_OVGM_ZeigeAttribute),
                 Row<qz::TOVGM_UebertrageAuswahl, IOVGM_UebertrageAuswahl>("OVGM_UebertrageAuswahl",
                                                                           CLSID_OVGM_UebertrageAuswahl),
                 Row<qz::TOVGM_ViewVerwaltung, IOVGM_ViewVerwaltung>("OVGM_ViewVerwaltung",
                                                                     CLSID_OVGM_ViewVerwaltung),
                 Row<qz::TOV_Zeitbezug, IOV_Zeitbezug>("OV_Zeitbezug", CLSID_OV_Zeitbezug),
                 Row<qz::TOVGM_HoleAuswahl, IOVGM_HoleAuswahl>("OVGM_HoleAuswahl", CLSID_OVGM_HoleAuswahl),
                 Row<qz::TOVGM_ObjektAnalyse, IOVGM_ObjektAnalyse>("OVGM_ObjektAnalyse",
                                                                   CLSID_OVGM_ObjektAnalyse),
             })
            module.AddClass(std::move(info));
    }
};

const ClassTable classTable;

} // namespace
