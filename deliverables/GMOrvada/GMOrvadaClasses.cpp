// The class factories of GMOrvada, in the order the library registers them while it loads.
#include "commands/orvada/OVGM_HoleAuswahl.h"
#include "commands/orvada/OVGM_ObjektAnalyse.h"
#include "platform/comserver/ComClass.h"
#include "platform/comserver/ComModule.h"
#include "typelibs/GMOrvada_TLB.h"

namespace {

using qz::comserver::ClassInfo;

template <class T> ClassInfo Row(REFCLSID clsid, const char* coclass) {
    return {.clsid = clsid,
            .progId = std::string("GMOrvada.") + coclass,
            .description = std::string(coclass) + " Objekt",
            .create = qz::comserver::CreatorOf<T>()};
}

struct ClassTable {
    ClassTable() {
        using namespace GMOrvada_TLB;
        auto& module = qz::comserver::ComModule::Instance();
        for (ClassInfo& info : std::vector<ClassInfo>{
                 Row<qz::TOVGM_HoleAuswahl>(CLSID_OVGM_HoleAuswahl, "OVGM_HoleAuswahl"),
                 Row<qz::TOVGM_ObjektAnalyse>(CLSID_OVGM_ObjektAnalyse, "OVGM_ObjektAnalyse"),
             })
            module.AddClass(std::move(info));
    }
};

const ClassTable classTable;

} // namespace
