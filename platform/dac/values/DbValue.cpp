/*
 * Turns the stored values of DbValue and ObjectValue into integers, doubles, text and VARIANTs,
 * and back from VARIANTs by field kind. ObjectValue keeps its attributes in a vector in the order
 * each name was first set, and looks names up without regard to ASCII case. Encode and Decode give
 * an object a byte form: a four-byte magic, then the type name and each attribute with a one-byte
 * tag, integers in little-endian order. Decode checks every length against the bytes left and
 * limits nesting, so a truncated or hostile blob fails with qz::Exception.
 */
#include "platform/dac/values/DbValue.h"

#include "platform/dac/values/DateText.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace qz::dac {
namespace {

// Strips only blanks and tabs, because std::from_chars rejects leading white space: " 42 " reads
// as 42 only after this.
std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// The source type appears as its numeric VARTYPE, e.g. 8 for VT_BSTR.
[[noreturn]] void ThrowVariantConversion(VARTYPE from, FieldKind to) {
    throw EConvertError("Could not convert variant of type (" + std::to_string(from) + ") into type (" +
                        std::string(FieldKindName(to)) + ")");
}

} // namespace

// A null pointer gives a Null value, so an Object value made here never holds an empty pointer;
// EncodeValue and Clone rely on that.
DbValue DbValue::Object(std::shared_ptr<ObjectValue> v) {
    DbValue r;
    if (!v) return r;
    r.type_ = Type::Object;
    r.o_ = std::move(v);
    return r;
}

// Null reads as 0. Bytes and Object values, and non-finite or too large doubles, fall through to
// the throw at the end.
int64_t DbValue::AsInt64() const {
    switch (type_) {
    case Type::Null: return 0;
    case Type::Int: return i_;
    case Type::Float:
        // 9.2e18 stays below the int64 limit of about 9.22e18, so llround cannot overflow; 2.5
        // rounds away from zero to 3.
        if (!std::isfinite(d_) || std::fabs(d_) > 9.2e18) break;
        return std::llround(d_);
    case Type::Text: {
        std::string t = Trimmed(s_);
        int64_t r = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), r);
        // The whole trimmed text must be consumed: "12abc" and "12.5" stop early and throw.
        if (ec == std::errc() && p == t.data() + t.size() && !t.empty()) return r;
        throw EConvertError("'" + s_ + "' is not a valid integer value");
    }
    default: break;
    }
    throw EConvertError("DbValue is not an integer");
}

// Text is read in C-locale form: "1e3" gives 1000, while "1,5" stops at the comma and throws.
double DbValue::AsDouble() const {
    switch (type_) {
    case Type::Null: return 0;
    case Type::Int: return static_cast<double>(i_);
    case Type::Float: return d_;
    case Type::Text: {
        std::string t = Trimmed(s_);
        double r = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), r);
        if (ec == std::errc() && p == t.data() + t.size() && !t.empty()) return r;
        throw EConvertError("'" + s_ + "' is not a valid floating point value");
    }
    default: break;
    }
    throw EConvertError("DbValue is not a number");
}

// Never throws: Null gives "", bytes come back raw, and an object gives its type name.
std::string DbValue::AsText() const {
    switch (type_) {
    case Type::Null: return {};
    case Type::Int: return std::to_string(i_);
    case Type::Float: {
        char buf[64];
        // to_chars without a precision writes the shortest text that reads back to the same
        // double: 0.1 gives "0.1".
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d_);
        return ec == std::errc() ? std::string(buf, p) : std::string();
    }
    case Type::Text:
    case Type::Bytes: return s_;
    case Type::Object: return o_ ? o_->TypeName() : std::string();
    }
    return {};
}

// Types must match, so Int 1 differs from Float 1.0; a NaN never equals itself.
bool operator==(const DbValue& a, const DbValue& b) {
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
    case DbValue::Type::Null: return true;
    case DbValue::Type::Int: return a.i_ == b.i_;
    case DbValue::Type::Float: return a.d_ == b.d_;
    case DbValue::Type::Text:
    case DbValue::Type::Bytes: return a.s_ == b.s_;
    // Two objects compare by content; when either pointer is empty, only two empty pointers are
    // equal.
    case DbValue::Type::Object: return a.o_ && b.o_ ? *a.o_ == *b.o_ : a.o_ == b.o_;
    }
    return false;
}

// ---- ObjectValue ----

