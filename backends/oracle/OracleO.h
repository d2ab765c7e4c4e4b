#pragma once
// TOracleO: the database class behind "QZGDO.OracleO", Oracle Spatial's object model.
#include "backends/oracle/GDatabaseOra.h"

namespace qz {

class TOracleO : public TGDatabaseOra {
public:
    TOracleO();
    const char* ClassName() const override { return "TOracleO"; }

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IOracleO::kIid; }
};

} // namespace qz
