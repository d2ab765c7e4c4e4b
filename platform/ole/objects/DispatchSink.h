#pragma once
// An IDispatch of our own that the other side calls back (an event sink advised on a
// connection point, a stand-in for the host): it counts its references, answers for IUnknown,
// IDispatch and one more interface named when it is made (the events it is advised for), and
// has no type information. The deriving class answers GetIDsOfNames and Invoke.
#include "platform/ole/types/Unknown.h"

namespace qz::ole {

class DispatchSink : public IDispatch {
public:
    explicit DispatchSink(IID also = IID_IDispatch) : also_(also) {}
    DispatchSink(const DispatchSink&) = delete;
    DispatchSink& operator=(const DispatchSink&) = delete;
    virtual ~DispatchSink() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == also_) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* n) override {
        if (!n) return E_POINTER;
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

private:
    IID also_;
    ULONG refs_ = 0;
};

} // namespace qz::ole
