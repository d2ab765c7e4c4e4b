#include "platform/comserver/TComClassFactory.h"

#include <new>

#include "platform/comserver/ServerErrors.h"

namespace qz::comserver {

HRESULT TComClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

HRESULT TComClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    if (!info_.create) return E_NOTIMPL;
    try {
        return info_.create(riid, ppvObject);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        return ReportError(E_UNEXPECTED, e.what(), info_.progId);
    } catch (...) {
        return ReportError(E_UNEXPECTED, "Unbekannter Fehler", info_.progId);
    }
}

HRESULT TComClassFactory::LockServer(int fLock) {
    if (fLock) {
        ComModule::Instance().Lock();
    } else {
        ComModule::Instance().Unlock();
    }
    return S_OK;
}

} // namespace qz::comserver
