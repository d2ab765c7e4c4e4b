#pragma once
// Registering a COM class of a library. In the class's unit:
//
//   class TSQLServer final : public qz::ole::ComObject<TSQLServer, ISQLServer>, public
//   qz::comserver::ModuleObject { ... }; const qz::comserver::ClassRegistrar sqlServerClass{{
//       .clsid = CLSID_SQLServer, .progId = "QZGDO.SQLServer", .description = "SQLServer Objekt",
//       .create = qz::comserver::CreatorOf<TSQLServer>(),
//       .defaultInterface = &qz::ole::InterfaceTypeOf<ISQLServer>()}};
#include <type_traits>

#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"

namespace qz::comserver {

// Makes a new T (a ComObject that is also a ModuleObject) and hands out the asked interface.
template <class T> CreateFunction CreatorOf() {
    static_assert(std::is_base_of_v<ModuleObject, T>,
                  "a library's COM class counts itself as a ModuleObject");
    return [](REFIID riid, void** ppv) -> HRESULT {
        ole::ComPtr<T> object = ole::MakeComObject<T>();
        return object->QueryInterface(riid, ppv);
    };
}

} // namespace qz::comserver
