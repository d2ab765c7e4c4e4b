#pragma once
// TSQLServer: the database class behind "QZGDO.SQLServer", over a SQL Server database whose
// geometries are the server's native geometry type. It connects through the SQL Server
// provider (SQLServerProvider.h), reads the metadata from dbo.GEOMETRY_COLUMNS or, without
// it, from the standard catalogue, keeps the modification log, runs the transactions and
// makes the schema changes GeoMedia asks for.
//
// Names reach statements only as bracket identifiers and values only as bound parameters.
// A schema change is all or nothing: its statements run in one transaction of their own
// (or, inside the client's transaction, under a savepoint), and the caches change only
// after they all succeeded.
#include "backends/sqlserver/SQLServerProvider.h"
#include "core/database/GDatabaseQZ.h"
#include "foundation/arrays/TArrayWithString.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class TGFieldsQZ;

// Makes the field objects of a dataset's columns (FillGFields). A table definition's
// fields describe their columns only; a recordset passes a maker of fields that read and
// write its rows.
class TSQLServerFieldMaker {
public:
    virtual ~TSQLServerFieldMaker() = default;
    // ColumnIndex: the column's position in the dataset.
    virtual ole::ComPtr<TGFieldQZ> AttributeField(const TFieldBasicAtt& BasicAtt, int32_t ColumnIndex) = 0;
    virtual ole::ComPtr<TGFieldQZ> GeometryField(const TFieldBasicAtt& BasicAtt, int32_t ColumnIndex,
                                                 const TGeomProp& GeomProp) = 0;
};

// A table of the server: schema and name, each as the server knows it.
struct TSQLServerTable {
    std::string Schema;
    std::string Name;
    // [schema].[name]
    std::string Quoted() const;
};

class TSQLServer : public TGDatabaseQZ {
public:
    TSQLServer();
    ~TSQLServer() override;
    const char* ClassName() const override { return "TSQLServer"; }

    // ---- Operations of the base, in their order.
    void ReadMDTableNames() override;
    // The bind token of the running transaction, for the caller alone: it is never logged.
    std::string BindToken() override;
    void FillTableDefs() override;
    void FillMDTableDefs() override;
    bool TableExists(const std::string& Name) override;
    void FillDummyCS() override;
    void FillProp() override;
    void InitModificationLog() override;
    std::string GetNativePrimKeyFieldName(const std::string& TableName) override;
    ole::ComPtr<gdo::GTableDef> CreateTableDef(const VARIANT& Name) override;
    void BeginTrans() override;
    void Close() override;
    void CommitTrans() override;
    // Name: the database's name; ReadOnly: a Boolean unless Null or missing; Connect: the
    // connect string (ConnectInfoSQLServer.h). Exclusive and ModTrack are not used.
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;
    void Rollback() override;
    std::unique_ptr<dac::Query> CreateQuery(bool FetchAll) override;
    std::unique_ptr<dac::SqlCommand> CreateSQL() override;
    // The base's InsertModifiedTable() stays callable beside this class's own (TableName).
    using TGDatabaseQZ::InsertModifiedTable;
    // Fills the definition's fields and primary-key index; its errors reach the caller.
    void PrepareTableDef(TGTableDefQZ& TableDef) override;
    int32_t GetTableRecordCount(const std::string& TableName) override;
    int32_t GetModifiedTableID(const std::string& TableName) override;
    void InsertModificationLogOV(const std::string& TableName, const std::string& FieldName,
                                 const std::string& Typ, const std::string& Key) override;
    void InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) override;
    void GetMetadata(rtl::TDateTime& Von_Datum, rtl::TDateTime& GeomVon_Datum, rtl::TDateTime& Bis_Datum,
                     std::string& Von_AZ, std::string& Bis_AZ, int32_t& Projekt) override;
    // CONVERT(Date,'dd.mm.yyyy', 104), whatever the process's date format.
    std::string DateToSQLStr(rtl::TDateTime Date) override;
    void ExecSQL(const std::string& SQL) override;
    void CreateField(TGTableDefQZ& TableDef, TGFieldQZ& Field) override;
    void ModifyField(TGTableDefQZ& TableDef, TGFieldQZ& Field) override;
    void DropField(TGFieldQZ& Field) override;
    void DropTable(TGTableDefQZ& TableDef) override;
    void CreateTable() override;
    // The core's in-memory and temporary metadata tables first; any other name is a table or
    // query of the server, opened by a TGRecordSetMS.
    ole::ComPtr<gdo::GRecordset> OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                               const VARIANT& Options, const VARIANT& SpatialOp,
                                               const VARIANT& SpatialGeometryFilter,
                                               const VARIANT& GeometryFieldName) override;
    // The in-memory metadata tables, else, with the temporary metadata database, its tables.
    // The native spatial query's two-table request, opened by a TGRecordSetMS.
    ole::ComPtr<gdo::GRecordset>
    NSQ_OpenRecordset(const std::string& TableName, const VARIANT& Filter, const VARIANT& GeometryFieldName,
                      const VARIANT& SpatialQueryOperator, const VARIANT& Distance,
                      const std::string& CriteriaTableName, const VARIANT& CriteriaFilter,
                      const VARIANT& CriteriaGeometryFieldName, const VARIANT& SpatialFilterOperator,
                      const VARIANT& SpatialFilterGeometry, const VARIANT& Type_,
                      const VARIANT& Options) override;

    // ---- What the recordsets and fields of this back end use.
    dac::Connection& Connection() const;
    std::unique_ptr<dac::StoredProc> CreateMSStoredProc();
    // Appends a field object per column of DataSet to Fields: geometry columns (those the
    // geometry-property cache knows) through AddGeomField, attribute columns of the kinds
    // GDO shows, and the key column (PrimKeyFieldName) whatever its kind.
    void FillGFields(TSQLServerFieldMaker& Maker, const std::string& SourceTable,
                     const std::string& PrimKeyFieldName, TGFieldsQZ& Fields, dac::DataSet& DataSet);
    void AddGeomField(TSQLServerFieldMaker& Maker, const std::string& SourceTable,
                      const std::string& FieldName, dac::DataSet& DataSet, TGFieldsQZ& Fields);
    TFieldBasicAtt FieldBasicAttFromNativeField(const std::string& SourceTable,
                                                const dac::Field& NativeField);
    // The type probe: type, SRID and coordinate system of a geometry column from its first value.
    void ReadGeomPropFromData(const std::string& TableName, const std::string& FieldName,
                              TGeomProp& GeomProp);
    // The server table of a table name: "schema.table" as it says; a bare name in the
    // working schema. Refused without a schema (the working schema is every schema).
    TSQLServerTable ServerTable(const std::string& TableName) const;
    // The serialisation version of new geometries (1 for SQL Server 2008, 2 from 2012 on).
    int32_t GeometryVersion() const { return FGeomVersion; }
    double DefaultTolerance() const { return FDefaultTolerance; }
    bool DefaultWriteZ() const { return FDefaultWriteZ; }
    bool DefaultWriteM() const { return FDefaultWriteM; }
    bool HasGeometryColumns() const { return FHasGeometry_Column; }
    const TArrayWithString& CSArray() const { return *FCSArray; }

    // A name as a bracket identifier, "]" doubled: [a]]b].
    static std::string QuoteName(std::string_view Name);
    // dbo.GEOMETRY_COLUMNS and the modification-log tables, compared exactly.
    static bool IsSQLServerMDTable(const std::string& Name);

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::ISQLServer::kIid; }