ObjectValue::Attribute* ObjectValue::Find(std::string_view name) {
    // The pointer points into attributes_ and is invalidated by any later Slot that appends.
    const int32_t i = IndexOf(name);
    return i < 0 ? nullptr : &attributes_[static_cast<std::size_t>(i)];
}

const ObjectValue::Attribute* ObjectValue::Find(std::string_view name) const {
    const int32_t i = IndexOf(name);
    return i < 0 ? nullptr : &attributes_[static_cast<std::size_t>(i)];
}

// An existing attribute keeps its position when set again, so AttributeNames and GetAt follow the
// order of the first Set.
ObjectValue::Attribute& ObjectValue::Slot(std::string_view name) {
    if (Attribute* a = Find(name)) return *a;
    // Room for an SDO_GEOMETRY's five at once: one allocation next to the object rather
    // than four as it grows, and the list close to the object it belongs to.
    if (attributes_.empty()) attributes_.reserve(5);
    attributes_.push_back(Attribute{std::string(name), {}, false, {}});
    return attributes_.back();
}

// Clearing the items lets an attribute that was an array become a single value.
void ObjectValue::Set(std::string_view name, DbValue v) {
    Attribute& a = Slot(name);
    a.isArray = false;
    a.items.clear();
    a.value = std::move(v);
}

void ObjectValue::SetArray(std::string_view name, NumberArray items) {
    Attribute& a = Slot(name);
    a.isArray = true;
    a.value = DbValue();
    a.items = std::move(items);
}

const DbValue* ObjectValue::Get(std::string_view name) const {
    const Attribute* a = Find(name);
    return a && !a->isArray ? &a->value : nullptr;
}

const ObjectValue::NumberArray* ObjectValue::GetArray(std::string_view name) const {
    const Attribute* a = Find(name);
    return a && a->isArray ? &a->items : nullptr;
}

ObjectValue::NumberArray* ObjectValue::GetArray(std::string_view name) {
    Attribute* a = Find(name);
    return a && a->isArray ? &a->items : nullptr;
}

// Linear search; as Slot keeps names unique under ASCII case, at most one attribute can match.
int32_t ObjectValue::IndexOf(std::string_view name) const {
    // Names of another length are passed over before the letter-by-letter comparison.
    for (std::size_t i = 0; i < attributes_.size(); ++i)
        if (attributes_[i].name.size() == name.size() && rtl::SameText(attributes_[i].name, name))
            return static_cast<int32_t>(i);
    return -1;
}

std::vector<std::string> ObjectValue::AttributeNames() const {
    std::vector<std::string> r;
    for (auto& a : attributes_) r.push_back(a.name);
    return r;
}

// Nested object values are cloned in turn, so the copy shares no ObjectValue with the original;
// arrays and text are copied with the Attribute.
std::shared_ptr<ObjectValue> ObjectValue::Clone() const {
    auto r = std::make_shared<ObjectValue>(typeName_);
    for (auto& a : attributes_) {
        Attribute c = a;
        if (c.value.type() == DbValue::Type::Object) c.value = DbValue::Object(c.value.ObjectPtr()->Clone());
        r->attributes_.push_back(std::move(c));
    }
    return r;
}

// Attribute order does not count: each attribute of a is looked up by name in b, and with equal
// counts and unique names that matches them one to one.
bool operator==(const ObjectValue& a, const ObjectValue& b) {
    if (!rtl::SameText(a.typeName_, b.typeName_) || a.attributes_.size() != b.attributes_.size())
        return false;
    for (auto& x : a.attributes_) {
        const ObjectValue::Attribute* y = b.Find(x.name);
        if (!y || x.isArray != y->isArray) return false;
        if (x.isArray ? x.items != y->items : !(x.value == y->value)) return false;
    }
    return true;
}

