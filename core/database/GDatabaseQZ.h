#pragma once
// TGDatabaseQZ: the base of every database class of the data server. GeoMedia's calls enter
// through its GDatabase and IGDatabaseQZ members, each of which runs the virtual operation
// of the same name, so a back end replaces what it needs and a COM caller sees the
// replacement. The base owns the GDO collections, the caches, the configured names of the
// metadata tables, the in-memory metadata tables and the temporary metadata database, and it
// runs the fixed sequence that follows a successful connection.
#include "core/base/DatabaseOwner.h"
#include "core/metadata/MetadataRecords.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/DateTime.h"
#include "typelibs/QZGDO_TLB.h"

#include <memory>
#include <string>
#include <vector>

namespace qz {

namespace dac {
class MemoryTable;
class Query;
class SqlCommand;
} // namespace dac

class TDummyCS;
class TEPSGDatabase;
class TGErrorsQZ;
class TGFieldQZ;
class TGRecordSetsQZ;
class TGTableDefQZ;
class TGTableDefsQZ;
class TNativeSpatialQueryQZ;
class TPropertyCaches;
class TKeyCaches;
struct TGDOFieldType;

using QZGDO_TLB::IGDatabaseQZ;

inline constexpr const char* cTransactionEditNichtUnterstuetzt =
    "Dieser Dataserver unterstütz TransactionEdit nicht!";
inline constexpr const char* cKeinPrimaerschluessel = "Kein Primärschlüssel!";

class TGDatabaseQZ : public ole::ComObject<TGDatabaseQZ, IGDatabaseQZ, ISupportErrorInfo>,
                     public comserver::ModuleObject,
                     public TDatabaseOwner {
public:
    // Construction hook: collections, caches and property set exist, names are empty.
    TGDatabaseQZ();
    ~TGDatabaseQZ() override;

    // ---- GDatabase and IGDatabaseQZ: each runs the operation of the same name below.
    HRESULT get_CollatingOrder(LONG* value) final;
    HRESULT get_Connect(BSTR* value) final;
    HRESULT get_GAliasTable(BSTR* value) final;
    HRESULT get_GErrors(gdo::GErrors** errors) final;
    HRESULT get_GRecordsets(gdo::GRecordsets** recordsets) final;
    HRESULT get_GTableDefs(gdo::GTableDefs** tableDefs) final;
    HRESULT get_Name(BSTR* value) final;
    HRESULT get_SchemaUpdatable(VARIANT_BOOL* value) final;
    HRESULT get_SQLConformance(LONG* value) final;
    HRESULT get_Transactions(VARIANT_BOOL* value) final;
    HRESULT get_Updatable(VARIANT_BOOL* value) final;
    HRESULT get_Version(BSTR* value) final;
    HRESULT raw_BeginTrans() final;
    HRESULT raw_ClearModificationLog(VARIANT entry) final;
    HRESULT raw_Close() final;
    HRESULT raw_CommitTrans(VARIANT options) final;
    HRESULT raw_CreateDatabase(BSTR name, BSTR locale, VARIANT options) final;
    HRESULT raw_CreateTableDef(VARIANT name, gdo::GTableDef** tableDef) final;
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) final;
    HRESULT raw_OpenDatabase(BSTR name, VARIANT exclusive, VARIANT readOnly, VARIANT modTrack,
                             VARIANT connect) final;
    HRESULT raw_OpenRecordset(BSTR name, VARIANT type, VARIANT options, VARIANT spatialOp,
                              VARIANT spatialGeometryFilter, VARIANT geometryFieldName,
                              gdo::GRecordset** recordset) final;
    HRESULT raw_Rollback() final;
    HRESULT raw_GetPrimKeyFieldName(BSTR TableName, BSTR* Value) final;
    HRESULT raw_GetOrvada_Kennung(BSTR TableName, BSTR* Value) final;
    HRESULT raw_Zeitbezug() final;
    HRESULT raw_ZeigeAttribute(BSTR FeatureName, BSTR PrimKeyName, BSTR TableName, BSTR PrimKeyValues,
                               VARIANT_BOOL ReadOnly, VARIANT_BOOL NurEingabe) final;
    HRESULT raw_Uncommited(VARIANT_BOOL* Value) final;

