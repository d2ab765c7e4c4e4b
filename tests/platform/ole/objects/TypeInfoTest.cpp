// Type information as a script host reads it: made from the dispatch tables that serve
// GetIDsOfNames and Invoke, found in the libraries the process knows, and a registered
// library loaded through the registry.
#include "platform/ole/objects/TypeInfo.h"

#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/TypeLibraryCatalogue.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "tests/platform/ole/TestShapes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace qz::ole;
using namespace qz::ole::test;

namespace {

// A member with every way a parameter travels that the shapes do not show.
struct IProbe : IDispatch {
    QZ_INTERFACE(IProbe, IDispatch, "{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D40}");
    QZ_DISPATCH(IProbe);
    // As the member cases show, the last pointer parameter becomes the result type, so Split's
    // LONG* gives VT_I4 while head stays an out parameter.
    virtual HRESULT Split(BSTR text, BSTR* head, LONG* count) = 0;
    virtual HRESULT Swap(VARIANT* a, VARIANT b) = 0;
    virtual HRESULT put_Tag(VARIANT value) = 0;
    virtual HRESULT get_Item(VARIANT index, IDispatch** item) = 0;
};

// Two methods, a put and a default-value getter, giving out, by-reference and optional parameters
// in the type info.
const DispatchTable<IProbe>& IProbe::Dispatch() {
    static const DispatchTable<IProbe> table{
        Method("Split", 1, &IProbe::Split), Method("Swap", 2, &IProbe::Swap),
        PropPut("Tag", 3, &IProbe::put_Tag), PropGet("Item", DISPID_VALUE, &IProbe::get_Item)};
    return table;
}

class TProbe final : public ComObject<TProbe, IProbe> {
public:
    // The bodies do nothing; only the type description built from the table is tested.
    HRESULT Split(BSTR, BSTR*, LONG*) override { return S_OK; }
    HRESULT Swap(VARIANT*, VARIANT) override { return S_OK; }
    HRESULT put_Tag(VARIANT) override { return S_OK; }
    HRESULT get_Item(VARIANT, IDispatch**) override { return S_OK; }
};

// Each dispatch object must report exactly one type info, at index 0.
ComPtr<ITypeInfo> TypeInfoOf(IDispatch* object) {
    UINT count = 0;
    EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(object->GetTypeInfo(0, 0, info.out()), S_OK);
    return info;
}

std::string NameOf(ITypeInfo* info, MEMBERID memid) {
    BSTR name = nullptr;
    if (FAILED(info->GetDocumentation(memid, &name, nullptr, nullptr, nullptr))) return "<none>";
    std::string text = Utf8FromBstr(name);
    SysFreeString(name);
    return text;
}

// Searches by both id and invoke kind, since a property's get and put share one id; answers null
// if nothing matches.
const FUNCDESC* FuncOf(ITypeInfo* info, MEMBERID memid, INVOKEKIND kind) {
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        info->GetFuncDesc(i, &f);
        if (f->memid == memid && f->invkind == kind) return f;
    }
    return nullptr;
}

// A parameter as a script host reads it: its type ("BSTR*" for one passed by reference) and flags.
struct Param {
    VARTYPE vt;
    bool byRef;
    USHORT flags;
    friend bool operator==(const Param&, const Param&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Param& p) {
        return os << "{vt " << p.vt << (p.byRef ? "*" : "") << ", flags " << p.flags << "}";
    }
};

std::vector<Param> ParamsOf(const FUNCDESC& f) {
    std::vector<Param> params;
    for (SHORT i = 0; i < f.cParams; ++i) {
        const TYPEDESC& t = f.lprgelemdescParam[i].tdesc;
        // A by-reference parameter is VT_PTR pointing at its element type, so BSTR* is reported as
        // VT_BSTR with byRef set.
        const bool byRef = t.vt == VT_PTR;
        params.push_back({byRef ? t.lptdesc->vt : t.vt, byRef, f.lprgelemdescParam[i].paramdesc.wParamFlags});
    }
    return params;
}

enum class Source { Shape, Probe };

// One row per member and invoke kind; optional is the FUNCDESC count of optional parameters and
// result the return type.
struct MemberCase {
    Source source;
    const char* name;
    MEMBERID memid;
    INVOKEKIND kind;
    std::vector<Param> params;
    SHORT optional;
    VARTYPE result;
};

