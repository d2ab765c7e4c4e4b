#include "core/fields/GDOFieldTypes.h"

#include "core/base/SQLNames.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/util/StringDatei.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/ado/AdoTypes.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Numbers.h"

#include <cmath>

namespace qz {

namespace {

namespace T = gdo::GdoType;
namespace A = gdo::GdoAttribute;

constexpr int32_t kFixed = A::FixedField | A::UpdatableField;       // 33
constexpr int32_t kVariable = A::VariableField | A::UpdatableField; // 34
constexpr TGDOFieldType kLongBinary{T::LongBinary, 0, kVariable};

// The largest text SQL Server and Oracle keep in a sized character column.
constexpr int32_t kMaxSizedText = 4000;

// Kinds shared by the SQL Server, GeoPackage and in-memory columns. GDO has no 64-bit
// integer: a large integer is a Double, which holds every value up to 2^53 exactly where a
// Long would cut it, as the Access mapping does for big integers.
TGDOFieldType FromKind(const dac::Field& Field, dac::FieldKind Kind) {
    switch (Kind) {
    case dac::FieldKind::String:
    case dac::FieldKind::WideString:
    case dac::FieldKind::Memo:
        return {Field.Size() < 256 ? T::Text : T::Memo, static_cast<int32_t>(Field.Size()), kVariable};
    case dac::FieldKind::SmallInt:
    case dac::FieldKind::Word: return {T::Integer, 2, kFixed};
    case dac::FieldKind::Integer: return {T::Long, 4, kFixed};
    case dac::FieldKind::LargeInt: return {T::Double, 8, kFixed};
    case dac::FieldKind::Boolean: return {T::Boolean, 1, kFixed};
    case dac::FieldKind::Float: return {T::Double, 8, kFixed};
    case dac::FieldKind::Currency: return {T::Currency, 8, kFixed};
    case dac::FieldKind::Date:
    case dac::FieldKind::Time:
    case dac::FieldKind::DateTime: return {T::Date, 8, kFixed};
    case dac::FieldKind::Guid:
        // Only the row GUID that replication maintains may be written.
        return {T::Guid, static_cast<int32_t>(Field.Size()),
                rtl::AnsiUpperCase(Field.FieldName()) == "ROWGUID" ? kFixed : A::FixedField};
    case dac::FieldKind::Byte: return {T::Byte, 1, kFixed};
    default: return kLongBinary;
    }
}

TGDOFieldType FromDataSetKind(const dac::Field& Field) {
    return FromKind(Field, Field.DataType());
}

// ---- column definitions ---------------------------------------------------------

// What the column texts read of a GDO field.
struct FieldProps {
    std::string Name;
    int32_t Type = 0;
    int32_t Size = 0;
    int32_t Attributes = 0;
    bool Required = false;
    std::string DefaultValue;
    bool AutoIncrement() const { return gdo::IsAutoIncrAttribute(Attributes); }
};

FieldProps ReadField(gdo::GField* Field) {
    FieldProps p;
    ole::Bstr text;
    ole::OleCheck(Field->get_Name(text.out()));
    p.Name = text.utf8();
    SHORT type = 0;
    ole::OleCheck(Field->get_Type(&type));
    p.Type = type;
    LONG value = 0;
    ole::OleCheck(Field->get_Size(&value));
    p.Size = value;
    ole::OleCheck(Field->get_Attributes(&value));
    p.Attributes = value;
    VARIANT_BOOL required = VARIANT_FALSE;
    ole::OleCheck(Field->get_Required(&required));
    p.Required = required != VARIANT_FALSE;
    ole::OleCheck(Field->get_DefaultValue(text.out()));
    p.DefaultValue = text.utf8();
    return p;
}

// The default as an SQL string literal, so that no default text can end the statement.
std::string DefaultClause(const FieldProps& p) {
    if (p.DefaultValue.empty()) return {};
    return " DEFAULT '" + ErsetzeText(p.DefaultValue, "'", "''") + "'";
}

std::string SizeText(int32_t size) {
    return rtl::IntToStr(size);
}

std::string TypeMS(const FieldProps& p) {
    switch (p.Type) {
    case T::Boolean: return " SMALLINT";
    case T::Byte: return " TINYINT";
    case T::Integer: return " SMALLINT";
    case T::Long: return " INT";
    case T::Currency: return " MONEY";
    case T::Single: return " REAL";
    case T::Double: return " FLOAT";
    // DATE would drop the time of day. DATETIME keeps it and is read as a date and time
    // by every provider the connection may use, the oldest OLE DB one included, which
    // hands DATETIME2 over as text.
    case T::Date: return " DATETIME";
    case T::Text:
        return p.Size > 0 && p.Size <= kMaxSizedText ? " NVARCHAR(" + SizeText(p.Size) + ")"
                                                     : " NVARCHAR(max)";
    case T::LongBinary: return " VARBINARY(max)";
    case T::Memo: return " NVARCHAR(max)";
    case T::Guid: return " UNIQUEIDENTIFIER";
    case T::SpatialGeometry:
    case T::GraphicGeometry: return " GEOMETRY";
    default: return {};
    }
}

// The types are the GeoPackage standard's, chosen so that a column reads back as the GDO
// type it was made for: the standard's INTEGER is 64 bits wide and FLOAT 32 bits, so
// Long is MEDIUMINT, Double is DOUBLE, and a date keeps its time as DATETIME.
std::string TypeGP(const FieldProps& p, gdo::GField* Field) {
    switch (p.Type) {
    case T::Boolean: return " BOOLEAN";
    case T::Byte: return " SMALLINT"; // TINYINT ends at 127
    case T::Integer: return " SMALLINT";
    case T::Long: return " MEDIUMINT";
    case T::Currency: return " DOUBLE";
    case T::Single: return " FLOAT";
    case T::Double: return " DOUBLE";
    case T::Date: return " DATETIME";
    case T::Text:
    case T::Memo:
    case T::Guid: return " TEXT";
    case T::LongBinary: return " BLOB";
    case T::SpatialGeometry: {
        LONG subType = 0;
        ole::OleCheck(Field->get_SubType(&subType));
        const std::string name = GetMultiGeometryTypeName(subType, false, false);
        return name.empty() ? std::string() : " " + name;
    }
    case T::GraphicGeometry: return " GEOMETRY";
    default: return {};
    }
}

std::string OraCharacters(int32_t size) {
    return size > 0 && size <= kMaxSizedText ? " VARCHAR2(" + SizeText(size) + ")" : " CLOB";
}

std::string TypeOra(const FieldProps& p) {
    switch (p.Type) {
    case T::Boolean: return " NUMBER(1,0)";
    case T::Byte: return " NUMBER(3,0)";
    case T::Integer: return " NUMBER(5,0)";
    case T::Long: return " NUMBER(10,0)";
    case T::Currency: return OraCharacters(p.Size);
    case T::Single:
    case T::Double: return " FLOAT";
    case T::Date: return " DATE";
    case T::Text: return OraCharacters(p.Size);
    case T::LongBinary: return " BLOB";
    case T::Memo: return " CLOB";
    case T::Guid: return " VARCHAR2(32)";
    case T::SpatialGeometry:
    case T::GraphicGeometry: return " MDSYS.SDO_GEOMETRY";
    default: return {};
    }
}

} // namespace

TFieldBasicAtt FieldBasicAtt(std::string Name, std::string SourceDatabase, std::string SourceTable,
                             const TGDOFieldType& Type) {
    TFieldBasicAtt att;
    att.SourceField = Name;
    att.Name = std::move(Name);
    att.SourceDatabase = std::move(SourceDatabase);
    att.SourceTable = std::move(SourceTable);
    att.FieldType = Type.Type;
    att.FieldSize = Type.Size;
    att.FieldAttributes = Type.Attributes;
    att.FieldDataUpdatable = gdo::IsUpdatableAttribute(Type.Attributes);
    return att;
}

TGDOFieldType GetGDOFieldTypeADO(const ado::Field& Field) {
    TGDOFieldType t;
    int32_t base = A::FixedField;
    switch (Field.Type()) {
    case ado::adSmallInt:
    case ado::adTinyInt:
    case ado::adUnsignedSmallInt: t = {T::Integer, 2, 0}; break;
    case ado::adInteger:
    case ado::adUnsignedInt: t = {T::Long, 4, 0}; break;
    case ado::adSingle: t = {T::Single, 4, 0}; break;
    case ado::adDouble:
    case ado::adDecimal:
    case ado::adBigInt:
    case ado::adUnsignedBigInt: t = {T::Double, 8, 0}; break;
    case ado::adCurrency: t = {T::Currency, 8, 0}; break;
    case ado::adDate:
    case ado::adDBDate:
    case ado::adDBTime:
    case ado::adDBTimeStamp: t = {T::Date, 8, 0}; break;
    case ado::adBSTR:
    case ado::adChar:
    case ado::adWChar:
    case ado::adVarChar:
    case ado::adLongVarChar:
    case ado::adVarWChar:
    case ado::adLongVarWChar:
        t = {Field.DefinedSize() <= 255 ? T::Text : T::Memo, Field.DefinedSize(), 0};
        base = A::VariableField;
        break;
    case ado::adBoolean: t = {T::Boolean, 1, 0}; break;
    case ado::adUnsignedTinyInt: t = {T::Byte, 1, 0}; break;
    case ado::adGUID: t = {T::Guid, 38, 0}; break;
    case ado::adNumeric:
    case ado::adVarNumeric:
        // A whole number of ten digits or more does not fit a Long either.
        t = Field.NumericScale() > 0 || Field.Precision() > 9 ? TGDOFieldType{T::Double, 8, 0}
                                                              : TGDOFieldType{T::Long, 4, 0};
        break;
    default:
        t = {T::LongBinary, 0, 0};
        base = A::VariableField;
        break;
    }
    bool autoIncrement = false;
    try {
        const ole::Variant& v = Field.Properties().Item("ISAUTOINCREMENT").Value;
        autoIncrement = v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE;
    } catch (const Exception&) {
        // A provider that does not know the property has no auto-increment fields.
    }
    t.Attributes = base + (autoIncrement ? A::AutoIncrField : A::UpdatableField);
    return t;
}

TGDOFieldType GetGDOFieldTypeMS(const dac::Field& Field) {
    return FromDataSetKind(Field);
}

TGDOFieldType GetGDOFieldTypeGP(const dac::Field& Field) {
    TGDOFieldType t;
    if (dac::IsTextKind(Field.DataType()) && Field.DataType() != dac::FieldKind::Guid)
        t = {T::Memo, 4000, kVariable};
    // The row id is the table's key, which the back end keeps as a Long auto-increment field.
    else if (Field.DataType() == dac::FieldKind::LargeInt && Field.Def().rowIdAlias)
        t = {T::Long, 4, kFixed};
    else
        t = FromDataSetKind(Field);
    // A generated column is computed by SQLite from the row: read only, as GDAL serves it.
    if (Field.Def().generated) t.Attributes &= ~A::UpdatableField;
    return t;
}

TGDOFieldType GetGDOFieldTypeOra(const dac::Field& Field, dac::FieldKind DataType) {
    // The Oracle back ends determine no wide or memo text, GUID or byte kind; one that came
    // here anyway is kept as binary.
    switch (DataType) {
    case dac::FieldKind::WideString:
    case dac::FieldKind::Memo:
    case dac::FieldKind::Guid:
    case dac::FieldKind::Byte: return kLongBinary;
    default: return FromKind(Field, DataType);
    }
}

std::string GetFeldDefinitionMS(gdo::GField* Field) {
    const FieldProps p = ReadField(Field);
    std::string s = QuoteNamePart(rtl::AnsiUpperCase(p.Name)) + TypeMS(p);
    // An identity column takes no default.
    if (p.AutoIncrement()) return s + " NOT NULL IDENTITY (1, 1)";
    if (p.Required) s += " NOT NULL";
    return s + DefaultClause(p);
}

std::string GetFeldDefinitionGP(gdo::GField* Field) {
    const FieldProps p = ReadField(Field);
    const std::string name = QuoteNamePart(p.Name);
    // SQLite numbers only an INTEGER PRIMARY KEY itself, and takes AUTOINCREMENT nowhere else.
    if (p.AutoIncrement()) return name + " INTEGER PRIMARY KEY AUTOINCREMENT";
    std::string s = name + TypeGP(p, Field);
    if (p.Required) s += " NOT NULL";
    return s + DefaultClause(p);
}

std::string GetFeldDefinitionOra(gdo::GField* Field) {
    const FieldProps p = ReadField(Field);
    std::string s = QuoteNamePart(p.Name) + TypeOra(p);
    if (p.Required) s += " NOT NULL";
    return s + DefaultClause(p);
}

int32_t GetGFieldIndex(gdo::GFields* Fields, const std::string& Name) {
    LONG count = 0;
    ole::OleCheck(Fields->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ole::ComPtr<gdo::GField> field;
        ole::OleCheck(Fields->get_Item(ole::Variant::FromI4(i), field.out()));
        ole::Bstr name;
        ole::OleCheck(field->get_Name(name.out()));
        if (name.utf8() == Name) return i;
    }
    return -1;
}

int32_t GetADOFieldIndex(const ado::Fields& Fields, const std::string& Name) {
    for (int32_t i = 0; i < Fields.Count(); ++i)
        if (Fields.Item(i).Name() == Name) return i;
    return -1;
}

int32_t GetTFieldIndex(dac::DataSet& DataSet, const std::string& Name) {
    for (std::size_t i = 0; i < DataSet.FieldCount(); ++i)
        if (DataSet.Fields(i).FieldName() == Name) return static_cast<int32_t>(i);
    return -1;
}

ole::Variant GdoTypedValue(const dac::CellView& Cell, dac::FieldKind Kind, int32_t GdoType) {
    namespace T = gdo::GdoType;
    const auto changed = [&](VARTYPE vt) {
        const ole::Variant value = dac::ValueToVariant(Cell, Kind);
        ole::Variant out;
        if (FAILED(VariantChangeType(&out, &value, 0, vt)))
            throw EVariantError("Ungültige Variant-Typumwandlung", DISP_E_TYPEMISMATCH);
        return out;
    };
    if (Cell.type == dac::DbValue::Type::Null) return ole::Variant::Null();
    switch (GdoType) {
    case T::Boolean: return ole::Variant::FromBool(Cell.ToDbValue().AsDouble() != 0);
    case T::Byte: return IntAlsVarByte(static_cast<int32_t>(Cell.ToDbValue().AsInt64()));
    case T::Integer: return IntAlsVarSmallInt(static_cast<int32_t>(Cell.ToDbValue().AsInt64()));
    case T::Currency: return changed(VT_CY);
    case T::Single: return changed(VT_R4);
    default: return dac::ValueToVariant(Cell, Kind);
    }
}

ole::Variant GdoColumnValue(const dac::Field* Column, int32_t GdoType) {
    namespace T = gdo::GdoType;
    if (!Column || Column->IsNull()) return ole::Variant::Null();
    switch (GdoType) {
    case T::Boolean: return ole::Variant::FromBool(Column->AsInteger() != 0);
    case T::Byte: return IntAlsVarByte(Column->AsInteger());
    case T::Integer: return IntAlsVarSmallInt(Column->AsInteger());
    case T::Currency: {
        ole::Variant v;
        v.vt = VT_CY;
        v.cyVal.int64 = static_cast<LONGLONG>(std::llround(Column->AsFloat() * 10000.0));
        return v;
    }
    case T::Single: {
        ole::Variant v;
        v.vt = VT_R4;
        v.fltVal = static_cast<float>(Column->AsFloat());
        return v;
    }
    default: return Column->Value();
    }
}

} // namespace qz
