// What a script host sees of the seven libraries: each registered type library loaded by its
// LIBID lists the coclasses registration wrote, and every object of a coclass answers
// GetTypeInfo with members whose names GetIDsOfNames turns into their dispatch ids.
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/EnumVariant.h"
#include "tests/e2e/SevenRegisteredLibraries.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <set>

namespace qz::e2e {
namespace {

using ole::ComPtr;
using ole::Variant;

// LIBID of the type library that declares the GDO interfaces; objects with a `dispatchInterface`
// must report their type information from it, and the chain of data server interfaces must end in
// it at version 6.0.
constexpr const char* kPClient = "{40068A10-67F4-11D0-8384-08003601E5F9}";

// ---- Every library: its type library against its registration.

class LibraryView : public SevenRegisteredLibraries, public ::testing::WithParamInterface<BuiltLibrary> {};

// Checks the type library against the registry in both directions. Each non-coclass type must have
// its `Interface` key pointing back at this library, and each coclass must match one `CLSID` entry
// that names this library. Any `Interface` key that names the library must then belong to one of
// its types.
TEST_P(LibraryView, TypeLibraryListsTheCoclassesRegistrationWrote) {
    const BuiltLibrary& library = GetParam();
    ComPtr<ITypeLib> lib = LoadLibrary(library.libid);
    ASSERT_TRUE(lib);
    BSTR name = nullptr;
    // Index -1 asks for the library's own name rather than the name of one of its types.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(ole::Utf8FromBstr(name), library.name);
    SysFreeString(name);

    // Coclass name, help string and default interface as the type library has them.
    std::map<std::string, std::pair<std::string, std::string>> listed;
    std::set<std::string> interfaces;
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        ComPtr<ITypeInfo> type;
        ASSERT_EQ(lib->GetTypeInfo(i, type.out()), S_OK);
        const TYPEATTR attr = AttrOf(type.get());
        const auto [typeName, help] = DocumentationOf(type.get());
        // For every type that is not a coclass, the `Interface\{iid}` key must hold the type name
        // as its default value and name this LIBID at version 1.0 under `TypeLib`.
        if (attr.typekind != TKIND_COCLASS) {
            interfaces.insert(ole::GuidToString(attr.guid));
            const std::string key = "Interface\\" + ole::GuidToString(attr.guid);
            EXPECT_EQ(ClassesValue(key), typeName);
            EXPECT_EQ(ClassesValue(key + "\\TypeLib"), library.libid) << typeName;
            EXPECT_EQ(ClassesValue(key + "\\TypeLib", "Version"), "1.0") << typeName;
            continue;
        }
        // A script host can only create coclasses that carry this flag.
        EXPECT_TRUE(attr.wTypeFlags & TYPEFLAG_FCANCREATE) << typeName;
        listed[ole::GuidToString(attr.guid)] = {typeName, help};
        ComPtr<ITypeInfo> byDefault = DefaultInterfaceOf(type.get());
        ASSERT_TRUE(byDefault) << typeName << " has no default interface";
        // This reuses `type` as the out slot, which is harmless because the loop moves on. It
        // succeeds only if the default interface's GUID is found in this same library.
        EXPECT_TRUE(lib->GetTypeInfoOfGuid(AttrOf(byDefault.get()).guid, type.out()) == S_OK)
            << typeName << "'s default interface is the library's own";
    }
    // `ClassesOf` keeps only `CLSID` entries whose `TypeLib` value is this LIBID. Comparing sizes
    // first means that, together with the per-entry check below, the two sets must be equal.
    const std::map<std::string, RegisteredClass> registered = ClassesOf(library.libid);
    ASSERT_EQ(listed.size(), registered.size());
    for (const auto& [clsid, cls] : registered) {
        SCOPED_TRACE(cls.progId);
        ASSERT_TRUE(listed.count(clsid)) << clsid << " is registered but not in the type library";
        // The ProgID is the library name, a dot and the coclass name, e.g. "QZGDO.Access". The
        // registered description is the coclass's help string.
        EXPECT_EQ(cls.progId, std::string(library.name) + "." + listed[clsid].first);
        EXPECT_EQ(cls.description, listed[clsid].second);
        EXPECT_EQ(cls.version, "1.0");
    }

