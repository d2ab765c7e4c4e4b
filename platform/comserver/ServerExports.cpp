/*
 * Carries out the exported server entry points against the single ComModule instance. Class lookup
 * goes through the module's factories, and the unload check reads its object and lock counts.
 * Registration first runs the standard self-registration and then the library's own steps.
 * Unregistration runs those steps first and removes the standard keys last. Only the standard part
 * decides the returned result; a failing step at most leaves error info.
 */
#include "platform/comserver/ServerExports.h"

#include "platform/comserver/ComModule.h"
#include "platform/comserver/SelfRegistration.h"
#include "platform/comserver/ServerErrors.h"
#include "platform/comserver/TComClassFactory.h"

namespace qz::comserver {

HRESULT ServerGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    // The out pointer is cleared before any lookup, so every failure path leaves the caller
    // holding null.
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    TComClassFactory* factory = ComModule::Instance().FindFactory(rclsid);
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    // On success QueryInterface adds a reference to the factory. IIDs other than IUnknown and
    // IClassFactory give E_NOINTERFACE.
    return factory->QueryInterface(riid, ppv);
}

HRESULT ServerCanUnloadNow() {
    const ComModule& module = ComModule::Instance();
    // Both counts must be zero; a live object or a single LockServer(TRUE) keeps the library
    // loaded.
    return module.ObjectCount() == 0 && module.LockCount() == 0 ? S_OK : S_FALSE;
}

namespace {

// Runs the library's own steps; the first failure becomes error info unless the standard
// part failed already, whose error info is the one the caller should see.
void RunSteps(bool doRegister, bool reportFailure) {
    const ComModule& module = ComModule::Instance();
    for (const RegistrationStep& step : module.RegistrationSteps()) {
        const auto& run = doRegister ? step.doRegister : step.doUnregister;
        // A step that has only one half, for example a register action with no unregister action,
        // is skipped in the other direction.
        if (!run) continue;
        try {
            run();
        } catch (const std::exception& e) {
            // Only the first failure becomes error info. Later failures are swallowed, and every
            // remaining step still runs.
            if (reportFailure) {
                std::string source =
                    module.TypeLibrary() ? std::string(module.TypeLibrary()->name) : std::string();
                ReportError(E_FAIL, e.what(), source);
                reportFailure = false;
            }
        }
    }
}

} // namespace

HRESULT ServerRegister() {
    HRESULT hr = RegisterServer(ComModule::Instance());
    // When the standard part failed, its error info is already set, so the steps run without
    // reporting.
    RunSteps(true, SUCCEEDED(hr));
    return hr;
}

HRESULT ServerUnregister() {
    // The steps run before the standard keys are removed. A step's failure does not change the
    // returned result.
    RunSteps(false, true);
    HRESULT hr = UnregisterServer(ComModule::Instance());
    return hr;
}

} // namespace qz::comserver
