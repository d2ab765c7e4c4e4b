#pragma once
// The document's query folders (dispatch id 16 of the document): folders with names, each
// holding queries and sub-folders. A query is a named pipe output: the "Name" extension of a
// pipe's output recordset is its query. Collections count from 1.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::gmapi {

// The folder the utility routines search, and the combo item that stands for it.
inline constexpr const char* kQueriesFolder = "Queries";

struct DGMQueryFolders : IDispatch {
    QZ_INTERFACE(DGMQueryFolders, IDispatch, "{7BD2C6F2-4324-11D0-AB67-08003601B92F}");
    QZ_DISPATCH(DGMQueryFolders);
    virtual HRESULT get_Count(LONG* count) = 0;                      // entry 7
    virtual HRESULT get_Item(VARIANT index, IDispatch** folder) = 0; // entry 8: a DGMQueryFolder
    // entry 9: a new folder of that name, appended; names need not be unique.
    virtual HRESULT raw_Add(BSTR name, IDispatch** folder) = 0;

protected:
    ~DGMQueryFolders() = default;
};

struct DGMQueryFolder : IDispatch {
    QZ_INTERFACE(DGMQueryFolder, IDispatch, "{878BBBC1-B1D7-42D2-92AC-C01B7F8FE746}");
    QZ_DISPATCH(DGMQueryFolder);
    virtual HRESULT get_Name(BSTR* value) = 0;             // entry 7
    virtual HRESULT put_Name(BSTR value) = 0;              // entry 8
    virtual HRESULT get_Queries(IDispatch** queries) = 0;  // entry 9: DGMQueries
    virtual HRESULT get_QueryFolders(IDispatch** sub) = 0; // entry 10: the sub-folders, DGMQueryFolders

protected:
    ~DGMQueryFolder() = default;
};

struct DGMQueries : IDispatch {
    QZ_INTERFACE(DGMQueries, IDispatch, "{5B158828-E245-4E62-9155-A4E7E1F07062}");
    QZ_DISPATCH(DGMQueries);
    virtual HRESULT get_Count(LONG* count) = 0;                     // entry 7
    virtual HRESULT get_Item(VARIANT index, IDispatch** query) = 0; // entry 8: a _DGMQuery
    // entry 9: appends a _DGMQuery; a name the folder already holds is refused.
    virtual HRESULT raw_Append(IDispatch* query) = 0;

protected:
    ~DGMQueries() = default;
};

struct _DGMQuery : IDispatch {
    QZ_INTERFACE(_DGMQuery, IDispatch, "{2B38688F-BA53-46CE-89A3-2EB43F068A94}");
    QZ_DISPATCH(_DGMQuery);
    virtual HRESULT get_Name(BSTR* value) = 0;                      // entry 7
    virtual HRESULT put_Name(BSTR value) = 0;                       // entry 8
    virtual HRESULT get_OutputRecordset(IDispatch** recordset) = 0; // entry 9: the GRecordset
    // entry 10: the query's properties (DGMPropertySet), kept with its recordset.
    virtual HRESULT get_PropertySet(IDispatch** properties) = 0;

protected:
    ~_DGMQuery() = default;
};

// Named values a query keeps for whoever defined it (for example the ProgID of the page that
// reopens it, "PropertiesControlProgID").
struct DGMPropertySet : IDispatch {
    QZ_INTERFACE(DGMPropertySet, IDispatch, "{4F1C7A52-9E3B-4D68-A1C5-7B2E8D0F6A39}");
    QZ_DISPATCH(DGMPropertySet);
    virtual HRESULT raw_SetValue(BSTR name, VARIANT value) = 0; // entry 7
    // entry 8: an empty value for a name never set.
    virtual HRESULT raw_GetValue(BSTR name, VARIANT* value) = 0;

protected:
    ~DGMPropertySet() = default;
};

} // namespace qz::gmapi
