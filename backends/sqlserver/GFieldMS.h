#pragma once
// TGFieldMS: an attribute field of a SQL Server recordset. It reads and writes the column at
// its position in the recordset's dataset, or, while the recordset's temporal edit object is
// active, the edit object's column of the same name.
//
// A write never fails towards GeoMedia: its reason goes to the recordset's FLastEditError,
// which the recordset's Update reports.
#include "core/fields/GFieldQZ.h"

#include <cstdint>

namespace qz {

namespace dac {
class Field;
}

class TGRecordSetDAC;

inline constexpr const char* cGetChunkNotImplemented = "GetChunk not implemented!";
inline constexpr const char* cAppendChunkNotImplemented = "AppendChunk not implemented!";

class TGFieldMS : public TGFieldQZ {
public:
    // MSFieldIndex: the column's position in RecordSet's dataset.
    TGFieldMS(TGDatabaseQZ* Database, int32_t MSFieldIndex, const TFieldBasicAtt& BasicAtt,
              TGRecordSetDAC* RecordSet);

    ole::Variant GetValue() override;
    void SetValue(const VARIANT& Value) override;
    ole::Variant GetChunk(int32_t Offset, int32_t Bytes) override;
    void AppendChunk(const VARIANT& Data) override;
    const char* ClassName() const override { return "TGFieldMS"; }

    int32_t MSFieldIndex() const { return FMSFieldIndex; }

protected:
    // The owning recordset; an error once it is gone.
    TGRecordSetDAC& RecordSet() const;
    // The column read: the active edit object's column of the name, else the dataset's
    // column at FMSFieldIndex; null when there is none.
    dac::Field* Column() const;
    // Reports through the database's error routine with roll-back.
    [[noreturn]] void RaiseErrorRollback(const std::string& Description) const;

    int32_t FMSFieldIndex;
};

} // namespace qz
