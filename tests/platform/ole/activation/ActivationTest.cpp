/*
 * Exercises class activation against a private registry. Each fixture run makes a temporary
 * folder, points QZ_REGISTRY_DIR at it, and writes ProgID and CLSID keys for three classes: one
 * backed by the test server library, one naming a file that never exists, and one naming a library
 * without DllGetClassObject. The tests translate names and class ids, create objects through the
 * registered library or a class object registered in the process, and check the result each
 * missing piece gives. The RunningObjects and ComInitialize tests use no fixture, so they run
 * without this temporary registry.
 */
#include "platform/ole/activation/Activation.h"

#include "platform/ole/objects/ComObject.h"
#include "platform/registry/Registry.h"
#include "tests/platform/ole/TestShapes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace qz::ole;
using namespace qz::ole::test;
using qz::registry::HKey;
using qz::registry::TRegistry;

namespace {

// Five class ids that differ only in their last digit; the fixture never writes kUnknown or
// kInProcess to the registry.
constexpr CLSID kServerShape = MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D20}");
constexpr CLSID kNoLibrary = MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D21}");
constexpr CLSID kNotAServer = MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D22}");
constexpr CLSID kUnknown = MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D23}");
constexpr CLSID kInProcess = MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D24}");

// Writes the default (unnamed) value of a key under the classes root, creating the key if needed.
// ASSERT_TRUE can only return from this void helper, so a failed open ends the helper but lets the
// calling test go on.
void WriteDefault(const std::string& path, const std::string& value) {
    TRegistry reg(HKey::ClassesRoot);
    ASSERT_TRUE(reg.OpenKey(path, true)) << path;
    reg.WriteString("", value);
}

// Writes the three keys activation reads: ProgID to CLSID, CLSID back to ProgID, and CLSID to its
// InprocServer32 library path. With the ProgID "TestShapes.Shape" the first key is
// TestShapes.Shape\CLSID.
void RegisterClass(const CLSID& clsid, const std::string& progId, const std::string& library) {
    const std::string key = "CLSID\\" + GuidToString(clsid);
    WriteDefault(progId + "\\CLSID", GuidToString(clsid));
    WriteDefault(key + "\\ProgID", progId);
    WriteDefault(key + "\\InprocServer32", library);
}

// Every test gets a registry of its own in a fresh folder.
class Activation : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the string must be writable and must
        // end in exactly those six characters.
        std::string pattern = (std::filesystem::temp_directory_path() / "qz-ole-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The registry takes its folder from this variable; the overwrite flag 1 replaces any
        // value another fixture left behind.
        setenv("QZ_REGISTRY_DIR", dir_.c_str(), 1);
        // Library paths come from the build; the platform library is a real file that loads but is
        // no class server.
        RegisterClass(kServerShape, "TestShapes.Shape", QZ_OLE_TEST_SERVER);
        // A path inside the fresh folder that is never created, so loading it must fail.
        RegisterClass(kNoLibrary, "TestShapes.Missing", dir_ + "/nowhere.so");
        RegisterClass(kNotAServer, "TestShapes.NotAServer", QZ_PLATFORM_LIBRARY);
    }
    void TearDown() override {
        // The variable is cleared before the folder goes, so no later test sees a registry folder
        // that no longer exists.
        unsetenv("QZ_REGISTRY_DIR");
        std::filesystem::remove_all(dir_);
    }

    std::string dir_;
};

TEST_F(Activation, ProgIdAndClsidTranslateThroughTheRegistry) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"TestShapes.Shape", &clsid), S_OK);
    EXPECT_EQ(clsid, kServerShape);
    // The lookup also matches a ProgID written in another case; only the result code is checked
    // here.
    ASSERT_EQ(CLSIDFromProgID(u"testshapes.shape", &clsid), S_OK) << "keys ignore case";
    EXPECT_EQ(CLSIDFromProgID(u"TestShapes.Nothing", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"", &clsid), CO_E_CLASSSTRING);
    // A brace-enclosed GUID string is parsed directly and needs no registry entry, since kUnknown
    // is never registered.
    ASSERT_EQ(CLSIDFromProgID(u"{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D23}", &clsid), S_OK);
    EXPECT_EQ(clsid, kUnknown);

    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kServerShape, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"TestShapes.Shape");
    // The string is allocated for the caller, who frees it with CoTaskMemFree.
    CoTaskMemFree(progId);
    EXPECT_EQ(ProgIDFromCLSID(kUnknown, &progId), REGDB_E_CLASSNOTREG);
    // On failure the out pointer is cleared instead of keeping its old value.
    EXPECT_EQ(progId, nullptr);
}

