#pragma once
// TGeoPackage: the database class behind "QZGDO.GeoPackage", over a GeoPackage file. The
// file is opened through the SQLite provider, on a connection that carries only what is safe
// for a file from outside (GPConnectionGuard.h) and the back end's own functions. GeoMedia's
// metadata is built from the gpkg_* catalogue, into the temporary metadata database with the
// DoDummyCS setting on, else into in-memory tables; the modification log lives in the
// file. Schema changes keep the catalogue, the R-tree index and the feature counters in step;
// each runs inside a savepoint, so a failure leaves the file as it was.
#include "backends/geopackage/GPConnectionBounds.h"
#include "core/database/GDatabaseQZ.h"
#include "core/metadata/MetadataRecords.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "platform/dac/sqlite/SQLiteConnection.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qz {

namespace dac {
class DataSet;
class Field;
} // namespace dac

class TArrayWithString;
class TGeometrieSpeicher;
class TGFieldsQZ;
class TGPTransactionEdits;
class TRecordSetOwner;

inline constexpr const char* cLaufendeTransaktion = "laufende Transaktion!";
// Another program holds the file for writing longer than the connection waits for it.
inline constexpr const char* cGPDateiGesperrt =
    "Die GeoPackage-Datei wird gerade von einem anderen Programm bearbeitet (gesperrt): ";
// Edits refused for a class whose rows have no integer key of their own; the name follows.
inline constexpr const char* cGPSichtNurLesen = "Eine Sicht kann nur gelesen werden: ";
// A file opened for edits that cannot be written where it lies is read only, with this warning.
inline constexpr const char* cGPNurLesbar = "Die GeoPackage-Datei wird nur gelesen, ";
inline constexpr const char* cGPOhneGanzzahlSchluessel =
    "Eine Tabelle ohne ganzzahligen Primärschlüssel kann nur gelesen werden: ";

// A geometry column's row in gpkg_geometry_columns; Gefunden false when the catalogue has none.
struct TGPDeklaration {
    bool Gefunden = false;
    std::string Tabelle, Spalte;
    std::string TypName;
    int64_t Z = 0;
    int64_t M = 0;
};

class TGeoPackage : public TGDatabaseQZ {
public:
    TGeoPackage();
    ~TGeoPackage() override;
    const char* ClassName() const override { return "TGeoPackage"; }