// Names the case in gtest output by member and kind instead of dumping its bytes.
void PrintTo(const MemberCase& c, std::ostream* os) {
    *os << c.name << "/" << c.kind;
}

constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kOut = PARAMFLAG_FOUT;
constexpr USHORT kOpt = PARAMFLAG_FOPT;

class MemberDescription : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MemberDescription, FuncDescIsWhatTheTableUnpacks) {
    const MemberCase& c = GetParam();
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<TProbe> probe = MakeComObject<TProbe>();
    // The cast picks the dispatch interface whose type info is wanted.
    ComPtr<ITypeInfo> info = c.source == Source::Probe ? TypeInfoOf(static_cast<IProbe*>(probe.get()))
                                                       : TypeInfoOf(static_cast<IShapeEx*>(shape.get()));
    const FUNCDESC* f = FuncOf(info.get(), c.memid, c.kind);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(NameOf(info.get(), c.memid), c.name);
    EXPECT_EQ(f->funckind, FUNC_DISPATCH);
    EXPECT_EQ(f->callconv, CC_STDCALL);
    EXPECT_EQ(ParamsOf(*f), c.params);
    EXPECT_EQ(f->cParamsOpt, c.optional);
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, c.result);
}

// The rows show how signatures map: trailing VARIANT parameters, by reference or not, count as
// optional except a put's value; a last pointer parameter becomes the result, as Item's
// IDispatch** gives VT_DISPATCH; members without one return VT_VOID.
INSTANTIATE_TEST_SUITE_P(
    Members, MemberDescription,
    ::testing::Values(
        MemberCase{Source::Shape, "Name", 1, INVOKE_PROPERTYGET, {}, 0, VT_BSTR},
        MemberCase{Source::Shape, "Name", 1, INVOKE_PROPERTYPUT, {{VT_BSTR, false, kIn}}, 0, VT_VOID},
        MemberCase{Source::Shape, "Count", 2, INVOKE_PROPERTYGET, {}, 0, VT_I2},
        MemberCase{Source::Shape, "Visible", 3, INVOKE_PROPERTYGET, {}, 0, VT_BOOL},
        MemberCase{Source::Shape, "Scale", 4, INVOKE_FUNC, {{VT_R8, false, kIn}}, 0, VT_I4},
        MemberCase{Source::Shape,
                   "Find",
                   5,
                   INVOKE_FUNC,
                   {{VT_BSTR, false, kIn}, {VT_VARIANT, false, kIn | kOpt}},
                   1,
                   VT_I4},
        MemberCase{Source::Shape, "Fail", 6, INVOKE_FUNC, {}, 0, VT_VOID},
        MemberCase{Source::Shape, "Parent", 7, INVOKE_PROPERTYGET, {}, 0, VT_DISPATCH},
        MemberCase{
            Source::Shape, "Parent", 7, INVOKE_PROPERTYPUTREF, {{VT_DISPATCH, false, kIn}}, 0, VT_VOID},
        MemberCase{Source::Shape, "Value", DISPID_VALUE, INVOKE_PROPERTYGET, {}, 0, VT_VARIANT},
        MemberCase{Source::Shape, "Area", 100, INVOKE_FUNC, {}, 0, VT_R8},
        MemberCase{
            Source::Probe, "Split", 1, INVOKE_FUNC, {{VT_BSTR, false, kIn}, {VT_BSTR, true, kOut}}, 0, VT_I4},
        MemberCase{Source::Probe,
                   "Swap",
                   2,
                   INVOKE_FUNC,
                   {{VT_VARIANT, true, kIn | kOut | kOpt}, {VT_VARIANT, false, kIn | kOpt}},
                   2,
                   VT_VOID},
        MemberCase{Source::Probe, "Tag", 3, INVOKE_PROPERTYPUT, {{VT_VARIANT, false, kIn}}, 0, VT_VOID},
        MemberCase{Source::Probe,
                   "Item",
                   DISPID_VALUE,
                   INVOKE_PROPERTYGET,
                   {{VT_VARIANT, false, kIn | kOpt}},
                   1,
                   VT_DISPATCH}),
    [](const ::testing::TestParamInfo<MemberCase>& param) {
        // Joins member name and invoke kind number, since a name alone repeats for get and put.
        return std::string(param.param.name) + "_" + std::to_string(param.param.kind);
    });

