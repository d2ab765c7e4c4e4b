#pragma once
// The seven built libraries registered by their own exports into a fresh registry (a copy of
// the registry the build made of them with `gmhost register`, when it did), loaded in a process
// whose host has installed its classes and type libraries: what a script host finds when it
// looks at the system.
#include "host/application/HostClasses.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/objects/TypeInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/BuiltRegistry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace qz::e2e {

// A library as its type library's record names it.
struct BuiltLibrary {
    const char* name;
    const char* libid;
    const char* file;
};

inline const std::vector<BuiltLibrary>& BuiltLibraries() {
    static const std::vector<BuiltLibrary> libraries{
        {"QZGDO", "{495AB241-5B64-4206-9637-A858EC8CB677}", QZGDO_LIBRARY},
        {"QZGDODialogs", "{0CF4CA24-9816-4E56-8594-CBA87420F3A4}", QZGDODIALOGS_LIBRARY},
        {"GMOrvada", "{DEE049E3-103F-11D3-9246-08001704E9DB}", GMORVADA_LIBRARY},
        {"QZGMVevaDevev", "{1ED66B5E-7A9B-4AEB-82A3-7AB2E2BB6E57}", QZGMVEVADEVEV_LIBRARY},
        {"QZVEROdove", "{E72BF4D6-B771-49FF-83A4-EEEF86DAB741}", QZVERODOVE_LIBRARY},
        {"QZInsertImageByCoord", "{EBBB7D11-DBCB-11D3-B601-000021636E8A}", QZINSERTIMAGEBYCOORD_LIBRARY},
        {"QZExportShape", "{A2AF48F0-DBCE-11D3-B601-000021636E8A}", QZEXPORTSHAPE_LIBRARY},
    };
    return libraries;
}

inline std::string RealPath(const char* file) {
    char resolved[PATH_MAX];
    return ::realpath(file, resolved) ? resolved : file;
}

inline GUID Guid(const char* text) {
    GUID g{};
    EXPECT_TRUE(ole::GuidFromString(text, g)) << text;
    return g;
}

// A class as registration wrote it below HKEY_CLASSES_ROOT\CLSID.
struct RegisteredClass {
    std::string description;
    std::string progId;
    std::string typeLib;
    std::string version;
};

class SevenRegisteredLibraries : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        std::vector<std::string> files;
        for (const BuiltLibrary& lib : BuiltLibraries()) files.emplace_back(lib.file);
        // What their exports wrote when the build registered them, unless it did not.
        const bool registered = test::CopyBuiltRegistry(dir_, files);
        for (const BuiltLibrary& lib : BuiltLibraries()) {
            // Loaded for good: the type library a library makes known lives as long as it does.
            void* handle = ::dlopen(RealPath(lib.file).c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(handle, nullptr) << ::dlerror();
            auto doRegister = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, "DllRegisterServer"));
            ASSERT_NE(doRegister, nullptr) << lib.name;
            if (!registered) {
                ASSERT_EQ(doRegister(), S_OK) << lib.name;
            }
        }
        host::RegisterHostClasses();
    }

    // A value under HKEY_CLASSES_ROOT, or what is missing.
    static std::string ClassesValue(const std::string& key, const std::string& name = {}) {
        registry::TRegistry reg(registry::HKey::ClassesRoot);
        if (!reg.OpenKeyReadOnly("\\" + key)) return "<no key>";
        if (!reg.ValueExists(name)) return "<no value>";
        return reg.ReadString(name);
    }

    // The classes registration wrote under the type library `libid`, by CLSID in braces.
    static std::map<std::string, RegisteredClass> ClassesOf(const std::string& libid) {
        std::map<std::string, RegisteredClass> classes;
        registry::TRegistry reg(registry::HKey::ClassesRoot);
        if (!reg.OpenKeyReadOnly("\\CLSID")) return classes;
        for (const std::string& clsid : reg.GetKeyNames()) {
            const std::string key = "CLSID\\" + clsid;
            if (ClassesValue(key + "\\TypeLib") != libid) continue;
            classes[clsid] = {ClassesValue(key), ClassesValue(key + "\\ProgID"),
                              ClassesValue(key + "\\TypeLib"), ClassesValue(key + "\\Version")};
        }
        return classes;
    }

    // The registered type library, loaded as a script host loads it.
    static ole::ComPtr<ITypeLib> LoadLibrary(const std::string& libid, WORD major = 1, WORD minor = 0,
                                             LCID lcid = 0x409) {
        ole::ComPtr<ITypeLib> lib;
        EXPECT_EQ(LoadRegTypeLib(Guid(libid.c_str()), major, minor, lcid, lib.out()), S_OK) << libid;
        return lib;
    }
};

// The data server's objects that exist only inside a database, from an opened GeoPackage.
class OpenGeoPackage {
public:
    OpenGeoPackage() : gpkg_(folder_.Dir() + "parcels.gpkg") {
        const std::string& gpkg = gpkg_;
        folder_.AddLayer(gpkg, "parcels", "WKT,name\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",Eins\n");
        CLSID clsid{};
        ole::OleCheck(ole::ClsidFromProgId("QZGDO.GeoPackage", clsid));
        ole::OleCheck(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, database_.outVoid()));
        ole::CallMethod(
            database_.get(), "OpenDatabase",
            {ole::Variant::FromString(gpkg), ole::Variant::Missing(), ole::Variant::FromBool(true)});
    }

    IDispatch* Database() const { return database_.get(); }
    // The file, with one polygon class "parcels".
    const std::string& Path() const { return gpkg_; }

private:
    test::GPFolder folder_;
    std::string gpkg_;
    ole::ComPtr<IDispatch> database_;
};

// Name and documentation of a type (MEMBERID_NIL) or member.
inline std::pair<std::string, std::string> DocumentationOf(ITypeInfo* info, MEMBERID memid = MEMBERID_NIL) {
    BSTR name = nullptr;
    BSTR doc = nullptr;
    if (FAILED(info->GetDocumentation(memid, &name, &doc, nullptr, nullptr))) return {"<none>", ""};
    std::pair<std::string, std::string> r{ole::Utf8FromBstr(name), ole::Utf8FromBstr(doc)};
    SysFreeString(name);
    SysFreeString(doc);
    return r;
}

inline TYPEATTR AttrOf(ITypeInfo* info) {
    TYPEATTR* attr = nullptr;
    EXPECT_EQ(info->GetTypeAttr(&attr), S_OK);
    TYPEATTR copy = attr ? *attr : TYPEATTR{};
    if (attr) info->ReleaseTypeAttr(attr);
    return copy;
}

// The type information of a coclass's default interface.
inline ole::ComPtr<ITypeInfo> DefaultInterfaceOf(ITypeInfo* coclass) {
    const TYPEATTR attr = AttrOf(coclass);
    for (UINT i = 0; i < attr.cImplTypes; ++i) {
        INT flags = 0;
        HREFTYPE ref = 0;
        ole::ComPtr<ITypeInfo> type;
        if (SUCCEEDED(coclass->GetImplTypeFlags(i, &flags)) && (flags & IMPLTYPEFLAG_FDEFAULT) &&
            SUCCEEDED(coclass->GetRefTypeOfImplType(i, &ref)) &&
            SUCCEEDED(coclass->GetRefTypeInfo(ref, type.out())))
            return type;
    }
    return nullptr;
}

} // namespace qz::e2e
