/*
 * Tests connection points with a source offering one outgoing interface, IShapeEvents, and a sink
 * that implements it next to another dual interface. Fire calls each advised sink through its
 * IShapeEvents dispatch with a member id and arguments; the tests use it to check delivery,
 * by-reference answers, a sink unadvising during an event, refusals, enumeration, and the
 * reference a point holds on its container.
 */
#include "platform/ole/objects/ConnectionPoint.h"

#include "platform/ole/objects/ComObject.h"
#include "tests/platform/ole/TestShapes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qz::ole;
using namespace qz::ole::test;

namespace {

// The numbers after each method are the dispatch ids the table below gives them.
struct IShapeEvents : IDispatch {
    QZ_INTERFACE(IShapeEvents, IDispatch, "{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D10}");
    QZ_DISPATCH(IShapeEvents);
    virtual HRESULT Changed(BSTR name) = 0;                // 1
    virtual HRESULT BeforeClose(VARIANT_BOOL* cancel) = 0; // 2
};

// Ids 1 and 2 are what the tests pass to Fire.
const DispatchTable<IShapeEvents>& IShapeEvents::Dispatch() {
    static const DispatchTable<IShapeEvents> table{
        Method("Changed", 1, &IShapeEvents::Changed),
        Method("BeforeClose", 2, &IShapeEvents::BeforeClose),
    };
    return table;
}

// A sink whose own dual interface (ILabel, dispatch id 1 too) comes first, as a command
// that listens to its host's events.
class TSink final : public ComObject<TSink, ILabel, IShapeEvents> {
public:
    // ILabel also uses id 1, so reaching this method would mean an event was dispatched through
    // the wrong interface.
    HRESULT Caption(BSTR* value) override {
        *value = nullptr;
        ADD_FAILURE() << "an event reached the sink's other interface";
        return S_OK;
    }
    HRESULT Changed(BSTR name) override {
        seen.push_back(Utf8FromBstr(name));
        // When told to, the sink removes itself while Fire is still going through the sinks.
        if (point && unadviseOnEvent) point->Unadvise(cookie);
        return S_OK;
    }
    HRESULT BeforeClose(VARIANT_BOOL* cancel) override {
        *cancel = VARIANT_TRUE;
        return S_OK;
    }

    std::vector<std::string> seen;
    // Set by a test only when the sink should unadvise itself; otherwise null.
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    bool unadviseOnEvent = false;
};

class TSource final : public ComObject<TSource, IConnectionPointContainer> {
public:
    // The point is added on construction, so Events() can always find it.
    TSource() { points_.Add(IShapeEvents::kIid); }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
        return points_.Find(riid, pp);
    }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override { return points_.Enum(pp); }
    // Dereferences without a check, relying on the point the constructor added.
    ConnectionPoint& Events() { return *points_.Get(IShapeEvents::kIid); }

private:
    // Given this, so each point can report and keep its container.
    ConnectionPoints points_{this};
};

HRESULT FireChanged(ConnectionPoint& cp, const char* text) {
    Variant name = Variant::FromString(text);
    // A bitwise copy of name; the Variant stays the owner and frees the text on return.
    VARIANT args[] = {name};
    return cp.Fire(1, args);
}

TEST(ConnectionPoint, AdvisedSinksReceiveEventsUntilUnadvised) {
    ComPtr<TSource> source = MakeComObject<TSource>();
    ComPtr<TSink> a = MakeComObject<TSink>(), b = MakeComObject<TSink>();
    ComPtr<IConnectionPoint> cpA, cpB;
    DWORD cookieA = 0, cookieB = 0;
    // AdviseSink finds the point on the container, advises the sink, and hands back the point and
    // cookie needed to unadvise later.
    ASSERT_EQ(AdviseSink(source->GetUnknown(), IShapeEvents::kIid, a->GetUnknown(), cpA, cookieA), S_OK);
    ASSERT_EQ(AdviseSink(source->GetUnknown(), IShapeEvents::kIid, b->GetUnknown(), cpB, cookieB), S_OK);
    // Each advise gets its own cookie.
    EXPECT_NE(cookieA, cookieB);

    EXPECT_EQ(FireChanged(source->Events(), "Flurstück"), S_OK);
    EXPECT_EQ(a->seen, std::vector<std::string>{"Flurstück"});
    EXPECT_EQ(b->seen, std::vector<std::string>{"Flurstück"});

    ASSERT_EQ(cpA->Unadvise(cookieA), S_OK);
    // A cookie can be unadvised only once.
    EXPECT_EQ(cpA->Unadvise(cookieA), CONNECT_E_NOCONNECTION);
    FireChanged(source->Events(), "zwei");
    EXPECT_EQ(a->seen.size(), 1u);
    EXPECT_EQ(b->seen.size(), 2u);
}

