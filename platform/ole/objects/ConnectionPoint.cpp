/*
 * Server-side connection points and their enumerators. A ConnectionPoint keeps the sinks advised
 * on one outgoing interface, each under a cookie, and counts its references on the container that
 * owns it, so a client holding a point keeps the whole object alive. ConnectionPoints is the
 * container's list of points and answers FindConnectionPoint and EnumConnectionPoints. Enumerators
 * copy what they list when they are made and hold their own references, so a later Advise or
 * Unadvise does not disturb a running enumeration. AdviseSink is the client's path: container,
 * then point, then Advise.
 */
#include "platform/ole/objects/ConnectionPoint.h"

#include "platform/ole/objects/ComObject.h"

#include <algorithm>

namespace qz::ole {

namespace {

// A snapshot enumerator: Next hands out counted references, Clone keeps the position.
template <class Derived, class Interface, class Item>
class SnapshotEnum : public ComObject<Derived, Interface> {
public:
    explicit SnapshotEnum(std::vector<Item> items) : items_(std::move(items)) {}

    // Each item handed out is retained, so the caller owns one reference per item; a zero count
    // with a null out is accepted. With 3 items at position 2, Next(2) gives one item, sets
    // *fetched to 1 and answers S_FALSE.
    HRESULT Next(ULONG count, Item* out, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (count && !out) return E_POINTER;
        ULONG n = 0;
        for (; n < count && position_ < items_.size(); ++n, ++position_) {
            out[n] = items_[position_];
            Derived::Retain(out[n]);
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    // Clamps at the end: with 3 items at position 2, Skip(5) gives target 7, leaves the position
    // at 3 and answers S_FALSE.
    HRESULT Skip(ULONG count) override {
        const std::size_t target = position_ + count;
        position_ = std::min(target, items_.size());
        return target > items_.size() ? S_FALSE : S_OK;
    }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(Interface** out) override {
        if (!out) return E_POINTER;
        // The copy's constructor retains the copied items again, so each enumerator releases only
        // its own references.
        auto copy = MakeComObject<Derived>(items_);
        copy->position_ = position_;
        *out = copy.Detach();
        return S_OK;
    }

    // The enumerator holds its own references to what it lists.
    ~SnapshotEnum() override {
        for (Item& item : items_) Derived::Drop(item);
    }
    void RetainAll() {
        for (Item& item : items_) Derived::Retain(item);
    }

private:
    std::vector<Item> items_;
    std::size_t position_ = 0;
};

class ConnectionEnum final : public SnapshotEnum<ConnectionEnum, IEnumConnections, CONNECTDATA> {
public:
    explicit ConnectionEnum(std::vector<CONNECTDATA> items) : SnapshotEnum(std::move(items)) { RetainAll(); }
    static void Retain(CONNECTDATA& d) { d.pUnk->AddRef(); }
    static void Drop(CONNECTDATA& d) { d.pUnk->Release(); }
};

class PointEnum final : public SnapshotEnum<PointEnum, IEnumConnectionPoints, IConnectionPoint*> {
public:
    explicit PointEnum(std::vector<IConnectionPoint*> items) : SnapshotEnum(std::move(items)) { RetainAll(); }
    static void Retain(IConnectionPoint*& p) { p->AddRef(); }
    static void Drop(IConnectionPoint*& p) { p->Release(); }
};

} // namespace

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

// A point has no count of its own: references go to the container, which must outlive every point
// it owns.
ULONG ConnectionPoint::AddRef() {
    return container_->AddRef();
}

ULONG ConnectionPoint::Release() {
    return container_->Release();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID) {
    if (!pIID) return E_POINTER;
    *pIID = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (!ppCPC) return E_POINTER;
    container_->AddRef();
    *ppCPC = container_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    if (!pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    if (!pUnkSink) return E_POINTER;
    void* sink = nullptr;
    // A sink that does not implement the outgoing interface is refused with
    // CONNECT_E_CANNOTCONNECT, and *pdwCookie stays 0.
    if (FAILED(pUnkSink->QueryInterface(iid_, &sink)) || !sink) return CONNECT_E_CANNOTCONNECT;
    // QueryInterface already counted the sink's answer, so Attach takes over that reference
    // without adding another.
    sinks_.emplace_back(nextCookie_, ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(sink)));
    *pdwCookie = nextCookie_++;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie) {
    const auto it =
        std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& s) { return s.first == dwCookie; });
    if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
    ComPtr<IUnknown> keep = std::move(it->second); // released after the list is consistent again
    sinks_.erase(it);
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
    if (!ppEnum) return E_POINTER;
    std::vector<CONNECTDATA> items;
    // The snapshot only borrows the sinks here; ConnectionEnum's constructor adds a reference to
    // each.
    for (const auto& [cookie, sink] : sinks_) items.push_back({sink.get(), cookie});
    *ppEnum = MakeComObject<ConnectionEnum>(std::move(items)).Detach();
    return S_OK;
}

std::vector<ComPtr<IUnknown>> ConnectionPoint::Sinks() const {
    std::vector<ComPtr<IUnknown>> r;
    r.reserve(sinks_.size());
    for (const auto& s : sinks_) r.push_back(s.second);
    return r;
}

HRESULT ConnectionPoint::Fire(DISPID id, std::span<VARIANT> args) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend()); // Invoke takes the last argument first
    HRESULT first = S_OK;
    // Sinks() copies counted pointers first, so a sink that unadvises during Invoke stays alive
    // until its call returns, and the loop does not walk the list being changed.
    for (const ComPtr<IUnknown>& sink : Sinks()) {
        // The sink's answer to the outgoing interface is its IDispatch for these events.
        auto* disp = static_cast<IDispatch*>(sink.get());
        // Every sink gets the same shallow VARIANTs, so by-reference arguments are shared and each
        // sink sees what the previous one wrote.
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        const HRESULT hr =
            disp->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    return first;
}