namespace {

// Every encoded form starts with these four bytes; Decode rejects any other start.
constexpr char kMagic[4] = {'Q', 'Z', 'O', 'B'};
// Depth counts from 0 at the top object; an object nested at depth 17 fails, which bounds the
// recursion of DecodeObject.
constexpr int kMaxDepth = 16;

// Little-endian, low byte first: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// A 4-byte length, then the bytes themselves with no terminator, so text may hold NUL bytes.
void PutStr(std::string& out, std::string_view s) {
    PutU32(out, static_cast<uint32_t>(s.size()));
    out.append(s);
}
// The IEEE bit pattern is copied unchanged, so -0.0 and NaN survive the round trip.
void PutDouble(std::string& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    PutU64(out, bits);
}

// Each read first checks the bytes left and fails with "Malformed object value" rather than
// reading past the end.
class Reader {
public:
    explicit Reader(std::string_view b) : b_(b) {}
    uint8_t U8() {
        Need(1);
        return static_cast<uint8_t>(b_[pos_++]);
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(b_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    uint64_t U64() {
        Need(8);
        uint64_t v = 0;
        for (std::size_t i = 0; i < 8; ++i) v |= uint64_t(static_cast<uint8_t>(b_[pos_ + i])) << (8 * i);
        pos_ += 8;
        return v;
    }
    double Double() {
        uint64_t bits = U64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    std::string Str() {
        uint32_t n = U32();
        Need(n);
        std::string s(b_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    // A count of items each at least `minBytes` long must fit in what is left.
    uint32_t Count(std::size_t minBytes) {
        uint32_t n = U32();
        // A count is checked before anything is reserved for it: 1,000,000 attributes of at least
        // 5 bytes each cannot fit in 100 remaining bytes and fail here.
        if (minBytes && n > (b_.size() - pos_) / minBytes) Fail();
        return n;
    }
    bool AtEnd() const { return pos_ == b_.size(); }
    [[noreturn]] static void Fail() { throw Exception("Malformed object value"); }

private:
    void Need(std::size_t n) {
        // Written as a subtraction, since pos_ never passes the size, so a huge n cannot overflow
        // the way pos_ + n could.
        if (n > b_.size() - pos_) Fail();
    }
    std::string_view b_;
    // Starts past the magic, which Decode has already checked.
    std::size_t pos_ = 4;
};

void EncodeObject(const ObjectValue& o, std::string& out);

void EncodeValue(const DbValue& v, std::string& out) {
    // The tag is the Type value itself, Null 0 through Object 5, matching the cases of
    // DecodeObject.
    out.push_back(static_cast<char>(v.type()));
    switch (v.type()) {
    case DbValue::Type::Null: break;
    case DbValue::Type::Int: PutU64(out, static_cast<uint64_t>(v.IntValue())); break;
    case DbValue::Type::Float: PutDouble(out, v.FloatValue()); break;
    case DbValue::Type::Text:
    case DbValue::Type::Bytes: PutStr(out, v.TextValue()); break;
    case DbValue::Type::Object: EncodeObject(*v.ObjectPtr(), out); break;
    }
}

// Follows the last Type value, so it cannot be taken for a single value's tag.
constexpr char kArrayTag = 6;

// The layout is the type name, the attribute count, then per attribute its name, a tag and the
// payload. Each array item is a presence byte and a double (0 when absent), 9 bytes in all, which
// is the minimum Count(9) checks.
void EncodeObject(const ObjectValue& o, std::string& out) {
    PutStr(out, o.TypeName());
    auto names = o.AttributeNames();
    PutU32(out, static_cast<uint32_t>(names.size()));
    for (auto& n : names) {
        PutStr(out, n);
        if (const auto* items = o.GetArray(n)) {
            out.push_back(kArrayTag);
            PutU32(out, static_cast<uint32_t>(items->size()));
            for (auto& item : *items) {
                out.push_back(item ? 1 : 0);
                PutDouble(out, item.value_or(0));
            }
        } else {
            // Get cannot be null here: the name came from this object and the attribute is not an
            // array.
            EncodeValue(*o.Get(n), out);
        }
    }
}

// Attributes go through Set and SetArray, so a name repeated in the bytes, even in other letter
// case, keeps only its last value.
std::shared_ptr<ObjectValue> DecodeObject(Reader& r, int depth) {
    if (depth > kMaxDepth) Reader::Fail();
    auto o = std::make_shared<ObjectValue>(r.Str());
    uint32_t n = r.Count(5);
    // n is already bounded by the bytes left, at 5 bytes per attribute.
    o->Reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        std::string name = r.Str();
        uint8_t tag = r.U8();
        switch (tag) {
        case 0: o->Set(name, DbValue()); break;
        case 1: o->Set(name, DbValue::Int(static_cast<int64_t>(r.U64()))); break;
        case 2: o->Set(name, DbValue::Float(r.Double())); break;
        case 3: o->Set(name, DbValue::Text(r.Str())); break;
        case 4: o->Set(name, DbValue::Bytes(r.Str())); break;
        case 5: o->Set(name, DbValue::Object(DecodeObject(r, depth + 1))); break;
        case kArrayTag: {
            uint32_t count = r.Count(9);
            ObjectValue::NumberArray items;
            items.reserve(count);
            for (uint32_t k = 0; k < count; ++k) {
                bool present = r.U8() != 0;
                double d = r.Double();
                items.push_back(present ? std::optional<double>(d) : std::nullopt);
            }
            o->SetArray(name, std::move(items));
            break;
        }
        // Any tag above 6 fails.
        default: Reader::Fail();
        }
    }
    return o;
}

} // namespace

std::string ObjectValue::Encode() const {
    std::string out(kMagic, 4);
    EncodeObject(*this, out);
    return out;
}

std::shared_ptr<ObjectValue> ObjectValue::Decode(std::string_view bytes) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) Reader::Fail();
    Reader r(bytes);
    auto o = DecodeObject(r, 0);
    // Bytes left over after the object also count as malformed.
    if (!r.AtEnd()) Reader::Fail();
    return o;
}

// ---- conversions ----

DbValue NormaliseForKind(DbValue v, FieldKind kind) {
    // Only text under a date kind changes, and only when ParseDateText accepts it: "2024-09-19"
    // becomes its OLE date as a Float. Unparsable text stays text.
    if (IsDateKind(kind) && v.type() == DbValue::Type::Text) {
        double d = 0;
        if (ParseDateText(v.TextValue(), d)) return DbValue::Float(d);
    }
    return v;
}

// An object is shared through a copy of its shared_ptr, not cloned; an empty pointer gives Null.
DbValue CellView::ToDbValue() const {
    switch (type) {
    case DbValue::Type::Null: return DbValue();
    case DbValue::Type::Int: return DbValue::Int(i);
    case DbValue::Type::Float: return DbValue::Float(d);
    case DbValue::Type::Text: return DbValue::Text(std::string(s));
    case DbValue::Type::Bytes: return DbValue::Bytes(std::string(s));
    case DbValue::Type::Object: return o ? DbValue::Object(*o) : DbValue();
    }
    return DbValue();
}

// The view points into v's string and shared_ptr, so it is valid only while v lives unchanged.
CellView CellView::Of(const DbValue& v) {
    CellView c;
    c.type = v.type();
    switch (v.type()) {
    case DbValue::Type::Int: c.i = v.IntValue(); break;
    case DbValue::Type::Float: c.d = v.FloatValue(); break;
    case DbValue::Type::Text:
    case DbValue::Type::Bytes: c.s = v.TextValue(); break;
    case DbValue::Type::Object: c.o = &v.ObjectPtr(); break;
    case DbValue::Type::Null: break;
    }
    return c;
}

qz::ole::Variant ValueToVariant(const DbValue& stored, FieldKind kind) {
    return ValueToVariant(CellView::Of(stored), kind);
}

// Object values and the Object kind give an empty VARIANT. Date-kind text that parses is handled
// as its OLE date from here on.
qz::ole::Variant ValueToVariantConverted(const CellView& v, FieldKind kind) {
    using qz::ole::Variant;
    DbValue::Type type = v.type;
    if (type == DbValue::Type::Null) return Variant::Null();
    if (type == DbValue::Type::Object || kind == FieldKind::Object) return {};
    double d = type == DbValue::Type::Float ? v.d : 0;
    if (IsDateKind(kind) && type == DbValue::Type::Text && ParseDateText(v.s, d)) type = DbValue::Type::Float;
    const VARTYPE target = FieldKindVarType(kind);
    // Anything the kind cannot read is shown as it is stored.
    const auto changed = [target](Variant natural) {
        Variant out;
        // Flags 0 apply the Automation rules; when the conversion fails, as with 5e9 under a
        // 32-bit integer kind, the value keeps its natural type.
        if (SUCCEEDED(VariantChangeType(&out, &natural, 0, target))) return out;
        return natural;
    };
    switch (type) {
    case DbValue::Type::Int:
        if (target == VT_EMPTY || target == VT_I8 || kind == FieldKind::Blob) return Variant::FromI8(v.i);
        // The integer is taken as a day count: 45000 under a Date kind becomes that OLE date at
        // midnight.
        if (IsDateKind(kind)) return Variant::FromDate(static_cast<double>(v.i));
        if (IsTextKind(kind)) return Variant::FromString(std::to_string(v.i));
        return changed(Variant::FromI8(v.i));
    case DbValue::Type::Float:
        if (target == VT_EMPTY || target == VT_R8 || kind == FieldKind::Blob) return Variant::FromR8(d);
        if (IsDateKind(kind)) return Variant::FromDate(d);
        // The shortest form from AsText, so 0.1 shows as "0.1" rather than with a fixed number of
        // digits.
        if (IsTextKind(kind)) return Variant::FromString(DbValue::Float(d).AsText());
        return changed(Variant::FromR8(d));
    case DbValue::Type::Text:
        if (target == VT_EMPTY || target == VT_BSTR) return Variant::FromString(v.s);
        // Text under the Blob kind becomes a byte array of its UTF-8 bytes.
        if (kind == FieldKind::Blob) return Variant::FromBytes(v.s.data(), v.s.size());
        return changed(Variant::FromString(v.s));
    case DbValue::Type::Bytes:
        if (IsTextKind(kind)) return Variant::FromString(v.s);
        // Stored bytes stay a byte array under any kind that is not a text kind.
        return Variant::FromBytes(v.s.data(), v.s.size());
    case DbValue::Type::Null:
    case DbValue::Type::Object: break;
    }
    return {};
}

DbValue ValueFromVariant(const VARIANT& in, FieldKind kind) {
    qz::ole::Variant v;
    // VariantCopyInd also follows a VT_BYREF reference, so the switches below see the value
    // itself.
    if (FAILED(VariantCopyInd(&v, &in))) ThrowVariantConversion(in.vt, kind);
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return DbValue();
    if (v.vt == (VT_ARRAY | VT_UI1)) {
        std::string bytes;
        qz::ole::VariantToBytes(v, bytes);
        // Bytes are accepted as given by the Blob and Unknown kinds, and as text by text kinds;
        // any other kind throws.
        if (kind == FieldKind::Blob || kind == FieldKind::Unknown) return DbValue::Bytes(std::move(bytes));
        if (IsTextKind(kind)) return DbValue::Text(std::move(bytes));
        ThrowVariantConversion(v.vt, kind);
    }
    auto convert = [&](VARTYPE target) {
        qz::ole::Variant out;
        // Narrowing is range-checked by VariantChangeType: 70000 assigned to a SmallInt fails here
        // with EConvertError.
        if (FAILED(VariantChangeType(&out, &v, 0, target))) ThrowVariantConversion(v.vt, kind);
        return out;
    };
    switch (kind) {
    case FieldKind::Blob:
        // A Blob accepts only a string, stored as its UTF-8 bytes.
        if (v.vt == VT_BSTR) return DbValue::Bytes(qz::ole::Utf8FromBstr(v.bstrVal));
        ThrowVariantConversion(v.vt, kind);
    case FieldKind::Object: ThrowVariantConversion(v.vt, kind);
    case FieldKind::String:
    case FieldKind::WideString:
    case FieldKind::Memo:
    case FieldKind::Guid: return DbValue::Text(qz::ole::Utf8FromBstr(convert(VT_BSTR).bstrVal));
    // Any nonzero VT_BOOL is stored as 1.
    case FieldKind::Boolean: return DbValue::Int(convert(VT_BOOL).boolVal ? 1 : 0);
    case FieldKind::SmallInt: return DbValue::Int(convert(VT_I2).iVal);
    case FieldKind::Integer:
    case FieldKind::AutoInc: return DbValue::Int(convert(VT_I4).lVal);
    case FieldKind::Word: return DbValue::Int(convert(VT_UI2).uiVal);
    case FieldKind::Byte: return DbValue::Int(convert(VT_UI1).bVal);
    case FieldKind::LargeInt: return DbValue::Int(convert(VT_I8).llVal);
    case FieldKind::Float:
    case FieldKind::Currency: return DbValue::Float(convert(VT_R8).dblVal);
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        // The ISO text forms are tried first, so "2021-03-04T05:06:07+02:00" is read as UTC; other
        // strings go to the Automation date conversion.
        if (v.vt == VT_BSTR) {
            double d = 0;
            if (ParseDateText(qz::ole::Utf8FromBstr(v.bstrVal), d)) return DbValue::Float(d);
        }
        return DbValue::Float(convert(VT_DATE).date);
    }
    case FieldKind::Unknown: break;
    }
    // The Unknown kind keeps the VARIANT's own nature: strings as text, floating, currency, date
    // and decimal values as doubles, everything else as a 64-bit integer, which throws if it has
    // no such reading.
    switch (v.vt) {
    case VT_BSTR: return DbValue::Text(qz::ole::Utf8FromBstr(v.bstrVal));
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_DECIMAL: return DbValue::Float(convert(VT_R8).dblVal);
    default: return DbValue::Int(convert(VT_I8).llVal);
    }
}

} // namespace qz::dac
