#pragma once
// The host's document (DGMDocument, reached through the application's dispatch id 3) and
// its coordinate-system manager. Commands call the document by dispatch id; the ids below
// are the ones they use, the names are ours.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::gmapi {

namespace DocDispid {
inline constexpr DISPID Connections = 13;
inline constexpr DISPID CoordSystemsMgr = 14;
inline constexpr DISPID QueryFolders = 16;
inline constexpr DISPID Refresh = 29;
inline constexpr DISPID SelectedObjects = 40;
} // namespace DocDispid

struct DGMDocument : IDispatch {
    QZ_INTERFACE(DGMDocument, IDispatch, "{D8172C28-6296-11D1-BC6B-080036D10B03}");
    QZ_DISPATCH(DGMDocument);
    // dispid 13: the connections (DGMConnections, counted and indexed from 1).
    virtual HRESULT get_Connections(IDispatch** connections) = 0;
    // dispid 14: the coordinate-system manager (DGMCoordSystemsMgr) in whose system the map
    // shows geometries.
    virtual HRESULT get_CoordSystemsMgr(IDispatch** manager) = 0;
    // dispid 16: the query folders (DGMQueryFolders).
    virtual HRESULT get_QueryFolders(IDispatch** folders) = 0;
    // dispid 29: refreshes what the document shows.
    virtual HRESULT raw_Refresh() = 0;
    // The select set (DGMSelectSet), the one the map view's dispatch id 18 gives too.
    virtual HRESULT get_SelectedObjects(IDispatch** selectSet) = 0;

protected:
    ~DGMDocument() = default;
};

// A coordinate-system manager: the document's (the system the map shows), and each
// connection's (entry 24 of DGMConnection: its default system for the pipes it feeds).
// "entry N" counts the function table: IUnknown 0-2, IDispatch 3-6, own members from 7.
struct DGMCoordSystemsMgr : IDispatch {
    QZ_INTERFACE(DGMCoordSystemsMgr, IDispatch, "{E65C8F51-93C7-4843-BE2A-E9DF7DCF552C}");
    QZ_DISPATCH(DGMCoordSystemsMgr);
    virtual HRESULT get_Name(BSTR* value) = 0; // entry 7
    virtual HRESULT put_Name(BSTR value) = 0;  // entry 8
    // entry 9: the coordinate-system object (a CoCoordSystem); one that holds no system when
    // none was given.
    virtual HRESULT get_CoordSystem(IDispatch** coordSystem) = 0;
    virtual HRESULT putref_CoordSystem(IDispatch* coordSystem) = 0; // entry 10
    // entry 11: the kind of coordinate system a pipe's output is given in (OutputCSSType).
    virtual HRESULT get_CSSType(SHORT* value) = 0;
    virtual HRESULT put_CSSType(SHORT value) = 0; // entry 12

protected:
    ~DGMCoordSystemsMgr() = default;
};

} // namespace qz::gmapi
