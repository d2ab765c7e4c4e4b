#pragma once
// NativeSpatialQuery: a recordset filtered by a spatial query the store evaluates itself,
// reached through a database's GetExtension("NativeSpatialQuery").
#include "platform/gdo/GRecordset.h"

namespace qz::gdo {

struct NativeSpatialQuery : IDispatch {
    QZ_INTERFACE(NativeSpatialQuery, IDispatch, "{657E65D1-80BB-11D2-BF81-006097C05C14}");
    QZ_DISPATCH(NativeSpatialQuery);
    virtual HRESULT raw_OpenRecordset(BSTR tableName, VARIANT filter, VARIANT geometryFieldName,
                                      VARIANT spatialQueryOperator, VARIANT distance, BSTR criteriaTableName,
                                      VARIANT criteriaFilter, VARIANT criteriaGeometryFieldName,
                                      VARIANT spatialFilterOperator, VARIANT spatialFilterGeometry,
                                      VARIANT type, VARIANT options,
                                      GRecordset** recordset) = 0; // kGdoBase + 0

protected:
    ~NativeSpatialQuery() = default;
};

} // namespace qz::gdo
