// The exports of QZGDO: the standard in-process server functions over the library's own
// class factories. Registration answers E_FAIL for any failure of the standard part; the
// data server's own entries are a registration step after it and do not change the result
// (their failure is left as error info).
#include "core/settings/DataServerRegistration.h"
#include "platform/comserver/ComModule.h"
#include "platform/comserver/ServerExports.h"
#include "typelibs/QZGDO_TLB.h"

namespace {
const qz::comserver::TypeLibraryRegistrar typeLibrary(QZGDO_TLB::TypeLibrary);

const qz::comserver::RegistrationStepRegistrar dataServers{{
    .doRegister = [] { qz::RegisterDataServers(); },
    .doUnregister = [] { qz::UnregisterDataServers(); },
}};

HRESULT StandardResult(HRESULT hr) {
    return FAILED(hr) ? E_FAIL : S_OK;
}
} // namespace

QZ_SERVER_EXPORTS(StandardResult)
