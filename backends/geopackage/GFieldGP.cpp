#include "backends/geopackage/GFieldGP.h"

#include "backends/geopackage/GRecordSetGP.h"
#include "core/database/GDatabaseQZ.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/TypedText.h"
#include "core/recordsets/GFieldVT.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/Query.h"
#include "platform/dac/values/DateText.h"
#include "platform/dac/values/DbValue.h"
#include "platform/dac/values/FieldKind.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <typeinfo>

namespace qz {

namespace {

bool IsNumberType(int32_t GdoType) {
    return GdoType >= gdo::GdoType::Boolean && GdoType <= gdo::GdoType::Double;
}

// A stored text as a message shows it: in quotes, a long one shortened.
std::string Shown(const std::string& Text) {
    constexpr std::size_t kShown = 40;
    return "'" + (Text.size() <= kShown ? Text : Text.substr(0, kShown) + "...") + "'";
}

[[noreturn]] void Unreadable(const dac::DbValue& Stored, const std::string& Column, const char* Expected) {
    const std::string what = Stored.type() == dac::DbValue::Type::Bytes
                                 ? "Der Binärwert (" + std::to_string(Stored.TextValue().size()) + " Bytes)"
                                 : "Der Wert " + Shown(Stored.TextValue());
    throw EConvertError(what + " in Spalte " + Column + " ist " + Expected);
}

// The stored value as a field of GDO type GdoType reads it. SQLite keeps a text in a column of
// a numeric type only when it does not read as a number, and other writers put anything
// anywhere: a text is read as a number only when it is one written whole (or, for a Boolean,
// TRUE or FALSE), as a date only when it is one. Any other text, and bytes, are no value of
// the field's type and raise EConvertError, never passing for 0 or for the text itself.
dac::DbValue Readable(const dac::DbValue& Stored, int32_t GdoType, const std::string& Column) {
    const bool number = IsNumberType(GdoType);
    if (!number && GdoType != gdo::GdoType::Date) return Stored;
    if (Stored.type() == dac::DbValue::Type::Bytes)
        Unreadable(Stored, Column, number ? "keine Zahl" : "kein Datum");
    if (Stored.type() != dac::DbValue::Type::Text) return Stored;
    const std::string& text = Stored.TextValue();
    if (!number) {
        double date = 0;
        if (dac::ParseDateText(text, date)) return dac::DbValue::Float(date);
        // A date in the form of the process's settings, as the data server has read it.
        ole::Variant converted;
        const ole::Variant given = ole::Variant::FromString(text);
        if (SUCCEEDED(VariantChangeType(&converted, &given, 0, VT_DATE)))
            return dac::DbValue::Float(converted.date);
        Unreadable(Stored, Column, "kein Datum");
    }
    if (GdoType == gdo::GdoType::Boolean) {
        if (rtl::AnsiSameText(text, "TRUE")) return dac::DbValue::Int(1);
        if (rtl::AnsiSameText(text, "FALSE")) return dac::DbValue::Int(0);
    }
    try {
        return dac::DbValue::Int(Stored.AsInt64());
    } catch (const EConvertError&) {
    }
    try {
        const double value = Stored.AsDouble();
        if (std::isfinite(value)) return dac::DbValue::Float(value);
    } catch (const EConvertError&) {
    }
    Unreadable(Stored, Column, GdoType == gdo::GdoType::Boolean ? "kein Wahrheitswert" : "keine Zahl");
}

} // namespace

TGFieldGP::TGFieldGP(TGDatabaseQZ* Database, int32_t GPFieldIndex, const TFieldBasicAtt& BasicAtt,
                     TGTableDefQZ* TableDef, TRecordSetOwner* RecordSet)
    : TGFieldQZ(Database, RecordSet, TableDef, BasicAtt), FGPFieldIndex(GPFieldIndex),
      FDACRecordSet(dynamic_cast<TGRecordSetDAC*>(RecordSet)) {}

TGRecordSetDAC* TGFieldGP::GPRecordSet() const {
    FRecordSet.Get(); // fails once the recordset is gone
    return FDACRecordSet;
}

dac::Field* TGFieldGP::Column() const {
    return ColumnOf(GPRecordSet());
}

dac::Field* TGFieldGP::ColumnOf(TGRecordSetDAC* rs) const {
    dac::Query* q = rs ? rs->Query() : nullptr;
    if (!q || FGPFieldIndex < 0 || static_cast<std::size_t>(FGPFieldIndex) >= q->FieldCount()) return nullptr;
    return &q->Fields(static_cast<std::size_t>(FGPFieldIndex));
}

ole::Variant TGFieldGP::GetValue() {
    TGRecordSetDAC* rs = GPRecordSet();
    if (!rs) return TGFieldQZ::GetValue();
    try {
        const dac::Field* column = ColumnOf(rs);
        if (!column) return ole::Variant::Null();
        // The value where the row holds it: a text goes into the Variant with no other copy.
        const dac::CellView view = column->View();
        if (view.type == dac::DbValue::Type::Null) return ole::Variant::Null();
        if (FType == gdo::GdoType::Text || FType == gdo::GdoType::Memo)
            return view.type == dac::DbValue::Type::Text ? ole::Variant::FromString(view.s)
                                                         : ole::Variant::FromString(column->AsString());
        // A number stands as stored, read where the row holds it; a text or bytes in a number
        // or date column must read as one.
        if (view.type == dac::DbValue::Type::Int || view.type == dac::DbValue::Type::Float)
            return ReadableValue(view, column->Def().kind);
        const dac::DbValue read = Readable(column->AsDbValue(), FType, column->FieldName());
        return ReadableValue(dac::CellView::Of(read), column->Def().kind);
    } catch (const std::exception& e) {
        Report(e.what());
    }
}

TCellReader TGFieldGP::CellReader() {
    if (typeid(*this) != typeid(TGFieldGP)) return {};
    TGRecordSetDAC* rs = GPRecordSet();
    const dac::Field* column = rs ? ColumnOf(rs) : nullptr;
    if (!column) return {};
    TCellReader reader{&column->Owner(), column->Index(), {}};
    dac::PlainCells& plain = reader.Plain;
    if (FType == gdo::GdoType::Text || FType == gdo::GdoType::Memo) {
        plain.text = true;
        return reader;
    }
    switch (FType) {
    case gdo::GdoType::Boolean:
    case gdo::GdoType::Byte:
    case gdo::GdoType::Integer:
    case gdo::GdoType::Currency:
    case gdo::GdoType::Single: return reader; // every number converted to the type
    default: break;
    }
    // As ReadableValue and the column's own Variant hand them over.
    const dac::FieldKind kind = column->Def().kind;
    if (dac::FieldKindVarType(kind) == VT_I4)
        plain.integer = dac::PlainCells::Integer::AsI4IfFits;
    else if (kind == dac::FieldKind::LargeInt || kind == dac::FieldKind::Unknown)
        plain.integer = dac::PlainCells::Integer::AsI8;
    plain.real =
        FType == gdo::GdoType::Double || kind == dac::FieldKind::Float || kind == dac::FieldKind::Unknown;
    return reader;
}

ole::Variant TGFieldGP::ReadableValue(const dac::CellView& Cell, dac::FieldKind Kind) const {
    switch (FType) {
    case gdo::GdoType::Boolean:
    case gdo::GdoType::Byte:
    case gdo::GdoType::Integer:
    case gdo::GdoType::Currency:
    case gdo::GdoType::Single: return GdoTypedValue(Cell, Kind, FType);
    case gdo::GdoType::Double:
        // A real in a column declared INTEGER is handed over as it is, not rounded.
        if (Cell.type == dac::DbValue::Type::Float) return ole::Variant::FromR8(Cell.d);
        break;
    default: break;
    }
    // The usual link and key field: a column read as a 32-bit integer holding a value that
    // fits, handed over as the conversion of the stored 64-bit value would hand it.
    if (Cell.type == dac::DbValue::Type::Int && dac::FieldKindVarType(Kind) == VT_I4 && Cell.i >= INT32_MIN &&
        Cell.i <= INT32_MAX)
        return ole::Variant::FromI4(static_cast<int32_t>(Cell.i));
    return GdoTypedValue(Cell, Kind, FType);
}

bool TGFieldGP::TakesKey(TGRecordSetDAC* RecordSet) const {
    const auto* gp = dynamic_cast<const TGRecordSetGP*>(RecordSet);
    return gp && gp->TakesKeyOnInsert(FGPFieldIndex);
}

void TGFieldGP::SetValue(const VARIANT& Value) {
    TGRecordSetDAC* rs = GPRecordSet();
    if (!rs) return TGFieldQZ::SetValue(Value);
    try {
        rs->CheckEdit();
        if (!FDataUpdatable && !TakesKey(rs)) return;
        if (dac::Field* column = Column()) SetTypedValue(*column, Value, FName, FType);
    } catch (const std::exception& e) {
        rs->SetLastEditError(e.what());
    }
}

ole::Variant TGFieldGP::GetChunk(int32_t, int32_t) {
    Report(cGetChunkNotImplemented);
}

void TGFieldGP::AppendChunk(const VARIANT&) {
    Report(cAppendChunkNotImplemented);
}

void TGFieldGP::Report(const std::string& Description) const {
    FDatabase->RaiseError(-1, Description, ClassName(), true);
}

} // namespace qz
