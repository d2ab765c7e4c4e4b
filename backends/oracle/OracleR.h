#pragma once
// TOracleR: the database class behind "QZGDO.OracleR", Oracle's relational model.
#include "backends/oracle/GDatabaseOra.h"

namespace qz {

class TOracleR : public TGDatabaseOra {
public:
    TOracleR();
    const char* ClassName() const override { return "TOracleR"; }

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IOracleR::kIid; }
};

} // namespace qz
