#pragma once
// TGFieldGP: an attribute column of a GeoPackage recordset, read and written straight
// through the recordset's query. A table definition's field of the same kind has no
// recordset and answers no value.
#include "core/fields/GFieldQZ.h"

#include <cstdint>

namespace qz {

namespace dac {
class Field;
struct CellView;
enum class FieldKind;
} // namespace dac

class TGRecordSetDAC;

class TGFieldGP : public TGFieldQZ {
public:
    // GPFieldIndex: the column's 0-based position in the recordset's query.
    TGFieldGP(TGDatabaseQZ* Database, int32_t GPFieldIndex, const TFieldBasicAtt& BasicAtt,
              TGTableDefQZ* TableDef, TRecordSetOwner* RecordSet);

    // Null for a null column; else by the GDO type: Boolean, byte, 16-bit integer, currency,
    // single and text as those Variant types, any other type the column's own Variant.
    ole::Variant GetValue() override;
    // The column, for the values GetValue hands over as the column holds them: null, text of
    // a text field, and the numbers that need no conversion for the field's type. A subclass
    // reading its values otherwise offers none.
    TCellReader CellReader() override;
    // A failure is kept as the recordset's edit error, so that the next Update fails with
    // it; the call itself succeeds. A field that is not updatable ignores the value, but for
    // the table's integer key of a row being added (TGRecordSetGP::TakesKeyOnInsert).
    void SetValue(const VARIANT& Value) override;
    ole::Variant GetChunk(int32_t Offset, int32_t Bytes) override;
    void AppendChunk(const VARIANT& Data) override;
    const char* ClassName() const override { return "TGFieldGP"; }

    int32_t GPFieldIndex() const { return FGPFieldIndex; }

protected:
    // The recordset over a query; null for a table definition's field.
    TGRecordSetDAC* GPRecordSet() const;
    // The query's column; null when there is none.
    dac::Field* Column() const;
    // The column of that recordset's query, for a caller that already has the recordset.
    dac::Field* ColumnOf(TGRecordSetDAC* RecordSet) const;
    // Through the database's error routine, the data server's own transaction rolled back.
    [[noreturn]] void Report(const std::string& Description) const;

    int32_t FGPFieldIndex;

private:
    // The recordset's row being added takes this field's value as its key.
    bool TakesKey(TGRecordSetDAC* RecordSet) const;
    // The Variant of a stored value that reads as the field's GDO type (Cell, of a column of
    // kind Kind).
    ole::Variant ReadableValue(const dac::CellView& Cell, dac::FieldKind Kind) const;
    // The recordset as the data-access recordset it is, found once (FRecordSet watches its life).
    TGRecordSetDAC* FDACRecordSet = nullptr;
};

} // namespace qz
