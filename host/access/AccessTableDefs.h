#pragma once
// The table definitions of the host's Access data server: GDO's GTableDef and GTableDefs
// over the tables of the open file, read from the file when the collection is asked for.
// The schema cannot be changed through them.
#include "platform/gdo/GTableDef.h"
#include "platform/ole/objects/ComObject.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::ado {
class Connection;
}

namespace qz::host {

class TAccessGTableDef final
    : public qz::ole::ComObject<TAccessGTableDef, gdo::GTableDef, ISupportErrorInfo> {
public:
    TAccessGTableDef(std::shared_ptr<ado::Connection> connection, std::string name, bool updatable);

    HRESULT get_DateCreated(VARIANT* value) override;
    HRESULT get_GFields(gdo::GFields** fields) override;
    HRESULT get_GIndexes(gdo::GIndexes** indexes) override;
    HRESULT get_LastUpdated(VARIANT* value) override;
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_RecordCount(LONG* value) override;
    HRESULT get_Updatable(VARIANT_BOOL* value) override;
    HRESULT raw_CreateField(VARIANT name, VARIANT type, VARIANT size, gdo::GField** field) override;
    HRESULT raw_CreateIndex(VARIANT name, gdo::GIndex** index) override;
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) override;

    const std::string& Name() const { return name_; }

private:
    std::shared_ptr<ado::Connection> connection_;
    std::string name_;
    bool updatable_;
    qz::ole::ComPtr<gdo::GFields> fields_;
};

class TAccessGTableDefs final
    : public qz::ole::ComObject<TAccessGTableDefs, gdo::GTableDefs, ISupportErrorInfo> {
public:
    // The tables of the file behind `connection` now (views are not table definitions).
    TAccessGTableDefs(const std::shared_ptr<ado::Connection>& connection, bool updatable);

    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(IUnknown** e) override;
    HRESULT raw_Append(gdo::GTableDef* tableDef) override;
    HRESULT raw_Delete(BSTR name) override;
    HRESULT get_Item(VARIANT index, gdo::GTableDef** item) override;

private:
    std::vector<qz::ole::ComPtr<TAccessGTableDef>> items_;
};

} // namespace qz::host
