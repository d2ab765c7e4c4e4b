#pragma once
// One stored value as the providers hand it over: null, a 64-bit integer, a double,
// text (UTF-8), bytes, or a structured server object. Fields interpret it by their kind.
#include "platform/dac/values/FieldKind.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::dac {

class ObjectValue;

class DbValue {
public:
    enum class Type : uint8_t { Null, Int, Float, Text, Bytes, Object };

    DbValue() = default;
    static DbValue Int(int64_t v) {
        DbValue r;
        r.type_ = Type::Int;
        r.i_ = v;
        return r;
    }
    static DbValue Float(double v) {
        DbValue r;
        r.type_ = Type::Float;
        r.d_ = v;
        return r;
    }
    static DbValue Text(std::string v) {
        DbValue r;
        r.type_ = Type::Text;
        r.s_ = std::move(v);
        return r;
    }
    static DbValue Bytes(std::string v) {
        DbValue r;
        r.type_ = Type::Bytes;
        r.s_ = std::move(v);
        return r;
    }
    static DbValue Object(std::shared_ptr<ObjectValue> v);

    Type type() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    int64_t IntValue() const { return i_; }
    double FloatValue() const { return d_; }
    const std::string& TextValue() const { return s_; } // text or bytes
    const std::shared_ptr<ObjectValue>& ObjectPtr() const { return o_; }

    // Conversions that fail with qz::EConvertError when the value has no such reading.
    int64_t AsInt64() const;
    double AsDouble() const;
    std::string AsText() const; // numbers in C-locale form ('.' decimal point)

    friend bool operator==(const DbValue& a, const DbValue& b);

private:
    Type type_ = Type::Null;
    int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
    std::shared_ptr<ObjectValue> o_;
};

// A structured server value (an Oracle object type such as MDSYS.SDO_GEOMETRY): named
// attributes, each a DbValue (which may itself be an object) or an array of numbers whose
// items may be null one by one.
class ObjectValue {
public:
    using NumberArray = std::vector<std::optional<double>>;

    explicit ObjectValue(std::string typeName) : typeName_(std::move(typeName)) {}
    const std::string& TypeName() const { return typeName_; }

    void Set(std::string_view name, DbValue v);
    void SetArray(std::string_view name, NumberArray items);
    // Attribute names compare without regard to case; nullptr when there is none
    // (or, for GetArray, when the attribute is not an array).
    const DbValue* Get(std::string_view name) const;
    const NumberArray* GetArray(std::string_view name) const;
    NumberArray* GetArray(std::string_view name);
    std::vector<std::string> AttributeNames() const;
    // Room for n attributes, for a builder that knows how many it sets.
    void Reserve(std::size_t n) { attributes_.reserve(n); }

    // Attributes by position, in the order they were first set. A reader of many values of
    // one type finds a name once and then checks that it still stands there (ObjectAttribute).
    std::size_t AttributeCount() const { return attributes_.size(); }
    const std::string& AttributeName(std::size_t i) const { return attributes_[i].name; }
    // As Get and GetArray; i must be below AttributeCount().
    const DbValue* GetAt(std::size_t i) const {
        const Attribute& a = attributes_[i];
        return a.isArray ? nullptr : &a.value;
    }
    const NumberArray* GetArrayAt(std::size_t i) const {
        const Attribute& a = attributes_[i];
        return a.isArray ? &a.items : nullptr;
    }
    // The position of the attribute of that name (letter case ignored); -1 when there is none.
    int32_t IndexOf(std::string_view name) const;

    std::shared_ptr<ObjectValue> Clone() const;
    friend bool operator==(const ObjectValue& a, const ObjectValue& b);

    // A self-contained byte form, for stores that keep the object in a blob column.
    std::string Encode() const;
    // Fails with qz::Exception on malformed, truncated or too deeply nested bytes.
    static std::shared_ptr<ObjectValue> Decode(std::string_view bytes);

private:
    // The name, the kind and an array's items share the first cache line: a reader checks
    // the name and takes the array in one touch.
    struct Attribute {
        std::string name;
        NumberArray items;
        bool isArray = false;
        DbValue value;
    };
    Attribute* Find(std::string_view name);
    const Attribute* Find(std::string_view name) const;
    Attribute& Slot(std::string_view name);

