/*
 * Tests the COM object base: interface lookup and identity, the dispatch tables behind
 * GetIDsOfNames and Invoke, conversion of an object through its default value, the late-bound
 * helpers that call members by name and throw EOleException, and the per-thread error information
 * set by ComBoundary and read by OleCheck. Most tests drive a TShape through its IShapeEx dispatch
 * interface with Call, which takes arguments first to last and reverses them into DISPPARAMS,
 * where the last argument comes first. CallResult owns the result and any EXCEPINFO strings so a
 * test can inspect them after the call.
 */
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "tests/platform/ole/TestShapes.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace qz::ole;
using namespace qz::ole::test;

namespace {

// Holds everything Invoke can write back; argErr starts at 999 so a test can tell whether Invoke
// set it.
struct CallResult {
    HRESULT hr;
    Variant result;
    EXCEPINFO excep{};
    UINT argErr = 999;
    // Frees whatever strings Invoke put into EXCEPINFO; SysFreeString does nothing with a null
    // pointer, so a call that left them empty is fine.
    ~CallResult() {
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrHelpFile);
    }
};

// Invokes with the arguments given first to last, as a late-bound caller writes them.
std::unique_ptr<CallResult> Call(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args = {},
                                 bool namedPutValue = false) {
    auto r = std::make_unique<CallResult>();
    // DISPPARAMS lists arguments last to first, so the call arguments {a, b} become rgvarg {b, a}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // A put passes its value as the one named argument, DISPID_PROPERTYPUT.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), namedPutValue ? &put : nullptr, UINT(reversed.size()),
                      namedPutValue ? 1u : 0u};
    // The returned object keeps result, argErr and excep alive for the caller; the VARIANTs in
    // args are not cleared here, their owners do that.
    r->hr = d->Invoke(id, GUID_NULL, 0, flags, &params, &r->result, &r->excep, &r->argErr);
    return r;
}

VARIANT Arg(const Variant& v) {
    return v;
} // shallow: the Variant keeps ownership

// Builds a by-reference VARIANT pointing at p; the caller owns p, and its type must match vt.
VARIANT ByRef(VARTYPE vt, void* p) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt | VT_BYREF;
    v.byref = p;
    return v;
}

ComPtr<IDispatch> ShapeDispatch(ComPtr<TShape>& shape) {
    // Casting to IShapeEx first picks that interface's IDispatch and not ILabel's, which has a
    // table of its own.
    return ComPtr<IDispatch>(static_cast<IShapeEx*>(shape.get()));
}

TEST(ComObject, QueryInterfaceWalksTheChainAndKeepsIdentity) {
    {
        ComPtr<TShape> shape = MakeComObject<TShape>();
        ComPtr<IShapeEx> ex = shape;
        EXPECT_TRUE(ex.As<IShape>());
        EXPECT_TRUE(ex.As<ILabel>());
        EXPECT_TRUE(ex.As<IDispatch>());
        EXPECT_TRUE(ex.As<ISupportErrorInfo>());
        // As returns null for an interface the class does not implement.
        EXPECT_EQ(ex.As<IClassFactory>(), nullptr);

        // Every interface answers IUnknown with the same pointer.
        ComPtr<ILabel> label = ex.As<ILabel>();
        EXPECT_EQ(ex.As<IUnknown>().get(), label.As<IUnknown>().get());
        EXPECT_TRUE(SameObject(ex.get(), label.get()));

        // A non-null marker, so the check below shows a refusal clears the out pointer.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(shape->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);

        ComPtr<ISupportErrorInfo> sei = ex.As<ISupportErrorInfo>();
        EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IShape::kIid), S_OK);
        // Only interfaces that report errors answer S_OK; an unrelated one answers S_FALSE.
        EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IClassFactory), S_FALSE);
        // One object stands behind all these pointers.
        EXPECT_EQ(TShape::alive, 1);
    }
    EXPECT_EQ(TShape::alive, 0); // the last release ends the object
}