TEST(TypeInfo, ListsTheMembersGetIDsOfNamesAnswers) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    IDispatch* object = static_cast<IShapeEx*>(shape.get());
    ComPtr<ITypeInfo> info = TypeInfoOf(object);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, IShapeEx::kIid);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // A dual interface reports both flags.
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE);
    EXPECT_EQ(attr->cFuncs, 11) << "IShape's ten, then Area";
    EXPECT_EQ(attr->cImplTypes, 1);
    // MEMBERID_NIL asks for the interface's own name.
    EXPECT_EQ(NameOf(info.get(), MEMBERID_NIL), "IShapeEx");
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
        BSTR names[4] = {};
        UINT count = 0;
        // Each member yields exactly one name, with no parameter names.
        ASSERT_EQ(info->GetNames(f->memid, names, 4, &count), S_OK);
        ASSERT_EQ(count, 1u);
        MEMBERID fromObject = 0;
        MEMBERID fromInfo = 0;
        // The object and its type info must agree on every id.
        EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &fromObject), S_OK) << Utf8FromBstr(names[0]);
        EXPECT_EQ(info->GetIDsOfNames(names, 1, &fromInfo), S_OK);
        EXPECT_EQ(fromObject, f->memid) << Utf8FromBstr(names[0]);
        EXPECT_EQ(fromInfo, f->memid);
        SysFreeString(names[0]);
        info->ReleaseFuncDesc(f);
    }
    FUNCDESC* beyond = nullptr;
    // An index equal to the count is past the end.
    EXPECT_EQ(info->GetFuncDesc(attr->cFuncs, &beyond), TYPE_E_ELEMENTNOTFOUND);
    info->ReleaseTypeAttr(attr);

    Bstr upper(std::string("AREA"));
    Bstr unknown(std::string("Perimeter"));
    LPOLESTR names[] = {upper.get(), unknown.get()};
    MEMBERID ids[2] = {};
    // The type info's name lookup also ignores case.
    EXPECT_EQ(info->GetIDsOfNames(names, 1, ids), S_OK);
    EXPECT_EQ(ids[0], 100);
    EXPECT_EQ(info->GetIDsOfNames(names + 1, 1, ids), DISP_E_UNKNOWNNAME);
    // On failure the id is set to MEMBERID_NIL.
    EXPECT_EQ(ids[0], MEMBERID_NIL);
    EXPECT_EQ(NameOf(info.get(), 99), "<none>");

    ComPtr<ITypeInfo> second;
    // Only index 0 exists.
    EXPECT_EQ(object->GetTypeInfo(1, 0, second.out()), DISP_E_BADINDEX);
    EXPECT_EQ(object->GetTypeInfo(0, 0, nullptr), E_POINTER);
}

TEST(TypeInfo, EachDualInterfaceOfAnObjectDescribesItsOwnMembers) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<ILabel> label;
    ASSERT_EQ(shape->QueryInterface(ILabel::kIid, label.outVoid()), S_OK);
    ComPtr<ITypeInfo> info = TypeInfoOf(label.get());
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, ILabel::kIid);
    // ILabel's info holds only its own member, Caption.
    EXPECT_EQ(attr->cFuncs, 1);
    EXPECT_EQ(NameOf(info.get(), 1), "Caption");
}

