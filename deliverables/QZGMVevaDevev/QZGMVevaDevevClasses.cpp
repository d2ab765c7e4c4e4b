// The class factories of QZGMVevaDevev, in the order the library registers them while it
// loads: build lines, build intersections, capture differences, reduce points.
#include "commands/topology/buildintersections/GMBuildIntersections.h"
#include "commands/topology/buildlines/GMBuildLines.h"
#include "commands/topology/capturedifferences/GMCaptureDifferences.h"
#include "commands/topology/reducepoints/QZGMReducePoints.h"
#include "platform/comserver/ComClass.h"
#include "platform/comserver/ComModule.h"
#include "typelibs/QZGMVevaDevev_TLB.h"

#include <vector>

namespace {

using qz::comserver::ClassInfo;

// The class T of the coclass C, whose default interface is I.
template <class T, const QZGMVevaDevev_TLB::CoClass& C, class I> ClassInfo Row() {
    static_assert(qz::ole::IidOf<I>() == C.defaultInterface, "the coclass's default interface");
    return {.clsid = C.clsid,
            .progId = QZGMVevaDevev_TLB::ProgID(C),
            .description = QZGMVevaDevev_TLB::CoClassHelpString(C),
            .instancing = qz::comserver::Instancing::MultiInstance,
            .threading = qz::comserver::ThreadingModel::Apartment,
            .create = qz::comserver::CreatorOf<T>(),
            .defaultInterface = &qz::ole::InterfaceTypeOf<I>(),
            .interfaceHelpString = QZGMVevaDevev_TLB::InterfaceHelpString(C)};
}

struct ClassTable {
    ClassTable() {
        using namespace QZGMVevaDevev_TLB;
        auto& module = qz::comserver::ComModule::Instance();
        for (ClassInfo& info : std::vector<ClassInfo>{
                 Row<qz::TQZGMBuildLines, QZGMBuildLines, IQZGMBuildLines>(),
                 Row<qz::TQZGMBuildIntersections, QZGMBuildIntersections, IQZGMBuildIntersections>(),
                 Row<qz::TQZGMCaptureDifferences, QZGMCaptureDifferences, IQZGMCaptureDifferences>(),
                 Row<qz::TQZGMReducePoints, QZGMReducePoints, IQZGMReducePoints>()})
            module.AddClass(std::move(info));
    }
};

const ClassTable classTable;

} // namespace
