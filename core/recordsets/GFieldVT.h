#pragma once
// TGFieldVT: a field of an in-memory metadata recordset (TGRecordSetVT). It reads and writes
// its column of the recordset's current table, found by position whenever it is used, so it
// follows the recordset when that switches between its filtered copy and the database's
// table. Values come in the Variant type of the field's GDO type.
#include "core/base/OwnerRef.h"
#include "core/fields/GFieldQZ.h"

#include <cstdint>

namespace qz {

namespace dac {
class Field;
} // namespace dac

class TGRecordSetVT;

inline constexpr const char* cGetChunkNotImplemented = "GetChunk not implemented!";
inline constexpr const char* cAppendChunkNotImplemented = "AppendChunk not implemented!";

class TGFieldVT final : public TGFieldQZ {
public:
    // VTFieldIndex: the column's 0-based position in the recordset's table.
    TGFieldVT(TDatabaseOwner* Database, int32_t VTFieldIndex, const TFieldBasicAtt& BasicAtt,
              TGTableDefQZ* TableDef, TGRecordSetVT* RecordSet);
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    // Null for a null column; else by the GDO type: Boolean, byte, 16-bit integer, currency
    // and single as those Variant types, any other type the column's own Variant.
    ole::Variant GetValue() override;
    // Assigned inside the recordset's pending edit or insert; a field that is not updatable
    // keeps a value its column already holds (and the call succeeds).
    void SetValue(const VARIANT& Value) override;
    ole::Variant GetChunk(int32_t Offset, int32_t Bytes) override;
    void AppendChunk(const VARIANT& Data) override;
    const char* ClassName() const override { return "TGFieldVT"; }

    int32_t VTFieldIndex() const { return FVTFieldIndex; }

private:
    dac::Field& Column() const;
    // Through the database's error routine, the data server's own transaction rolled back.
    [[noreturn]] void Report(const std::string& Description) const;

    int32_t FVTFieldIndex;
    OwnerRef<TGRecordSetVT> FVTRecordSet;
};

} // namespace qz
