#pragma once
// The host's connections: one data source each, opened through a data server. Commands call
// some members through the function table, by the numbers in the comments ("entry N" counts
// the table: IUnknown 0-2, IDispatch 3-6, own members from 7; "member M" is entry M + 6),
// and others late-bound by name. Entries not listed are reserved and answer E_NOTIMPL.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::gmapi {

// DGMConnection.Status.
inline constexpr LONG kConnectionClosed = 0;
inline constexpr LONG kConnectionOpen = 1;
// DGMConnection.Mode.
inline constexpr LONG kConnectionReadWrite = 1;

struct DGMConnection : IDispatch {
    QZ_INTERFACE(DGMConnection, IDispatch, "{AEAC3EB0-DACB-11CF-A1A2-08003601D502}");
    QZ_DISPATCH(DGMConnection);
    virtual HRESULT get_ConnectionName(BSTR* value) = 0; // entry 7, member 1
    virtual HRESULT put_ConnectionName(BSTR value) = 0;  // entry 8
    // The data server's ProgID ("QZGDO.SQLServer").
    virtual HRESULT get_Type(BSTR* value) = 0; // entry 9
    virtual HRESULT put_Type(BSTR value) = 0;  // entry 10
    // The name handed to the data server's OpenDatabase (a file, a server).
    virtual HRESULT get_Location(BSTR* value) = 0; // entry 11
    virtual HRESULT put_Location(BSTR value) = 0;  // entry 12
    // The connect string handed to OpenDatabase; it may hold a password.
    virtual HRESULT get_ConnectInfo(BSTR* value) = 0; // entry 13
    virtual HRESULT put_ConnectInfo(BSTR value) = 0;  // entry 14
    // 0 closed, 1 open; the host keeps any other value it is given.
    virtual HRESULT get_Status(LONG* value) = 0; // entry 15
    virtual HRESULT put_Status(LONG value) = 0;  // entry 16
    // The GDatabase the host opened; null while the connection is closed.
    virtual HRESULT get_Database(IDispatch** database) = 0; // entry 17
    virtual HRESULT get_Mode(LONG* value) = 0;              // entry 18, member 12; 1 read-write
    virtual HRESULT put_Mode(LONG value) = 0;               // entry 19
    virtual HRESULT Reserved20() = 0;
    virtual HRESULT Reserved21() = 0;
    virtual HRESULT Reserved22() = 0;
    virtual HRESULT Reserved23() = 0;
    // entry 24, member 18: the connection's coordinate-system manager (DGMCoordSystemsMgr):
    // its entries 9 and 11 give the output coordinate system of the pipes it feeds.
    virtual HRESULT get_CoordSystemsMgr(IDispatch** manager) = 0;
    virtual HRESULT Reserved25() = 0;
    virtual HRESULT Reserved26() = 0;
    virtual HRESULT Reserved27() = 0;
    virtual HRESULT Reserved28() = 0;
    virtual HRESULT Reserved29() = 0;
    virtual HRESULT Reserved30() = 0;
    virtual HRESULT Reserved31() = 0;
    virtual HRESULT raw_Connect() = 0;    // entry 32: opens the database; Status 1
    virtual HRESULT raw_Disconnect() = 0; // entry 33: closes it; Status 0
    // entry 34: with False, refreshes what the host shows of the connection.
    virtual HRESULT raw_Refresh(VARIANT_BOOL full) = 0;
    // entry 35, member 29: a new OriginatingPipe on this connection.
    virtual HRESULT raw_CreateOriginatingPipe(IDispatch** pipe) = 0;
    virtual HRESULT raw_ReloadMetadata() = 0; // entry 36: reads the data server's metadata again
    virtual HRESULT Reserved37() = 0;
    virtual HRESULT Reserved38() = 0;
    virtual HRESULT Reserved39() = 0;
    virtual HRESULT Reserved40() = 0;
    virtual HRESULT Reserved41() = 0;
    virtual HRESULT Reserved42() = 0;
    // entry 43, member 37: the description; the name when none was given.
    virtual HRESULT get_Description(BSTR* value) = 0;
    virtual HRESULT put_Description(BSTR value) = 0; // entry 44

protected:
    ~DGMConnection() = default;
};

// The document's connections, counted and indexed from 1.
struct DGMConnections : IDispatch {
    QZ_INTERFACE(DGMConnections, IDispatch, "{36348864-7DF2-4A10-AF3B-00947F429E28}");
    QZ_DISPATCH(DGMConnections);
    virtual HRESULT get_Count(LONG* count) = 0;                          // entry 7
    virtual HRESULT get_Item(VARIANT index, IDispatch** connection) = 0; // entry 8; a position or a name

protected:
    ~DGMConnections() = default;
};

} // namespace qz::gmapi
