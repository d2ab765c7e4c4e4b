#pragma once
// The host's own Access data server ("Access.GDatabase", and "AccessRO.GDatabase" that
// opens every file read-only): a GDO database over one Access file, which here is a
// SQLite file read and written through the ADO stand-in (platform/ado). It serves the
// file's tables and queries as GDO recordsets.
#include "platform/gdo/GDatabase.h"
#include "platform/ole/objects/ComObject.h"

#include <memory>
#include <string>

namespace qz::ado {
class Connection;
}

namespace qz::host {

inline constexpr CLSID CLSID_AccessGDatabase = MakeGuid("{6B1A3C41-2E07-4C8A-9F3D-5A0E7B2C4D10}");
inline constexpr CLSID CLSID_AccessROGDatabase = MakeGuid("{6B1A3C42-2E07-4C8A-9F3D-5A0E7B2C4D10}");
inline constexpr const char* kAccessProgId = "Access.GDatabase";
inline constexpr const char* kAccessROProgId = "AccessRO.GDatabase";

class TAccessGDatabase final
    : public qz::ole::ComObject<TAccessGDatabase, gdo::GDatabase, ISupportErrorInfo> {
public:
    // `readOnlyServer`: the AccessRO server, whose files are always opened read-only.
    explicit TAccessGDatabase(bool readOnlyServer = false) : readOnlyServer_(readOnlyServer) {}

    HRESULT get_CollatingOrder(LONG* value) override;
    HRESULT get_Connect(BSTR* value) override;
    HRESULT get_GAliasTable(BSTR* value) override;
    HRESULT get_GErrors(gdo::GErrors** errors) override;
    HRESULT get_GRecordsets(gdo::GRecordsets** recordsets) override;
    HRESULT get_GTableDefs(gdo::GTableDefs** tableDefs) override;
    HRESULT get_Name(BSTR* value) override;
    HRESULT get_SchemaUpdatable(VARIANT_BOOL* value) override;
    HRESULT get_SQLConformance(LONG* value) override;
    HRESULT get_Transactions(VARIANT_BOOL* value) override;
    HRESULT get_Updatable(VARIANT_BOOL* value) override;
    HRESULT get_Version(BSTR* value) override;
    HRESULT raw_BeginTrans() override;
    HRESULT raw_ClearModificationLog(VARIANT entry) override;
    // Closes the file. Recordsets handed out before keep the rows and the connection they
    // hold, so they stay usable.
    HRESULT raw_Close() override;
    HRESULT raw_CommitTrans(VARIANT options) override;
    HRESULT raw_CreateDatabase(BSTR name, BSTR locale, VARIANT options) override;
    HRESULT raw_CreateTableDef(VARIANT name, gdo::GTableDef** tableDef) override;
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) override;
    // Opens the file `name` (an existing SQLite file; a file open before is closed first).
    HRESULT raw_OpenDatabase(BSTR name, VARIANT exclusive, VARIANT readOnly, VARIANT modTrack,
                             VARIANT connect) override;
    // A table by name, or a query when the text holds a blank.
    HRESULT raw_OpenRecordset(BSTR name, VARIANT type, VARIANT options, VARIANT spatialOp,
                              VARIANT spatialGeometryFilter, VARIANT geometryFieldName,
                              gdo::GRecordset** recordset) override;
    HRESULT raw_Rollback() override;

private:
    ado::Connection& Connection() const;

    bool readOnlyServer_;
    bool readOnly_ = false;
    std::string name_;
    std::shared_ptr<ado::Connection> connection_;
};

// Registers both servers with the process's class table (once) and writes their ProgIDs
// under HKEY_CLASSES_ROOT, as the host's installation does, so that a library finds them
// by ProgID. Call it again after pointing the process at another registry.
void RegisterAccessDataServer();

} // namespace qz::host
