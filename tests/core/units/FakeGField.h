/*
 * A GDO field and field collection built from plain values, so tests can feed code that reads
 * fields through the COM interface. FakeGField answers its descriptive getters from a FieldValues
 * copy. Every setter, and the value, chunk and extension calls, return E_NOTIMPL. Getters that go
 * through Out or Text check the failing flag before the out pointer. FakeGFields makes one default
 * FakeGField per given name, keeps them in that order and hands them out only by zero-based
 * position.
 */
#pragma once
// A GDO field and field collection of plain values, for routines that read fields through
// the interface. Setting `failing` makes every property read fail as a broken field would.
#include "platform/gdo/GField.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"

#include <string>
#include <vector>

namespace qz::test {

// The defaults describe a text field of size 0 with attributes 34, not required, with no default
// value and subtype 0. Name starts empty.
struct FieldValues {
    std::string Name;
    int32_t Type = gdo::GdoType::Text;
    int32_t Size = 0;
    int32_t Attributes = 34;
    bool Required = false;
    std::string DefaultValue;
    int32_t SubType = 0;
};

class FakeGField final : public ole::ComObject<FakeGField, gdo::GField> {
public:
    explicit FakeGField(FieldValues v) : v_(std::move(v)) {}
    // Public and checked on each Out and Text call, so a test can set it after construction, as
    // the broken-field test does.
    bool failing = false;

    HRESULT get_AllowZeroLength(VARIANT_BOOL* value) override { return Out(value, VARIANT_TRUE); }
    HRESULT put_AllowZeroLength(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_Attributes(LONG* value) override { return Out(value, v_.Attributes); }
    HRESULT put_Attributes(LONG) override { return E_NOTIMPL; }
    HRESULT get_CollatingOrder(LONG* value) override { return Out(value, 0); }
    HRESULT get_DataUpdatable(VARIANT_BOOL* value) override { return Out(value, VARIANT_TRUE); }
    HRESULT get_DefaultValue(BSTR* value) override { return Text(value, v_.DefaultValue); }
    HRESULT put_DefaultValue(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR* value) override { return Text(value, v_.Name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Required(VARIANT_BOOL* value) override {
        return Out(value, v_.Required ? VARIANT_TRUE : VARIANT_FALSE);
    }
    HRESULT put_Required(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_Size(LONG* value) override { return Out(value, v_.Size); }
    HRESULT put_Size(LONG) override { return E_NOTIMPL; }
    HRESULT get_SourceDatabase(BSTR* value) override { return Text(value, ""); }
    // The source field always echoes the field's own name.
    HRESULT get_SourceField(BSTR* value) override { return Text(value, v_.Name); }
    HRESULT get_SourceTable(BSTR* value) override { return Text(value, ""); }
    // The stored int32_t is narrowed to SHORT, the type the interface declares for Type.
    HRESULT get_Type(SHORT* value) override { return Out(value, static_cast<SHORT>(v_.Type)); }
    HRESULT put_Type(SHORT) override { return E_NOTIMPL; }
    // Values are not served, so only routines that read field descriptions can use this fake.
    HRESULT get_Value(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Value(VARIANT) override { return E_NOTIMPL; }
    HRESULT raw_AppendChunk(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_FieldSize(LONG* value) override { return Out(value, 0); }
    HRESULT raw_GetChunk(LONG, LONG, VARIANT*) override { return E_NOTIMPL; }
    // Always a Null coordinate system. It does not consult failing, so it still succeeds on a
    // failing field.
    HRESULT get_CoordSystemGUID(VARIANT* value) override {
        if (!value) return E_POINTER;
        *value = ole::Variant::Null().Detach();
        return S_OK;
    }
    HRESULT put_CoordSystemGUID(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_SubType(LONG* value) override { return Out(value, v_.SubType); }
    HRESULT put_SubType(LONG) override { return E_NOTIMPL; }
    HRESULT raw_GetExtension(BSTR, IDispatch**) override { return E_NOTIMPL; }

private:
    // failing is tested first, so a failing field returns E_FAIL even for a null out pointer. The
    // static_cast converts the value into the out type, such as VARIANT_BOOL, LONG or SHORT.
    template <class T, class V> HRESULT Out(T* out, V value) {
        if (failing) return E_FAIL;
        if (!out) return E_POINTER;
        *out = static_cast<T>(value);
        return S_OK;
    }
    // Same order of checks as Out. The UTF-8 text is converted to the BSTR handed out, which by
    // COM convention the caller frees.
    HRESULT Text(BSTR* out, const std::string& value) {
        if (failing) return E_FAIL;
        if (!out) return E_POINTER;
        *out = ole::BstrFromUtf8(value);
        return S_OK;
    }
    FieldValues v_;
};

class FakeGFields final : public ole::ComObject<FakeGFields, gdo::GFields> {
public:
    // Each field gets the FieldValues defaults apart from its name. Order is kept and duplicate
    // names are allowed, so position i always answers names[i].
    explicit FakeGFields(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            FieldValues v;
            v.Name = name;
            fields_.push_back(ole::MakeComObject<FakeGField>(v));
        }
    }

    HRESULT get_Count(LONG* count) override {
        *count = static_cast<LONG>(fields_.size());
        return S_OK;
    }
    HRESULT get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    HRESULT raw_Append(gdo::GField*) override { return E_NOTIMPL; }
    HRESULT raw_Delete(BSTR) override { return E_NOTIMPL; }
    // Positions only, from 0, as the data server's own collections count.
    HRESULT get_Item(VARIANT index, gdo::GField** item) override {
        // Only a VT_I4 index is accepted. A name, another integer variant type, a negative index
        // or one past the end all give E_INVALIDARG; with three names, index 3 fails.
        if (index.vt != VT_I4 || index.lVal < 0 || static_cast<std::size_t>(index.lVal) >= fields_.size())
            return E_INVALIDARG;
        *item = ole::ComPtr<gdo::GField>(fields_[static_cast<std::size_t>(index.lVal)]).Detach();
        return S_OK;
    }

private:
    // Construction order is position order, and no call here changes it.
    std::vector<ole::ComPtr<FakeGField>> fields_;
};

} // namespace qz::test
