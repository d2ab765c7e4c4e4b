#pragma once
// ADO's Field, the Fields collection of a recordset, and a field's provider properties.
#include "platform/ado/AdoValue.h"
#include "platform/ole/values/Variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::ado {

class Recordset;

struct Property {
    std::string Name;
    qz::ole::Variant Value;
};

// Looked up by name without regard to case; a missing name raises ItemNotFound, as
// ADO does (callers treat that as "the provider does not know it").
class Properties {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const Property& Item(int32_t index) const;
    const Property& Item(std::string_view name) const;
    void Add(std::string name, qz::ole::Variant value) {
        items_.push_back({std::move(name), std::move(value)});
    }

private:
    std::vector<Property> items_;
};

class Field {
public:
    Field(Recordset& owner, int32_t index);

    const std::string& Name() const { return Info().name; }
    DataTypeEnum Type() const { return Info().type; }
    int32_t DefinedSize() const { return Info().definedSize; }
    uint8_t Precision() const { return Info().precision; }
    uint8_t NumericScale() const { return Info().numericScale; }
    int32_t Attributes() const { return Info().Attributes(); }
    // ISAUTOINCREMENT, KEYCOLUMN, BASETABLENAME, BASECOLUMNNAME.
    const ado::Properties& Properties() const { return properties_; }
    const FieldInfo& Info() const;

    // The current row's value (the pending one while editing or adding).
    qz::ole::Variant Value() const;
    // Starts editing the current row when no edit is pending.
    void SetValue(const VARIANT& value);
    // The value as read from the database, before pending changes.
    qz::ole::Variant OriginalValue() const;
    // Bytes of a binary value, characters of a text value; -1 for Null.
    int32_t ActualSize() const;

    // Long fields only (adFldLong). GetChunk reads on from where the last call on this
    // field and row stopped; Null when nothing is left. The first AppendChunk of an
    // edit replaces the value, the following ones append to it.
    qz::ole::Variant GetChunk(int32_t length);
    void AppendChunk(const VARIANT& data);

private:
    Recordset& owner_;
    int32_t index_;
    ado::Properties properties_;
};

class Fields {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    Field& Item(int32_t index) const;
    // Without regard to case, as Jet's names compare.
    Field& Item(std::string_view name) const;
    // -1 when there is no such field.
    int32_t IndexOf(std::string_view name) const;

    void Reset(std::vector<std::unique_ptr<Field>> items) { items_ = std::move(items); }

private:
    std::vector<std::unique_ptr<Field>> items_;
};

} // namespace qz::ado
