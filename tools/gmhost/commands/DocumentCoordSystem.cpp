/*
 * Loads a coordinate system from the declaration's EPSG code, or from its file when the code is
 * zero, and sets it as the document's coordinate system.
 */
#include "tools/gmhost/commands/DocumentCoordSystem.h"

#include "host/geometry/CoordSystem.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"

namespace qz::gmhost {

void SetDocumentCoordSystem(host::TGMDocument& document, const CoordSystemDecl& decl) {
    auto cs = ole::MakeComObject<host::TCoordSystem>();
    if (decl.epsg)
        cs->LoadFromEpsg(decl.epsg);
    else
        ole::OleCheck(cs->LoadFromFile(ole::Bstr(decl.file).get()));
    ole::OleCheck(document.CoordSystems().putref_CoordSystem(static_cast<gmapi::ICoordSystem*>(cs.get())));
}

} // namespace qz::gmhost