TEST(Dispatch, NamesAreFoundWithoutRegardToCase) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<IDispatch> d = ShapeDispatch(shape);
    // Names in any case map to their ids; Area belongs to IShapeEx itself, and an unknown name
    // maps to DISPID_UNKNOWN.
    std::u16string names[] = {u"sCaLe", u"NAME", u"Area", u"Nichts"};
    for (auto& [name, id] : std::vector<std::pair<std::u16string*, DISPID>>{
             {&names[0], 4}, {&names[1], 1}, {&names[2], 100}, {&names[3], DISPID_UNKNOWN}}) {
        LPOLESTR n = name->data();
        // Starts as junk so the check shows GetIDsOfNames writes an id even on failure.
        DISPID got = 12345;
        const HRESULT hr = d->GetIDsOfNames(GUID_NULL, &n, 1, 0, &got);
        EXPECT_EQ(got, id) << Utf16ToUtf8(*name);
        EXPECT_EQ(hr, id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK);
    }
    // Argument names are not known: the member id still comes back.
    LPOLESTR two[] = {names[0].data(), names[1].data()};
    DISPID ids[2];
    // The second name is read as an argument name of Scale; since argument names are unknown the
    // call fails, yet ids[0] still holds Scale's id 4.
    EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, two, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST(Dispatch, ArgumentsArriveInOrderAndResultsGoBack) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<IDispatch> d = ShapeDispatch(shape);

    // Name is asked for as property or method together, as a script host does.
    auto name = Call(d.get(), 1, DISPATCH_PROPERTYGET | DISPATCH_METHOD);
    ASSERT_EQ(name->hr, S_OK);
    EXPECT_EQ(Utf8FromBstr(name->result.bstrVal), "Kreis");

    // The put value is converted to the parameter's type.
    Variant fortyTwo = Variant::FromI4(42);
    // An I4 of 42 reaches the text property as the string "42".
    EXPECT_EQ(Call(d.get(), 1, DISPATCH_PROPERTYPUT, {Arg(fortyTwo)}, true)->hr, S_OK);
    EXPECT_EQ(shape->name, "42");

    auto count = Call(d.get(), 2, DISPATCH_PROPERTYGET);
    // Count comes back in its declared two-byte type, not widened.
    EXPECT_EQ(count->result.vt, VT_I2);
    auto visible = Call(d.get(), 3, DISPATCH_PROPERTYGET);
    EXPECT_EQ(visible->result.vt, VT_BOOL);
    EXPECT_EQ(visible->result.boolVal, VARIANT_TRUE);

    // Out value as the return value, by typed reference, and by Variant reference; the text
    // a German (Austria) user types.
    const qz::test::ScopedLocale austrian({"de_AT", nullptr, nullptr, nullptr, nullptr});
    Variant factor = Variant::FromString("2,5");
    auto asResult = Call(d.get(), 4, DISPATCH_METHOD, {Arg(factor)});
    ASSERT_EQ(asResult->hr, S_OK);
    EXPECT_EQ(asResult->result.vt, VT_I4);
    EXPECT_EQ(asResult->result.lVal, 25);
    LONG out = 0;
    // With a second, by-reference argument the answer goes there and the return value stays empty.
    auto typed = Call(d.get(), 4, DISPATCH_METHOD, {Arg(factor), ByRef(VT_I4, &out)});
    ASSERT_EQ(typed->hr, S_OK);
    EXPECT_EQ(out, 25);
    EXPECT_EQ(typed->result.vt, VT_EMPTY);
    Variant target = Variant::FromString("alt");
    // A by-reference VARIANT has its old string replaced by the I4 answer.
    ASSERT_EQ(Call(d.get(), 4, DISPATCH_METHOD, {Arg(factor), ByRef(VT_VARIANT, &target)})->hr, S_OK);
    EXPECT_EQ(target.vt, VT_I4);
    EXPECT_EQ(target.lVal, 25);

    // A BSTR out through a by-reference BSTR replaces (and frees) the old text.
    BSTR text = SysAllocString(u"alt");
    ASSERT_EQ(Call(d.get(), 1, DISPATCH_PROPERTYGET, {ByRef(VT_BSTR, &text)})->hr, S_OK);
    EXPECT_EQ(Utf8FromBstr(text), "42");
    // Only the new string is left for the test to free.
    SysFreeString(text);

    // A trailing VARIANT left out arrives as the missing value.
    Variant what = Variant::FromString("abc");
    // Find with only its text leaves the optional start out; with a start of 1 the answer is 103
    // instead of 3.
    auto found = Call(d.get(), 5, DISPATCH_METHOD, {Arg(what)});
    ASSERT_EQ(found->hr, S_OK);
    EXPECT_TRUE(shape->lastStartWasMissing);
    EXPECT_EQ(found->result.lVal, 3);
    Variant start = Variant::FromI4(1);
    auto withStart = Call(d.get(), 5, DISPATCH_METHOD, {Arg(what), Arg(start)});
    EXPECT_FALSE(shape->lastStartWasMissing);
    EXPECT_EQ(withStart->result.lVal, 103);
}