    std::string typeName_;
    std::vector<Attribute> attributes_;
};

// One attribute of the values of one object type, read value after value: its position is
// found by name in the first value and, in each next one, only checked by an exact
// comparison of the name standing there; a value laid out otherwise is looked up afresh.
class ObjectAttribute {
public:
    // `name` must outlive this object (a literal).
    explicit ObjectAttribute(std::string_view name) : name_(name) {}
    const DbValue* Get(const ObjectValue& o) {
        const int32_t i = Position(o);
        return i < 0 ? nullptr : o.GetAt(static_cast<std::size_t>(i));
    }
    const ObjectValue::NumberArray* GetArray(const ObjectValue& o) {
        const int32_t i = Position(o);
        return i < 0 ? nullptr : o.GetArrayAt(static_cast<std::size_t>(i));
    }

private:
    int32_t Position(const ObjectValue& o) {
        if (pos_ >= 0 && static_cast<std::size_t>(pos_) < o.AttributeCount() &&
            Gleich(o.AttributeName(static_cast<std::size_t>(pos_))))
            return pos_;
        pos_ = o.IndexOf(name_);
        return pos_;
    }

    // Byte by byte in place: the names are short, and a library call per value cost more
    // than the comparison.
    bool Gleich(const std::string& n) const {
        if (n.size() != name_.size()) return false;
        for (std::size_t i = 0; i < n.size(); ++i)
            if (n[i] != name_[i]) return false;
        return true;
    }

    std::string_view name_;
    int32_t pos_ = -1;
};

// A value read in place, without copying its text: a cell of a kept row, a value of the row
// being edited, or a column of the row a provider's cursor stands on. It lives as long as
// what it views (see where it comes from).
struct CellView {
    DbValue::Type type = DbValue::Type::Null;
    union { // the one `type` names
        int64_t i = 0;
        double d;
        const std::shared_ptr<ObjectValue>* o; // owned by the viewed row
    };
    std::string_view s; // text or bytes
    DbValue ToDbValue() const;
    static CellView Of(const DbValue& v); // the value itself, viewed
};

// The VARIANT a field of `kind` answers with for `v` (VT_NULL for null).
qz::ole::Variant ValueToVariant(const DbValue& v, FieldKind kind);
// A value in place that its field's kind reads as it is stored, or any other (Converted).
qz::ole::Variant ValueToVariantConverted(const CellView& v, FieldKind kind);
// The same for a value in place: its text or bytes go into the VARIANT with no other copy.
// Asked for every cell read: a value stored as its kind keeps it (null, a 64-bit integer, a
// double, text of a text kind) is made here, in the caller, anything else converted.
inline qz::ole::Variant ValueToVariant(const CellView& v, FieldKind kind) {
    switch (v.type) {
    case DbValue::Type::Null: return qz::ole::Variant::Null();
    case DbValue::Type::Int:
        if (kind == FieldKind::LargeInt || kind == FieldKind::Unknown) return qz::ole::Variant::FromI8(v.i);
        break;
    case DbValue::Type::Float:
        if (kind == FieldKind::Float || kind == FieldKind::Unknown) return qz::ole::Variant::FromR8(v.d);
        break;
    case DbValue::Type::Text:
        if (IsTextKind(kind) || kind == FieldKind::Unknown) return qz::ole::Variant::FromString(v.s);
        break;
    default: break;
    }
    return ValueToVariantConverted(v, kind);
}
// The stored form of a VARIANT assigned to a field of `kind` (Automation conversion rules;
// fails with qz::EConvertError when the VARIANT cannot be read as that kind).
DbValue ValueFromVariant(const VARIANT& v, FieldKind kind);
// The stored form of `v` normalised to `kind`: dates as OLE dates, booleans as 0/1, ...
// Values that do not fit the kind stay as they are (stores are not always strict).
DbValue NormaliseForKind(DbValue v, FieldKind kind);

} // namespace qz::dac
