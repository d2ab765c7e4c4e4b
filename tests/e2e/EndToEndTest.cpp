// The test library registered into a fresh registry and driven through the registry,
// as the host drives the system's libraries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/TypeInfo.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/registry/Registry.h"
#include "tests/e2e/Calculator.h"
#include "tests/platform/registry/RegistryTestSupport.h"

namespace qz::e2e {
namespace {

using ole::ComPtr;
using registry::HKey;
using registry::TRegistry;

// Resolves the library path to an absolute one through realpath, and falls back to the path as
// given when that fails. The registration test expects this exact string wherever the library
// writes its own location.
std::string LibraryPath() {
    char resolved[PATH_MAX];
    return ::realpath(QZE2E_LIBRARY, resolved) ? resolved : QZE2E_LIBRARY;
}

// The library's four exports, from the one copy of it in this process.
struct Exports {
    DllRegisterServerFn doRegister;
    DllUnregisterServerFn doUnregister;
    DllCanUnloadNowFn canUnloadNow;
};

// Loads with RTLD_LOCAL and never closes the handle, so the function pointers it returns stay
// usable for the rest of the process.
Exports LoadExports() {
    void* handle = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    // A library that cannot be loaded throws with the loader's text, which fails the fixture's
    // SetUp.
    if (!handle) throw std::runtime_error(::dlerror());
    return {reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, "DllRegisterServer")),
            reinterpret_cast<DllUnregisterServerFn>(::dlsym(handle, "DllUnregisterServer")),
            reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"))};
}

// A value below HKEY_CLASSES_ROOT, or a note that it is missing.
std::string ClassesValue(const std::string& key, const std::string& name = {}) {
    // Returns one of three answers. It returns the string when the value exists, and "<no key>" or
    // "<no value>" so that the two kinds of absence stay apart. An empty name reads the key's
    // default value.
    TRegistry reg(HKey::ClassesRoot);
    if (!reg.OpenKeyReadOnly(key)) return "<no key>";
    if (!reg.ValueExists(name)) return "<no value>";
    return reg.ReadString(name);
}

// Each test gets a fresh temporary registry, and SetUp leaves the library registered in it before
// the test body runs.
class EndToEndTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        // The base SetUp must run first, because it provides the temporary registry that the keys
        // below are opened in.
        TempRegistry::SetUp();
        // The containers exist before any library registers, as on any machine.
        TRegistry reg(HKey::ClassesRoot);
        ASSERT_TRUE(reg.OpenKey("\\CLSID", true));
        ASSERT_TRUE(reg.OpenKey("\\TypeLib", true));
        ASSERT_TRUE(reg.OpenKey("\\Interface", true));
        // Snapshots the machine hive after the containers exist but before registration. The
        // unregister test expects the file to return to exactly these bytes.
        before_ = ReadFile(HiveFile("HKEY_LOCAL_MACHINE"));
        exports_ = LoadExports();
        ::SetErrorInfo(0, nullptr);
        // Every test starts from a successful registration, so a test that registers again is
        // registering twice.
        ASSERT_EQ(exports_.doRegister(), S_OK);
    }

    // The machine hive's bytes before registration.
    std::string before_;
    // Value-initialised to null pointers until SetUp fills it.
    Exports exports_{};
};

