#pragma once
// The host's coordinate-system object as its clients see it (coclass CoCoordSystem): it
// loads a coordinate-system file and hands out the loaded system's 119 stored values in
// the column order of the GCoordSystem table (CoordSystemColumns.h).
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::gmapi {

inline constexpr CLSID CLSID_CoCoordSystem = MakeGuid("{D44EA574-A61B-443A-92C5-99E47BB4683B}");

struct ICoordSystem : IDispatch {
    QZ_INTERFACE(ICoordSystem, IDispatch, "{5148AFB9-F910-48E3-A142-5C259290FDE2}");
    QZ_DISPATCH(ICoordSystem);

    // Dispatch id 1. Loads a .CSF file, or a projection file (WKT) when the name ends in
    // ".prj". On failure the object keeps the system it held.
    virtual HRESULT LoadFromFile(BSTR fileName) = 0;
    // Dispatch id 2. Writes the 119 values into the caller's array: `values` holds (or
    // refers to) a one-dimensional VT_ARRAY|VT_VARIANT with lower bound 0 and at least 119
    // elements. A value the system does not have is VT_EMPTY.
    virtual HRESULT GetStoredValues(VARIANT* values) = 0;

protected:
    ~ICoordSystem() = default;
};

// A second interface of this host's coordinate-system object: a system from projection
// text (WKT) as it would be read from a ".prj" file, without the file. A client that finds
// the object without it writes the text to a projection file and loads that instead.
struct ICoordSystemText : IUnknown {
    QZ_INTERFACE(ICoordSystemText, IUnknown, "{3F0C2A61-7E4B-4C1D-9A55-2B8E6D10C4F7}");

    // On failure the object keeps the system it held; the error names no file.
    virtual HRESULT LoadFromText(BSTR text) = 0;

protected:
    ~ICoordSystemText() = default;
};

} // namespace qz::gmapi