    // Every interface key naming the library is one of its types.
    registry::TRegistry reg(registry::HKey::ClassesRoot);
    // Reverse check: `interfaces` holds every non-coclass GUID gathered above, so a stray
    // registration naming this library fails here.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Interface"));
    for (const std::string& iid : reg.GetKeyNames()) {
        if (ClassesValue("Interface\\" + iid + "\\TypeLib") == library.libid) {
            EXPECT_TRUE(interfaces.count(iid)) << iid << " is registered but not in the type library";
        }
    }
}

// One test instance per built library, with the library name as the test name.
INSTANTIATE_TEST_SUITE_P(Libraries, LibraryView, ::testing::ValuesIn(BuiltLibraries()),
                         [](const ::testing::TestParamInfo<BuiltLibrary>& p) {
                             return std::string(p.param.name);
                         });

// ---- Every coclass: an object of it as a script host lists and calls it.

ComPtr<IUnknown> Object(const Variant& v) {
    // Both variant types are accepted because `punkVal` and `pdispVal` share the variant's
    // storage.
    EXPECT_TRUE(v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) << v.vt;
    return ComPtr<IUnknown>(v.punkVal);
}

// Returns the pointer held in `v` without adding a reference here. The callers therefore keep each
// intermediate `Variant` in a named local while they use its pointer.
IDispatch* Dispatch(const Variant& v) {
    EXPECT_EQ(v.vt, VT_DISPATCH);
    return v.pdispVal;
}

using Obtain = std::function<ComPtr<IUnknown>(IDispatch* db)>;

// An empty function: the test sees `c.obtain` as false and creates the object through the
// coclass's type information.
Obtain Created() {
    return nullptr;
}
Obtain Property(const char* name) {
    return [name](IDispatch* db) { return Object(ole::GetProperty(db, name)); };
}
// The table definition "parcels", fetched through `Item` on the database's `GTableDefs`
// collection.
Obtain TableDef() {
    return [](IDispatch* db) {
        Variant defs = ole::GetProperty(db, "GTableDefs");
        return Object(ole::GetProperty(Dispatch(defs), "Item", {Variant::FromString("parcels")}));
    };
}
// The collection named by `member` on the "parcels" definition. With `first` set, its element at
// index 0 is returned instead.
Obtain OfTableDef(const char* member, bool first) {
    return [member, first](IDispatch* db) {
        Variant defs = ole::GetProperty(db, "GTableDefs");
        Variant def = ole::GetProperty(Dispatch(defs), "Item", {Variant::FromString("parcels")});
        Variant items = ole::GetProperty(Dispatch(def), member);
        return first ? Object(ole::GetProperty(Dispatch(items), "Item", {Variant::FromI4(0)}))
                     : Object(items);
    };
}
// A recordset opened on "parcels", or the element at index 0 of that recordset's `GFields` when
// `firstField` is set.
Obtain OfRecordset(bool firstField) {
    return [firstField](IDispatch* db) {
        Variant rs = ole::CallMethod(db, "OpenRecordset", {Variant::FromString("parcels")});
        if (!firstField) return Object(rs);
        Variant fields = ole::GetProperty(Dispatch(rs), "GFields");
        return Object(ole::GetProperty(Dispatch(fields), "Item", {Variant::FromI4(0)}));
    };
}
Obtain Extension(const char* name) {
    return [name](IDispatch* db) {
        // Objects such as "NativeSpatialQuery" exist only as extensions that the open database
        // hands out by name.
        return Object(ole::CallMethod(db, "GetExtension", {Variant::FromString(name)}));
    };
}
Obtain Enumerator() {
    return [](IDispatch* db) {
        Variant defs = ole::GetProperty(db, "GTableDefs");
        // `DISPID_NEWENUM` read as a property yields the collection's enumerator, the object
        // behind the "EnumQZ" case.
        return Object(ole::DispatchInvoke(Dispatch(defs), DISPID_NEWENUM, DISPATCH_PROPERTYGET, {}));
    };
}

struct CoclassCase {
    const char* library;
    const char* coclass;
    Obtain obtain; // null: created by its CLSID
    // The interface whose type information the object's IDispatch gives, when it is not the
    // coclass's default: the GDO interface those objects answer IDispatch with.
    const char* dispatchInterface = nullptr;
};

// Lets gtest print a case as "library.coclass" in failure messages.
void PrintTo(const CoclassCase& c, std::ostream* os) {
    *os << c.library << "." << c.coclass;
}

// QZGDO objects that live only inside a database have an `Obtain` that reaches them from an opened
// GeoPackage. Every case of the other six libraries is created by CLSID.
std::vector<CoclassCase> CoclassCases() {
    std::vector<CoclassCase> cases{
        {"QZGDO", "Access", Created()},
        {"QZGDO", "SQLServer", Created()},
        {"QZGDO", "GeoPackage", Created()},
        {"QZGDO", "OracleO", Created()},
        {"QZGDO", "OracleMDSYS", Created()},
        {"QZGDO", "OracleR", Created()},
        {"QZGDO", "GDatabaseQZ", Created()},
        {"QZGDO", "GTableDefsQZ", Property("GTableDefs")},
        {"QZGDO", "GTableDefQZ", TableDef()},
        {"QZGDO", "GRecordSetsQZ", Property("GRecordsets")},
        {"QZGDO", "GRecordSetQZ", OfRecordset(false)},
        {"QZGDO", "GIndexQZ", OfTableDef("GIndexes", true)},
        {"QZGDO", "GIndexesQZ", OfTableDef("GIndexes", false)},
        {"QZGDO", "GFieldQZ", OfRecordset(true)},
        {"QZGDO", "GFieldsQZ", OfTableDef("GFields", false)},
        {"QZGDO", "GErrorQZ", Created()},
        {"QZGDO", "GErrorsQZ", Property("GErrors")},
        {"QZGDO", "ExtendedPropertySetQZ", Extension("ExtendedPropertySet")},
        {"QZGDO", "EnumQZ", Enumerator()},
        {"QZGDO", "LiteralConversionQZ", Created(), "{7A6F7A04-C71A-4EA1-A81A-DD377F71EFEA}"},
        {"QZGDO", "NativeSpatialQueryQZ", Extension("NativeSpatialQuery"),
         "{657E65D1-80BB-11D2-BF81-006097C05C14}"},
    };
    for (const char* c : {"OracleConnectionProperties", "SQLServerConProp", "SQLServerQueryProp"})
        cases.push_back({"QZGDODialogs", c, Created()});
    for (const char* c : {"OVGM_ZeigeAttribute", "OVGM_UebertrageAuswahl", "OVGM_HoleAuswahl",
                          "OVGM_ViewVerwaltung", "OVGM_ObjektAnalyse", "OVGM_ZeigeDifferenz", "OV_Zeitbezug",
                          "OV_StartEdit", "OV_SaveEdits", "OV_StopEdit"})
        cases.push_back({"GMOrvada", c, Created()});
    for (const char* c :
         {"QZGMBuildLines", "QZGMBuildIntersections", "QZGMCaptureDifferences", "QZGMReducePoints"})
        cases.push_back({"QZGMVevaDevev", c, Created()});
    cases.push_back({"QZVEROdove", "GMVEROdove", Created()});
    cases.push_back({"QZInsertImageByCoord", "GMInsertImageByCo", Created()});
    cases.push_back({"QZExportShape", "GMExportShape", Created()});
    return cases;
}

// Linear search by name. An unknown name throws, which fails the test instead of returning a
// dangling reference.
const BuiltLibrary& LibraryNamed(const char* name) {
    for (const BuiltLibrary& lib : BuiltLibraries())
        if (std::string(lib.name) == name) return lib;
    throw std::runtime_error(std::string("no library ") + name);
}

class CoclassView : public SevenRegisteredLibraries, public ::testing::WithParamInterface<CoclassCase> {};

TEST_P(CoclassView, GetTypeInfoListsWhatGetIDsOfNamesAnswers) {
    const CoclassCase& c = GetParam();
    ComPtr<ITypeLib> lib = LoadLibrary(LibraryNamed(c.library).libid);
    ASSERT_TRUE(lib);
    ComPtr<ITypeInfo> coclass;
    // The loop stops at the first coclass whose documented name equals `c.coclass`.
    for (UINT i = 0; i < lib->GetTypeInfoCount() && !coclass; ++i) {
        ComPtr<ITypeInfo> type;
        ASSERT_EQ(lib->GetTypeInfo(i, type.out()), S_OK);
        if (AttrOf(type.get()).typekind == TKIND_COCLASS && DocumentationOf(type.get()).first == c.coclass)
            coclass = type;
    }
    ASSERT_TRUE(coclass) << "no coclass " << c.coclass;
    ComPtr<ITypeInfo> byDefault = DefaultInterfaceOf(coclass.get());
    ASSERT_TRUE(byDefault);
    const TYPEATTR defaultAttr = AttrOf(byDefault.get());

    // `gpkg` is declared before `object`, so the object is released before the database and its
    // file are destroyed.
    std::unique_ptr<OpenGeoPackage> gpkg;
    ComPtr<IUnknown> object;
    if (c.obtain) {
        gpkg = std::make_unique<OpenGeoPackage>();
        object = c.obtain(gpkg->Database());
    } else {
        ASSERT_EQ(coclass->CreateInstance(nullptr, IID_IUnknown, object.outVoid()), S_OK);
    }
    ASSERT_TRUE(object);
    ComPtr<IUnknown> asDefault;
    EXPECT_EQ(object->QueryInterface(defaultAttr.guid, asDefault.outVoid()), S_OK)
        << "the object answers its coclass's default interface";
    // A coclass whose default interface is not a dispatch interface must refuse `IDispatch`, and
    // nothing further is checked for it.
    if (defaultAttr.typekind != TKIND_DISPATCH) {
        ComPtr<IDispatch> none;
        EXPECT_EQ(object->QueryInterface(IID_IDispatch, none.outVoid()), E_NOINTERFACE) << "not dispatchable";
        return;
    }

    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, dispatch.outVoid()), S_OK);
    UINT count = 0;
    ASSERT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    // A script host asks for type information index 0, so exactly one description must be offered.
    ASSERT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0x409, info.out()), S_OK);
    const TYPEATTR attr = AttrOf(info.get());
    EXPECT_EQ(attr.typekind, TKIND_DISPATCH);
    ComPtr<ITypeLib> containing;
    ASSERT_EQ(info->GetContainingTypeLib(containing.out(), nullptr), S_OK);
    TLIBATTR* libAttr = nullptr;
    ASSERT_EQ(containing->GetLibAttr(&libAttr), S_OK);
    // For cases naming a `dispatchInterface`, that GDO interface from the `kPClient` library must
    // be reported. Otherwise it must be the very `ITypeInfo` object the registered library gives
    // for the default interface.
    if (c.dispatchInterface) {
        EXPECT_EQ(ole::GuidToString(attr.guid), c.dispatchInterface);
        EXPECT_EQ(ole::GuidToString(libAttr->guid), kPClient);
    } else {
        EXPECT_EQ(attr.guid, defaultAttr.guid) << "the coclass's type information";
        EXPECT_EQ(ole::GuidToString(libAttr->guid), LibraryNamed(c.library).libid);
        EXPECT_EQ(info.get(), byDefault.get()) << "the library's own description";
    }

    // Every function's name, looked up by its member id, must map back through `GetIDsOfNames` to
    // that same id. A property's get and put share one id, so meeting a name twice does no harm.
    for (UINT i = 0; i < attr.cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
        BSTR names[1] = {};
        UINT got = 0;
        // With room for one name, `GetNames` returns only the function's name and none of its
        // parameter names.
        ASSERT_EQ(info->GetNames(f->memid, names, 1, &got), S_OK);
        ASSERT_EQ(got, 1u);
        const std::string name = ole::Utf8FromBstr(names[0]);
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0x409, &id), S_OK) << name;
        EXPECT_EQ(id, f->memid) << name;
        SysFreeString(names[0]);
        info->ReleaseFuncDesc(f);
    }
}

