#pragma once
// The data server's companion objects (collections, table definitions, fields, indexes,
// property sets, the enumerator, the notification and native spatial query objects) exist
// only inside the object that owns them. Each still has a class factory, since its coclass
// is in the type library; created alone by ProgID it fails with an error instead of
// handing out an object without an owner.
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/rtl/Exception.h"

namespace qz {

inline constexpr const char* cNurVomDataserver = "Dieses Objekt wird nur vom Dataserver erzeugt!";

// The body of a companion class's CreateAlone: no object, E_UNEXPECTED with error info.
inline HRESULT RefuseCreateAlone(const char* progId, void** ppv) {
    if (ppv) *ppv = nullptr;
    return ole::ComBoundary(progId, [] { throw Exception(cNurVomDataserver); });
}

} // namespace qz