TEST(Dispatch, InterfaceArgumentsAndPutRef) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<TShape> parent = MakeComObject<TShape>();
    parent->name = "Eltern";
    ComPtr<IDispatch> d = ShapeDispatch(shape);
    // Wraps parent's IShapeEx dispatch pointer as an object argument.
    Variant p = Variant::FromDispatch(ShapeDispatch(parent).get());
    // Parent takes its value only through a put by reference.
    ASSERT_EQ(Call(d.get(), 7, DISPATCH_PROPERTYPUTREF, {Arg(p)}, true)->hr, S_OK);
    ASSERT_TRUE(shape->parent);
    auto got = Call(d.get(), 7, DISPATCH_PROPERTYGET);
    ASSERT_EQ(got->result.vt, VT_DISPATCH);
    // SameObject compares identities, since the getter's pointer need not be the one passed in.
    EXPECT_TRUE(SameObject(got->result.pdispVal, parent->GetUnknown()));
    // A plain put is not a put by reference.
    EXPECT_EQ(Call(d.get(), 7, DISPATCH_PROPERTYPUT, {Arg(p)}, true)->hr, DISP_E_MEMBERNOTFOUND);
    Variant notAnObject = Variant::FromI4(3);
    auto bad = Call(d.get(), 7, DISPATCH_PROPERTYPUTREF, {Arg(notAnObject)}, true);
    // argErr 0 names the only argument, counted from the end of DISPPARAMS.
    EXPECT_EQ(bad->hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad->argErr, 0u);
}

