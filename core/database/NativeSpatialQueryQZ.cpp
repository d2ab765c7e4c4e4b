/*
 * Implements the NativeSpatialQuery extension object for a database. It keeps a reference to the
 * database that owns it. Its OpenRecordset passes straight to that database's NSQ_OpenRecordset:
 * the two table names are converted from BSTR to UTF-8, and every other argument goes on as
 * received.
 */
#include "core/database/NativeSpatialQueryQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "platform/ole/values/Bstr.h"

namespace qz {

TNativeSpatialQueryQZ::TNativeSpatialQueryQZ(TDatabaseOwner* db) : FDatabase(db) {}

// The object only exists as its database's extension, so a request to create it alone is refused
// through RefuseCreateAlone.
HRESULT TNativeSpatialQueryQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

HRESULT TNativeSpatialQueryQZ::raw_OpenRecordset(BSTR tableName, VARIANT filter, VARIANT geometryFieldName,
                                                 VARIANT spatialQueryOperator, VARIANT distance,
                                                 BSTR criteriaTableName, VARIANT criteriaFilter,
                                                 VARIANT criteriaGeometryFieldName,
                                                 VARIANT spatialFilterOperator, VARIANT spatialFilterGeometry,
                                                 VARIANT type, VARIANT options, gdo::GRecordset** recordset) {
    // The recordset is detached into the out parameter, so the caller receives the reference and
    // must release it.
    return ole::ComBoundary(kProgID, [&] {
        *recordset =
            FDatabase
                ->NSQ_OpenRecordset(ole::Utf8FromBstr(tableName), filter, geometryFieldName,
                                    spatialQueryOperator, distance, ole::Utf8FromBstr(criteriaTableName),
                                    criteriaFilter, criteriaGeometryFieldName, spatialFilterOperator,
                                    spatialFilterGeometry, type, options)
                .Detach();
    });
}

} // namespace qz