    // ---- Virtual operations, in their order. "Abstract" ones fail with cAbstract here.
    virtual void ReadMDTableNames();
    std::string BindToken() override;
    virtual void FillTableDefs();
    virtual void FillMDTableDefs();
    virtual bool TableExists(const std::string& Name);
    virtual void Insert_GAliasTable(const std::string& TableType, const std::string& TableName);
    virtual void Insert_GFeaturesTable(const std::string& FeatureName, int32_t GeometryType,
                                       const std::string& PrimaryGeometryFieldName,
                                       const std::string& FeatureDescription);
    virtual int32_t Insert_FieldLookupTable(const std::string& FeatureName, const std::string& FieldName);
    virtual void Insert_GeomPropTable(int32_t IndexID, bool PrimaryGeometryFlag, int32_t GeometryType,
                                      const std::string& GCoordSystemGUID,
                                      const std::string& FieldDescription);
    virtual void Insert_AttPropTable(int32_t IndexID, bool IsKeyField, const std::string& FieldDescription,
                                     const std::string& FieldFormat, int32_t FieldType,
                                     bool IsFieldDisplayable, int32_t FieldPrecision);
    virtual void FillDummyCS();
    virtual void FillProp();
    virtual void InitModificationLog();
    virtual void InsertModifiedTable();
    virtual void InitAfterConnect();
    virtual std::string GetNativePrimKeyFieldName(const std::string& TableName);
    virtual std::string GetMDKeyFieldName(const std::string& TableName);
    virtual ole::ComPtr<gdo::GTableDef> CreateTableDef(const VARIANT& Name);
    virtual int32_t CollatingOrder();
    std::string Connect() override;
    virtual std::string GAliasTable();
    ole::ComPtr<gdo::GErrors> GErrors() override;
    virtual ole::ComPtr<gdo::GRecordsets> GRecordsets();
    virtual ole::ComPtr<gdo::GTableDefs> GTableDefs();
    std::string Name() override;
    bool SchemaUpdatable() override;
    virtual int32_t SQLConformance();
    virtual bool Transactions();
    virtual bool Updatable();
    virtual std::string Version();
    virtual int32_t GetGeomPropIndex(const std::string& TableName, const std::string& FieldName);
    virtual void Zeitbezug();
    virtual bool Uncommited();
    virtual void ZeigeAttribute(const std::string& FeatureName, const std::string& PrimKeyName,
                                const std::string& TableName, const std::string& PrimKeyValues, bool ReadOnly,
                                bool NurEingabe);
    virtual ole::ComPtr<gdo::GRecordset> OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                                       const VARIANT& Options, const VARIANT& SpatialOp,
                                                       const VARIANT& SpatialGeometryFilter,
                                                       const VARIANT& GeometryFieldName);
    virtual void BeginTrans();
    virtual void Close();
    virtual void CommitTrans();
    virtual void CreateDatabase(const std::string& Name, const std::string& Locale, const VARIANT& Options);
    virtual void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                              const VARIANT& ModTrack, const VARIANT& Connect);
    virtual void Rollback();
    std::string GetPrimKeyFieldName(const std::string& TableName) override;
    std::string GetOrvada_Kennung(const std::string& TableName) override;
    std::unique_ptr<dac::Query> CreateQuery(bool FetchAll) override;
    std::unique_ptr<dac::SqlCommand> CreateSQL() override;
    void PrepareTableDef(TGTableDefQZ& TableDef) override;
    void PrepareTableDefInOneFill(TGTableDefQZ& TableDef) final;
    int32_t GetTableRecordCount(const std::string& TableName) override;
    std::string CheckTableName(const std::string& TableName) override;
    std::string FormatSQL(const std::string& SQL, bool AddSelect) override;
    std::string ModGeomFieldName(const std::string& Name) override;
    virtual std::string ModGeomFieldNameBack(const std::string& Name);
    virtual std::string GetPrimGeomFieldName(const std::string& TableName);
    virtual bool GetGeomProp(const std::string& TableName, const std::string& FieldName, TGeomProp& GeomProp);
    bool NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                      int32_t& NextNumber) override;
    std::string SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) override;
    int32_t GetModifiedTableID(const std::string& TableName) override;
    virtual bool IsOrvadaFeature(const std::string& FeatureName);
    void InsertModificationLogOV(const std::string& TableName, const std::string& FieldName,
                                 const std::string& Typ, const std::string& Key) override;
    void InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) override;
    virtual void ClearModificationLog(const VARIANT& Entry);
    void GetMetadata(rtl::TDateTime& Von_Datum, rtl::TDateTime& GeomVon_Datum, rtl::TDateTime& Bis_Datum,
                     std::string& Von_AZ, std::string& Bis_AZ, int32_t& Projekt) override;
    std::string DateToSQLStr(rtl::TDateTime Date) override;
    void ExecSQL(const std::string& SQL) override;
    void CreateField(TGTableDefQZ& TableDef, TGFieldQZ& Field) override;
    virtual void ModifyField(TGTableDefQZ& TableDef, TGFieldQZ& Field);
    void DropField(TGFieldQZ& Field) override;
    void DropTable(TGTableDefQZ& TableDef) override;
    void CreateTable() override;
    virtual ole::ComPtr<gdo::GRecordset> OpenMDRecordset(const std::string& Name, const VARIANT& Type_,
                                                         const VARIANT& Options, const VARIANT& SpatialOp,
                                                         const VARIANT& SpatialGeometryFilter,
                                                         const VARIANT& GeometryFieldName);
    ole::ComPtr<gdo::GRecordset>
    NSQ_OpenRecordset(const std::string& TableName, const VARIANT& Filter, const VARIANT& GeometryFieldName,
                      const VARIANT& SpatialQueryOperator, const VARIANT& Distance,
                      const std::string& CriteriaTableName, const VARIANT& CriteriaFilter,
                      const VARIANT& CriteriaGeometryFieldName, const VARIANT& SpatialFilterOperator,
                      const VARIANT& SpatialFilterGeometry, const VARIANT& Type_,
                      const VARIANT& Options) override;

    // ---- Operations the other parts of the data server call.
    // GetExtension is not virtual: "ExtendedPropertySet", "NativeSpatialQuery", else E_NOTIMPL.
    HRESULT GetExtension(const std::string& Name, IDispatch** Value);
    void InternalBeginTrans() override;
    void InternalCommitTrans() override;
    void InternalRollback() override;
    void RecordError(int32_t Number, const std::string& Description, const std::string& Source,
                     bool Rollback) override;
    bool IsMetadataTable(const std::string& Name) const;
    bool CheckGAliasSelect(const std::string& Name, std::string& Rewritten) const;
    bool CheckGFeaturesSelect(const std::string& Name, std::string& Rewritten) const;
    bool CheckFieldLookupSelect(const std::string& Name, std::string& Rewritten) const;
    bool CheckGeomPropSelect(const std::string& Name, std::string& Rewritten) const;
    bool CheckAttPropSelect(const std::string& Name, std::string& Rewritten) const;
    bool CheckGCoordSystemSelect(const std::string& Name, std::string& Rewritten) const;
    bool TableDefExists(const std::string& Name);
    bool CheckModLogSelect(const std::string& TableName) override;
    bool MetadataFullQualified() const;
    std::string SQLFieldList(const std::string& TableName);
    bool GetActiveViewExtend(double& MinX, double& MinY, double& MaxX, double& MaxY);

    // Property and key caches.
    void CreatePropCaches();
    void FreePropCaches();
    bool GetAttProp(const std::string& TableName, const std::string& FieldName, TAttProp& AttProp) const;
    void SetAttProp(const TAttProp& AttProp);
    bool GetAttributes(const std::string& TableName, const std::string& FieldName, int32_t& Attributes) const;
    // The description of a store's column for the field constructor (FieldBasicAtt), with
    // the attributes the property cache keeps for TableName and FieldName over the type's.
    // Names as the back end spells them; with Cut, shortened to the metadata's length in the
    // description, as the back ends whose metadata keep that length describe them.
    TFieldBasicAtt NativeFieldBasicAtt(const std::string& TableName, const std::string& FieldName,
                                       const TGDOFieldType& Type, bool Cut) const;
    int32_t GetSRID(const std::string& TableName, const std::string& FieldName);
    void SetPrimKeyCache(const std::string& TableName, const std::string& KeyFieldName);
    std::string GetPrimKeyCache(const std::string& TableName) const;
    void ForgetPrimKeyCache(const std::string& TableName);
    std::string GetPrimKeyFromAttProp(const std::string& TableName) const;
    void SetKennungCache(const std::string& TableName, const std::string& Kennung);
    std::string GetKennungCache(const std::string& TableName) const;
    std::vector<std::string> GetTableModLogCache(int32_t ModifiedTableID) const override;
    void SetModLogCache(std::vector<std::string> Entries) override;
    TPropertyCaches* PropCaches() const { return FPropCaches.get(); }

    // ---- Properties.
    const std::string& TypeName() const { return FTypeName; }
    rtl::TDateTime LastSelectModTime() const { return FLastSelectModTime; }
    const ole::ComPtr<TGTableDefQZ>& NewTableDef() const override { return FNewTableDef; }
    bool FillMDTables() const { return FFillMDTables; }
    const std::string& Schema() const { return FSchema; }
    const std::string& DefaultSchema() const { return FDefaultSchema; }
    const std::string& User() const { return FUser; }
    bool IsOrvada() const { return FIsOrvada; }
    TGErrorsQZ& Errors() const override { return *FErrors; }
    TGTableDefsQZ& TableDefs() const override { return *FTableDefs; }
    TDummyCS* DummyCS() const { return FDummyCS.get(); }
    // The class name callers give as an error's source ("TSQLServer").
    virtual const char* ClassName() const { return "TGDatabaseQZ"; }

