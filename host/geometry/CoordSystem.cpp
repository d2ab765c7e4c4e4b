/*
 * Loads coordinate-system values into a TCoordSystem from projection text, from a .prj or CSF
 * file, or from an EPSG code, and copies them out into a caller's variant array. Text is limited
 * to kPrjMaxBytes and stripped of trailing line breaks before WKT parsing; files with a .prj
 * extension are read as ANSI text, all others go to the CSF reader. The COM entry points run
 * inside ComBoundary with E_FAIL passed for failures.
 */
#include "host/geometry/CoordSystem.h"

#include "host/common/SmallFile.h"
#include "host/geometry/CsfFile.h"
#include "host/geometry/ProjCoordSystem.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Paths.h"

namespace qz::host {

namespace {

constexpr const char* kSource = "CoCoordSystem";

// The caller's array inside `values`, when it is one the values fit into.
SAFEARRAY* TargetArray(VARIANT* values) {
    // Accepts a variant array held directly, by reference, or inside a by-reference variant;
    // anything else gives null.
    if (!values) return nullptr;
    VARIANT* v = values;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    SAFEARRAY* psa = nullptr;
    if (v->vt == (VT_ARRAY | VT_VARIANT))
        psa = v->parray;
    else if (v->vt == (VT_BYREF | VT_ARRAY | VT_VARIANT) && v->pparray)
        psa = *v->pparray;
    if (!psa || SafeArrayGetDim(psa) != 1) return nullptr;
    // upper starts at -1 so a bound that cannot be read rejects the array. The array must start at
    // 0 and hold at least kCoordSystemValueCount elements: a longer one is accepted and only its
    // first slots are written, one based at 1 is rejected.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(psa, 1, &lower);
    SafeArrayGetUBound(psa, 1, &upper);
    if (lower != 0 || upper < LONG(kCoordSystemValueCount) - 1) return nullptr;
    return psa;
}

} // namespace

CoordSystemValues LoadCoordSystemText(std::string_view text) {
    // The size limit is checked on the untrimmed text, before trailing CR and LF characters are
    // removed.
    if (text.size() > kPrjMaxBytes)
        throw Exception("projection text is larger than " + std::to_string(kPrjMaxBytes) + " bytes");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return CoordSystemValuesFromWkt(text);
}

CoordSystemValues LoadCoordSystemFile(const std::string& path) {
    // The extension test ignores case, so ".PRJ" is read as text too; any other extension,
    // including none, goes to the CSF reader.
    if (!rtl::AnsiSameText(rtl::ExtractFileExt(path), ".prj")) return ReadCsfFile(path);
    const std::string text = rtl::AnsiToUtf8(ReadSmallFile(path, kPrjMaxBytes));
    try {
        return LoadCoordSystemText(text);
    } catch (const Exception& e) {
        throw Exception(path + ": " + e.Message());
    }
}

HRESULT TCoordSystem::LoadFromFile(BSTR fileName) {
    return qz::ole::ComBoundary(
        kSource, [&] { values_ = LoadCoordSystemFile(rtl::NormalizePath(qz::ole::Utf8FromBstr(fileName))); },
        E_FAIL);
}

HRESULT TCoordSystem::LoadFromText(BSTR text) {
    return qz::ole::ComBoundary(
        kSource, [&] { values_ = LoadCoordSystemText(qz::ole::Utf8FromBstr(text)); }, E_FAIL);
}

// Unlike the loaders above this is a plain method, so a failing code throws to its caller instead
// of becoming an HRESULT.
void TCoordSystem::LoadFromEpsg(int code) {
    values_ = CoordSystemValuesFromEpsg(code);
}

HRESULT TCoordSystem::GetStoredValues(VARIANT* values) {
    return qz::ole::ComBoundary(kSource, [&]() -> HRESULT {
        SAFEARRAY* psa = TargetArray(values);
        // Only this case sets error text and returns E_INVALIDARG; a failing element put returns
        // its HRESULT directly, leaving the earlier elements already written.
        if (!psa) {
            qz::ole::SetErrorText("GetStoredValues needs an array of 119 variants from index 0", kSource);
            return E_INVALIDARG;
        }
        for (LONG i = 0; i < LONG(kCoordSystemValueCount); ++i) {
            const HRESULT hr = SafeArrayPutElement(psa, &i, &values_[std::size_t(i)]);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    });
}

} // namespace qz::host
