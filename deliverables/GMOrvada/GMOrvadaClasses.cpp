// The class factories of GMOrvada: one row per command, created by its ProgID
// "GMOrvada." + coclass.
#include "commands/orvada/OVGM_UebertrageAuswahl.h"
#include "commands/orvada/OVGM_ViewVerwaltung.h"
#include "commands/orvada/OVGM_ZeigeAttribute.h"
#include "commands/orvada/OV_Zeitbezug.h"
#include "platform/comserver/ComClass.h"
#include "platform/comserver/ComModule.h"
#include "typelibs/GMOrvada_TLB.h"

#include <vector>

namespace {

using qz::comserver::ClassInfo;
using qz::comserver::CreateFunction;

ClassInfo Row(const CLSID& clsid, const char* coclass, CreateFunction create) {
    return {.clsid = clsid,
            .progId = std::string("GMOrvada.") + coclass,
            .description = std::string(coclass) + " Objekt",
            .create = std::move(create)};
}

struct ClassTable {
    ClassTable() {
        using namespace GMOrvada_TLB;
        using qz::comserver::CreatorOf;
        auto& module = qz::comserver::ComModule::Instance();
        for (ClassInfo& info : std::vector<ClassInfo>{
                 Row(CLSID_OVGM_ZeigeAttribute, "OVGM_ZeigeAttribute", CreatorOf<qz::TOVGM_ZeigeAttribute>()),
                 Row(CLSID_OVGM_UebertrageAuswahl, "OVGM_UebertrageAuswahl",
                     CreatorOf<qz::TOVGM_UebertrageAuswahl>()),
                 Row(CLSID_OVGM_ViewVerwaltung, "OVGM_ViewVerwaltung", CreatorOf<qz::TOVGM_ViewVerwaltung>()),
                 Row(CLSID_OV_Zeitbezug, "OV_Zeitbezug", CreatorOf<qz::TOV_Zeitbezug>()),
             })
            module.AddClass(std::move(info));
    }
};

const ClassTable classTable;

} // namespace