ConnectionPoint& ConnectionPoints::Add(REFIID iid) {
    // Each point is held on the heap, so the reference returned stays valid when later calls to
    // Add grow the vector.
    points_.push_back(std::make_unique<ConnectionPoint>(owner_, iid));
    return *points_.back();
}

ConnectionPoint* ConnectionPoints::Get(REFIID iid) const {
    for (const auto& p : points_)
        if (p->Interface() == iid) return p.get();
    return nullptr;
}

HRESULT ConnectionPoints::Find(REFIID riid, IConnectionPoint** ppCP) const {
    if (!ppCP) return E_POINTER;
    *ppCP = Get(riid);
    if (!*ppCP) return CONNECT_E_NOCONNECTION;
    (*ppCP)->AddRef();
    return S_OK;
}

HRESULT ConnectionPoints::Enum(IEnumConnectionPoints** ppEnum) const {
    if (!ppEnum) return E_POINTER;
    std::vector<IConnectionPoint*> items;
    // PointEnum retains every point, which counts on the owner, so the enumerator keeps the object
    // alive.
    for (const auto& p : points_) items.push_back(p.get());
    *ppEnum = MakeComObject<PointEnum>(std::move(items)).Detach();
    return S_OK;
}

HRESULT AdviseSink(IUnknown* source, REFIID iid, IUnknown* sink, ComPtr<IConnectionPoint>& point,
                   DWORD& cookie) {
    // The outputs are cleared first, so on any failure the caller sees no point and cookie 0;
    // point is set only once Advise succeeds.
    cookie = 0;
    point.Reset();
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = container.QueryFrom(source);
    if (FAILED(hr)) return hr;
    ComPtr<IConnectionPoint> found;
    hr = container->FindConnectionPoint(iid, found.out());
    if (FAILED(hr)) return hr;
    hr = found->Advise(sink, &cookie);
    if (SUCCEEDED(hr)) point = found;
    return hr;
}

} // namespace qz::ole
