#pragma once
// The outside tile component QT as the relational Oracle server sees it: created by CLSID,
// called through the dispatch ids of its three methods (their positions in the interface).
// Declarations only: host/ holds a stand-in of the component.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::qtapi {

inline constexpr CLSID CLSID_cQT = MakeGuid("{AADD7B0D-F7C5-4CFE-9DC1-1E71FD3A6EB1}");

inline constexpr DISPID kQTInit = 1;     // the MSGIS row: four integers, then five texts
inline constexpr DISPID kQTRelease = 2;  // before the component is let go
inline constexpr DISPID kQTWhereFor = 3; // a window (RMin, HMin, RMax, HMax) -> WHERE text

struct _cQT : IDispatch {
    QZ_INTERFACE(_cQT, IDispatch, "{1B53C7EB-7A37-4887-8DD3-FA235A3AA2D2}");
    QZ_DISPATCH(_cQT);
    virtual HRESULT Init(LONG SINDEXML, LONG SINDEXTX, LONG SINDEXTY, LONG SINDEXDT, BSTR SINDEXFN,
                         BSTR SMERLLXFN, BSTR SMERLLYFN, BSTR SMERURXFN, BSTR SMERURYFN) = 0;
    virtual HRESULT Finish() = 0;
    virtual HRESULT WhereFor(double RMin, double HMin, double RMax, double HMax, BSTR* Where) = 0;

protected:
    ~_cQT() = default;
};

} // namespace qz::qtapi
