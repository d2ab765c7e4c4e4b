// The class factories of QZGDODialogs: one ActiveX control per page, apartment-threaded,
// with the control keys (miscellaneous status and toolbox bitmap id) in their registration.
#include "dialogs/PageControls.h"
#include "platform/comserver/ComClass.h"

namespace {

using qz::comserver::ClassInfo;
using qz::comserver::ControlRegistration;
using qz::comserver::ThreadingModel;

// A page created alone: its construction (the form, the history read from the registry)
// may fail, and that failure comes back as an HRESULT with error info.
template <class T> qz::comserver::CreateFunction Page(const char* progId) {
    return [progId](REFIID riid, void** ppv) -> HRESULT {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        return qz::ole::ComBoundary(progId, [&] {
            qz::ole::ComPtr<T> page = qz::ole::MakeComObject<T>();
            return page->QueryInterface(riid, ppv);
        });
    };
}

const qz::comserver::ClassRegistrar oracleConnectionProperties{
    ClassInfo{.clsid = qz::CLSID_OracleConnectionProperties,
              .progId = qz::cOracleConnectionPropertiesProgID,
              .description = "OracleConnectionProperties Control",
              .threading = ThreadingModel::Apartment,
              .create = Page<qz::TOracleConnectionPropertiesControl>(qz::cOracleConnectionPropertiesProgID),
              .control = ControlRegistration{qz::cPageMiscStatus, 1},
              .defaultInterface = &qz::ole::InterfaceTypeOf<IOracleConnectionProperties>()}};

const qz::comserver::ClassRegistrar sqlServerConProp{
    ClassInfo{.clsid = qz::CLSID_SQLServerConProp,
              .progId = qz::cSQLServerConPropProgID,
              .description = "SQLServerConProp Control",
              .threading = ThreadingModel::Apartment,
              .create = Page<qz::TSQLServerConPropControl>(qz::cSQLServerConPropProgID),
              .control = ControlRegistration{qz::cPageMiscStatus, 4},
              .defaultInterface = &qz::ole::InterfaceTypeOf<ISQLServerConProp>()}};

const qz::comserver::ClassRegistrar sqlServerQueryProp{
    ClassInfo{.clsid = qz::CLSID_SQLServerQueryProp,
              .progId = qz::cSQLServerQueryPropProgID,
              .description = "SQLServerQueryProp Control",
              .threading = ThreadingModel::Apartment,
              .create = Page<qz::TSQLServerQueryPropControl>(qz::cSQLServerQueryPropProgID),
              .control = ControlRegistration{qz::cPageMiscStatus, 5},
              .defaultInterface = &qz::ole::InterfaceTypeOf<ISQLServerQueryProp>()}};

} // namespace
