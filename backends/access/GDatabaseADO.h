#pragma once
// TGDatabaseADO: the database over one ADO connection, base of the Access data server. The
// warehouse keeps GeoMedia's metadata itself: the names of the metadata tables come from its
// GAlias table, feature classes and field properties from the tables those name. Every name
// that reaches a statement (from the client or from the warehouse's own rows) goes in as a
// quoted identifier, every value as a bound parameter.
#include "core/database/GDatabaseQZ.h"
#include "core/metadata/MetadataRecords.h"

#include <memory>
#include <string>

namespace qz {

namespace ado {
class Command;
class Connection;
class Field;
class Fields;
class Recordset;
} // namespace ado

class TGFieldsQZ;
class TRecordSetOwner;

class TGDatabaseADO : public TGDatabaseQZ {
public:
    TGDatabaseADO();
    ~TGDatabaseADO() override;
    const char* ClassName() const override { return "TGDatabaseADO"; }

    // ---- Operations of the database base, as a warehouse answers them.
    void ReadMDTableNames() override;
    void FillTableDefs() override;
    // The metadata tables the warehouse names; a kind it does not name gets no definition.
    void FillMDTableDefs() override;
    bool TableExists(const std::string& Name) override;
    void FillDummyCS() override;
    void FillProp() override;
    void InitModificationLog() override;
    std::string GetNativePrimKeyFieldName(const std::string& TableName) override;
    ole::ComPtr<gdo::GErrors> GErrors() override;
    ole::ComPtr<gdo::GRecordset> OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                               const VARIANT& Options, const VARIANT& SpatialOp,
                                               const VARIANT& SpatialGeometryFilter,
                                               const VARIANT& GeometryFieldName) override;
    void BeginTrans() override;
    void Close() override;
    void CommitTrans() override;
    void Rollback() override;
    void PrepareTableDef(TGTableDefQZ& TableDef) override;
    int32_t GetTableRecordCount(const std::string& TableName) override;
    int32_t GetModifiedTableID(const std::string& TableName) override;
    void InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) override;

    // ---- The ADO database's own operations.
    const std::shared_ptr<ado::Connection>& Connection() const { return FConADO; }
    // Registers the table in the modified-tables table; its ModifiedTableID.
    int32_t InsertModifiedTable(const std::string& TableName);
    using TGDatabaseQZ::InsertModifiedTable;
    TFieldBasicAtt FieldBasicAttFromNativeField(const std::string& TableName, const ado::Field& Field);
    // The GDO fields of the ADO fields, appended to GFields; the recordset calls it too.
    void FillGFields(TRecordSetOwner* RecordSet, const std::string& TableName, const ado::Fields& Fields,
                     TGFieldsQZ& GFields);
    void AddGeomField(TRecordSetOwner* RecordSet, const std::string& TableName, const std::string& FieldName,
                      const ado::Fields& Fields, TGFieldsQZ& GFields);
    // A read-only, forward-only recordset of the SQL text.
    std::shared_ptr<ado::Recordset> OpenReadOnly(const std::string& SQL);

protected:
    // The table as it goes into a statement: quoted, with the schema in front where the
    // schema rule asks for it.
    std::string SQLTableName(const std::string& TableName);
    // Table names read from the warehouse, quoted.
    static std::string Quoted(const std::string& TableName);

    std::shared_ptr<ado::Connection> FConADO;
    std::shared_ptr<ado::Command> FInsertMod;
    std::string FConnStr;
};

} // namespace qz
