#pragma once
// TOracleR: the database class behind "QZGDO.OracleR", Oracle's relational model.
#include "backends/oracle/GDatabaseOra.h"

namespace qz {

class TOracleR : public TGDatabaseOra {
public:
    TOracleR();
    const char* ClassName() const override { return "TOracleR"; }
    // The relational model is not there yet: opening fails saying so.
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IOracleR::kIid; }
};

} // namespace qz
