#pragma once
// TSQLServer: the database class behind "QZGDO.SQLServer", over SQL Server with its
// native geometry type.
#include "core/GDatabaseQZ.h"

namespace qz {

class TSQLServer : public TGDatabaseQZ {
public:
    TSQLServer();
    const char* ClassName() const override { return "TSQLServer"; }
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::ISQLServer::kIid; }
};

} // namespace qz