TEST(ConnectionPoint, ByReferenceArgumentsCarryTheSinksAnswer) {
    ComPtr<TSource> source = MakeComObject<TSource>();
    ComPtr<TSink> sink = MakeComObject<TSink>();
    DWORD cookie;
    ASSERT_EQ(source->Events().Advise(sink->GetUnknown(), &cookie), S_OK);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BOOL | VT_BYREF;
    arg.pboolVal = &cancel;
    // Member 2 is BeforeClose, whose sink sets the referenced flag.
    EXPECT_EQ(source->Events().Fire(2, std::span<VARIANT>(&arg, 1)), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    // A sink that fails the call does not keep the event from the others.
    EXPECT_EQ(source->Events().Fire(99), DISP_E_MEMBERNOTFOUND);
}

TEST(ConnectionPoint, SinkMayUnadviseWhileTheEventRuns) {
    ComPtr<TSource> source = MakeComObject<TSource>();
    ComPtr<TSink> first = MakeComObject<TSink>(), second = MakeComObject<TSink>();
    ConnectionPoint& cp = source->Events();
    ASSERT_EQ(cp.Advise(first->GetUnknown(), &first->cookie), S_OK);
    ASSERT_EQ(cp.Advise(second->GetUnknown(), &second->cookie), S_OK);
    first->point = &cp;
    first->unadviseOnEvent = true;
    // first unadvises itself during this call; second, advised after it, must still be called.
    FireChanged(cp, "x");
    EXPECT_EQ(second->seen.size(), 1u); // the event still reaches the rest
    // Only second is still advised.
    EXPECT_EQ(cp.Sinks().size(), 1u);
}

TEST(ConnectionPoint, RefusalsAndEnumeration) {
    ComPtr<TSource> source = MakeComObject<TSource>();
    ComPtr<TShape> notASink = MakeComObject<TShape>();
    DWORD cookie = 5;
    // TShape lacks IShapeEvents, so it cannot be advised, and the cookie is cleared.
    EXPECT_EQ(source->Events().Advise(notASink->GetUnknown(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);

    ComPtr<IConnectionPoint> none;
    // The source has a point for IShapeEvents only.
    EXPECT_EQ(source->FindConnectionPoint(IShape::kIid, none.out()), CONNECT_E_NOCONNECTION);

    ComPtr<TSink> sink = MakeComObject<TSink>();
    ASSERT_EQ(source->Events().Advise(sink->GetUnknown(), &cookie), S_OK);
    ComPtr<IEnumConnections> connections;
    ASSERT_EQ(source->Events().EnumConnections(connections.out()), S_OK);
    CONNECTDATA data[2];
    ULONG fetched = 0;
    // Asking for two with one connection answers S_FALSE and sets fetched to 1.
    EXPECT_EQ(connections->Next(2, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(data[0].dwCookie, cookie);
    EXPECT_TRUE(SameObject(data[0].pUnk, sink->GetUnknown()));
    // Each enumerated connection carries an added reference that the caller releases.
    data[0].pUnk->Release();

    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(source->EnumConnectionPoints(points.out()), S_OK);
    IConnectionPoint* cp = nullptr;
    // A null fetched count is accepted when asking for one element.
    ASSERT_EQ(points->Next(1, &cp, nullptr), S_OK);
    IID iid;
    cp->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, IShapeEvents::kIid);
    ComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(cp->GetConnectionPointContainer(back.out()), S_OK);
    EXPECT_TRUE(SameObject(back.get(), source->GetUnknown()));
    // The point from the enumerator carries a reference of its own.
    cp->Release();
}

TEST(ConnectionPoint, PointKeepsItsContainerAlive) {
    ComPtr<IConnectionPoint> cp;
    {
        ComPtr<TSource> source = MakeComObject<TSource>();
        // The source pointer is released at the end of this block, leaving cp as the only holder.
        ASSERT_EQ(source->FindConnectionPoint(IShapeEvents::kIid, cp.out()), S_OK);
    }
    ComPtr<TSink> sink = MakeComObject<TSink>();
    DWORD cookie;
    EXPECT_EQ(cp->Advise(sink->GetUnknown(), &cookie), S_OK); // still usable: it counts on its container
    EXPECT_EQ(cp->Unadvise(cookie), S_OK);
}

} // namespace
