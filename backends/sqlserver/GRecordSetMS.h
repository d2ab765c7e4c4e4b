#pragma once
// TGRecordSetMS: the recordset over a SQL Server table or query. Open turns GeoMedia's
// request (table or SELECT text, spatial operator, filter geometry, geometry field) into one
// statement, opens it on a dataset and makes the field objects; cursor, bookmarks, editing
// and logging are those of TGRecordSetDAC.
//
// A filter's operator is one of the server's known spatial methods, chosen by number, and
// the geometry column is a bracket identifier: nothing of the request is pasted as SQL.
#include "core/recordsets/GRecordSetDAC.h"

#include <cstdint>
#include <string>

namespace qz {

class TSQLServer;

// The condition of a rectangle filter on Field: Op 1 STWithin, 3 STIntersects, any other
// Filter; the rectangle closed counter-clockwise from its lower left corner; coordinates
// with up to 15 significant digits and "." whatever the locale; a negative SRID as 0. A
// rectangle without area (of a point or a straight axis-parallel line) is sent as that
// point or line, since the server refuses an invalid polygon.
// The spatial methods a two-table query may name, with the comparison that may follow them
// ("=1", "= 'TRUE'", "< 10" after STDistance); 'TRUE' and 'FALSE' are sent as 1 and 0.
inline constexpr const char* cUnbekannterOperator = "Unknown spatial operator: ";
std::string SpatialRelation(const std::string& Operator);

// With an Alias, the field is that table's ("A.[GEOM]"), as a query of two tables needs.
std::string BuildSpatialFilter(const std::string& Field, int32_t Op, int32_t SRID, double XMin, double YMin,
                               double XMax, double YMax, const std::string& Alias = {});

class TGRecordSetMS : public TGRecordSetDAC {
public:
    TGRecordSetMS(TSQLServer* Database, const std::string& Name);
    const char* ClassName() const override { return "TGRecordSetMS"; }

    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;
    // A two-table spatial query: the rows of TableName whose geometry stands in the relation
    // SpatialQueryOperator ("STIntersects|=1") to a geometry of CriteriaTableName.
    void Open_NSQ(const std::string& TableName, const VARIANT& Filter, const VARIANT& GeometryFieldName,
                  const VARIANT& SpatialQueryOperator, const VARIANT& Distance,
                  const std::string& CriteriaTableName, const VARIANT& CriteriaFilter,
                  const VARIANT& CriteriaGeometryFieldName, const VARIANT& SpatialFilterOperator,
                  const VARIANT& SpatialFilterGeometry, const VARIANT& Type_,
                  const VARIANT& Options) override;
    // A geometry written but cancelled is no longer what the record reads.
    void CancelUpdate() override;

private:
    TSQLServer& MSDb() const;
    void CreateDACQuery();
    void ExpandGeomFieldList();
    void OpenDACQuery(bool Geometry, const std::string& Condition);
};

} // namespace qz
