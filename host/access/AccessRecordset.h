#pragma once
// The recordsets of the host's Access data server: GDO's GRecordset, GFields and GField
// over an ADO recordset of the database file (platform/ado). Each object holds a share of
// the ADO recordset, which holds its connection, so a recordset handed out stays usable
// after its database is closed or opened again.
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/ComObject.h"

#include <memory>
#include <string>

namespace qz::ado {
class Recordset;
}

namespace qz::host {

// The GDO type, size and attributes of column `index` of an ADO recordset.
struct AccessFieldType {
    SHORT type = 0;
    LONG size = 0;
    LONG attributes = 0;
};
AccessFieldType MapAccessFieldType(const ado::Recordset& rs, int32_t index);

class TAccessGRecordset final
    : public qz::ole::ComObject<TAccessGRecordset, gdo::GRecordset, ISupportErrorInfo> {
public:
    // `updatable` false refuses every change (a database opened read-only).
    TAccessGRecordset(std::shared_ptr<ado::Recordset> rs, std::string name, LONG type, bool updatable);

    HRESULT get_BOF(VARIANT_BOOL* value) override;
    HRESULT get_Bookmark(VARIANT* value) override;
    HRESULT put_Bookmark(VARIANT value) override;
    HRESULT get_Bookmarkable(VARIANT_BOOL* value) override;
    HRESULT get_EditMode(LONG* value) override;
    HRESULT get_EOF(VARIANT_BOOL* value) override;
    HRESULT get_GFields(gdo::GFields** fields) override;
    HRESULT get_LastModified(VARIANT* value) override;
    HRESULT get_Name(BSTR* value) override;
    HRESULT get_RecordCount(LONG* value) override;
    HRESULT get_Type(LONG* value) override;
    HRESULT get_Updatable(VARIANT_BOOL* value) override;
    HRESULT raw_AddNew() override;
    HRESULT raw_CancelUpdate() override;
    HRESULT raw_Close() override;
    HRESULT raw_Delete() override;
    HRESULT raw_Edit() override;
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) override;
    HRESULT raw_GetRows(VARIANT rows, VARIANT* result) override;
    HRESULT raw_Move(LONG rows, VARIANT* start) override;
    HRESULT raw_MoveFirst() override;
    HRESULT raw_MoveLast() override;
    HRESULT raw_MoveNext() override;
    HRESULT raw_MovePrevious() override;
    HRESULT raw_Update() override;

private:
    ado::Recordset& Open() const;
    void CheckUpdatable() const;

    std::shared_ptr<ado::Recordset> rs_;
    std::string name_;
    LONG type_;
    bool updatable_;
    qz::ole::ComPtr<gdo::GFields> fields_;
    qz::ole::Variant lastModified_;
};

} // namespace qz::host