TEST(TypeInfo, CallsTheMemberThroughInvoke) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<ITypeInfo> info = TypeInfoOf(static_cast<IShapeEx*>(shape.get()));
    Variant factor = Variant::FromR8(2.5);
    // With one argument the DISPPARAMS order does not matter; 2.5 gives 25 as through the object's
    // own Invoke.
    DISPPARAMS params{&factor, nullptr, 1, 0};
    Variant result;
    ASSERT_EQ(info->Invoke(static_cast<IShapeEx*>(shape.get()), 4, DISPATCH_METHOD, &params, &result, nullptr,
                           nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 25);
    // A null instance is refused.
    EXPECT_EQ(info->Invoke(nullptr, 4, DISPATCH_METHOD, &params, &result, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(info->Invoke(static_cast<IShapeEx*>(shape.get()), 99, DISPATCH_METHOD, &params, &result,
                           nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

// The chain IShapeEx -> IShape -> IDispatch, the last in OLE Automation's own library.
TEST(TypeInfo, ImplementedTypesFollowTheInterfaceChain) {
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<ITypeInfo> info = TypeInfoOf(static_cast<IShapeEx*>(shape.get()));
    std::vector<std::string> chain;
    ComPtr<ITypeInfo> at = info;
    // depth caps the walk at five steps.
    for (int depth = 0; at && depth < 5; ++depth) {
        chain.push_back(NameOf(at.get(), MEMBERID_NIL));
        HREFTYPE ref = 0;
        // IUnknown has no base, so the walk ends after recording it.
        if (FAILED(at->GetRefTypeOfImplType(0, &ref))) break;
        ComPtr<ITypeInfo> next;
        ASSERT_EQ(at->GetRefTypeInfo(ref, next.out()), S_OK);
        at = next;
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"IShapeEx", "IShape", "IDispatch", "IUnknown"}));

    ComPtr<ITypeLib> lib;
    UINT index = 0;
    EXPECT_EQ(info->GetContainingTypeLib(lib.out(), &index), TYPE_E_LIBNOTREGISTERED)
        << "no library the process knows declares IShapeEx";

    HREFTYPE ref = 0;
    ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
    ComPtr<ITypeInfo> shapeInfo;
    ASSERT_EQ(info->GetRefTypeInfo(ref, shapeInfo.out()), S_OK);
    ASSERT_EQ(shapeInfo->GetRefTypeOfImplType(0, &ref), S_OK);
    ComPtr<ITypeInfo> dispatchInfo;
    ASSERT_EQ(shapeInfo->GetRefTypeInfo(ref, dispatchInfo.out()), S_OK);
    ASSERT_EQ(dispatchInfo->GetContainingTypeLib(lib.out(), &index), S_OK);
    TLIBATTR* libAttr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&libAttr), S_OK);
    // IDispatch comes from the standard OLE library, major version 2.
    EXPECT_EQ(libAttr->guid, kStdOle.libid);
    EXPECT_EQ(libAttr->wMajorVerNum, 2);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(dispatchInfo->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
    EXPECT_EQ(attr->guid, IID_IDispatch);

    // IShapeEx has one base, so implemented type 1 does not exist, and 7 is no handle this info
    // gave out.
    EXPECT_EQ(info->GetRefTypeOfImplType(1, &ref), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(info->GetRefTypeInfo(7, shapeInfo.out()), TYPE_E_ELEMENTNOTFOUND);
}

constexpr GUID kShapesLibid = MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D41}");
constexpr CLSID kShapeClass = MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D42}");
// Name, libid, major 1, minor 2, locale 0x409 and help text, as the library attribute checks below
// read them back.
constexpr TypeLibraryRecord kShapesRecord{"Shapes", kShapesLibid, 1, 2, 0x409, "Shapes Bibliothek"};

// Lists IShape with its help text and a creatable coclass whose default interface is IShapeEx; it
// is handed to the catalogue as the provider.
ComPtr<ITypeLib> MakeShapes() {
    return MakeTypeLibrary(
        kShapesRecord, {{&InterfaceTypeOf<IShape>(), "Dispatch-Schnittstelle fr Shape"}},
        {{"Shape", kShapeClass, "Shape Objekt", TYPEFLAG_FCANCREATE, &InterfaceTypeOf<IShapeEx>()}});
}

// Known to the process while it lives.
class KnownLibrary {
public:
    // Registers the provider under the identity for this object's lifetime; the cookie is what
    // revocation needs.
    KnownLibrary(const TypeLibraryReference& identity, TypeLibraryProvider provider)
        : cookie_(RegisterProcessTypeLibrary(identity, std::move(provider))) {}
    ~KnownLibrary() { RevokeProcessTypeLibrary(cookie_); }

private:
    DWORD cookie_;
};

TEST(TypeLibrary, ObjectsOfAKnownLibraryNameItAsTheirContainingLibrary) {
    // While registered, the shape's IShapeEx info is found inside this library.
    KnownLibrary known(kShapesRecord.Identity(), &MakeShapes);
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<ITypeInfo> info = TypeInfoOf(static_cast<IShapeEx*>(shape.get()));
    ComPtr<ITypeLib> lib;
    UINT index = 99;
    ASSERT_EQ(info->GetContainingTypeLib(lib.out(), &index), S_OK);

    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, kShapesLibid);
    EXPECT_EQ(attr->lcid, 0x409u);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 2);
    lib->ReleaseTLibAttr(attr);
    BSTR name = nullptr;
    BSTR doc = nullptr;
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Utf8FromBstr(name), "Shapes");
    EXPECT_EQ(Utf8FromBstr(doc), "Shapes Bibliothek");
    SysFreeString(name);
    SysFreeString(doc);

    // IShape as listed, then the coclass's default interface, then the coclass.
    ASSERT_EQ(lib->GetTypeInfoCount(), 3u);
    std::vector<std::pair<std::string, TYPEKIND>> types;
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        TYPEKIND kind{};
        ASSERT_EQ(lib->GetTypeInfoType(i, &kind), S_OK);
        ASSERT_EQ(lib->GetDocumentation(INT(i), &name, nullptr, nullptr, nullptr), S_OK);
        types.emplace_back(Utf8FromBstr(name), kind);
        SysFreeString(name);
    }
    EXPECT_EQ(types,
              (std::vector<std::pair<std::string, TYPEKIND>>{
                  {"IShape", TKIND_DISPATCH}, {"IShapeEx", TKIND_DISPATCH}, {"Shape", TKIND_COCLASS}}));
    // GetContainingTypeLib set index above: IShapeEx is second, at 1.
    EXPECT_EQ(index, 1u) << "IShapeEx's place in the library";

    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kShapeClass, coclass.out()), S_OK);
    TYPEATTR* typeAttr = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&typeAttr), S_OK);
    EXPECT_EQ(typeAttr->typekind, TKIND_COCLASS);
    EXPECT_EQ(typeAttr->wTypeFlags, TYPEFLAG_FCANCREATE);
    ASSERT_EQ(typeAttr->cImplTypes, 1);
    INT implFlags = 0;
    ASSERT_EQ(coclass->GetImplTypeFlags(0, &implFlags), S_OK);
    EXPECT_EQ(implFlags, IMPLTYPEFLAG_FDEFAULT);
    HREFTYPE ref = 0;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &ref), S_OK);
    ComPtr<ITypeInfo> defaultInterface;
    ASSERT_EQ(coclass->GetRefTypeInfo(ref, defaultInterface.out()), S_OK);
    // The same pointer, so the object's type info is the library's entry.
    EXPECT_EQ(defaultInterface.get(), info.get()) << "the library's own IShapeEx";

    // The base is the library's own too, with the help string it was given.
    ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
    ComPtr<ITypeInfo> base;
    ASSERT_EQ(info->GetRefTypeInfo(ref, base.out()), S_OK);
    ASSERT_EQ(base->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Utf8FromBstr(name), "IShape");
    EXPECT_EQ(Utf8FromBstr(doc), "Dispatch-Schnittstelle fr Shape");
    SysFreeString(name);
    SysFreeString(doc);
    // Lookup by interface id finds that same entry while the library is known.
    EXPECT_EQ(FindTypeInfo(IShape::kIid).get(), base.get());

    ComPtr<ITypeInfo> none;
    EXPECT_EQ(lib->GetTypeInfo(3, none.out()), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(lib->GetTypeInfoOfGuid(ILabel::kIid, none.out()), TYPE_E_ELEMENTNOTFOUND);
    // Only a coclass can create instances; an interface's info refuses.
    EXPECT_EQ(info->CreateInstance(nullptr, IID_IUnknown, none.outVoid()), TYPE_E_WRONGTYPEKIND);
}

