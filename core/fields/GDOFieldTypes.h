#pragma once
// The translation between the stores' column types and GDO's field types: a store's column
// to GDO type, size and attributes (one routine per kind of store), a GDO field to the
// column text of CREATE TABLE and ALTER TABLE (one routine per SQL dialect), and the lookup
// of a field by name in the field collections of GDO, ADO and the datasets.
#include "core/metadata/MetadataRecords.h"
#include "platform/ado/Field.h"
#include "platform/dac/DataSet.h"
#include "platform/gdo/GField.h"

#include <cstdint>
#include <string>

namespace qz {

// A column as GDO sees it: GDO type code, size and attribute bits (platform/gdo/GdoTypes.h).
struct TGDOFieldType {
    int32_t Type = 0;
    int32_t Size = 0;
    int32_t Attributes = 0;
    friend bool operator==(const TGDOFieldType&, const TGDOFieldType&) = default;
};

// A column's description for the field constructor: named Name as its source field is, typed
// as the store's mapper gave it, and updatable as its attributes say.
TFieldBasicAtt FieldBasicAtt(std::string Name, std::string SourceDatabase, std::string SourceTable,
                             const TGDOFieldType& Type);

// An Access column. The provider property ISAUTOINCREMENT marks an auto-increment field; a
// field without it counts as updatable.
TGDOFieldType GetGDOFieldTypeADO(const ado::Field& Field);
// A SQL Server column, and every column of the in-memory metadata tables.
TGDOFieldType GetGDOFieldTypeMS(const dac::Field& Field);
// A GeoPackage column: as GetGDOFieldTypeMS, except that text is always a memo of 4000
// characters and the table's INTEGER PRIMARY KEY is a Long; a generated column is not updatable.
TGDOFieldType GetGDOFieldTypeGP(const dac::Field& Field);
// An Oracle column, by the data kind the Oracle back ends determine for it.
TGDOFieldType GetGDOFieldTypeOra(const dac::Field& Field, dac::FieldKind DataType);

// The Variant a field of GDO type GdoType answers for a dataset cell that reads as that type
// (Cell, of a column of kind Kind; a back end makes it so first): Null for null; Boolean,
// byte, 16-bit integer, currency and single as those Variant types; any other type as the
// column's own Variant (dac::ValueToVariant). A value the type cannot hold fails with
// EConvertError or EVariantError.
ole::Variant GdoTypedValue(const dac::CellView& Cell, dac::FieldKind Kind, int32_t GdoType);

// The same for a dataset column as the Oracle and SQL Server fields read it (nothing or a
// null value: Null): Boolean, byte, 16-bit integer, currency (rounded to the nearest
// ten-thousandth) and single as those Variant types; any other type as the column's own
// Variant (dac::Field::Value). A value the type cannot hold fails as GdoTypedValue does.
ole::Variant GdoColumnValue(const dac::Field* Column, int32_t GdoType);

// A GDO field as one item of a column list: its name (quoted where it is no plain
// identifier), the dialect's type and the NOT NULL, identity and DEFAULT clauses. The
// field's properties are read through the interface; a failing property raises
// EOleException, and a field without a name raises EConvertError.
std::string GetFeldDefinitionMS(gdo::GField* Field);
std::string GetFeldDefinitionGP(gdo::GField* Field);
std::string GetFeldDefinitionOra(gdo::GField* Field);

// The 0-based position of the first field named exactly `Name` (letter case counts); -1
// when there is none.
int32_t GetGFieldIndex(gdo::GFields* Fields, const std::string& Name);
int32_t GetADOFieldIndex(const ado::Fields& Fields, const std::string& Name);
int32_t GetTFieldIndex(dac::DataSet& DataSet, const std::string& Name);

} // namespace qz
