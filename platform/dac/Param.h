#pragma once
// Statement parameters: by name (":name" in the SQL, compared without regard to case)
// and by position, each with a data type, a direction and a value.
#include "platform/dac/values/DbValue.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::dac {

enum class ParamDirection { Input, Output, InputOutput, Result };

class Param {
public:
    explicit Param(std::string name, FieldKind dataType = FieldKind::Unknown,
                   ParamDirection direction = ParamDirection::Input)
        : name_(std::move(name)), dataType_(dataType), direction_(direction) {}

    const std::string& Name() const { return name_; }
    FieldKind DataType() const { return dataType_; }
    void SetDataType(FieldKind kind) { dataType_ = kind; }
    ParamDirection Direction() const { return direction_; }
    void SetDirection(ParamDirection d) { direction_ = d; }

    bool IsNull() const { return value_.IsNull(); }
    void Clear() { value_ = DbValue(); }
    const DbValue& Stored() const { return value_; }
    void SetStored(DbValue v) { value_ = NormaliseForKind(std::move(v), dataType_); }

    qz::ole::Variant Value() const { return ValueToVariant(value_, dataType_); }
    void SetValue(const VARIANT& v) { value_ = ValueFromVariant(v, dataType_); }

    int32_t AsInteger() const { return static_cast<int32_t>(value_.AsInt64()); }
    int64_t AsLargeInt() const { return value_.AsInt64(); }
    double AsFloat() const { return value_.AsDouble(); }
    double AsDateTime() const { return NormaliseForKind(value_, FieldKind::DateTime).AsDouble(); }
    bool AsBoolean() const { return value_.AsInt64() != 0; }
    std::string AsString() const { return value_.AsText(); }
    std::shared_ptr<ObjectValue> AsObject() const { return value_.ObjectPtr(); }

    // Each setter also gives the parameter the matching data type when it has none.
    void SetAsInteger(int32_t v) {
        Typed(FieldKind::Integer);
        value_ = DbValue::Int(v);
    }
    void SetAsLargeInt(int64_t v) {
        Typed(FieldKind::LargeInt);
        value_ = DbValue::Int(v);
    }
    void SetAsFloat(double v) {
        Typed(FieldKind::Float);
        value_ = DbValue::Float(v);
    }
    void SetAsBoolean(bool v) {
        Typed(FieldKind::Boolean);
        value_ = DbValue::Int(v ? 1 : 0);
    }
    void SetAsString(std::string v) {
        Typed(FieldKind::String);
        value_ = DbValue::Text(std::move(v));
    }
    void SetAsDate(double oleDate) {
        Typed(FieldKind::Date);
        value_ = DbValue::Float(oleDate);
    }
    void SetAsDateTime(double oleDate) {
        Typed(FieldKind::DateTime);
        value_ = DbValue::Float(oleDate);
    }
    void SetAsBytes(std::string v) {
        Typed(FieldKind::Blob);
        value_ = DbValue::Bytes(std::move(v));
    }
    void SetAsObject(std::shared_ptr<ObjectValue> v) {
        Typed(FieldKind::Object);
        value_ = DbValue::Object(std::move(v));
    }

private:
    void Typed(FieldKind k) {
        if (dataType_ == FieldKind::Unknown) dataType_ = k;
    }
    std::string name_;
    FieldKind dataType_;
    ParamDirection direction_;
    DbValue value_;
};

class ParamList {
public:
    std::size_t Count() const { return items_.size(); }
    Param& Items(std::size_t index); // 0-based; fails outside the list
    const Param& Items(std::size_t index) const;
    Param* FindParam(std::string_view name); // nullptr when there is none
    const Param* FindParam(std::string_view name) const;
    Param& ParamByName(std::string_view name); // fails with "Parameter 'X' not found"
    const Param& ParamByName(std::string_view name) const;
    Param& CreateParam(std::string name, FieldKind kind = FieldKind::Unknown,
                       ParamDirection direction = ParamDirection::Input);
    void Clear() { items_.clear(); }
    // The list becomes `names` in that order; parameters that keep their name keep type and value.
    void Rebuild(const std::vector<std::string>& names);

private:
    std::vector<Param> items_;
};

} // namespace qz::dac
