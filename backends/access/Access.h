#pragma once
// TAccess: the database class behind "QZGDO.Access", over an Access warehouse.
#include "backends/access/GDatabaseADO.h"

namespace qz {

class TAccess : public TGDatabaseADO {
public:
    TAccess();
    const char* ClassName() const override { return "TAccess"; }
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IAccess::kIid; }
};

} // namespace qz
