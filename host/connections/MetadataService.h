#pragma once
// "GMService.MetadataService", "GMService.TableProperty", "GMService.FieldProperty": a
// connection's feature classes and fields as its data server's metadata describes them,
// read through GDO: the GAliasTable names the GFeatures, FieldLookup, AttributeProperties
// and GeometryProperties tables, which are opened by name. A field's list and type come
// from the table definition; whether it is a key and displayable from the attribute
// properties (a field they do not describe is displayable and no key).
//
// AddTableMetadata and AddFieldMetadata write the same tables through GDO: a row that is
// there already (names compared without letter case) is updated, else one is added. A field
// is described in the geometry properties when its type is spatial (primary flag, geometry
// type, coordinate system), else in the attribute properties (key, displayable, format, type);
// columns a store does not keep are left out.
#include "host/common/ComOut.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/objects/ComObject.h"

#include <optional>
#include <string>
#include <vector>

namespace qz::host {

class TTableProperty final
    : public ole::ComObject<TTableProperty, gmapi::DGMTableProperty, ISupportErrorInfo> {
public:
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_Description(BSTR* value) override;
    HRESULT put_Description(BSTR value) override;
    HRESULT get_GeometryType(LONG* value) override;
    HRESULT put_GeometryType(LONG value) override;
    HRESULT get_PrimaryGeometryFieldName(BSTR* value) override;
    HRESULT put_PrimaryGeometryFieldName(BSTR value) override;

private:
    std::string name_, description_, geometryField_;
    LONG geometryType_ = -1;
};

class TFieldProperty final
    : public ole::ComObject<TFieldProperty, gmapi::DGMFieldProperty, ISupportErrorInfo> {
public:
    void Fill(LONG type) { type_ = type; }

    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_FieldType(LONG* value) override;
    HRESULT get_Displayable(VARIANT_BOOL* value) override;
    HRESULT get_Key(VARIANT_BOOL* value) override;
    HRESULT put_Displayable(VARIANT_BOOL value) override;
    HRESULT put_Key(VARIANT_BOOL value) override;
    HRESULT get_PrimaryGeometryFlag(VARIANT_BOOL* value) override;
    HRESULT put_PrimaryGeometryFlag(VARIANT_BOOL value) override;
    HRESULT get_Format(BSTR* value) override;
    HRESULT put_Format(BSTR value) override;

private:
    std::string name_, format_;
    LONG type_ = 0;
    bool displayable_ = false, key_ = false, primaryGeometry_ = false;
};

class TMetadataService final
    : public ole::ComObject<TMetadataService, gmapi::DGMMetadataService, ISupportErrorInfo> {
public:
    HRESULT get_Connection(IDispatch** connection) override;
    HRESULT putref_Connection(IDispatch* connection) override;
    HRESULT get_TableName(BSTR* value) override;
    HRESULT put_TableName(BSTR value) override;
    HRESULT raw_GetTables(VARIANT* kind, VARIANT* names) override;
    HRESULT raw_GetTableMetadata(IDispatch* tableProperty) override;
    HRESULT raw_GetFields(VARIANT* kind, VARIANT* names) override;
    HRESULT raw_GetFieldMetadata(IDispatch* fieldProperty) override;
    HRESULT raw_AddTableMetadata(IDispatch* tableProperty) override;
    HRESULT raw_AddFieldMetadata(IDispatch* fieldProperty) override;

private:
    struct Feature {
        std::string name, description, geometryField;
        LONG geometryType = -1;
    };
    struct FieldNote {
        std::string feature, field, format;
        bool key = false, displayable = true, primaryGeometry = false;
    };

    ole::ComPtr<gdo::GDatabase> Database() const;
    const std::vector<Feature>& Features();
    const std::vector<FieldNote>& FieldNotes();
    std::optional<std::string> FindMetadataTable(const std::string& type);
    std::string MetadataTable(const std::string& type);
    bool HasMetadataTable(const std::string& type);
    ole::ComPtr<gdo::GField> TableField(const std::string& name);

    ole::ComPtr<IDispatch> connection_;
    std::string tableName_;
    std::optional<std::vector<std::pair<std::string, std::string>>> aliases_; // type, table
    std::optional<std::vector<Feature>> features_;
    std::optional<std::vector<FieldNote>> fieldNotes_;
};

} // namespace qz::host