TEST(TypeLibrary, ARevokedLibraryIsNoLongerFound) {
    {
        KnownLibrary known(kShapesRecord.Identity(), &MakeShapes);
        EXPECT_TRUE(FindTypeInfo(kShapeClass));
    }
    // Once the destructor revokes the library its types are no longer found, and the object's info
    // belongs to no library.
    EXPECT_FALSE(FindTypeInfo(kShapeClass));
    ComPtr<TShape> shape = MakeComObject<TShape>();
    ComPtr<ITypeInfo> info = TypeInfoOf(static_cast<IShapeEx*>(shape.get()));
    ComPtr<ITypeLib> lib;
    EXPECT_EQ(info->GetContainingTypeLib(lib.out(), nullptr), TYPE_E_LIBNOTREGISTERED);
}

// The registry names the library file; loading it makes its type library known.
class RegisteredTypeLibrary : public ::testing::Test {
protected:
    static constexpr GUID kServerLibid = MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D30}");

    // mkdtemp rewrites the trailing XXXXXX in place, and the registry reads its folder from
    // QZ_REGISTRY_DIR.
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qz-typelib-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ::setenv("QZ_REGISTRY_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("QZ_REGISTRY_DIR");
        std::filesystem::remove_all(dir_);
    }
    // Writes TypeLib\{libid}\version\locale\win32 with the library path as default value; the
    // locale is written in hex, such as "409", "9" or "0".
    static void Register(const GUID& libid, const std::string& version, const std::string& locale,
                         const std::string& path) {
        qz::registry::TRegistry reg(qz::registry::HKey::ClassesRoot);
        ASSERT_TRUE(reg.OpenKey(
            "\\TypeLib\\" + GuidToString(libid) + "\\" + version + "\\" + locale + "\\win32", true));
        reg.WriteString("", path);
    }

    std::string dir_;
};

