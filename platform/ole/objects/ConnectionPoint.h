#pragma once
// Connection points: how an object calls back the sinks its clients hand it (events).
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Variant.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

struct IConnectionPointContainer;

struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
    QZ_INTERFACE(IEnumConnections, IUnknown, "{B196B287-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT Next(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cConnections) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** ppEnum) = 0;

protected:
    ~IEnumConnections() = default;
};

struct IConnectionPoint : IUnknown {
    QZ_INTERFACE(IConnectionPoint, IUnknown, "{B196B286-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
    virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
    virtual HRESULT Unadvise(DWORD dwCookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IEnumConnectionPoints : IUnknown {
    QZ_INTERFACE(IEnumConnectionPoints, IUnknown, "{B196B285-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT Next(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cConnections) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** ppEnum) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};

struct IConnectionPointContainer : IUnknown {
    QZ_INTERFACE(IConnectionPointContainer, IUnknown, "{B196B284-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::kIid;
constexpr IID IID_IConnectionPoint = IConnectionPoint::kIid;

namespace qz::ole {

// One outgoing interface of an object and the sinks advised on it. It lives inside its
// container object and counts its references on that object.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer* container, REFIID iid) : container_(container), iid_(iid) {}
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;
    ~ConnectionPoint() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    // The sink must answer QueryInterface for the outgoing interface; cookies start at 1.
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override; // CONNECT_E_NOCONNECTION for an unknown cookie
    HRESULT EnumConnections(IEnumConnections** ppEnum) override;

    const IID& Interface() const { return iid_; }
    // The sinks' outgoing interfaces, in the order they were advised.
    std::vector<ComPtr<IUnknown>> Sinks() const;
    template <class I> std::vector<ComPtr<I>> SinksAs() const {
        std::vector<ComPtr<I>> r;
        for (const auto& s : Sinks()) r.emplace_back(static_cast<I*>(s.get()));
        return r;
    }

    // Calls member `id` through IDispatch::Invoke on every sink (the outgoing interface is a
    // dispatch or dual interface), arguments first to last; by-reference arguments carry
    // the sinks' answers back. Every sink is called even when one fails; the result is the
    // first failure, else S_OK. Sinks may unadvise while the event runs.
    HRESULT Fire(DISPID id, std::span<VARIANT> args = {});

private:
    IConnectionPointContainer* container_;
    IID iid_;
    DWORD nextCookie_ = 1;
    std::vector<std::pair<DWORD, ComPtr<IUnknown>>> sinks_;
};

// The connection points of one object. The object lists IConnectionPointContainer among
// its interfaces, owns a ConnectionPoints made with `this`, and forwards to it:
//   HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override { return points_.Find(riid, pp);
//   } HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override { return points_.Enum(pp); }
class ConnectionPoints {
public:
    explicit ConnectionPoints(IConnectionPointContainer* owner) : owner_(owner) {}

    ConnectionPoint& Add(REFIID iid);
    ConnectionPoint* Get(REFIID iid) const;                   // null when the object has no such point
    HRESULT Find(REFIID riid, IConnectionPoint** ppCP) const; // CONNECT_E_NOCONNECTION when none
    HRESULT Enum(IEnumConnectionPoints** ppEnum) const;

private:
    IConnectionPointContainer* owner_;
    std::vector<std::unique_ptr<ConnectionPoint>> points_;
};

// Client side: advises `sink` on `source`'s connection point for `iid`, handing back the
// point and the cookie to unadvise with later.
HRESULT AdviseSink(IUnknown* source, REFIID iid, IUnknown* sink, ComPtr<IConnectionPoint>& point,
                   DWORD& cookie);

} // namespace qz::ole
