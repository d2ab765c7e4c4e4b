// The seven libraries as built: what they export, and their type-library registration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/types/Unknown.h"
#include "platform/registry/Registry.h"
#include "tests/deliverables/ElfSymbols.h"
#include "tests/platform/registry/RegistryTestSupport.h"

namespace {

using qz::registry::HKey;
using qz::registry::TRegistry;

// One built library. Its name is also its folder name, its file name and the expected error
// source; it also has a type-library id, a help string, and the result DllRegisterServer gives
// when the registry cannot be written. Only QZGDO expects E_FAIL instead of the default.
struct Deliverable {
    const char* name;
    const char* libid;
    const char* helpString;
    HRESULT failedRegistration = SELFREG_E_TYPELIB;
};

const Deliverable kDeliverables[] = {
    {"QZGDO", "{495AB241-5B64-4206-9637-A858EC8CB677}", "QZGDO Bibliothek", E_FAIL},
    {"QZGDODialogs", "{0CF4CA24-9816-4E56-8594-CBA87420F3A4}", "OracleConnectionPropertiesProj1 Bibliothek"},
    {"GMOrvada", "{DEE049E3-103F-11D3-9246-08001704E9DB}", "GMOrvada Bibliothek"},
    {"QZGMVevaDevev", "{1ED66B5E-7A9B-4AEB-82A3-7AB2E2BB6E57}", "QZGMVevaDevev Bibliothek"},
    {"QZVEROdove", "{E72BF4D6-B771-49FF-83A4-EEEF86DAB741}", "QZVEROdove Bibliothek"},
    {"QZInsertImageByCoord", "{EBBB7D11-DBCB-11D3-B601-000021636E8A}", "QZInsertImageByCoord Bibliothek"},
    {"QZExportShape", "{A2AF48F0-DBCE-11D3-B601-000021636E8A}", "QZExportShape Bibliothek"},
};

std::string LibraryPath(const Deliverable& d) {
    std::string path = std::string(QZ_BINARY_DIR) + "/deliverables/" + d.name + "/" + d.name + ".so";
    char resolved[PATH_MAX];
    // realpath turns the build path into the absolute one that registration records, which is
    // compared at the win32 and HELPDIR keys. If realpath fails, the unresolved path is returned
    // and the later dlopen reports the error.
    return ::realpath(path.c_str(), resolved) ? resolved : path;
}

std::string ReadClassesRoot(const std::string& key) {
    TRegistry reg(HKey::ClassesRoot);
    // A missing key gives a marker text, so a failing comparison tells it apart from a key whose
    // default value is empty.
    if (!reg.OpenKeyReadOnly(key)) return "<missing " + key + ">";
    return reg.ReadString("");
}

// The interface keys that name the type library.
int InterfacesOf(const std::string& libid) {
    TRegistry reg(HKey::ClassesRoot);
    if (!reg.OpenKeyReadOnly("\\Interface")) return 0;
    int count = 0;
    for (const std::string& iid : reg.GetKeyNames())
        count += ReadClassesRoot("\\Interface\\" + iid + "\\TypeLib") == libid;
    return count;
}

TEST(DeliverablesTest, ExportExactlyTheFourServerFunctions) {
    const std::set<std::string> four{"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer",
                                     "DllUnregisterServer"};
    for (const auto& d : kDeliverables)
        EXPECT_EQ(qz::test::DefinedDynamicSymbols(LibraryPath(d)), four) << d.name;
}

class DeliverableRegistrationTest : public qz::registry::test::TempRegistry {};

TEST_F(DeliverableRegistrationTest, TypeLibraryRecordComesAndGoes) {
    for (const auto& d : kDeliverables) {
        SCOPED_TRACE(d.name);
        const std::string path = LibraryPath(d);
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        auto doRegister = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, "DllRegisterServer"));
        auto doUnregister = reinterpret_cast<DllUnregisterServerFn>(::dlsym(handle, "DllUnregisterServer"));
        auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
        auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));

        ASSERT_EQ(doRegister(), S_OK);
        // Registering a second time must also succeed, so registration has to cope with its own
        // earlier records.
        ASSERT_EQ(doRegister(), S_OK) << "registering again";
        const std::string key = std::string("\\TypeLib\\") + d.libid + "\\1.0";
        EXPECT_EQ(ReadClassesRoot(key), d.helpString);
        EXPECT_EQ(ReadClassesRoot(key + "\\409\\win32"), path);
        EXPECT_EQ(ReadClassesRoot(key + "\\FLAGS"), "0");
        EXPECT_EQ(ReadClassesRoot(key + "\\HELPDIR"), path.substr(0, path.rfind('/')));
        EXPECT_GT(InterfacesOf(d.libid), 0);

        // Seeded with a non-null value, so the check below proves DllGetClassObject clears the out
        // pointer for a class it does not serve.
        void* factory = reinterpret_cast<void*>(1);
        EXPECT_EQ(
            getClassObject(MakeGuid("{00000000-1111-2222-3333-444444444444}"), IID_IClassFactory, &factory),
            CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(factory, nullptr);
        EXPECT_EQ(canUnloadNow(), S_OK);

        ASSERT_EQ(doUnregister(), S_OK);
        // Unregistering removes the whole record of the library id, not only the version key, and
        // also the interface keys that point to it.
        EXPECT_FALSE(TRegistry(HKey::ClassesRoot).KeyExists(std::string("\\TypeLib\\") + d.libid));
        EXPECT_EQ(InterfacesOf(d.libid), 0);
        EXPECT_EQ(doUnregister(), S_OK) << "unregistering what is gone";
        ::dlclose(handle);
    }
    // After all seven libraries, the TypeLib key itself remains but holds no subkey, so no library
    // left a record behind.
    TRegistry reg(HKey::ClassesRoot);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\TypeLib"));
    EXPECT_TRUE(reg.GetKeyNames().empty());
}

TEST_F(DeliverableRegistrationTest, ARegistryThatCannotBeWrittenFailsRegistration) {
    const std::string blocked = dir_ + "/plain-file";
    WriteFile(blocked, "x");
    ::setenv("QZ_REGISTRY_DIR", (blocked + "/registry").c_str(), 1);
    for (const auto& d : kDeliverables) {
        SCOPED_TRACE(d.name);
        void* handle = ::dlopen(LibraryPath(d).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        auto doRegister = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, "DllRegisterServer"));
        ::SetErrorInfo(0, nullptr);
        EXPECT_EQ(doRegister(), d.failedRegistration);
        qz::ole::ErrorText error;
        ASSERT_TRUE(qz::ole::TakeErrorText(error));
        EXPECT_EQ(error.source, d.name);
        EXPECT_FALSE(error.description.empty());
        ::dlclose(handle);
    }
}

} // namespace
