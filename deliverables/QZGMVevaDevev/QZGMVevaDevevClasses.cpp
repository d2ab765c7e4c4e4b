// The class factories of QZGMVevaDevev, in the order the library registers them while it
// loads: build lines, build intersections, capture differences, reduce points.
#include "commands/topology/GMBuildIntersections.h"
#include "commands/topology/GMBuildLines.h"
#include "commands/topology/GMCaptureDifferences.h"
#include "commands/topology/QZGMReducePoints.h"
#include "platform/comserver/ComClass.h"
#include "platform/comserver/ComModule.h"
#include "typelibs/QZGMVevaDevev_TLB.h"

#include <vector>

namespace {

using qz::comserver::ClassInfo;

template <class T> ClassInfo Row(const QZGMVevaDevev_TLB::CoClass& coclass) {
    return {.clsid = coclass.clsid,
            .progId = QZGMVevaDevev_TLB::ProgID(coclass),
            .description = QZGMVevaDevev_TLB::CoClassHelpString(coclass),
            .instancing = qz::comserver::Instancing::MultiInstance,
            .threading = qz::comserver::ThreadingModel::Apartment,
            .create = qz::comserver::CreatorOf<T>()};
}

struct ClassTable {
    ClassTable() {
        using namespace QZGMVevaDevev_TLB;
        auto& module = qz::comserver::ComModule::Instance();
        for (ClassInfo& info :
             std::vector<ClassInfo>{Row<qz::TQZGMBuildLines>(QZGMBuildLines),
                                    Row<qz::TQZGMBuildIntersections>(QZGMBuildIntersections),
                                    Row<qz::TQZGMCaptureDifferences>(QZGMCaptureDifferences),
                                    Row<qz::TQZGMReducePoints>(QZGMReducePoints)})
            module.AddClass(std::move(info));
    }
};

const ClassTable classTable;

} // namespace