protected:
    // A back end's OpenRecordset: the metadata or temporary-database recordset the name asks
    // for, where it asks for one; else a recordset of the back end's own class over the name.
    template <class TRecordSet, class TBackEnd>
    static ole::ComPtr<gdo::GRecordset>
    OpenRecordsetOf(TBackEnd* Database, const std::string& Name, const VARIANT& Type_, const VARIANT& Options,
                    const VARIANT& SpatialOp, const VARIANT& SpatialGeometryFilter,
                    const VARIANT& GeometryFieldName) {
        if (ole::ComPtr<gdo::GRecordset> result = Database->TGDatabaseQZ::OpenRecordset(
                Name, Type_, Options, SpatialOp, SpatialGeometryFilter, GeometryFieldName))
            return result;
        ole::ComPtr<TRecordSet> recordset = ole::MakeComObject<TRecordSet>(Database, Name);
        recordset->Open(Type_, Options, SpatialOp, SpatialGeometryFilter, GeometryFieldName);
        return ole::ComPtr<gdo::GRecordset>(recordset.get());
    }

    // The alias rows of the metadata and modification-log tables, into a fresh alias table.
    // A store without both log tables (LogTablesExist false) is read, never changed: no log
    // names, read-only, logging off.
    void RegisterGAliases(bool LogTablesExist);
    // The temporary metadata database's recordset of the metadata table Name refers to (the
    // first of the six checks, GAliasTable to AttributeProperties, that recognises it); none
    // when no check does, or there is no such database.
    ole::ComPtr<gdo::GRecordset> OpenDummyMDRecordset(const std::string& Name, const VARIANT& Type_,
                                                      const VARIANT& Options, const VARIANT& SpatialOp,
                                                      const VARIANT& SpatialGeometryFilter,
                                                      const VARIANT& GeometryFieldName);
    // The metadata tables under their standard names; unless a temporary metadata database
    // keeps them (`InDummyCS`), their rows live in in-memory tables aliased here.
    void UseStandardMDTables(bool InDummyCS);
    // One row of an alias table read by ReadMDTableNames: the metadata table of the kind
    // TableType (its letter case aside: "INGRFeatures", "GModifications", ...) is TableName.
    // A kind this data server keeps no name for is passed over.
    void SetMDTableName(const std::string& TableType, const std::string& TableName);
    // Frees the six in-memory metadata tables (GAlias to AttributeProperties).
    void FreeMDTables();
    // The ProgID of the coclass, the source of COM error info.
    std::string ProgID() const { return FTypeName.empty() ? "QZGDO.GDatabaseQZ" : FTypeName; }
    // A back end's own interface id (ISQLServer, ...), answered with IGDatabaseQZ: those
    // interfaces add no members.
    virtual const IID* BackendInterfaceId() const { return nullptr; }
    void* QueryExtra(REFIID riid) override;
    // The type information of the coclass's interface (ISQLServer, ...) for IGDatabaseQZ's
    // IDispatch: the most derived database interface the object answers.
    const ole::InterfaceType& DispatchType(const ole::InterfaceType& own) override;
    // Runs a member's body inside the COM boundary of this object.
    template <class F> HRESULT Boundary(F&& body) {
        return ole::ComBoundary(ProgID(), std::forward<F>(body));
    }

    ole::ComPtr<TGRecordSetsQZ> FRecordSets;
    ole::ComPtr<TGTableDefsQZ> FTableDefs;
    ole::ComPtr<TGTableDefQZ> FNewTableDef;
    std::string FLastModTable;
    ole::ComPtr<TGErrorsQZ> FErrors;
    std::string FConnect;
    std::string FName = "QZGDO.GDatabaseQZ";
    std::string FTypeName;
    std::string FVersion;
    std::unique_ptr<TPropertyCaches> FPropCaches; // attribute and geometry properties, after connect
    std::unique_ptr<TKeyCaches> FKeyCaches;       // primary keys, identifiers, modification log
    ole::ComPtr<TEPSGDatabase> FEPS;
    ole::ComPtr<TNativeSpatialQueryQZ> FNativeSpatialQuery;
    bool FUpdateable = false;
    bool FSchemaUpdatable = false;
    bool FInternalTrans = false;
    rtl::TDateTime FLastSelectModTime = 0;
    bool FFillMDTables = false;
    std::unique_ptr<TDummyCS> FDummyCS;
    // The standard metadata tables live in the temporary metadata database (UseStandardMDTables).
    bool FMDTablesInDummyCS = false;
    std::unique_ptr<dac::MemoryTable> FVTGAlias, FVTGCoordSystem, FVTGFeatures, FVTFieldLookup, FVTGeomProp,
        FVTAttProp;
    std::string FSchema;
    std::string FDefaultSchema;
    std::string FUser;
    std::string FPassword;
    bool FIsOrvada = false;
    int32_t FLastFieldLookupID = 0; // the highest FieldLookup id handed out
    // Configured names of the metadata tables (those the children read, FModLogT and
    // FOrvadaKennungT, are the owner's).
    std::string FGAliasT, FGFeaturesT, FFieldLookUpT, FAttPropT, FGeomPropT, FGCoordSysT, FGCoordSysTBase,
        FModTablesT, FGParamsT, FGIndexColT, FGFieldMapT, FGCoordSysExtT, FGeomPropExtT;

