#include "commands/map/exportshape/GMExportShape.h"

#include "platform/comserver/ComClass.h"

namespace QZExportShape_TLB {
const qz::ole::DispatchTable<IGMExportShape>& IGMExportShape::Dispatch() {
    return qz::MapCommandTable<IGMExportShape>();
}
} // namespace QZExportShape_TLB

namespace qz {

TGMExportShape::TGMExportShape() : TGMCommandObject("QZExportShape.GMExportShape") {}

namespace {
// Unlike the other commands, a single instance and single-threaded.
const comserver::ClassRegistrar exportShape{
    {.clsid = QZExportShape_TLB::CLASS_GMExportShape,
     .progId = "QZExportShape.GMExportShape",
     .description = "GMExportShape Objekt",
     .instancing = comserver::Instancing::SingleInstance,
     .threading = comserver::ThreadingModel::Single,
     .create = comserver::CreatorOf<TGMExportShape>(),
     .defaultInterface = &ole::InterfaceTypeOf<QZExportShape_TLB::IGMExportShape>()}};
} // namespace

} // namespace qz
