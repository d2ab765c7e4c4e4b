#pragma once
// A dataset's field definitions and its fields: name, kind, size, and the value of the
// current row (or of the row being edited), as a VARIANT or through typed accessors.
#include "platform/dac/values/DbValue.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::dac {

class DataSet;

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::Unknown;
    int size = 0;
    bool required = false;
    bool readOnly = false;
    std::string originSchema; // where the value comes from (names as stored, unquoted);
    std::string originTable;  // empty when unknown
    std::string originColumn;
    bool primaryKey = false; // part of the origin table's primary key
    bool rowIdAlias = false; // numbered by the store on insert
    bool generated = false;  // computed by the store from the row (read only, never written)
};

class FieldDefList {
public:
    FieldDef& Add(std::string name, FieldKind kind, int size = 0, bool required = false);
    std::size_t Count() const { return defs_.size(); }
    FieldDef& Items(std::size_t i) { return defs_.at(i); }
    const FieldDef& Items(std::size_t i) const { return defs_.at(i); }
    const FieldDef* Find(std::string_view name) const; // without regard to case
    void Clear() { defs_.clear(); }
    void Assign(std::vector<FieldDef> defs) { defs_ = std::move(defs); }
    const std::vector<FieldDef>& All() const { return defs_; }

private:
    std::vector<FieldDef> defs_;
};

class Field {
public:
    Field(DataSet& owner, std::size_t index, FieldDef def)
        : ds_(&owner), index_(index), def_(std::move(def)) {}

    const std::string& FieldName() const { return def_.name; }
    FieldKind DataType() const { return def_.kind; }
    int Size() const { return def_.size; }
    std::size_t Index() const { return index_; } // 0-based position in the dataset
    bool Required() const { return def_.required; }
    bool ReadOnly() const { return def_.readOnly; }
    void SetReadOnly(bool on) { def_.readOnly = on; }
    const FieldDef& Def() const { return def_; }
    DataSet& Owner() const { return *ds_; }

    bool IsNull() const;
    qz::ole::Variant Value() const;
    // The current value in place (text and bytes not copied): valid until the dataset moves
    // or changes.
    CellView View() const;
    void SetValue(const VARIANT& v);
    DbValue AsDbValue() const;
    void SetDbValue(DbValue v);
    void Clear() { SetDbValue(DbValue()); }

    int32_t AsInteger() const { return static_cast<int32_t>(AsLargeInt()); }
    int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsDateTime() const { return AsFloat(); } // the OLE date
    bool AsBoolean() const;
    std::string AsString() const; // dates in ISO form, numbers with '.'
    std::string AsBytes() const;  // blob bytes (text fields: their UTF-8)
    // The same bytes in place, without a copy: valid until the row or the dataset changes.
    std::string_view BytesView() const;
    // The object of the current row, to read. To change it in place, ask for ObjectForEdit.
    std::shared_ptr<const ObjectValue> AsObject() const;
    // The field's object in the row being edited, changed in place and written by Post
    // (a new object of `typeName` when the field is null). Needs edit or insert state.
    std::shared_ptr<ObjectValue> ObjectForEdit(const std::string& typeName);

    void SetAsInteger(int32_t v) { SetDbValue(DbValue::Int(v)); }
    void SetAsLargeInt(int64_t v) { SetDbValue(DbValue::Int(v)); }
    void SetAsFloat(double v) { SetDbValue(DbValue::Float(v)); }
    void SetAsDateTime(double oleDate) { SetDbValue(DbValue::Float(oleDate)); }
    void SetAsBoolean(bool v) { SetDbValue(DbValue::Int(v ? 1 : 0)); }
    void SetAsString(std::string v) { SetDbValue(DbValue::Text(std::move(v))); }
    void SetAsBytes(std::string v) { SetDbValue(DbValue::Bytes(std::move(v))); }
    void SetAsObject(std::shared_ptr<ObjectValue> v) { SetDbValue(DbValue::Object(std::move(v))); }

private:
    friend class DataSet;
    DataSet* ds_;
    std::size_t index_;
    FieldDef def_;
};

// A value brought into the form a field of `kind` keeps (text read as a number for a
// numeric field, a date text as an OLE date, ...); fails with qz::EConvertError.
DbValue CoerceToKind(DbValue v, FieldKind kind);

} // namespace qz::dac