INSTANTIATE_TEST_SUITE_P(Coclasses, CoclassView, ::testing::ValuesIn(CoclassCases()),
                         [](const ::testing::TestParamInfo<CoclassCase>& p) {
                             // Test names are "library_coclass", because a dot is not allowed in a
                             // gtest name.
                             return std::string(p.param.library) + "_" + p.param.coclass;
                         });

// A member list a script host reads: every coclass of a library is among the cases above.
TEST_F(SevenRegisteredLibraries, EveryCoclassOfTheSevenLibrariesIsLookedAt) {
    // Each class registered under any of the seven libraries must appear in `CoclassCases`, with
    // "QZGDO.NotificationQZ" as the single exception. This relies on the ProgID being
    // "library.coclass", which the first test checks.
    std::set<std::string> cased;
    for (const CoclassCase& c : CoclassCases()) cased.insert(std::string(c.library) + "." + c.coclass);
    for (const BuiltLibrary& library : BuiltLibraries())
        for (const auto& [clsid, cls] : ClassesOf(library.libid))
            EXPECT_TRUE(cased.count(cls.progId) || cls.progId == "QZGDO.NotificationQZ") << cls.progId;
}

// The data server's interfaces derive from GDO's, which GeoMedia's client library declares.
TEST_F(SevenRegisteredLibraries, DataServerInterfacesLeadIntoTheClientLibrary) {
    // The QZGDO library's LIBID; the walk starts at one of its interfaces and records the type
    // names it passes.
    ComPtr<ITypeLib> lib = LoadLibrary("{495AB241-5B64-4206-9637-A858EC8CB677}");
    ASSERT_TRUE(lib);
    ComPtr<ITypeInfo> at;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(Guid("{4D3BF9A2-6F4C-42B5-95C8-0A6EAF007245}"), at.out()), S_OK);
    std::vector<std::string> chain;
    ComPtr<ITypeLib> last;
    // Follows the first implemented type, the base interface, one step at a time. The walk stops
    // at "GDatabase" or when a type has no base. The cap of 8 bounds the loop should the
    // references form a cycle.
    while (at && chain.size() < 8) {
        chain.push_back(DocumentationOf(at.get()).first);
        // `last` is overwritten on each step, so after the loop it holds the library of the final
        // type visited.
        ASSERT_EQ(at->GetContainingTypeLib(last.out(), nullptr), S_OK) << chain.back();
        HREFTYPE ref = 0;
        if (chain.back() == "GDatabase" || FAILED(at->GetRefTypeOfImplType(0, &ref))) break;
        ComPtr<ITypeInfo> next;
        ASSERT_EQ(at->GetRefTypeInfo(ref, next.out()), S_OK);
        at = next;
    }
    // Four steps: two QZGDO database interfaces, then the QZ base interface, then the GDO
    // interface it derives from.
    EXPECT_EQ(chain, (std::vector<std::string>{"IOracleMDSYS", "IOracleO", "IGDatabaseQZ", "GDatabase"}));
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(last->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(ole::GuidToString(attr->guid), kPClient);
    EXPECT_EQ(attr->wMajorVerNum, 6);
    EXPECT_EQ(attr->wMinorVerNum, 0);
}

} // namespace
} // namespace qz::e2e