TEST(Dispatch, CallErrors) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<IDispatch> d = ShapeDispatch(shape);
    Variant text = Variant::FromString("abc"), number = Variant::FromR8(1), one = Variant::FromI4(1);
    LONG out = 0;
    struct Case {
        const char* what;
        DISPID id;
        WORD flags;
        std::vector<VARIANT> args;
        HRESULT hr;
        UINT argErr; // 999: not set
    };
    // Count and member errors leave argErr at 999; type and missing-value errors set it to the
    // argument's place in DISPPARAMS, which runs last to first, so text followed by an out
    // reference puts the text at index 1.
    const std::vector<Case> cases{
        {"no such member", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 999},
        {"put on a read-only property", 2, DISPATCH_PROPERTYPUT, {Arg(one)}, DISP_E_MEMBERNOTFOUND, 999},
        {"a method read as a property", 4, DISPATCH_PROPERTYGET, {Arg(number)}, DISP_E_MEMBERNOTFOUND, 999},
        {"too many arguments", 2, DISPATCH_PROPERTYGET, {Arg(one), Arg(one)}, DISP_E_BADPARAMCOUNT, 999},
        {"required argument left out", 4, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT, 999},
        {"text where a number belongs", 4, DISPATCH_METHOD, {Arg(text)}, DISP_E_TYPEMISMATCH, 0},
        {"second of two arguments is counted from the end",
         4,
         DISPATCH_METHOD,
         {Arg(text), ByRef(VT_I4, &out)},
         DISP_E_TYPEMISMATCH,
         1},
        {"out argument not by reference",
         4,
         DISPATCH_METHOD,
         {Arg(number), Arg(one)},
         DISP_E_TYPEMISMATCH,
         0},
        {"out argument by reference to another type",
         4,
         DISPATCH_METHOD,
         {Arg(number), ByRef(VT_BSTR, &out)},
         DISP_E_TYPEMISMATCH,
         0},
        {"missing value for a required argument",
         4,
         DISPATCH_METHOD,
         {Variant::Missing()},
         DISP_E_PARAMNOTOPTIONAL,
         0},
    };
    for (const Case& c : cases) {
        // Call keeps the order of c.args, so each case lists its arguments as a script would write
        // them.
        auto r = Call(d.get(), c.id, c.flags, c.args);
        EXPECT_EQ(r->hr, c.hr) << c.what;
        EXPECT_EQ(r->argErr, c.argErr) << c.what;
    }
    // A named argument other than a put's value.
    DISPID named = 5;
    VARIANT a = Arg(number);
    DISPPARAMS params{&a, &named, 1, 1};
    Variant result;
    // Null EXCEPINFO and argument-error pointers are passed, so only the result code reports the
    // refusal.
    EXPECT_EQ(d->Invoke(4, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    // The interface argument is reserved and must be null.
    EXPECT_EQ(d->Invoke(2, IID_IDispatch, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

TEST(Dispatch, FailingMemberReportsThroughExcepInfo) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<IDispatch> d = ShapeDispatch(shape);
    // Member 6 fails and leaves error information; Invoke turns that into DISP_E_EXCEPTION with
    // the member's own code in scode.
    auto r = Call(d.get(), 6, DISPATCH_METHOD);
    EXPECT_EQ(r->hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r->excep.scode, E_UNEXPECTED);
    EXPECT_EQ(Utf8FromBstr(r->excep.bstrDescription), "Geht nicht!");
    EXPECT_EQ(Utf8FromBstr(r->excep.bstrSource), "TestShapes.Shape");
    IErrorInfo* left = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE); // taken into EXCEPINFO
}

TEST(Dispatch, EachDualInterfaceKeepsItsOwnTable) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<IDispatch> asShape = ShapeDispatch(shape);
    ComPtr<IDispatch> asLabel(static_cast<ILabel*>(shape.get()));
    EXPECT_EQ(Utf8FromBstr(Call(asShape.get(), 1, DISPATCH_PROPERTYGET)->result.bstrVal), "Kreis");
    EXPECT_EQ(Utf8FromBstr(Call(asLabel.get(), 1, DISPATCH_PROPERTYGET)->result.bstrVal), "Label");
    // The derived interface's table holds its base's members and its own.
    EXPECT_EQ(Call(asShape.get(), 100, DISPATCH_METHOD)->result.dblVal, 12.5);
    EXPECT_EQ(Call(asLabel.get(), 100, DISPATCH_METHOD)->hr, DISP_E_MEMBERNOTFOUND);
}

TEST(Dispatch, ObjectConvertsThroughItsDefaultValue) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    Variant obj = Variant::FromDispatch(ShapeDispatch(shape).get());
    Variant text;
    // Conversion to text reads the object's default value member and converts what it answers.
    ASSERT_EQ(VariantChangeType(&text, &obj, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Utf8FromBstr(text.bstrVal), "Wert Kreis");
    // VARIANT_NOVALUEPROP forbids that lookup, so the object has no text form.
    EXPECT_EQ(VariantChangeType(&text, &obj, VARIANT_NOVALUEPROP, VT_BSTR), DISP_E_TYPEMISMATCH);
    Variant unknown;
    // Asking for VT_UNKNOWN gives the object's IUnknown without reading its value.
    ASSERT_EQ(VariantChangeType(&unknown, &obj, 0, VT_UNKNOWN), S_OK);
    EXPECT_TRUE(SameObject(unknown.punkVal, shape->GetUnknown()));
    Variant nothing = Variant::FromDispatch(nullptr);
    // A null object has no default value to read.
    EXPECT_EQ(VariantChangeType(&text, &nothing, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
}

TEST(DispatchCall, LateBoundCallsByName) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<TShape> parent = MakeComObject<TShape>();
    // The raw pointer outlives the temporary ComPtr because shape still holds a reference.
    IDispatch* d = ShapeDispatch(shape).get();
    // Names are looked up without regard to case.
    PutProperty(d, "name", Variant::FromString("Quadrat"));
    EXPECT_EQ(Utf8FromBstr(GetProperty(d, "Name").bstrVal), "Quadrat");
    LONG out = 0;
    Variant ref;
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &out;
    CallMethod(d, "Scale", {Variant::FromR8(1.5), ref});
    EXPECT_EQ(out, 15);
    EXPECT_EQ(CallMethod(d, "Scale", {Variant::FromR8(2)}).lVal, 20);
    // For an object value PutProperty reaches the by-reference put Parent requires, where a plain
    // put is refused.
    PutProperty(d, "Parent", Variant::FromDispatch(ShapeDispatch(parent).get()));
    EXPECT_TRUE(SameObject(shape->parent.get(), parent->GetUnknown()));

    try {
        CallMethod(d, "Fail");
        FAIL() << "a failing member throws";
    } catch (const qz::EOleException& e) {
        EXPECT_EQ(e.Message(), "Geht nicht!");
        EXPECT_EQ(e.Source(), "TestShapes.Shape");
        EXPECT_EQ(e.ErrorCode(), E_UNEXPECTED);
    }
    try {
        // A member the shape does not have; the failure comes from the name lookup.
        CallMethod(d, "GetPrimKeyFieldName", {Variant::FromString("T")});
        FAIL() << "an unknown member throws";
    } catch (const qz::EOleException& e) {
        EXPECT_EQ(e.ErrorCode(), DISP_E_UNKNOWNNAME);
    }
    // "x" does not convert to Scale's number.
    EXPECT_THROW(CallMethod(d, "Scale", {Variant::FromString("x")}), qz::EOleException);
}

TEST(ErrorInfo, BoundaryTurnsEveryExceptionIntoTheGivenResult) {
    struct Case {
        const char* what;
        std::function<void()> body;
        std::string description;
    };
    // Every thrown kind yields E_UNEXPECTED and keeps its message as the description; a thrown
    // value that is no exception gets a fixed text.
    const std::vector<Case> cases{
        {"system exception", [] { throw qz::EConvertError("'x' ist kein gültiger Wert"); },
         "'x' ist kein gültiger Wert"},
        {"standard exception", [] { throw std::out_of_range("Index außerhalb"); }, "Index außerhalb"},
        {"anything else", [] { throw 42; }, "Unbekannte Ausnahme"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComBoundary("QZGDO.SQLServer", c.body), E_UNEXPECTED) << c.what;
        ErrorText text;
        ASSERT_TRUE(TakeErrorText(text)) << c.what;
        EXPECT_EQ(text.description, c.description);
        EXPECT_EQ(text.source, "QZGDO.SQLServer");
        EXPECT_FALSE(TakeErrorText(text)) << "reading the error info clears it";
    }
    // A body that returns passes its result through unchanged.
    EXPECT_EQ(ComBoundary("X", [] { return S_FALSE; }), S_FALSE);
    // The third argument replaces E_UNEXPECTED as the result of a thrown exception.
    EXPECT_EQ(ComBoundary(
                  "X", [] { throw std::runtime_error("y"); }, E_FAIL),
              E_FAIL);
    // Clears the error information the runtime_error case left, so later tests on this thread
    // start empty.
    SetErrorInfo(0, nullptr);
}

TEST(ErrorInfo, BelongsToItsThreadAndFeedsOleCheck) {
    // Sets error information for this thread only.
    SetErrorText("hier", "Quelle");
    // A new thread finds none of it.
    std::thread([] {
        ErrorText other;
        EXPECT_FALSE(TakeErrorText(other));
    }).join();
    try {
        // OleCheck throws on failure, taking message and source from the pending error text.
        OleCheck(E_FAIL);
        FAIL() << "OleCheck must throw";
    } catch (const qz::EOleException& e) {
        EXPECT_EQ(e.Message(), "hier");
        EXPECT_EQ(e.ErrorCode(), E_FAIL);
        EXPECT_EQ(e.Source(), "Quelle");
    }
    try {
        // The first throw consumed the text, so this message is built from the code in hex.
        OleCheck(E_UNEXPECTED);
        FAIL() << "OleCheck must throw";
    } catch (const qz::EOleException& e) {
        EXPECT_EQ(e.Message(), "OLE-Fehler 8000FFFF");
    }
    // Success codes, S_FALSE included, are returned instead of thrown.
    EXPECT_EQ(OleCheck(S_FALSE), S_FALSE);
}

} // namespace
