#pragma once
// A built command library registered by its own export into a fresh registry, beside the
// host's classes and an application with an open document: the host as it is when it loads
// its command libraries.
#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "platform/ole/activation/Activation.h"
#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace qz::e2e {

class RegisteredCommandLibrary : public registry::test::TempRegistry {
protected:
    explicit RegisteredCommandLibrary(const char* builtFile) : builtFile_(builtFile) {}

    void SetUp() override {
        TempRegistry::SetUp();
        registry::TRegistry reg(registry::HKey::ClassesRoot);
        ASSERT_TRUE(reg.OpenKey("\\CLSID", true));
        ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
        host::RegisterHostClasses();
        app = ole::MakeComObject<host::TGMApplication>();
        app->OpenDocument();
    }

    // The library's path as its registration writes it.
    std::string LibraryPath() const {
        char resolved[PATH_MAX];
        return ::realpath(builtFile_, resolved) ? resolved : builtFile_;
    }

    // Calls an export of the library by name; E_FAIL when it has none.
    HRESULT CallExport(const char* name) const {
        void* handle = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(::dlerror());
        auto fn = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, name));
        return fn ? fn() : E_FAIL;
    }

    // A value under HKEY_CLASSES_ROOT, or what is missing.
    static std::string ClassesValue(const std::string& key, const std::string& name = {}) {
        registry::TRegistry reg(registry::HKey::ClassesRoot);
        if (!reg.OpenKeyReadOnly(key)) return "<no key>";
        if (!reg.ValueExists(name)) return "<no value>";
        return reg.ReadString(name);
    }

    IDispatch* App() { return static_cast<gmapi::DGMApplication*>(app.get()); }

    ole::ComPtr<host::TGMApplication> app;

private:
    const char* builtFile_;
};

} // namespace qz::e2e
