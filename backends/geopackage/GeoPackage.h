#pragma once
// TGeoPackage: the database class behind "QZGDO.GeoPackage", over a GeoPackage file.
#include "core/GDatabaseQZ.h"

namespace qz {

class TGeoPackage : public TGDatabaseQZ {
public:
    TGeoPackage();
    const char* ClassName() const override { return "TGeoPackage"; }
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IGeoPackage::kIid; }
};

} // namespace qz
