#pragma once
// A host in this process over the data server and the topology library the tree builds, both
// registered into a fresh registry: an open document, GeoPackage files written by ogr2ogr in a
// fresh folder, the document's coordinate system taken from the generated catalogue.
#include "host/access/AccessDataServer.h"
#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "host/geometry/CoordSystem.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/BuiltRegistry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::test {

inline std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? resolved : path;
}

// Loads a library for good, as registering it does.
inline void* LoadLibraryFile(const char* library) {
    void* handle = ::dlopen(RealPath(library).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(::dlerror());
    return handle;
}

// Runs a library's registration export, as `gmhost register` does.
inline HRESULT RegisterLibrary(const char* library) {
    auto fn = reinterpret_cast<HRESULT (*)()>(::dlsym(LoadLibraryFile(library), "DllRegisterServer"));
    return fn ? fn() : E_FAIL;
}

class TopologyHostTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        const std::vector<const char*> libraries = Libraries();
        if (CopyBuiltRegistry(dir_, std::vector<std::string>(libraries.begin(), libraries.end()))) {
            // What their exports wrote when the build registered them.
            for (const char* library : libraries) LoadLibraryFile(library);
        } else {
            {
                registry::TRegistry reg(registry::HKey::ClassesRoot);
                ASSERT_TRUE(reg.OpenKey("\\CLSID", true));
            }
            for (const char* library : libraries) ASSERT_EQ(RegisterLibrary(library), S_OK) << library;
        }
        host::RegisterHostClasses();
        host::WriteHostProgIds();
        host::RegisterAccessDataServer();
        app = ole::MakeComObject<host::TGMApplication>();
        doc = &app->OpenDocument();
    }

    virtual std::vector<const char*> Libraries() const { return {QZGDO_LIBRARY}; }

    // A GeoPackage connection, open for writing.
    ole::ComPtr<host::TGMConnection> ConnectGpkg(const std::string& name, const std::string& path) {
        return doc->AddConnection({name, "QZGDO.GeoPackage", path, "", gmapi::kConnectionReadWrite, {}},
                                  gmapi::kConnectionOpen);
    }

    // The document shows its map in EPSG system `code` (a file of the generated catalogue).
    void DocumentSystem(int code) {
        auto cs = ole::MakeComObject<host::TCoordSystem>();
        const std::string file = std::string(QZ_CATALOG_DIR) + "/EPSG" + std::to_string(code) + ".CSF";
        ASSERT_EQ(cs->LoadFromFile(ole::Bstr(file).get()), S_OK) << file;
        ASSERT_EQ(doc->CoordSystems().putref_CoordSystem(static_cast<gmapi::ICoordSystem*>(cs.get())), S_OK);
    }

    IDispatch* App() { return static_cast<gmapi::DGMApplication*>(app.get()); }

    GPFolder files;
    ole::ComPtr<host::TGMApplication> app;
    host::TGMDocument* doc = nullptr;
};

} // namespace qz::test