    // ---- Operations of the database base, as a GeoPackage answers them.
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;
    void ReadMDTableNames() override;
    void FillTableDefs() override;
    void FillMDTableDefs() override;
    bool TableExists(const std::string& Name) override;
    void FillDummyCS() override;
    void FillProp() override;
    void InitModificationLog() override;
    std::string GetNativePrimKeyFieldName(const std::string& TableName) override;
    ole::ComPtr<gdo::GTableDef> CreateTableDef(const VARIANT& Name) override;
    ole::ComPtr<gdo::GRecordset> OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                               const VARIANT& Options, const VARIANT& SpatialOp,
                                               const VARIANT& SpatialGeometryFilter,
                                               const VARIANT& GeometryFieldName) override;
    // The in-memory metadata tables, else, with the temporary metadata database, its tables.
    ole::ComPtr<gdo::GRecordset>
    NSQ_OpenRecordset(const std::string& TableName, const VARIANT& Filter, const VARIANT& GeometryFieldName,
                      const VARIANT& SpatialQueryOperator, const VARIANT& Distance,
                      const std::string& CriteriaTableName, const VARIANT& CriteriaFilter,
                      const VARIANT& CriteriaGeometryFieldName, const VARIANT& SpatialFilterOperator,
                      const VARIANT& SpatialFilterGeometry, const VARIANT& Type_,
                      const VARIANT& Options) override;
    void BeginTrans() override;
    void Close() override;
    void CommitTrans() override;
    void Rollback() override;
    std::unique_ptr<dac::Query> CreateQuery(bool FetchAll) override;
    std::unique_ptr<dac::SqlCommand> CreateSQL() override;
    void PrepareTableDef(TGTableDefQZ& TableDef) override;
    int32_t GetTableRecordCount(const std::string& TableName) override;
    int32_t GetModifiedTableID(const std::string& TableName) override;
    void InsertModificationLogOV(const std::string& TableName, const std::string& FieldName,
                                 const std::string& Typ, const std::string& Key) override;
    void InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) override;
    std::string DateToSQLStr(rtl::TDateTime Date) override;
    void ExecSQL(const std::string& SQL) override;
    void CreateField(TGTableDefQZ& TableDef, TGFieldQZ& Field) override;
    void ModifyField(TGTableDefQZ& TableDef, TGFieldQZ& Field) override;
    void DropField(TGFieldQZ& Field) override;
    void DropTable(TGTableDefQZ& TableDef) override;
    void CreateTable() override;
    // The property cache as the file now stands: a geometry column dropped by a schema change
    // is no longer one.
    int32_t GetGeomPropIndex(const std::string& TableName, const std::string& FieldName) override;
    std::string GetPrimGeomFieldName(const std::string& TableName) override;
    // The table's geometry columns as the property cache knows them.
    std::vector<std::string> GeometryColumnsOf(const std::string& TableName);
    bool GetGeomProp(const std::string& TableName, const std::string& FieldName,
                     TGeomProp& GeomProp) override;

    // ---- The GeoPackage's own operations.
    dac::SQLiteConnection& Connection() { return FConnection; }
    // What the open transaction's recordset edits change beside their rows (GPTransactionEdits.h).
    TGPTransactionEdits& TransactionEdits() { return *FEdits; }
    // A client transaction holds the edits, with no savepoint open: a series of inserts may
    // suspend a table's insert triggers in it.
    bool InClientTransaction() const;
    // The suspended triggers made again and the kept counts written, before a statement
    // other than the recordsets' own writes runs.
    void SettleEdits();
    // Disconnects, connects and guards the connection again; never inside a transaction, whose
    // work a reconnect would throw away.
    void ReopenConnection();
    // Registers the table in the modified-tables table; its ModifiedTableID.
    int32_t InsertModifiedTable(const std::string& TableName);
    using TGDatabaseQZ::InsertModifiedTable;
    bool HasColumnOfType(const std::string& TableName, const std::string& ColumnName,
                         const std::string& Expected);
    // The declared type of a column is of the expected kind ("INTEGER", "REAL", "TEXT").
    static bool DeclaredTypeMatches(const std::string& Expected, const std::string& Declared);
    // The key a class's recordsets and table definition go by, as GDAL names a layer's rows:
    // the table's INTEGER PRIMARY KEY; else its row id (a key of several columns or of
    // another type names no row by one integer); for a view, its first column when that is
    // its table's INTEGER PRIMARY KEY. Empty for a class without any (a view that shows no
    // such column), which is read without a key.
    std::string ClassKeyFieldName(const std::string& TableName);
    // The name under which the table's row id is selected: the first of rowid, _rowid_ and
    // oid that is none of its columns; empty for a view, a table without a row id and one
    // whose columns take all three names.
    std::string RowIdName(const std::string& TableName);
    // The select-list item of the table's row id, under its RowIdName; Alias qualifies it.
    std::string RowIdSelect(const std::string& TableName, const std::string& Alias = std::string());
    // The class's key is its row id, which its columns do not hold.
    bool IsRowIdKey(const std::string& TableName, const std::string& Key);
    // The table has the R-tree of the GeoPackage standard over that geometry column.
    bool HasRTree(const std::string& TableName, const std::string& ColumnName);
    // The rectangle around the areas of a spatial filter's GeoMedia blob, as BerechneBlobMBR
    // answers it, read into stores the database keeps: fresh stores for each query cost more
    // than a small window's query itself.
    bool FilterRectangle(const VARIANT& Blob, double& XMin, double& YMin, double& XMax, double& YMax);
    // What the connection keeps of the file's schema (the classes' columns, views, row ids
    // and R-trees) is dropped when the schema changed since it was read, by this connection
    // or another one; each recordset open asks. A recordset that asks SchemaFactsHeld once
    // its statement has read (CheckedAfterwards) is spared a read of the file of its own
    // here, unless no later look can tell: on a fresh connection and inside a transaction.
    void KeepSchemaFactsCurrent(bool CheckedAfterwards = false);
    // Whether the facts a recordset's statement was built from were still the file's when
    // the statement read it. The file's data version (SQLite's count of every change, by
    // this connection or another, taken as a statement begins to read) tells at no cost that
    // nothing changed; when it moved, the schema's version is asked, and facts it no longer
    // holds are dropped: false, and the statement is built again.
    bool SchemaFactsHeld();
    // A geometry column's row in gpkg_geometry_columns. FromLastRead: the connection read
    // the file just now (a recordset's statement; a table definition's describe counts as
    // one), and the rows kept from an earlier read serve while the file's data version
    // stands; otherwise, and inside a transaction, whose own changes move no version, the
    // row is read again.
    TGPDeklaration GeometryDeclaration(const std::string& TableName, const std::string& ColumnName,
                                       bool FromLastRead);
    // Why the class's rows cannot be written, empty when they can: a view, and a table
    // without an integer key, whose row ids SQLite may renumber, are read only.
    std::string ReadOnlyReason(const std::string& TableName);
    TFieldBasicAtt FieldBasicAttFromNativeField(const std::string& SourceTable,
                                                const dac::Field& NativeField);
    // The GDO fields of DataSet's columns, appended to GFields; also called by the recordset.
    void FillGFields(TRecordSetOwner* RecordSetQZ, const std::string& SourceTable,
                     const std::string& PrimKeyFieldName, TGFieldsQZ& GFields, dac::DataSet& DataSet,
                     const std::string& GeometryFieldName);
    void AddGeomField(TRecordSetOwner* RecordSetQZ, const std::string& SourceTable, TGFieldsQZ& GFields,
                      dac::DataSet& NativeFields, const std::string& FieldName);
    // Schema steps; each expects to run inside the savepoint of the operation calling it.
    // AddColumn false registers a column the table has; Z and M (0, 1, 2) default to the
    // database's defaults when negative.
    void AddGeometryColumn(TGFieldQZ& Field, bool AddColumn = true, int32_t Z = -1, int32_t M = -1);
    void DropGeometryColumn(const std::string& TableName, const std::string& ColumnName);
    void DropColumn(const std::string& TableName, const std::string& ColumnName);
    void ExecTemplate(const char* Template, const std::string& TableName, const std::string& KeyField,
                      const std::string& ColumnName);

    // The coordinate systems of gpkg_spatial_ref_sys as read at the last open.
    const TArrayWithString& CSArray() const { return *FCSArray; }
    bool HasGeometryColumnsTable() const { return FHasGeometry_Column; }
    const std::string& ModLogT() const { return FModLogT; }
    const std::string& ModTablesT() const { return FModTablesT; }

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IGeoPackage::kIid; }

    // The GeoPackage field classes; a table definition's fields have no recordset.
    virtual ole::ComPtr<TGFieldQZ> NewFieldGP(int32_t Index, const TFieldBasicAtt& BasicAtt,
                                              TRecordSetOwner* RecordSetQZ);
    virtual ole::ComPtr<TGFieldQZ> NewFieldGPGeom(int32_t Index, const TGeomProp& Props,
                                                  const TFieldBasicAtt& BasicAtt,
                                                  TRecordSetOwner* RecordSetQZ);

