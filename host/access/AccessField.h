/*
 * Both classes keep a shared_ptr to the same ADO recordset, so the fields keep it alive as long as
 * any of them exists. TAccessGFields owns one field object per column and returns those same
 * objects on every lookup.
 */
#pragma once
// The fields of the host's Access data server: GDO's GField and GFields over the columns
// of an ADO recordset. A field reads and writes the recordset's current row; its
// definition (name, type, size) is fixed.
#include "platform/gdo/GField.h"
#include "platform/ole/objects/ComObject.h"

#include <memory>
#include <vector>

namespace qz::ado {
class Recordset;
}

namespace qz::host {

class TAccessGField final : public qz::ole::ComObject<TAccessGField, gdo::GField, ISupportErrorInfo> {
public:
    TAccessGField(std::shared_ptr<ado::Recordset> rs, int32_t index, bool updatable);

    HRESULT get_AllowZeroLength(VARIANT_BOOL* value) override;
    HRESULT put_AllowZeroLength(VARIANT_BOOL value) override;
    HRESULT get_Attributes(LONG* value) override;
    HRESULT put_Attributes(LONG value) override;
    HRESULT get_CollatingOrder(LONG* value) override;
    HRESULT get_DataUpdatable(VARIANT_BOOL* value) override;
    HRESULT get_DefaultValue(BSTR* value) override;
    HRESULT put_DefaultValue(BSTR value) override;
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_Required(VARIANT_BOOL* value) override;
    HRESULT put_Required(VARIANT_BOOL value) override;
    HRESULT get_Size(LONG* value) override;
    HRESULT put_Size(LONG value) override;
    HRESULT get_SourceDatabase(BSTR* value) override;
    HRESULT get_SourceField(BSTR* value) override;
    HRESULT get_SourceTable(BSTR* value) override;
    HRESULT get_Type(SHORT* value) override;
    HRESULT put_Type(SHORT value) override;
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;
    HRESULT raw_AppendChunk(VARIANT data) override;
    HRESULT get_FieldSize(LONG* value) override;
    HRESULT raw_GetChunk(LONG offset, LONG bytes, VARIANT* data) override;
    HRESULT get_CoordSystemGUID(VARIANT* value) override;
    HRESULT put_CoordSystemGUID(VARIANT value) override;
    HRESULT get_SubType(LONG* value) override;
    HRESULT put_SubType(LONG value) override;
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) override;

private:
    // Shared with the other fields of the same recordset.
    std::shared_ptr<ado::Recordset> rs_;
    // Zero-based column position in the recordset's Fields, used for every Item lookup.
    int32_t index_;
    // False for a read-only open: it blocks writes and clears the updatable attribute.
    bool updatable_;
};

class TAccessGFields final : public qz::ole::ComObject<TAccessGFields, gdo::GFields, ISupportErrorInfo> {
public:
    TAccessGFields(const std::shared_ptr<ado::Recordset>& rs, bool updatable);

    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(IUnknown** e) override;
    HRESULT raw_Append(gdo::GField* field) override;
    HRESULT raw_Delete(BSTR name) override;
    HRESULT get_Item(VARIANT index, gdo::GField** item) override;

private:
    std::shared_ptr<ado::Recordset> rs_;
    // One per column, in recordset order, created in the constructor.
    std::vector<qz::ole::ComPtr<gdo::GField>> items_;
};

} // namespace qz::host
