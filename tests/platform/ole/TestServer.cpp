// A small in-process server library for the activation tests: one class, TestShapes.Shape,
// and its type library, known to the process while the library is loaded.
#include "platform/ole/objects/TypeLibraryCatalogue.h"
#include "tests/platform/ole/TestShapes.h"

using namespace qz::ole;
using namespace qz::ole::test;

namespace {

constexpr CLSID kShapeClsid = MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D20}");
int gUnloadQueries = 0;

// The coclass names no interface: the shapes' interfaces stay in no library the tests know.
constexpr TypeLibraryRecord kTypeLibrary{
    "TestShapes", MakeGuid("{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D30}"), 1, 0, 0x409, "TestShapes Bibliothek"};

struct OwnTypeLibrary {
    OwnTypeLibrary()
        : cookie(RegisterProcessTypeLibrary(kTypeLibrary.Identity(), [] {
              return MakeTypeLibrary(kTypeLibrary, {}, {{"Shape", kShapeClsid, "Shape Objekt"}});
          })) {}
    ~OwnTypeLibrary() { RevokeProcessTypeLibrary(cookie); }
    DWORD cookie;
} ownTypeLibrary;

class TShapeFactory final : public ComObject<TShapeFactory, IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return MakeComObject<TShape>()->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(int) override { return S_OK; }
};

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != kShapeClsid) return CLASS_E_CLASSNOTAVAILABLE;
    return MakeComObject<TShapeFactory>()->QueryInterface(riid, ppv);
}

extern "C" HRESULT DllCanUnloadNow() {
    ++gUnloadQueries;
    return TShape::alive == 0 ? S_OK : S_FALSE;
}

extern "C" int TestServerUnloadQueries() {
    return gUnloadQueries;
}