private:
    class Transaction;
    struct GeomFieldChange;

    void InitModLogTables();
    void FillCSCatalog();
    void InsertKeyAttProp(const std::string& Table, const std::string& Field, int32_t Typ,
                          int32_t Attributes);
    bool TableExistsAt(const TSQLServerTable& Table);
    // The key of a table: its primary key's first column; a view's key is the key of the one
    // table it reads, when the view shows it.
    bool GetPrimKeyFromIndex(const TSQLServerTable& Table, std::string& Key, int32_t& Typ,
                             int32_t& Attributes);
    bool GetPrimKeyOfView(const TSQLServerTable& View, std::string& Key, int32_t& Typ, int32_t& Attributes);
    // GetPrimKeyFieldName without its error for a table without a key: empty then.
    std::string FindPrimKey(const std::string& TableName);
    bool PrepareMDTableDef(TGTableDefQZ& TableDef);
    bool PrepareDummyMDTableDef(TGTableDefQZ& TableDef);
    std::string LogSchema() const;
    std::optional<int32_t> FindModifiedTableID(const std::string& TableName);
    int32_t InsertModifiedTable(const std::string& TableName);
    void ReadBindToken();
    bool TransactionCallSkipped();
    // The column names of a table or query, upper-cased.
    std::vector<std::string> ColumnsOf(const std::string& SelectWhereFalse);
    void Execute(const std::string& SQL, const dac::ParamList& Params = {});
    // The schema changes of a geometry field; each returns what the caches learn afterwards.
    void RequireGeometryDefinition(TGFieldQZ& Field);
    TGeomProp AddGeomFieldMetadata(TGFieldQZ& Field);
    void DropGeomFieldMetadata(TGFieldQZ& Field, bool DropSideColumns);
    void DropColumn(const TSQLServerTable& Table, const std::string& Column);
    void PutGeomProp(const TGeomProp& Prop);
    void ForgetGeomProp(const std::string& TableName, const std::string& FieldName);
    // The key's rows of the field lookup and attribute properties metadata.
    void InsertKeyMetadata(const std::string& Table, const std::string& KeyField, int32_t FieldType);
    void InsertAutoIncrAttProp(TGFieldQZ& Field);
    void DeleteAttProp(TGFieldQZ& Field);
    [[noreturn]] void OrvadaFeatureRefused();

    std::unique_ptr<dac::Connection> FConnection;
    server::ServerOptions FOptions;
    std::unique_ptr<dac::SqlCommand> FInsertMod;
    std::unique_ptr<dac::StoredProc> FInsertModLogOV;
    std::unique_ptr<dac::StoredProc> FGetMetadataOV;
    double FDefaultTolerance = 0.01;
    bool FDefaultWriteZ = false;
    bool FDefaultWriteM = false;
    std::string FBindToken;
    // FVersion of the base is the library's file version; this is the server's geometry version.
    int32_t FGeomVersion = 1;
    bool FHasGeometry_Column = false;
    std::unique_ptr<TArrayWithString> FCSArray;
};

} // namespace qz
