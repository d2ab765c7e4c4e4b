#pragma once
// The recordsets of the Oracle data servers. TGRecordSetOra holds the common part of Open:
// the dataset, the key and geometry field names and the select list. TGRecordSetOraO, the
// recordset of the object-model servers, leaves the geometry column out of its select (its
// field reads it through a blob cache), turns GeoMedia's spatial filter into an Oracle
// Spatial predicate against a window rectangle, and numbers new rows from the key's
// sequence; cursor, bookmarks, editing and logging are those of TGRecordSetDAC.
//
// Only the window's numbers reach the SQL text (written with "." whatever the locale, and
// read back exactly); names go through Oracle's quoting.
#include "core/GRecordSetDAC.h"

#include <cstdint>
#include <string>

namespace qz {

class TGDatabaseOra;
class TOracleO;

// The predicate of a window filter on GeomField: Op 1 SDO_RELATE inside, 3 SDO_RELATE
// anyinteract, any other SDO_FILTER; SRID NULL when not above 0.
std::string OraWindowPredicate(const std::string& GeomField, int32_t Op, int32_t SRID, double XMin,
                               double YMin, double XMax, double YMax);
// Removes the items of a select list that name Column (letter case ignored, quoted or
// qualified by an alias); true when one went. Items that only contain the name stay.
bool RemoveSelectItem(const std::string& Column, std::string& List);

class TGRecordSetOra : public TGRecordSetDAC {
public:
    TGRecordSetOra(TGDatabaseOra* Database, const std::string& Name);
    const char* ClassName() const override { return "TGRecordSetOra"; }

    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;

protected:
    TGDatabaseOra& OraDb() const;
};

class TGRecordSetOraO : public TGRecordSetOra {
public:
    TGRecordSetOraO(TOracleO* Database, const std::string& Name);
    const char* ClassName() const override { return "TGRecordSetOraO"; }

    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;
    void AddNew() override;
    // The geometry set on the row is no longer what it reads.
    void CancelUpdate() override;
    void Update() override;

private:
    TOracleO& ODb() const;
    void CancelLastGeom();
};

} // namespace qz