TEST_F(Activation, CreatesObjectsFromTheRegisteredLibraryOnce) {
    ComPtr<IShape> shape;
    // CreateObject goes from ProgID to CLSID through the registry, then loads the InprocServer32
    // library.
    ASSERT_EQ(CreateObject("TestShapes.Shape", shape), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(shape->get_Name(&name), S_OK);
    EXPECT_EQ(Utf8FromBstr(name), "Kreis");
    SysFreeString(name);

    ComPtr<IShape> second;
    ASSERT_EQ(CoCreateInstance(kServerShape, nullptr, CLSCTX_INPROC_SERVER, IShape::kIid, second.outVoid()),
              S_OK);
    // Each creation yields its own object.
    EXPECT_FALSE(SameObject(shape.get(), second.get()));

    // The library is loaded once: its unload question reaches the one copy.
    void* lib = dlopen(QZ_OLE_TEST_SERVER, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so a non-null
    // handle shows activation loaded it; the handle adds a reference that dlclose below gives
    // back.
    ASSERT_NE(lib, nullptr);
    auto queries = reinterpret_cast<int (*)()>(dlsym(lib, "TestServerUnloadQueries"));
    ASSERT_NE(queries, nullptr);
    // TestServerUnloadQueries counts how often the server was asked whether it can unload; one
    // CoFreeUnusedLibraries must raise it by exactly one.
    const int before = queries();
    CoFreeUnusedLibraries();
    EXPECT_EQ(queries(), before + 1);
    dlclose(lib);

    // The factory refuses aggregation; an interface the class lacks is refused too.
    ComPtr<IUnknown> outer(shape.get());
    ComPtr<IUnknown> aggregated;
    EXPECT_EQ(
        CoCreateInstance(kServerShape, outer.get(), CLSCTX_INPROC_SERVER, IID_IUnknown, aggregated.outVoid()),
        CLASS_E_NOAGGREGATION);
    ComPtr<IClassFactory> wrong;
    EXPECT_EQ(
        CoCreateInstance(kServerShape, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, wrong.outVoid()),
        E_NOINTERFACE);
}

// Each case pairs a registry state or context that stops activation with the result it must give.
TEST_F(Activation, FailuresNameWhatIsMissing) {
    struct Case {
        const char* what;
        CLSID clsid;
        DWORD context;
        HRESULT hr;
    };
    // The last class has only InprocServer32 registered, so a request for local servers alone
    // finds it not registered at all.
    const Case cases[] = {
        {"unknown class", kUnknown, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        {"library file missing", kNoLibrary, CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
        {"library without DllGetClassObject", kNotAServer, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
        {"only out-of-process servers asked for", kServerShape, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
    };
    for (const Case& c : cases) {
        // The out pointer starts as a non-null marker so the check below shows a failure clears
        // it.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.context, IID_IUnknown, &p), c.hr) << c.what;
        EXPECT_EQ(p, nullptr) << c.what;
    }
}

// A class object registered in the process: it ignores the outer unknown and makes a fresh TShape
// on each call, answering with whatever QueryInterface finds for riid.
class TInProcessFactory final : public ComObject<TInProcessFactory, IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
        return MakeComObject<TShape>()->QueryInterface(riid, ppv);
    }
    // Lock requests are accepted without any counting.
    HRESULT LockServer(int) override { return S_OK; }
};

TEST_F(Activation, ClassesRegisteredInTheProcessComeBeforeTheRegistry) {
    ComPtr<TInProcessFactory> factory = MakeComObject<TInProcessFactory>();
    DWORD cookie = 0;
    // kInProcess has no registry entry, so a successful creation below can only come from this
    // registration; the cookie identifies it for revocation.
    ASSERT_EQ(CoRegisterClassObject(kInProcess, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    ComPtr<IShape> shape;
    EXPECT_EQ(CoCreateInstance(kInProcess, nullptr, CLSCTX_INPROC_SERVER, IShape::kIid, shape.outVoid()),
              S_OK);
    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie can be revoked once; a second revocation is refused.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    // After revocation the class is unknown again, since the registry never had it.
    EXPECT_EQ(CoCreateInstance(kInProcess, nullptr, CLSCTX_INPROC_SERVER, IShape::kIid, shape.outVoid()),
              REGDB_E_CLASSNOTREG);
}

// Uses no fixture; kInProcess serves here only as the key in the running-object table.
TEST(RunningObjects, ActiveObjectIsFoundUntilRevoked) {
    // TShape::alive counts live shapes; the checks are relative to this start so earlier tests do
    // not matter.
    const int aliveBefore = TShape::alive;
    ComPtr<IUnknown> found;
    EXPECT_EQ(GetActiveObject(kInProcess, nullptr, found.out()), MK_E_UNAVAILABLE);
    DWORD strong = 0, weak = 0;
    {
        // The local pointer is released at the end of this block, so the object lives on only if
        // the table holds a reference.
        ComPtr<TShape> app = MakeComObject<TShape>();
        ASSERT_EQ(RegisterActiveObject(app->GetUnknown(), kInProcess, ACTIVEOBJECT_STRONG, &strong), S_OK);
    }
    EXPECT_EQ(TShape::alive, aliveBefore + 1) << "a strong entry keeps the object";
    ASSERT_EQ(GetActiveObject(kInProcess, nullptr, found.out()), S_OK);
    EXPECT_TRUE(found.As<IShape>());
    found.Reset();
    ASSERT_EQ(RevokeActiveObject(strong, nullptr), S_OK);
    EXPECT_EQ(TShape::alive, aliveBefore);
    EXPECT_EQ(RevokeActiveObject(strong, nullptr), E_INVALIDARG);
    EXPECT_EQ(GetActiveObject(kInProcess, nullptr, found.out()), MK_E_UNAVAILABLE);

    ComPtr<TShape> weakApp = MakeComObject<TShape>();
    ASSERT_EQ(RegisterActiveObject(weakApp->GetUnknown(), kInProcess, ACTIVEOBJECT_WEAK, &weak), S_OK);
    // AddRef returns the new count: 2 is the local pointer's reference plus this call, none from
    // the table.
    EXPECT_EQ(weakApp->AddRef(), 2u) << "a weak entry holds no reference";
    // Gives back the reference the AddRef probe took.
    weakApp->Release();
    ASSERT_EQ(RevokeActiveObject(weak, nullptr), S_OK);
}

// ComInitializeCount tells how many initializations are outstanding; only the first from zero
// answers S_OK, later ones S_FALSE, and each needs its own CoUninitialize.
TEST(ComInitialize, CountsNestedCalls) {
    const int before = ComInitializeCount();
    // before may be non-zero if other code in the process has already initialized.
    EXPECT_EQ(CoInitialize(nullptr), before == 0 ? S_OK : S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(ComInitializeCount(), before + 2);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(ComInitializeCount(), before);
}

} // namespace
