#pragma once
// TNativeSpatialQueryQZ: what GeoMedia gets from a database's
// GetExtension("NativeSpatialQuery") to open a recordset whose spatial query the store
// evaluates itself. It hands the request, unchanged, to its database's NSQ_OpenRecordset.
#include "core/base/OwnerRef.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "typelibs/QZGDO_TLB.h"

namespace qz {

class TDatabaseOwner;

// NativeSpatialQuery comes first, so that IDispatch answers with its OpenRecordset;
// INativeSpatialQueryQZ adds no member.
class TNativeSpatialQueryQZ final
    : public ole::ComObject<TNativeSpatialQueryQZ, gdo::NativeSpatialQuery, QZGDO_TLB::INativeSpatialQueryQZ,
                            ISupportErrorInfo>,
      public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.NativeSpatialQueryQZ";

    explicit TNativeSpatialQueryQZ(TDatabaseOwner* db);
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    HRESULT raw_OpenRecordset(BSTR tableName, VARIANT filter, VARIANT geometryFieldName,
                              VARIANT spatialQueryOperator, VARIANT distance, BSTR criteriaTableName,
                              VARIANT criteriaFilter, VARIANT criteriaGeometryFieldName,
                              VARIANT spatialFilterOperator, VARIANT spatialFilterGeometry, VARIANT type,
                              VARIANT options, gdo::GRecordset** recordset) override;

private:
    OwnerRef<TDatabaseOwner> FDatabase;
};

} // namespace qz
