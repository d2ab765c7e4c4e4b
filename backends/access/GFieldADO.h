#pragma once
// The fields of an Access recordset, read and written through the ADO recordset's fields:
// TGFieldADO for attribute columns, TGFieldADOGeom for geometry columns, whose values are
// GeoMedia geometry blobs as the warehouse stores them, handed through unchanged.
#include "core/fields/GFieldQZ.h"

#include <cstdint>
#include <string>

namespace qz {

namespace ado {
class Field;
}

class TGFieldADO : public TGFieldQZ {
public:
    // ADOFieldIndex: the column's position among the ADO recordset's fields.
    TGFieldADO(TGDatabaseQZ* Database, TRecordSetOwner* RecordSet, TGTableDefQZ* TableDef,
               const TFieldBasicAtt& BasicAtt, int32_t ADOFieldIndex);

    // Null for an empty, Null or error value. A decimal column gives a Long when its GDO type
    // is Long, else a Double, whatever the first row held; a Byte field a byte; any other
    // value as ADO delivers it.
    ole::Variant GetValue() override;
    // Ignored (successfully) when the field is not updatable, as an auto-number is not.
    void SetValue(const VARIANT& Value) override;
    // Reads on from where the last call stopped; Offset is not used.
    ole::Variant GetChunk(int32_t Offset, int32_t Bytes) override;
    void AppendChunk(const VARIANT& Data) override;
    const char* ClassName() const override { return "TGFieldADO"; }

    int32_t ADOFieldIndex() const { return FADOFieldIndex; }

protected:
    // The ADO field of the current row; fails for a field without a recordset.
    ado::Field& Column() const;

    int32_t FADOFieldIndex;
    int32_t FIsDec = 0;    // 0 not known yet, 1 a decimal column, -1 not
    bool FHasADORecordSet; // a table definition's field has none
};

class TGFieldADOGeom : public TGFieldADO {
public:
    // GeometryType is the GDO geometry type: 5 (graphics text) makes a graphics field (33),
    // any other a spatial field (32).
    TGFieldADOGeom(TGDatabaseQZ* Database, TRecordSetOwner* RecordSet, TGTableDefQZ* TableDef,
                   const TFieldBasicAtt& BasicAtt, int32_t GeometryType, const std::string& GUID,
                   int32_t ADOFieldIndex);

    // The stored blob, unchanged.
    ole::Variant GetValue() override;
    // The given blob, stored unchanged.
    void SetValue(const VARIANT& Value) override;
    const char* ClassName() const override { return "TGFieldADOGeom"; }
};

} // namespace qz
