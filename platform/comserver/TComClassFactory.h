#pragma once
// The class factory of one COM class of a library. Factories live as long as the library;
// a client that keeps one beyond its call locks the server with LockServer.
#include <atomic>

#include "platform/comserver/ComModule.h"

namespace qz::comserver {

class TComClassFactory final : public IClassFactory {
public:
    explicit TComClassFactory(ClassInfo info) : info_(std::move(info)) {}

    const ClassInfo& Info() const { return info_; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT LockServer(int fLock) override;

private:
    ClassInfo info_;
    std::atomic<ULONG> refs_{0};
};

} // namespace qz::comserver
