#pragma once
// TGRecordSetOraToSQL: a SQL Server recordset under a class of its own. The data server
// registers it with the recordsets' coclass and never creates it itself; whoever does gets a
// TGRecordSetMS in every respect but its class name, which its errors carry as their source.
#include "backends/sqlserver/GRecordSetMS.h"

namespace qz {

class TGRecordSetOraToSQL final : public TGRecordSetMS {
public:
    using TGRecordSetMS::TGRecordSetMS;
    const char* ClassName() const override { return "TGRecordSetOraToSQL"; }
    // Created alone by its coclass it fails: a recordset exists only over its database.
    static HRESULT CreateAlone(REFIID riid, void** ppv);
};

} // namespace qz
