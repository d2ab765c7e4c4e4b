/*
 * Presents a pipe output's columns as a GDO fields collection whose description cannot be changed.
 * TOutputFields makes a new TOutputField for a column on every lookup and enumeration, and names
 * it from the output's template field at that column. Each field passes its descriptive getters to
 * that template field, which it fetches again on each call. It sends value reads and writes to the
 * output, which finds the row. Each method does its work inside HostCall with the output's
 * kErrorSource, so a thrown exception comes back as a failing HRESULT under that source.
 */
#pragma once
// The fields collection of a recordset a host pipe puts out. A field is described by the
// output's template field at its column and read and written through the output, which knows
// which input stands on the current row; the description cannot be changed.
//
// `Output` provides: ColumnCount(), ColumnOf(name) (-1 as size_t when absent),
// TemplateField(column), ReadValue(column, name), WriteValue(column, name, value), and
// kErrorSource, the source named in errors.
#include "host/common/ComOut.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/EnumVariant.h"

#include <string>
#include <vector>

namespace qz::host {

// A field keeps its output, its column and the name read when it was made; Name returns that
// stored name without asking the template again.
template <class Output>
class TOutputField final : public ole::ComObject<TOutputField<Output>, gdo::GField, ISupportErrorInfo> {
public:
    TOutputField(ole::ComPtr<Output> output, std::size_t column, std::string name)
        : output_(std::move(output)), column_(column), name_(std::move(name)) {}

