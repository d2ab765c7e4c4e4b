#pragma once
// TOracleMDSYS: the database class behind "QZGDO.OracleMDSYS", the object model read
// through MDSYS's own metadata.
#include "backends/oracle/OracleO.h"

namespace qz {

class TOracleMDSYS : public TOracleO {
public:
    TOracleMDSYS();
    const char* ClassName() const override { return "TOracleMDSYS"; }

protected:
    // IOracleMDSYS derives from IOracleO: both ids answer.
    void* QueryExtra(REFIID riid) override;
};

} // namespace qz