TEST_F(EndToEndTest, RegistrationWritesTheStandardKeys) {
    const std::string path = LibraryPath();
    const std::string calc = "\\CLSID\\" + ole::GuidToString(CLSID_Calculator);
    const std::string plain = "\\CLSID\\" + ole::GuidToString(CLSID_Plain);
    {
        // A model left from an earlier registration goes when the class has none.
        TRegistry stale(HKey::ClassesRoot);
        // Plants a ThreadingModel under Plain and registers again. The "<no value>" row below then
        // proves that re-registration deletes a value the class does not declare.
        ASSERT_TRUE(stale.OpenKey(plain + "\\InprocServer32", false));
        stale.WriteString("ThreadingModel", "Apartment");
        ASSERT_EQ(exports_.doRegister(), S_OK);
    }
    const std::string lib = "\\TypeLib\\" + ole::GuidToString(kTypeLibrary.libid) + "\\1.0";
    const std::string iface = "\\Interface\\" + ole::GuidToString(ICalculator::kIid);
    // key is below HKEY_CLASSES_ROOT, and an empty name means the default value. expected may be
    // one of ClassesValue's markers for absence.
    struct Case {
        std::string key, name, expected;
    } cases[] = {
        {calc, "", "Calculator Objekt"},
        {calc + "\\InprocServer32", "", path},
        {calc + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {calc + "\\ProgID", "", "QZE2E.Calculator"},
        {calc + "\\TypeLib", "", ole::GuidToString(kTypeLibrary.libid)},
        {calc + "\\Version", "", "1.0"},
        {"\\QZE2E.Calculator", "", "Calculator Objekt"},
        {"\\QZE2E.Calculator\\CLSID", "", ole::GuidToString(CLSID_Calculator)},
        {plain + "\\InprocServer32", "", path},
        {plain + "\\InprocServer32", "ThreadingModel", "<no value>"},
        {plain + "\\Control", "", "<no value>"},
        {plain + "\\MiscStatus\\1", "", "73728"},
        {plain + "\\ToolboxBitmap32", "", path + ",4"},
        {"\\QZE2E.Plain\\CLSID", "", ole::GuidToString(CLSID_Plain)},
        {lib, "", "QZE2E Bibliothek"},
        {lib + "\\409\\win32", "", path},
        {lib + "\\FLAGS", "", "0"},
        {iface, "", "ICalculator"},
        {iface + "\\ProxyStubClsid32", "", "{00020424-0000-0000-C000-000000000046}"},
        {iface + "\\ProxyStubClsid", "", "{00020424-0000-0000-C000-000000000046}"},
        {iface + "\\TypeLib", "", ole::GuidToString(kTypeLibrary.libid)},
        {iface + "\\TypeLib", "Version", "1.0"},
    };
    // Streams key and name with each failure so that the failing row can be identified.
    for (const auto& c : cases) EXPECT_EQ(ClassesValue(c.key, c.name), c.expected) << c.key << " " << c.name;

    TRegistry machine(HKey::LocalMachine);
    // kStepKey is written under HKEY_LOCAL_MACHINE rather than the classes root, so it is read
    // through its own root.
    ASSERT_TRUE(machine.OpenKeyReadOnly(kStepKey));
    EXPECT_EQ(machine.ReadString(""), "QZE2E.Calculator");
}

TEST_F(EndToEndTest, UnregisterRemovesEveryKeyItWrote) {
    // Registering a second time must also succeed. The hive comparison then checks that the repeat
    // left nothing behind after unregistering.
    ASSERT_EQ(exports_.doRegister(), S_OK) << "registering twice";
    ASSERT_EQ(exports_.doUnregister(), S_OK);
    // A byte-for-byte comparison of the whole hive file, so any leftover key or value fails it.
    EXPECT_EQ(ReadFile(HiveFile("HKEY_LOCAL_MACHINE")), before_);
    // Unregistering keys that are already gone still returns S_OK.
    EXPECT_EQ(exports_.doUnregister(), S_OK) << "unregistering what is gone";

    ComPtr<ICalculator> calc;
    // Once the ProgID is removed, creation by name fails at the name lookup with CO_E_CLASSSTRING.
    EXPECT_EQ(ole::CreateObject(kCalculatorProgId, calc), CO_E_CLASSSTRING);
}

TEST_F(EndToEndTest, UnregisterLeavesAnInterfaceKeyAnotherLibraryOwns) {
    const std::string key = "\\Interface\\" + ole::GuidToString(ICalculator::kIid) + "\\TypeLib";
    {
        TRegistry reg(HKey::ClassesRoot);
        ASSERT_TRUE(reg.OpenKey(key, false));
        // Points the interface's TypeLib at another library's ID, as a second library registering
        // the same interface would.
        reg.WriteString("", "{5D8E1F2A-7B3C-4E9D-A1F0-3C6B9E2D5A88}");
    }
    ASSERT_EQ(exports_.doUnregister(), S_OK);
    // Unregistering left the value in place because it no longer names this library.
    EXPECT_EQ(ClassesValue(key), "{5D8E1F2A-7B3C-4E9D-A1F0-3C6B9E2D5A88}");
}

// The coclass two classes share is described once, the control as one.
TEST_F(EndToEndTest, TheTypeLibraryDescribesEachCoclassOnce) {
    ComPtr<ITypeLib> lib;
    // Version 1.0 and LCID 0x409 match the "1.0" and "409\win32" keys that registration wrote.
    ASSERT_EQ(LoadRegTypeLib(kTypeLibrary.libid, 1, 0, 0x409, lib.out()), S_OK);
    std::vector<std::string> types;
    // Collects "name: doc" for each type in index order, so the expected vector fixes both the
    // count and the order.
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        BSTR name = nullptr;
        BSTR doc = nullptr;
        ASSERT_EQ(lib->GetDocumentation(INT(i), &name, &doc, nullptr, nullptr), S_OK);
        types.push_back(ole::Utf8FromBstr(name) + ": " + ole::Utf8FromBstr(doc));
        SysFreeString(name);
        SysFreeString(doc);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"ICalculator: Rechner", "Calculator: Calculator Objekt",
                                               "Plain: Plain Objekt"}));
    ComPtr<ITypeInfo> plain;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(CLSID_Plain, plain.out()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(plain->GetTypeAttr(&attr), S_OK);
    // The flags must equal exactly these two, so any extra flag fails the check.
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL);

    // A script host creates the shared coclass through it and gets the class registered last.
    ComPtr<ITypeInfo> calculator;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(CLSID_Calculator, calculator.out()), S_OK);
    ComPtr<IDispatch> calc;
    ASSERT_EQ(calculator->CreateInstance(nullptr, IID_IDispatch, calc.outVoid()), S_OK);
    EXPECT_EQ(ole::GetProperty(calc.get(), "Name").bstrVal, std::u16string(u"second"));
}