    HRESULT get_AllowZeroLength(VARIANT_BOOL* v) override {
        return Ask(&gdo::GField::get_AllowZeroLength, v);
    }
    HRESULT put_AllowZeroLength(VARIANT_BOOL) override { return Refuse(); }
    HRESULT get_Attributes(LONG* v) override { return Ask(&gdo::GField::get_Attributes, v); }
    HRESULT put_Attributes(LONG) override { return Refuse(); }
    HRESULT get_CollatingOrder(LONG* v) override { return Ask(&gdo::GField::get_CollatingOrder, v); }
    HRESULT get_DataUpdatable(VARIANT_BOOL* v) override { return Ask(&gdo::GField::get_DataUpdatable, v); }
    HRESULT get_DefaultValue(BSTR* v) override { return Ask(&gdo::GField::get_DefaultValue, v); }
    HRESULT put_DefaultValue(BSTR) override { return Refuse(); }
    HRESULT get_Name(BSTR* v) override {
        return HostCall(Output::kErrorSource, [&] { HandOutText(name_, v); });
    }
    HRESULT put_Name(BSTR) override { return Refuse(); }
    HRESULT get_Required(VARIANT_BOOL* v) override { return Ask(&gdo::GField::get_Required, v); }
    HRESULT put_Required(VARIANT_BOOL) override { return Refuse(); }
    HRESULT get_Size(LONG* v) override { return Ask(&gdo::GField::get_Size, v); }
    HRESULT put_Size(LONG) override { return Refuse(); }
    HRESULT get_SourceDatabase(BSTR* v) override { return Ask(&gdo::GField::get_SourceDatabase, v); }
    HRESULT get_SourceField(BSTR* v) override { return Ask(&gdo::GField::get_SourceField, v); }
    HRESULT get_SourceTable(BSTR* v) override { return Ask(&gdo::GField::get_SourceTable, v); }
    HRESULT get_Type(SHORT* v) override { return Ask(&gdo::GField::get_Type, v); }
    HRESULT put_Type(SHORT) override { return Refuse(); }
    // The value is first read into a local Variant, so a failing read leaves *v as it was;
    // VariantClear frees what *v held before Detach gives ownership of the new value to the
    // caller.
    HRESULT get_Value(VARIANT* v) override {
        return HostCall(Output::kErrorSource, [&] {
            if (!v) throw Exception("null out pointer");
            ole::Variant value = output_->ReadValue(column_, name_);
            VariantClear(v);
            *v = value.Detach();
        });
    }
    // Both the column and the name go to the output, which chooses how to find the field and
    // whether a write is allowed at this moment.
    HRESULT put_Value(VARIANT v) override {
        return HostCall(Output::kErrorSource, [&] { output_->WriteValue(column_, name_, v); });
    }
    HRESULT raw_AppendChunk(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_FieldSize(LONG* v) override { return Ask(&gdo::GField::get_FieldSize, v); }
    HRESULT raw_GetChunk(LONG, LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_CoordSystemGUID(VARIANT* v) override { return Ask(&gdo::GField::get_CoordSystemGUID, v); }
    HRESULT put_CoordSystemGUID(VARIANT) override { return Refuse(); }
    HRESULT get_SubType(LONG* v) override { return Ask(&gdo::GField::get_SubType, v); }
    HRESULT put_SubType(LONG) override { return Refuse(); }
    // Extensions come from the template field; OleCheck raises a failing HRESULT from it, and the
    // error is reported under kErrorSource.
    HRESULT raw_GetExtension(BSTR name, IDispatch** v) override {
        return HostCall(Output::kErrorSource,
                        [&] { ole::OleCheck(output_->TemplateField(column_)->raw_GetExtension(name, v)); });
    }

private:
    // Calls one GField getter, chosen by member pointer, on this column's template field, so each
    // descriptive property is the template's own.
    template <class T> HRESULT Ask(HRESULT (gdo::GField::*get)(T*), T* v) {
        return HostCall(Output::kErrorSource,
                        [&] { ole::OleCheck((output_->TemplateField(column_).get()->*get)(v)); });
    }
    // Sets the error text before returning E_FAIL, so a caller reading the error info sees why; it
    // needs no HostCall, since nothing here throws.
    static HRESULT Refuse() {
        ole::SetErrorText("the fields of a pipe's output are not changed", Output::kErrorSource);
        return E_FAIL;
    }

    ole::ComPtr<Output> output_;
    std::size_t column_;
    std::string name_;
};

template <class Output>
class TOutputFields final : public ole::ComObject<TOutputFields<Output>, gdo::GFields, ISupportErrorInfo> {
public:
    explicit TOutputFields(ole::ComPtr<Output> output) : output_(std::move(output)) {}

    HRESULT get_Count(LONG* count) override {
        return HostCall(Output::kErrorSource,
                        [&] { HandOutValue(static_cast<LONG>(output_->ColumnCount()), count); });
    }
    // Builds one new field object per column and wraps each as a dispatch variant. The list goes
    // to an enumerator that owns it, so the enumeration stays valid after this call returns.
    HRESULT get__NewEnum(IUnknown** e) override {
        return HostCall(Output::kErrorSource, [&] {
            std::vector<ole::Variant> items;
            for (std::size_t i = 0; i < output_->ColumnCount(); ++i)
                items.push_back(ole::Variant::FromDispatch(Field(i).get()));
            HandOut(ole::ComPtr<IUnknown>(static_cast<IEnumVARIANT*>(
                        ole::MakeComObject<ole::VariantEnumerator>(std::move(items)).get())),
                    e);
        });
    }
    HRESULT raw_Append(gdo::GField*) override { return E_NOTIMPL; }
    HRESULT raw_Delete(BSTR) override { return E_NOTIMPL; }
    // A name (letter case ignored) or a position from 0.
    HRESULT get_Item(VARIANT index, gdo::GField** item) override {
        return HostCall(Output::kErrorSource, [&] {
            // A variant passed by reference to a variant is unwrapped one level; if its pointer is
            // null, the outer variant is used as it is.
            const VARIANT& i = index.vt == (VT_VARIANT | VT_BYREF) && index.pvarVal ? *index.pvarVal : index;
            std::size_t column = 0;
            if (i.vt == VT_BSTR) {
                column = output_->ColumnOf(ole::Utf8FromBstr(i.bstrVal));
                // ColumnOf reports a miss as size_t(-1); that value becomes an error naming the
                // field instead of being used as a column.
                if (column == static_cast<std::size_t>(-1))
                    throw Exception("no field \"" + ole::Utf8FromBstr(i.bstrVal) + "\"");
            } else {
                column = ZeroBasedPosition(i, output_->ColumnCount());
            }
            HandOut(Field(column), item);
        });
    }

private:
    // Each call makes a distinct field object; a failing get_Name on the template field aborts the
    // lookup with that error.
    ole::ComPtr<TOutputField<Output>> Field(std::size_t column) {
        ole::Bstr name;
        ole::OleCheck(output_->TemplateField(column)->get_Name(name.out()));
        return ole::MakeComObject<TOutputField<Output>>(output_, column, name.utf8());
    }
    ole::ComPtr<Output> output_;
};

} // namespace qz::host
