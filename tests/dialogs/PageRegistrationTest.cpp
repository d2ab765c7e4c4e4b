// The built QZGDODialogs library in a registry of its own: its self-registration writes the
// control keys of each page and removes them again, and a page created by ProgID through the
// registry is driven by its window handle.
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <ostream>

namespace qz {
namespace {

using registry::HKey;
using registry::TRegistry;

// The library's path under the build directory. realpath resolves links and relative parts, so the
// result matches the path that registration writes. If the file cannot be resolved, the plain path
// is returned, and dlopen then reports why it could not load it.
std::string LibraryPath() {
    const std::string path = std::string(QZ_BINARY_DIR) + "/deliverables/QZGDODialogs/QZGDODialogs.so";
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? resolved : path;
}

// Reads the key's default value unless a value name is given. "<missing>" tells an absent key
// apart from an empty value.
std::string Read(const std::string& key, const char* value = "") {
    TRegistry reg(HKey::ClassesRoot);
    if (!reg.OpenKeyReadOnly(key)) return "<missing>";
    return reg.ReadString(value);
}

struct PageCase {
    const char* name;
    const char* clsid;
    const char* progId;
    const char* bitmap;
};
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class PageRegistration : public registry::test::TempRegistry, public ::testing::WithParamInterface<PageCase> {
protected:
    // RTLD_NOW makes unresolved symbols fail at load instead of at first call. Both entry points
    // are looked up here, so every test can call them.
    void SetUp() override {
        TempRegistry::SetUp();
        handle_ = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << ::dlerror();
        doRegister = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle_, "DllRegisterServer"));
        doUnregister = reinterpret_cast<DllUnregisterServerFn>(::dlsym(handle_, "DllUnregisterServer"));
    }
    void TearDown() override {
        vcl::UIResponder::Instance().Reset();
        TempRegistry::TearDown();
    }
    DllRegisterServerFn doRegister = nullptr;
    DllUnregisterServerFn doUnregister = nullptr;

private:
    void* handle_ = nullptr; // stays loaded, as libraries do
};

// Registration writes the CLSID and ProgID keys pointing at each other and the in-process server
// with its threading model. It also writes the Control key, MiscStatus, the toolbox bitmap and the
// type library. Unregistration removes the CLSID and ProgID keys entirely.
TEST_P(PageRegistration, ControlKeysComeAndGo) {
    const PageCase& c = GetParam();
    ASSERT_EQ(doRegister(), S_OK);
    const std::string key = std::string("\\CLSID\\") + c.clsid;
    EXPECT_EQ(Read(key + "\\ProgID"), c.progId);
    EXPECT_EQ(Read(std::string("\\") + c.progId + "\\CLSID"), c.clsid);
    EXPECT_EQ(Read(key + "\\InprocServer32"), LibraryPath());
    EXPECT_EQ(Read(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_TRUE(TRegistry(HKey::ClassesRoot).KeyExists(key + "\\Control"));
    EXPECT_EQ(Read(key + "\\MiscStatus\\1"), "73728"); // 0x12000
    // The library path followed by the case's bitmap index.
    EXPECT_EQ(Read(key + "\\ToolboxBitmap32"), LibraryPath() + "," + c.bitmap);
    EXPECT_EQ(Read(key + "\\TypeLib"), "{0CF4CA24-9816-4E56-8594-CBA87420F3A4}");
    ASSERT_EQ(doUnregister(), S_OK);
    EXPECT_FALSE(TRegistry(HKey::ClassesRoot).KeyExists(key));
    EXPECT_FALSE(TRegistry(HKey::ClassesRoot).KeyExists(std::string("\\") + c.progId));
}

// The page is created through the registry from its ProgID alone, then driven by its window handle
// like a host would. It is released before unregistering.
TEST_P(PageRegistration, CreatedByProgIdAndDrivenByItsHandle) {
    ASSERT_EQ(doRegister(), S_OK);
    ole::ComPtr<IDispatch> page;
    ASSERT_EQ(ole::CreateObject(GetParam().progId, page), S_OK);
    ole::PutProperty(page.get(), "Visible", ole::Variant::FromBool(true));
    const ole::Variant handle = ole::GetProperty(page.get(), "hWnd");
    vcl::FormDriver user(static_cast<vcl::HWND>(handle.lVal));
    EXPECT_TRUE(user.Text("edUser", "gis"));
    EXPECT_EQ(static_cast<vcl::TEdit*>(user.Form().FindControl("edUser"))->Text(), "gis");
    page = nullptr;
    ASSERT_EQ(doUnregister(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageRegistration,
                         ::testing::Values(PageCase{"Oracle", "{21484628-6501-4C42-9980-842992C2DBAF}",
                                                    "QZGDODialogs.OracleConnectionProperties", "1"},
                                           PageCase{"SQLServer", "{860C7BAB-2A2F-4483-871D-F797D7A3FC1A}",
                                                    "QZGDODialogs.SQLServerConProp", "4"}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