TEST_F(EndToEndTest, TypedCallsReachTheClassRegisteredLast) {
    ComPtr<ICalculator> calc;
    ASSERT_EQ(ole::CreateObject(kCalculatorProgId, calc), S_OK);
    ole::Bstr name;
    ASSERT_EQ(calc->get_Name(name.out()), S_OK);
    EXPECT_EQ(name.utf8(), "second");

    LONG sum = 0;
    // 2 + 40 = 42 comes back through the out pointer.
    EXPECT_EQ(calc->Add(2, 40, &sum), S_OK);
    EXPECT_EQ(sum, 42);

    // The preset 7 detects a write: the check below expects it unchanged after the failing call.
    double quotient = 7;
    EXPECT_EQ(calc->Divide(1, 0, &quotient), E_UNEXPECTED);
    ole::ErrorText error;
    // Takes the error info that the failing Divide left for this thread.
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_EQ(error.description, "Division durch Null");
    EXPECT_EQ(error.source, "QZE2E.Calculator");
    EXPECT_EQ(quotient, 7) << "a failed call leaves its out value alone";

    ComPtr<ISupportErrorInfo> support = calc.As<ISupportErrorInfo>();
    ASSERT_TRUE(support);
    // S_OK means ICalculator reports its failures through error info.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(ICalculator::kIid), S_OK);
}

