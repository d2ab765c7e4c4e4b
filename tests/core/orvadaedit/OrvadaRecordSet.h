#pragma once
// The recordset a SQL Server or Oracle back end opens over a temporal view, for the tests:
// its Open does what theirs does (query, refresh statement, bookmark cache, key, the
// edit-view test of the identifier record, record count, fields), and its fields read and
// write through the temporal edit object as theirs do. Everything else is the recordset
// over a data-access dataset itself.
#include "core/fields/GFieldQZ.h"
#include "core/recordsets/GRecordSetDAC.h"

#include <string>

namespace qz::test {

class TOrvadaTestDatabase;

class TOrvadaTestRecordSet final : public TGRecordSetDAC {
public:
    TOrvadaTestRecordSet(TOrvadaTestDatabase* Database, const std::string& View);
    const char* ClassName() const override { return "TOrvadaTestRecordSet"; }
    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;
};

// A column of the view. Reading: the edit object's row while it has one, else the
// recordset's. Writing: an attribute goes into the edit object's attribute row (which
// then knows an attribute changed); the geometry column into its geometry row.
class TOrvadaTestField final : public TGFieldQZ {
public:
    TOrvadaTestField(TGDatabaseQZ* Database, TOrvadaTestRecordSet* RecordSet, const TFieldBasicAtt& BasicAtt,
                     std::size_t Column, bool Geometry);
    ole::Variant GetValue() override;
    void SetValue(const VARIANT& Value) override;
    const char* ClassName() const override { return "TOrvadaTestField"; }

private:
    TOrvadaTestRecordSet* recordSet_;
    std::size_t column_;
    bool geometry_;
};

} // namespace qz::test
