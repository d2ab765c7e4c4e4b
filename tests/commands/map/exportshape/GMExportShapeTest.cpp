// The export command through its library, registered into a fresh registry and driven as the
// host drives commands.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "typelibs/QZExportShape_TLB.h"

namespace qz {
namespace {

using ole::ComPtr;
using QZExportShape_TLB::IGMExportShape;
using registry::HKey;
using registry::TRegistry;

// Resolves the library path through realpath because the registration test compares the registered
// path with this value. If realpath fails, the path is returned unchanged, so a later dlopen
// reports the real error.
std::string LibraryPath() {
    char resolved[PATH_MAX];
    return ::realpath(QZ_EXPORT_SHAPE, resolved) ? resolved : QZ_EXPORT_SHAPE;
}

// RTLD_NOW makes unresolved symbols fail at load time rather than at first call. A library that
// cannot be loaded throws with dlerror's text. A missing export returns E_FAIL, so the
// registration ASSERT fails with an ordinary HRESULT.
HRESULT CallExport(const char* name) {
    void* handle = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(::dlerror());
    auto fn = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, name));
    return fn ? fn() : E_FAIL;
}

class ExportShapeTest : public registry::test::TempRegistry {
protected:
    // Order matters: the \CLSID key is opened with creation allowed before the library registers
    // under it. Host classes and the application with an open document come after.
    void SetUp() override {
        TempRegistry::SetUp();
        TRegistry reg(HKey::ClassesRoot);
        ASSERT_TRUE(reg.OpenKey("\\CLSID", true));
        ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
        host::RegisterHostClasses();
        app = ole::MakeComObject<host::TGMApplication>();
        app->OpenDocument();
    }

    // Uses EXPECT because an ASSERT cannot return from a value-returning function. On failure the
    // caller gets an empty pointer and must check it.
    ComPtr<IGMExportShape> Create() {
        ComPtr<IGMExportShape> command;
        EXPECT_EQ(ole::CreateObject("QZExportShape.GMExportShape", command), S_OK);
        return command;
    }

    ComPtr<host::TGMApplication> app;
};

// In COM, an InprocServer32 key with no ThreadingModel value means single-threaded.
TEST_F(ExportShapeTest, RegistersSingleThreadedUnderItsCoclass) {
    const std::string clsid = "\\CLSID\\" + ole::GuidToString(QZExportShape_TLB::CLASS_GMExportShape);
    TRegistry reg(HKey::ClassesRoot);
    ASSERT_TRUE(reg.OpenKeyReadOnly(clsid + "\\InprocServer32"));
    EXPECT_EQ(reg.ReadString(""), LibraryPath());
    EXPECT_FALSE(reg.ValueExists("ThreadingModel")); // single-threaded: no value at all
    ASSERT_TRUE(reg.OpenKeyReadOnly(clsid + "\\ProgID"));
    EXPECT_EQ(reg.ReadString(""), "QZExportShape.GMExportShape");
}

// Activate must already succeed on an uninitialised command. The dispatch ids 1, 3 and 4 are what
// late-bound callers use.
TEST_F(ExportShapeTest, ActivateSucceedsBeforeAndAfterInitialize) {
    auto command = Create();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Activate(), S_OK);
    EXPECT_EQ(ole::DispIdOf(command.get(), "Initialize"), 1);
    EXPECT_EQ(ole::DispIdOf(command.get(), "Activate"), 3);
    EXPECT_EQ(ole::DispIdOf(command.get(), "Terminate"), 4);

    // AddRef followed by Release returns the current count without changing it. Initialize must
    // hold exactly one reference, and Terminate must give it back.
    auto refs = [&] {
        app->AddRef();
        return app->Release();
    };
    const ULONG before = refs();
    ASSERT_EQ(command->Initialize(static_cast<gmapi::DGMApplication*>(app.get()), nullptr), S_OK);
    EXPECT_EQ(refs(), before + 1);
    EXPECT_EQ(command->Activate(), S_OK);
    EXPECT_EQ(ole::CallMethod(command.get(), "Activate").vt, VT_EMPTY);
    EXPECT_EQ(command->Terminate(), S_OK);
    EXPECT_EQ(refs(), before); // the application is released
}

} // namespace
} // namespace qz
