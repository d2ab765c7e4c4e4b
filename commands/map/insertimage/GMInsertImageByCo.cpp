#include "commands/map/insertimage/GMInsertImageByCo.h"

#include "commands/map/insertimage/ICFormHaupt.h"
#include "platform/comserver/ComClass.h"

namespace QZInsertImageByCoord_TLB {
const qz::ole::DispatchTable<IGMInsertImageByCo>& IGMInsertImageByCo::Dispatch() {
    return qz::MapCommandTable<IGMInsertImageByCo>();
}
} // namespace QZInsertImageByCoord_TLB

namespace qz {

TGMInsertImageByCo::TGMInsertImageByCo() : TGMCommandObject("QZInsertImageByCoord.GMInsertImageByCo") {}

void TGMInsertImageByCo::ActivateCommand() {
    auto form = vcl::CreateForm<TfrmICHaupt>(ole::ComPtr<gmapi::DGMApplication>(&App()));
    form->ShowModal();
}

namespace {
const comserver::ClassRegistrar insertImage{
    {.clsid = QZInsertImageByCoord_TLB::CLASS_GMInsertImageByCo,
     .progId = "QZInsertImageByCoord.GMInsertImageByCo",
     .description = "GMInsertImageByCo Objekt",
     .create = comserver::CreatorOf<TGMInsertImageByCo>(),
     .defaultInterface = &ole::InterfaceTypeOf<QZInsertImageByCoord_TLB::IGMInsertImageByCo>()}};
} // namespace

} // namespace qz