private:
    // Runs Fill with the metadata rows it writes in one fill of the temporary database
    // (rolled back when Fill raises); inside an open fill, as part of it.
    template <class Fill> void InOneMetadataFill(Fill&& fill);
    [[noreturn]] void Abstract() const;
    // The in-memory metadata table or the temporary metadata database as a recordset.
    ole::ComPtr<gdo::GRecordset> OpenVTRecordset(dac::MemoryTable& Table, const std::string& Name,
                                                 const VARIANT& Type_, const VARIANT& Options,
                                                 const VARIANT& SpatialOp,
                                                 const VARIANT& SpatialGeometryFilter,
                                                 const VARIANT& GeometryFieldName);
    ole::ComPtr<gdo::GRecordset> OpenDummyCSRecordset(const std::string& Name, const VARIANT& Type_,
                                                      const VARIANT& Options, const VARIANT& SpatialOp,
                                                      const VARIANT& SpatialGeometryFilter,
                                                      const VARIANT& GeometryFieldName);
    bool Rewrite(const std::string& Name, const std::string& Searched, const std::string& Replaced,
                 const char* InMemoryName, std::string& Rewritten) const;
    void RollbackInternal();
    bool FInRollback = false; // InternalRollback cannot come back into itself through RaiseError
};

} // namespace qz
