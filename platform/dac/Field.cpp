/*
 * Connects a Field to its dataset's current row. Reads go through the DataSet's CurrentView or
 * CurrentValue, so they show the edit buffer while editing. Writes are first coerced to the
 * field's kind by CoerceToKind and then handed to the dataset through SetFieldValue. FieldDefList
 * holds the definitions, which are looked up by name without regard to case.
 */
#include "platform/dac/Field.h"

#include "platform/dac/DataSet.h"
#include "platform/dac/sqltext/SqlText.h"
#include "platform/dac/values/DateText.h"
#include "platform/rtl/Exception.h"

#include <charconv>
#include <cmath>

namespace qz::dac {

FieldDef& FieldDefList::Add(std::string name, FieldKind kind, int size, bool required) {
    FieldDef d;
    d.name = std::move(name);
    d.kind = kind;
    d.size = size;
    d.required = required;
    defs_.push_back(std::move(d));
    return defs_.back();
}

// Answers the first definition whose name matches without regard to case, or null when none does.
const FieldDef* FieldDefList::Find(std::string_view name) const {
    for (auto& d : defs_)
        if (SameText(d.name, name)) return &d;
    return nullptr;
}

namespace {

int64_t ParseInt(std::string_view s) {
    return DbValue::Text(std::string(s)).AsInt64();
}

// Date text is tried before plain number parsing, so a date string yields the date's double rather
// than a failed number read.
double ParseFloatOrDate(std::string_view s) {
    double d = 0;
    if (ParseDateText(s, d)) return d;
    return DbValue::Text(std::string(s)).AsDouble();
}

} // namespace

// Null values and the Unknown kind pass through unchanged. Other values change storage type only
// where the kind needs it, and any other pairing is returned as given.
DbValue CoerceToKind(DbValue v, FieldKind kind) {
    if (v.IsNull() || kind == FieldKind::Unknown) return v;
    switch (v.type()) {
    case DbValue::Type::Text:
        // Boolean is tested before the integer kinds, so "true" or "FALSE" in any case work. Other
        // text goes through ParseInt, so "2" gives 1 and "0" gives 0.
        if (kind == FieldKind::Boolean) {
            if (SameText(v.TextValue(), "TRUE")) return DbValue::Int(1);
            if (SameText(v.TextValue(), "FALSE")) return DbValue::Int(0);
            return DbValue::Int(ParseInt(v.TextValue()) != 0);
        }
        if (IsIntegerKind(kind)) return DbValue::Int(ParseInt(v.TextValue()));
        if (kind == FieldKind::Float || kind == FieldKind::Currency) return DbValue::Float(v.AsDouble());
        if (IsDateKind(kind)) return DbValue::Float(ParseFloatOrDate(v.TextValue()));
        if (kind == FieldKind::Blob) return DbValue::Bytes(v.TextValue());
        return v;
    case DbValue::Type::Int:
        if (IsTextKind(kind)) return DbValue::Text(v.AsText());
        if (kind == FieldKind::Float || kind == FieldKind::Currency || IsDateKind(kind))
            return DbValue::Float(static_cast<double>(v.IntValue()));
        // Booleans are kept as 0 or 1: an Int of 5 becomes 1.
        if (kind == FieldKind::Boolean) return DbValue::Int(v.IntValue() != 0);
        return v;
    case DbValue::Type::Float:
        if (IsTextKind(kind)) return DbValue::Text(v.AsText());
        if (IsIntegerKind(kind))
            return DbValue::Int(kind == FieldKind::Boolean ? v.FloatValue() != 0 : v.AsInt64());
        return v;
    case DbValue::Type::Bytes:
        if (IsTextKind(kind)) return DbValue::Text(v.TextValue());
        return v;
    default: return v;
    }
}

bool Field::IsNull() const {
    return ds_->CurrentView(index_).type == DbValue::Type::Null;
}

DbValue Field::AsDbValue() const {
    return ds_->CurrentView(index_).ToDbValue();
}

CellView Field::View() const {
    return ds_->CurrentView(index_);
}

qz::ole::Variant Field::Value() const {
    return ds_->CurrentValue(index_, def_.kind);
}

void Field::SetValue(const VARIANT& v) {
    SetDbValue(ValueFromVariant(v, def_.kind));
}

// The value is coerced here, so the dataset only ever receives values in the field's own kind.
void Field::SetDbValue(DbValue v) {
    ds_->SetFieldValue(*this, CoerceToKind(std::move(v), def_.kind));
}

// A null reads as 0. Kinds that are neither number nor text, such as bytes or objects, throw
// EConvertError naming the field.
int64_t Field::AsLargeInt() const {
    const CellView v = ds_->CurrentView(index_);
    switch (v.type) {
    case DbValue::Type::Int: return v.i;
    case DbValue::Type::Float: return DbValue::Float(v.d).AsInt64();
    case DbValue::Type::Text: return ParseInt(v.s);
    case DbValue::Type::Null: return 0;
    default: throw EConvertError("Field '" + def_.name + "' is not an integer");
    }
}

double Field::AsFloat() const {
    const CellView v = ds_->CurrentView(index_);
    switch (v.type) {
    case DbValue::Type::Int: return static_cast<double>(v.i);
    case DbValue::Type::Float: return v.d;
    case DbValue::Type::Text: return ParseFloatOrDate(v.s);
    case DbValue::Type::Null: return 0;
    default: throw EConvertError("Field '" + def_.name + "' is not a number");
    }
}

// Text follows the same TRUE/FALSE/number rules as CoerceToKind. Null, bytes and objects read as
// false.
bool Field::AsBoolean() const {
    CellView v = ds_->CurrentView(index_);
    if (v.type == DbValue::Type::Text)
        return CoerceToKind(DbValue::Text(std::string(v.s)), FieldKind::Boolean).IntValue() != 0;
    if (v.type == DbValue::Type::Float) return v.d != 0;
    return v.type == DbValue::Type::Int && v.i != 0;
}

// Date kinds are formatted as date text and Boolean kinds as "True" or "False". An object gives
// its type name, and null gives an empty string.
std::string Field::AsString() const {
    CellView v = ds_->CurrentView(index_);
    switch (v.type) {
    case DbValue::Type::Text:
    case DbValue::Type::Bytes: return std::string(v.s);
    case DbValue::Type::Float:
        if (IsDateKind(def_.kind)) return FormatDateText(v.d, def_.kind);
        return DbValue::Float(v.d).AsText();
    case DbValue::Type::Int:
        if (def_.kind == FieldKind::Boolean) return v.i ? "True" : "False";
        return std::to_string(v.i);
    case DbValue::Type::Object: return v.o && *v.o ? (*v.o)->TypeName() : std::string();
    case DbValue::Type::Null: return {};
    }
    return {};
}

std::string Field::AsBytes() const {
    CellView v = ds_->CurrentView(index_);
    if (v.type == DbValue::Type::Bytes || v.type == DbValue::Type::Text) return std::string(v.s);
    return AsString();
}

// The view points into the current row and is valid only until the dataset moves or changes.
// Non-text values give an empty view rather than a converted one.
std::string_view Field::BytesView() const {
    const CellView v = ds_->CurrentView(index_);
    return v.type == DbValue::Type::Bytes || v.type == DbValue::Type::Text ? v.s : std::string_view();
}

std::shared_ptr<ObjectValue> Field::ObjectForEdit(const std::string& typeName) {
    return ds_->EditObject(*this, typeName);
}

// Null is returned unless the current value is an object.
std::shared_ptr<const ObjectValue> Field::AsObject() const {
    const CellView v = ds_->CurrentView(index_);
    return v.type == DbValue::Type::Object && v.o ? *v.o : nullptr;
}

} // namespace qz::dac
