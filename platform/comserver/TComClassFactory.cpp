/*
 * Carries out IClassFactory for one registered class. Object creation is handed to the class's
 * `create` function. Locking is forwarded to the module's lock count, which ServerCanUnloadNow
 * consults.
 */
#include "platform/comserver/TComClassFactory.h"

#include "platform/ole/objects/ErrorInfo.h"

namespace qz::comserver {

HRESULT TComClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only IUnknown and IClassFactory are answered; both give the same IClassFactory pointer, with
    // a reference added.
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

HRESULT TComClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    // Aggregation is refused outright, before the class's creator is looked at.
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    // A class registered without a creator exists for lookup but cannot make objects.
    if (!info_.create) return E_NOTIMPL;
    // The creator runs inside ole::ComBoundary, labelled with the class's ProgID; whatever HRESULT
    // comes out of that is returned.
    return ole::ComBoundary(info_.progId, [&] { return info_.create(riid, ppvObject); });
}

HRESULT TComClassFactory::LockServer(int fLock) {
    // Any nonzero fLock counts as a lock. Each lock must be matched by an unlock, or
    // ServerCanUnloadNow keeps answering S_FALSE.
    if (fLock) {
        ComModule::Instance().Lock();
    } else {
        ComModule::Instance().Unlock();
    }
    return S_OK;
}

} // namespace qz::comserver
