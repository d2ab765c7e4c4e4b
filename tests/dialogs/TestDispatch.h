#pragma once
// An IDispatch that a test puts in the host's place (an event sink, the host command): it counts
// its references, answers for IUnknown, IDispatch and, when given, one more interface (the
// events a sink is advised for), and has no type information; the test's class gives
// GetIDsOfNames and Invoke.
#include "platform/ole/types/Unknown.h"

namespace qz::test {

class TestDispatch : public IDispatch {
public:
    explicit TestDispatch(IID also = IID_IDispatch) : also_(also) {}
    TestDispatch(const TestDispatch&) = delete;
    TestDispatch& operator=(const TestDispatch&) = delete;
    virtual ~TestDispatch() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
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
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

private:
    IID also_;
    ULONG refs_ = 0;
};

} // namespace qz::test