private:
    // The table's geometry columns in the property cache that no schema change dropped.
    void ForEachGeomColumn(const std::string& TableName,
                           const std::function<void(const TGeomProp&, const std::string&)>& visit);
    struct TColumnInfo {
        std::string Name;
        std::string DeclaredType;
        int32_t PrimaryKeyPosition = 0;
    };
    // A row of gpkg_spatial_ref_sys: its catalogue entry (a new identifier, srs_name, srs_id)
    // and its texts.
    struct TSpatialRefSys {
        TKoordinatensystemEintrag Entry;
        std::string Definition;
        std::string Description;
    };

    void ConnectAndLoad();
    // Why the file, opened for edits, takes none: a trigger on a table that only the R-tree
    // module or the modification log writes (SQLite would fire it inside our own writes, where
    // it could empty another class's index or drop log rows). Empty when there is none.
    std::string TriggerEditRefusal();
    // Whether both log tables are in the file now, whatever this connection read of it before.
    bool ModLogTablesInFile();
    void CreateModLogTables();
    // Why the file cannot be written where it lies (the file or its folder is read-only, as on
    // a read-only mount); empty when it can.
    std::string UnwritableReason() const;
    void RegisterModLogTables();
    // The rows with srs_id above 0 that a GDO coordinate system can carry; none without the table.
    std::vector<TSpatialRefSys> ReadSpatialRefSys();
    void LoadSpatialRefSys();
    // Load puts the row's system where it is served; when that fails, a warning naming the
    // row joins the errors and the row stays out of the catalogue, else it goes in.
    void AddSpatialRefSys(const TSpatialRefSys& Row, const std::function<void()>& Load);
    // The class's columns, kept in its facts: a describe asks KeepSchemaFactsCurrent first.
    const std::vector<TColumnInfo>& OpenTableInfo(const std::string& TableName);
    // The connection can say what columns the class has. A class it cannot describe (a view
    // calling a function the connection lacks or refuses, a virtual table of an unknown
    // module) is named once in a warning among the errors and served no further; every
    // other class is served as before.
    bool Describable(const std::string& TableName);
    bool IsView(const std::string& TableName);
    // The table's INTEGER PRIMARY KEY column, empty when it has none.
    std::string IntegerKeyColumn(const std::string& TableName);
    // A view's first column when it shows its table's INTEGER PRIMARY KEY, else empty.
    std::string ViewKeyFieldName(const std::string& ViewName);
    bool ColumnExists(const std::string& TableName, const std::string& ColumnName);
    bool PrepareMDTableDef(TGTableDefQZ& TableDef);
    // Insert writes a field's rows of GeoMedia's metadata; a row the metadata tables cannot
    // hold (a name longer than their columns) costs that row only, with a warning, and the
    // field is served all the same.
    void FillMDRow(const std::string& SourceTable, const std::string& FieldName,
                   const std::function<void()>& Insert);
    bool PrepareDummyMDTableDef(TGTableDefQZ& TableDef);
    void PutGeomProp(const TGeomProp& Props);
    void ForgetGeomProp(const std::string& TableName, const std::string& ColumnName);
    void ForgetAutoIncrement(const std::string& TableName, const std::string& FieldName);
    void RememberAutoIncrement(const std::string& TableName, const std::string& FieldName);
    bool IsPending(const std::string& TableName) const;
    // Runs Body inside a savepoint: released when it succeeds, rolled back when it throws.
    // Cache changes queued by the body (Defer) are applied only once the outermost one holds.
    void InSavepoint(const std::function<void()>& Body);
    void Defer(std::function<void()> Change);

    // Tables a client's transaction made or dropped: a rollback takes them back out of the
    // table definitions and the caches too, as it takes them out of the file.
    void TakeBackSchemaChanges();
    std::vector<std::string> FCreatedInTrans;
    std::vector<ole::ComPtr<TGTableDefQZ>> FDroppedInTrans;

    // Runs a statement that may wait for another program's lock; a wait in vain says so.
    void Locking(const std::function<void()>& Body);

    dac::SQLiteConnection FConnection;
    TGPConnectionBounds FBounds; // what one connection to the file may cost
    std::unique_ptr<TGPTransactionEdits> FEdits;
    // What the schema says of a class, asked once per version of the schema.
    struct TClassFacts {
        // Its columns as "pragma table_info" lists them; a read that failed is asked again.
        std::optional<std::vector<TColumnInfo>> Columns;
        std::optional<bool> View;
        std::optional<std::string> RowIdName;
        std::map<std::string, bool> RTrees; // by upper-cased geometry column
    };
    TClassFacts& FactsOf(const std::string& TableName);
    void ForgetSchemaFacts();
    // Our own schema steps change columns without another look at the schema's version.
    void ForgetColumns(const std::string& TableName);
    void ForgetAllColumns();
    int64_t ReadSchemaVersion();
    // SQLite's data version of the main file as the connection's last read found it; none
    // where the file's layer cannot tell.
    std::optional<uint32_t> DataVersion() const;
    // None when the catalogue could not be read.
    std::optional<TGPDeklaration> ReadGeometryDeclaration(const std::string& TableName,
                                                          const std::string& ColumnName);
    std::map<std::string, TClassFacts> FClassFacts; // by upper-cased name
    int64_t FSchemaVersion = -1;                    // the version FClassFacts describe
    // The data version at which FSchemaVersion was last found to be the file's; none when
    // the next open must ask.
    std::optional<uint32_t> FFactsDataVersion;
    // Rows of gpkg_geometry_columns read at FDeclarationsVersion, by table and column as
    // asked; with FDeclarationsRead every row, by the names as spelled and upper-cased.
    bool ReadGeometryDeclarations();
    std::map<std::pair<std::string, std::string>, TGPDeklaration> FDeclarations;
    std::map<std::pair<std::string, std::string>, TGPDeklaration> FFoldedDeclarations;
    uint32_t FDeclarationsVersion = 0;
    bool FDeclarationsRead = false;
    // A table definition is being described: its statement read the file just now.
    bool FDescribing = false;
    // The feature_count of gpkg_ogr_contents for the table (NULL without a row), from every
    // row read at FCountsVersion; none where the table's own row is to be read.
    std::optional<dac::DbValue> KeptFeatureCount(const std::string& TableName);
    std::map<std::string, dac::DbValue> FCounts; // by table_name as spelled
    uint32_t FCountsVersion = 0;
    int FCountsAsked = 0; // counts asked at FCountsVersion
    bool FCountsRead = false;
    std::unique_ptr<TGeometrieSpeicher> FFilterStores;
    double FDefaultTolerance = 0.01;
    bool FDefaultWriteZ = false;
    bool FDefaultWriteM = false;
    int32_t FGeomVersion = 0; // a GeoPackage has no geometry serialisation version
    bool FHasGeometry_Column = false;
    bool FModLogReady = false;
    // The log's insert, made once for the table it names; each row sets its values only.
    std::string FModLogInsert;
    std::string FModLogInsertT;
    dac::ParamList FModLogParams;
    std::unique_ptr<TArrayWithString> FCSArray;
    int FSavepointDepth = 0;
    std::vector<std::function<void()>> FDeferred;
    // Geometry columns dropped since the open (table "/" column, upper-cased): the cache
    // keeps their records, which no longer describe the file.
    std::set<std::string> FDroppedGeom;
    // Classes the connection could not describe (upper-cased name) and why.
    std::map<std::string, std::string> FUnserved;
};

} // namespace qz