TEST_F(EndToEndTest, DispatchCallsByNameAndById) {
    ComPtr<IDispatch> calc;
    ASSERT_EQ(ole::CreateObject(kPlainProgId, calc), S_OK);

    // By name, any case, with the sum coming back through a by-reference argument.
    std::u16string member = u"aDD";
    // names points into member's buffer, so member must outlive the GetIDsOfNames call.
    LPOLESTR names[] = {member.data()};
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(calc->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, kDispidAdd);
    LONG sum = 0;
    // DISPPARAMS lists arguments in reverse. args[2] is the first parameter (20), args[1] the
    // second ("22"), and args[0] the by-reference out that receives 20 + 22 = 42.
    VARIANT args[3];
    args[2] = ole::Variant::FromI4(20).Detach();
    args[1] = ole::Variant::FromString("22").Detach(); // converted on the way in
    args[0].vt = VT_I4 | VT_BYREF;
    args[0].plVal = &sum;
    // The fields are the arguments, no named arguments, three arguments, and no named count.
    DISPPARAMS params{args, nullptr, 3, 0};
    EXCEPINFO excep{};
    ASSERT_EQ(calc->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &excep, nullptr), S_OK);
    EXPECT_EQ(sum, 42);
    // Only args[1] owns memory, a BSTR. args[2] is an I4 and args[0] points at sum, so neither
    // needs clearing.
    VariantClear(&args[1]);

    // By id, the last out parameter left out becomes the result.
    ole::Variant result;
    VARIANT two[2];
    // two[1] is the first parameter and two[0] the second, so this is Divide(1, 4) = 0.25. The
    // omitted out parameter arrives in result.
    two[1] = ole::Variant::FromR8(1).Detach();
    two[0] = ole::Variant::FromR8(4).Detach();
    DISPPARAMS divide{two, nullptr, 2, 0};
    ASSERT_EQ(calc->Invoke(kDispidDivide, GUID_NULL, 0, DISPATCH_METHOD, &divide, &result, &excep, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_EQ(result.dblVal, 0.25);

    // A property get takes no arguments.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(calc->Invoke(kDispidName, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, &excep, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(ole::Utf8FromBstr(result.bstrVal), "plain");

    // A failing member: DISP_E_EXCEPTION with its HRESULT, description and source.
    VariantClear(&result);
    // Replaces the divisor with 0. The earlier R8 owns nothing, so overwriting it leaks nothing.
    two[0] = ole::Variant::FromR8(0).Detach();
    ASSERT_EQ(calc->Invoke(kDispidDivide, GUID_NULL, 0, DISPATCH_METHOD, &divide, &result, &excep, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, E_UNEXPECTED);
    EXPECT_EQ(ole::Utf8FromBstr(excep.bstrDescription), "Division durch Null");
    EXPECT_EQ(ole::Utf8FromBstr(excep.bstrSource), "QZE2E.Calculator");
    // The EXCEPINFO strings belong to the caller. SysFreeString ignores a null pointer, so the
    // help file may be absent.
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
}

TEST_F(EndToEndTest, LibraryMayUnloadOnlyWithoutObjectsAndLocks) {
    // With no objects and no locks, the library may unload.
    ASSERT_EQ(exports_.canUnloadNow(), S_OK);
    {
        ComPtr<ICalculator> calc;
        ASSERT_EQ(ole::CreateObject(kCalculatorProgId, calc), S_OK);
        ComPtr<ICalculator> second;
        ASSERT_EQ(ole::CreateObject(kCalculatorProgId, second), S_OK);
        // The second object is still alive after this Reset, so unloading is refused.
        calc.Reset();
        EXPECT_EQ(exports_.canUnloadNow(), S_FALSE);
    }
    // Both objects are released at the end of the scope, so unloading is allowed again.
    EXPECT_EQ(exports_.canUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_Calculator, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.outVoid()),
              S_OK);
    // A server lock alone keeps the library loaded, until LockServer(0) releases it.
    ASSERT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(exports_.canUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(exports_.canUnloadNow(), S_OK);

    // The non-null preset shows that a refused CreateInstance clears the out pointer.
    void* object = reinterpret_cast<void*>(1);
    IUnknown* outer = factory.get();
    // Any non-null outer asks for aggregation, and the class refuses it.
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
}

TEST_F(EndToEndTest, AFailingStepOfItsOwnKeepsTheResultAndLeavesErrorInfo) {
    ::setenv(kFailStepVariable, "1", 1);
    ::SetErrorInfo(0, nullptr);
    // kFailStepVariable makes the library's own extra step fail. Registration as a whole still
    // returns S_OK but leaves error info describing the step.
    const HRESULT hr = exports_.doRegister();
    ::unsetenv(kFailStepVariable);
    EXPECT_EQ(hr, S_OK);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_EQ(error.description, "Eintrag nicht geschrieben");
    EXPECT_EQ(error.source, "QZE2E");
}

TEST_F(EndToEndTest, ARegistryThatCannotBeWrittenFailsRegistration) {
    // A plain file placed where the registry's parent directory would go, so the registry
    // directory beneath it can never be created.
    const std::string blocked = dir_ + "/plain-file";
    WriteFile(blocked, "x");
    ::setenv("QZ_REGISTRY_DIR", (blocked + "/registry").c_str(), 1);
    ::SetErrorInfo(0, nullptr);
    // Registration fails with SELFREG_E_TYPELIB, and the error description carries the registry's
    // own failure text.
    EXPECT_EQ(exports_.doRegister(), SELFREG_E_TYPELIB);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_THAT(error.description, ::testing::HasSubstr("Failed to"));
    EXPECT_EQ(error.source, "QZE2E");
}

} // namespace
} // namespace qz::e2e