TEST_F(RegisteredTypeLibrary, IsLoadedFromTheLibraryTheRegistryNames) {
    // The locale tried as asked, then as its primary language, then neutral.
    Register(kServerLibid, "1.0", "9", QZ_OLE_TEST_SERVER);
    ComPtr<ITypeLib> lib;
    // 0x409 itself is not registered, so the entry for its primary language 9 answers.
    ASSERT_EQ(LoadRegTypeLib(kServerLibid, 1, 0, 0x409, lib.out()), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    // The name comes from the type library the test server declares.
    EXPECT_EQ(Utf8FromBstr(name), "TestShapes");
    SysFreeString(name);
    ComPtr<ITypeInfo> coclass;
    EXPECT_EQ(lib->GetTypeInfoOfGuid(MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D20}"), coclass.out()),
              S_OK);
}

TEST_F(RegisteredTypeLibrary, AnswersWhatIsMissing) {
    constexpr GUID kElsewhere = MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D31}");
    ComPtr<ITypeLib> lib;
    // Nothing is registered yet.
    EXPECT_EQ(LoadRegTypeLib(kElsewhere, 1, 0, 0, lib.out()), TYPE_E_LIBNOTREGISTERED);
    Register(kElsewhere, "1.0", "409", dir_ + "/nowhere.so");
    // The entry exists but names a file that is never created.
    EXPECT_EQ(LoadRegTypeLib(kElsewhere, 1, 0, 0x409, lib.out()), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(LoadRegTypeLib(kElsewhere, 1, 0, 0x407, lib.out()), TYPE_E_LIBNOTREGISTERED)
        << "German is neither English nor neutral";
    // A library that loads but declares another type library.
    Register(kElsewhere, "2.0", "0", QZ_OLE_TEST_SERVER);
    // 0x407 reaches the neutral entry of version 2.0, but the server it names declares another
    // libid.
    EXPECT_EQ(LoadRegTypeLib(kElsewhere, 2, 0, 0x407, lib.out()), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(LoadRegTypeLib(kElsewhere, 1, 0, 0x409, nullptr), E_INVALIDARG);
}

// Two process libraries share one libid, with minor versions 1 and 2.
TEST_F(RegisteredTypeLibrary, TheProcesssOwnComeFirstTheHighestMinorVersionOfTheMajorOne) {
    KnownLibrary older({"Shapes", kShapesLibid, 1, 1}, [] {
        return MakeTypeLibrary({"Shapes", kShapesLibid, 1, 1, 0, "old"}, {}, {});
    });
    KnownLibrary newer(kShapesRecord.Identity(), &MakeShapes);
    struct Case {
        WORD major, minor;
        HRESULT hr;
        WORD found;
    };
    // Major 1 with any minor up to 2 gets the highest, 2; minor 3 is above it and major 2 has
    // none, and the registry is empty, so nothing else can answer.
    for (const Case& c : {Case{1, 0, S_OK, 2}, Case{1, 2, S_OK, 2}, Case{1, 3, TYPE_E_LIBNOTREGISTERED, 0},
                          Case{2, 0, TYPE_E_LIBNOTREGISTERED, 0}}) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        ComPtr<ITypeLib> lib;
        EXPECT_EQ(LoadRegTypeLib(kShapesLibid, c.major, c.minor, 0, lib.out()), c.hr);
        // On failure no library comes back, so there is no version to check.
        if (!lib) continue;
        TLIBATTR* attr = nullptr;
        ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
        EXPECT_EQ(attr->wMinorVerNum, c.found);
    }
}

} // namespace
