/*
 * Field objects are views onto one column of their owning Recordset. Each holds only the recordset
 * and a column index, so every read or write goes through the recordset's current row or its
 * pending edit buffer, converted with ToVariant or FromVariant under the column's FieldInfo.
 * GetChunk keeps its read position in the recordset, which resets it when another field is chunked
 * or the row changes. AppendChunk uses the recordset's appendField_ marker to choose between
 * replacing and concatenating. Fields owns the Field objects and finds them by index or by
 * case-insensitive name.
 */
#include "platform/ado/Field.h"

#include "platform/rtl/AnsiStrings.h"

#include "platform/ado/AdoError.h"
#include "platform/ado/Recordset.h"
#include "platform/ole/values/Bstr.h"

#include <algorithm>
#include <cctype>

namespace qz::ado {

using qz::ole::Variant;

namespace {

// An empty base table or column name, as an expression column has, is reported as Null rather than
// as an empty string.
Variant TextOrNull(const std::string& s) {
    return s.empty() ? Variant::Null() : Variant::FromString(s);
}

// Values of these types are counted in bytes by ActualSize and GetChunk; wide text types are
// counted in UTF-16 units instead.
bool IsBinary(DataTypeEnum t) {
    return t == adLongVarBinary || t == adVarBinary || t == adBinary;
}

} // namespace

// ---- Properties -----------------------------------------------------------

const Property& Properties::Item(int32_t index) const {
    // An out-of-range index raises the same ItemNotFound error a missing name does, with the
    // number as the item's text.
    if (index < 0 || index >= Count()) RaiseNotFound(std::to_string(index));
    return items_[static_cast<std::size_t>(index)];
}

const Property& Properties::Item(std::string_view name) const {
    for (const Property& p : items_)
        if (rtl::SameText(p.Name, name)) return p;
    RaiseNotFound(name);
}

// ---- Field ----------------------------------------------------------------

Field::Field(Recordset& owner, int32_t index) : owner_(owner), index_(index) {
    // The four property values are copied from the FieldInfo once, when the Field is built.
    const FieldInfo& f = Info();
    properties_.Add("ISAUTOINCREMENT", Variant::FromBool(f.autoIncrement));
    properties_.Add("KEYCOLUMN", Variant::FromBool(f.keyColumn));
    properties_.Add("BASETABLENAME", TextOrNull(f.baseTable));
    properties_.Add("BASECOLUMNNAME", TextOrNull(f.baseColumn));
}

const FieldInfo& Field::Info() const {
    return owner_.infos_[static_cast<std::size_t>(index_)];
}

Variant Field::Value() const {
    return ToVariant(owner_.CurrentValue(index_), Info());
}

Variant Field::OriginalValue() const {
    return ToVariant(owner_.OriginalValue(index_), Info());
}

void Field::SetValue(const VARIANT& value) {
    owner_.SetCurrentValue(index_, FromVariant(value, Info()));
    // Clearing the marker makes a later AppendChunk replace what SetValue wrote instead of
    // appending to it.
    owner_.appendField_ = -1;
}

int32_t Field::ActualSize() const {
    const SqlValue& v = owner_.CurrentValue(index_);
    if (IsNull(v)) return -1;
    if (auto b = std::get_if<Blob>(&v)) return static_cast<int32_t>(b->bytes.size());
    if (auto s = std::get_if<std::string>(&v)) {
        if (IsBinary(Type())) return static_cast<int32_t>(s->size());
        // Wide text is measured after conversion from UTF-8: "é" is 2 bytes stored but counts as
        // 1.
        if (Type() == adLongVarWChar || Type() == adVarWChar || Type() == adWChar)
            return static_cast<int32_t>(qz::ole::Utf8ToUtf16(*s).size());
    }
    // Any other value, including numbers and text of narrow types, reports the column's defined
    // size.
    return DefinedSize();
}

Variant Field::GetChunk(int32_t length) {
    if (!Info().IsLong()) RaiseAdo(errc::IllegalOperation, "GetChunk needs a long field: '" + Name() + "'");
    if (length < 0) RaiseAdo(errc::InvalidArgument, "GetChunk: the length is not valid");
    const SqlValue& v = owner_.CurrentValue(index_);
    if (IsNull(v)) return Variant::Null();
    // The offset lives in the recordset and is reset to 0 when a different field is read or the
    // row or edit state changes.
    std::size_t& offset = owner_.ChunkReadOffset(index_);
    if (IsBinary(Type())) {
        const std::string* bytes = std::get_if<std::string>(&v);
        // A binary value may be held either as a Blob or as a plain string; both are sliced the
        // same way.
        if (auto b = std::get_if<Blob>(&v)) bytes = &b->bytes;
        if (!bytes || offset >= bytes->size()) return Variant::Null();
        // For 10 bytes at offset 8 with length 4: n = 2, the offset becomes 10 and the next call
        // returns Null.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), bytes->size() - offset);
        Variant r = Variant::FromBytes(bytes->data() + offset, n);
        offset += n;
        return r;
    }
    const auto* text = std::get_if<std::string>(&v);
    // A non-text value in a text column is returned whole on every call, and the offset does not
    // advance.
    if (!text) return Value();
    // Offsets count UTF-16 units, so the whole text is converted again on each call.
    const std::u16string wide = qz::ole::Utf8ToUtf16(*text);
    if (offset >= wide.size()) return Variant::Null();
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), wide.size() - offset);
    Variant r;
    r.vt = VT_BSTR;
    r.bstrVal = SysAllocStringLen(wide.data() + offset, static_cast<UINT>(n));
    offset += n;
    return r;
}

void Field::AppendChunk(const VARIANT& data) {
    if (!Info().IsLong())
        RaiseAdo(errc::IllegalOperation, "AppendChunk needs a long field: '" + Name() + "'");
    // Update, CancelUpdate and every move run ResetChunks, so an append continues only within the
    // same pending edit.
    const bool continuing = owner_.appendField_ == index_ && owner_.EditMode() != adEditNone;
    SqlValue piece = FromVariant(data, Info());
    if (continuing) {
        // A Null piece adds nothing to a value being built; as the first piece, it sets the value
        // to Null.
        if (IsNull(piece)) return;
        const SqlValue& current = owner_.CurrentValue(index_);
        std::string joined;
        if (auto b = std::get_if<Blob>(&current))
            joined = b->bytes;
        else if (auto t = std::get_if<std::string>(&current))
            joined = *t;
        // The joined value takes the piece's kind: a Blob piece yields a Blob, a text piece yields
        // text.
        if (auto b = std::get_if<Blob>(&piece))
            piece = Blob{joined + b->bytes};
        else
            piece = joined + std::get<std::string>(piece);
    }
    // SetCurrentValue begins an edit when none is pending, so the first AppendChunk both starts
    // the edit and replaces the value.
    owner_.SetCurrentValue(index_, std::move(piece));
    owner_.appendField_ = index_;
}

// ---- Fields ---------------------------------------------------------------

Field& Fields::Item(int32_t index) const {
    if (index < 0 || index >= Count()) RaiseNotFound(std::to_string(index));
    return *items_[static_cast<std::size_t>(index)];
}

Field& Fields::Item(std::string_view name) const {
    // With duplicate names, IndexOf returns the first match.
    const int32_t i = IndexOf(name);
    if (i < 0) RaiseNotFound(name);
    return *items_[static_cast<std::size_t>(i)];
}

int32_t Fields::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (rtl::SameText(items_[i]->Name(), name)) return static_cast<int32_t>(i);
    return -1;
}

} // namespace qz::ado
