#pragma once
// TAccess: the database class behind "QZGDO.Access", over an Access warehouse opened
// through the Jet provider (here: a SQLite file with the warehouse tables, see
// platform/ado/README.md).
#include "backends/access/GDatabaseADO.h"

#include <string>

namespace qz {

// The session number every modification-log entry of the Access data server carries.
inline constexpr int32_t kAccessSessionID = 65;

// The Jet connection string for a database file. The file name is one quoted value, so no
// character in it (";", "=", quotes, blanks) can end it or add a property of its own; a
// name that SQLite would read as a URI ("file:...") is made a plain relative path.
std::string JetConnectString(const std::string& DataSource);

class TAccess : public TGDatabaseADO {
public:
    // Reads no server settings: the switches are those the process holds (read by the last
    // SQL Server, GeoPackage or Oracle database made, else the defaults).
    TAccess();
    const char* ClassName() const override { return "TAccess"; }
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;
    void InitModificationLog() override;

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IAccess::kIid; }
};

} // namespace qz
