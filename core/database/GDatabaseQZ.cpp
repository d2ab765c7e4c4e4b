/*
 * Implements the base database object of a COM data-access layer that back ends derive from. The
 * COM entry points turn BSTR and VARIANT arguments into plain values, call a virtual operation
 * inside Boundary, and write the result through a checked out-pointer. Reads of the metadata
 * tables (aliases, features, field lookup, geometry and attribute properties, coordinate systems)
 * are caught by name and answered from in-memory tables or a temporary dummy store before a back
 * end sees them. InitAfterConnect fixes the order of setup after connecting: table names, dummy
 * store, property caches, table definitions, then the modification log. Key, identifier and
 * property caches sit behind small accessors that tolerate caches not yet built.
 */
#include "core/database/GDatabaseQZ.h"

#include "core/base/ExtendedPropertySetQZ.h"
#include "core/base/MemoryBound.h"
#include "core/base/SQLNames.h"
#include "core/database/GErrorsQZ.h"
#include "core/database/NativeSpatialQueryQZ.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/Globals.h"
#include "core/metadata/MetadataTableLayouts.h"
#include "core/metadata/PropertyCaches.h"
#include "core/recordsets/GRecordSetVT.h"
#include "core/recordsets/GRecordSetsQZ.h"
#include "core/settings/ServerSettings.h"
#include "foundation/util/StringDatei.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"

#include <algorithm>

namespace qz {

namespace {

// BSTR to UTF-8; used for every incoming string argument.
std::string Text(BSTR b) {
    return ole::Utf8FromBstr(b);
}

// Writes a new BSTR into a caller's out-pointer; a null pointer throws instead of being written
// through.
void Put(BSTR* out, const std::string& text) {
    if (!out) throw Exception("Ungültiger Zeiger!");
    *out = ole::BstrFromUtf8(text);
}

// Same null-pointer rule as Put, for plain values such as LONG or VARIANT_BOOL.
template <class T> void PutValue(T* out, T value) {
    if (!out) throw Exception("Ungültiger Zeiger!");
    *out = value;
}

// Maps a C++ bool to the two COM boolean values only, so callers never see another non-zero value.
VARIANT_BOOL Bool(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

// Hands out an interface with one added reference, which the COM caller owns; an empty object
// yields a null pointer and no AddRef.
template <class I, class C> void PutInterface(I** out, const ole::ComPtr<C>& object) {
    if (!out) throw Exception("Ungültiger Zeiger!");
    *out = object ? static_cast<I*>(object.get()) : nullptr;
    if (*out) (*out)->AddRef();
}

} // namespace

// ---- Construction and destruction.

TGDatabaseQZ::TGDatabaseQZ() {
    // Counted before anything else is built, so the count matches the destructor's removal even if
    // a later step throws.
    IncDatabaseCount();
    FKeyCaches = std::make_unique<TKeyCaches>();
    FLastSelectModTime = rtl::Now();
    // Each child collection gets this database as its owner, which is why the destructor ends
    // their link before freeing anything.
    FTableDefs = ole::MakeComObject<TGTableDefsQZ>(this);
    FRecordSets = ole::MakeComObject<TGRecordSetsQZ>(this);
    FErrors = ole::MakeComObject<TGErrorsQZ>();
    FEPS = ole::MakeComObject<TEPSGDatabase>(this);
    // The version tagged into this library's file is the one it was compiled with.
    FVersion = QZ_VERSION_STRING;
}

// The order here matters: children are cut off first, then this object leaves the shared database
// list, then the children, caches and in-memory metadata tables are released.
TGDatabaseQZ::~TGDatabaseQZ() {
    // Children that outlive the database (held by a client) fail from here on instead of
    // reaching into what is freed below.
    EndLifetime();
    RemoveFromDatabaseList(this);
    FTableDefs.Reset();
    FRecordSets.Reset();
    FEPS.Reset();
    FNativeSpatialQuery.Reset();
    FNewTableDef.Reset();
    FreePropCaches();
    FKeyCaches.reset();
    FDummyCS.reset();
    FreeMDTables();
}

// Answers only the back end's own interface id; a base object whose BackendInterfaceId is null
// answers nothing.
void* TGDatabaseQZ::QueryExtra(REFIID riid) {
    const IID* own = BackendInterfaceId();
    if (own && riid == *own) return static_cast<IGDatabaseQZ*>(this);
    return nullptr;
}

// Picks the first interface in the list that QueryExtra answers, so the list's order decides which
// type a database reports; with no match the caller's own type is returned.
const ole::InterfaceType& TGDatabaseQZ::DispatchType(const ole::InterfaceType& own) {
    using namespace QZGDO_TLB;
    // IOracleMDSYS before IOracleO, which an MDSYS database answers too.
    static const ole::InterfaceType* const kDatabaseInterfaces[] = {
        &ole::InterfaceTypeOf<IOracleMDSYS>(), &ole::InterfaceTypeOf<IOracleO>(),
        &ole::InterfaceTypeOf<IOracleR>(),     &ole::InterfaceTypeOf<IAccess>(),
        &ole::InterfaceTypeOf<ISQLServer>(),   &ole::InterfaceTypeOf<IGeoPackage>()};
    for (const ole::InterfaceType* type : kDatabaseInterfaces)
        if (QueryExtra(type->iid)) return *type;
    return own;
}

// Base versions of operations a back end must provide call this, so calling one on a class that
// lacks it throws cAbstract.
void TGDatabaseQZ::Abstract() const {
    throw Exception(cAbstract);
}

// ---- COM members.

HRESULT TGDatabaseQZ::get_CollatingOrder(LONG* value) {
    // Each getter below follows one pattern: compute the value through the virtual method, then
    // write it via PutValue, Put or PutInterface inside Boundary.
    return Boundary([&] { PutValue<LONG>(value, CollatingOrder()); });
}
HRESULT TGDatabaseQZ::get_Connect(BSTR* value) {
    return Boundary([&] { Put(value, Connect()); });
}
HRESULT TGDatabaseQZ::get_GAliasTable(BSTR* value) {
    return Boundary([&] { Put(value, GAliasTable()); });
}
HRESULT TGDatabaseQZ::get_GErrors(gdo::GErrors** errors) {
    return Boundary([&] { PutInterface(errors, GErrors()); });
}
HRESULT TGDatabaseQZ::get_GRecordsets(gdo::GRecordsets** recordsets) {
    return Boundary([&] { PutInterface(recordsets, GRecordsets()); });
}
HRESULT TGDatabaseQZ::get_GTableDefs(gdo::GTableDefs** tableDefs) {
    return Boundary([&] { PutInterface(tableDefs, GTableDefs()); });
}
HRESULT TGDatabaseQZ::get_Name(BSTR* value) {
    return Boundary([&] { Put(value, Name()); });
}
HRESULT TGDatabaseQZ::get_SchemaUpdatable(VARIANT_BOOL* value) {
    return Boundary([&] { PutValue(value, Bool(SchemaUpdatable())); });
}
HRESULT TGDatabaseQZ::get_SQLConformance(LONG* value) {
    return Boundary([&] { PutValue<LONG>(value, SQLConformance()); });
}
HRESULT TGDatabaseQZ::get_Transactions(VARIANT_BOOL* value) {
    return Boundary([&] { PutValue(value, Bool(Transactions())); });
}
HRESULT TGDatabaseQZ::get_Updatable(VARIANT_BOOL* value) {
    return Boundary([&] { PutValue(value, Bool(Updatable())); });
}
HRESULT TGDatabaseQZ::get_Version(BSTR* value) {
    return Boundary([&] { Put(value, Version()); });
}
HRESULT TGDatabaseQZ::raw_BeginTrans() {
    return Boundary([&] { BeginTrans(); });
}
HRESULT TGDatabaseQZ::raw_ClearModificationLog(VARIANT entry) {
    return Boundary([&] { ClearModificationLog(entry); });
}
HRESULT TGDatabaseQZ::raw_Close() {
    return Boundary([&] { Close(); });
}
HRESULT TGDatabaseQZ::raw_CommitTrans(VARIANT) {
    return Boundary([&] { CommitTrans(); });
}
HRESULT TGDatabaseQZ::raw_CreateDatabase(BSTR name, BSTR locale, VARIANT options) {
    return Boundary([&] { CreateDatabase(Text(name), Text(locale), options); });
}
HRESULT TGDatabaseQZ::raw_CreateTableDef(VARIANT name, gdo::GTableDef** tableDef) {
    return Boundary([&] { PutInterface(tableDef, CreateTableDef(name)); });
}
HRESULT TGDatabaseQZ::raw_GetExtension(BSTR name, IDispatch** value) {
    // Not wrapped in Boundary: GetExtension returns its own HRESULT and catches its own failures.
    return GetExtension(Text(name), value);
}
HRESULT TGDatabaseQZ::raw_OpenDatabase(BSTR name, VARIANT exclusive, VARIANT readOnly, VARIANT modTrack,
                                       VARIANT connect) {
    return Boundary([&] { OpenDatabase(Text(name), exclusive, readOnly, modTrack, connect); });
}
HRESULT TGDatabaseQZ::raw_OpenRecordset(BSTR name, VARIANT type, VARIANT options, VARIANT spatialOp,
                                        VARIANT spatialGeometryFilter, VARIANT geometryFieldName,
                                        gdo::GRecordset** recordset) {
    return Boundary([&] {
        // The out-pointer is cleared before any work, so a failure leaves the caller holding null
        // rather than an old value.
        if (!recordset) throw Exception("Ungültiger Zeiger!");
        *recordset = nullptr;
        // A table name is passed on as the class to name; a full SQL statement passes an empty
        // name instead.
        const std::string request = Text(name);
        // A statement names its class in the recordset's own message.
        const std::string named = dac::IsSqlStatement(request) ? std::string() : request;
        // The open runs inside NamingClassPastMemoryBound, with the class name (or empty for a
        // statement) for that wrapper to report.
        PutInterface(recordset, NamingClassPastMemoryBound(named, [&] {
                         return OpenRecordset(request, type, options, spatialOp, spatialGeometryFilter,
                                              geometryFieldName);
                     }));
    });
}
HRESULT TGDatabaseQZ::raw_Rollback() {
    return Boundary([&] { Rollback(); });
}
HRESULT TGDatabaseQZ::raw_GetPrimKeyFieldName(BSTR TableName, BSTR* Value) {
    return Boundary([&] { Put(Value, GetPrimKeyFieldName(Text(TableName))); });
}
HRESULT TGDatabaseQZ::raw_GetOrvada_Kennung(BSTR TableName, BSTR* Value) {
    return Boundary([&] { Put(Value, GetOrvada_Kennung(Text(TableName))); });
}
HRESULT TGDatabaseQZ::raw_Zeitbezug() {
    return Boundary([&] { Zeitbezug(); });
}
HRESULT TGDatabaseQZ::raw_ZeigeAttribute(BSTR FeatureName, BSTR PrimKeyName, BSTR TableName,
                                         BSTR PrimKeyValues, VARIANT_BOOL ReadOnly, VARIANT_BOOL NurEingabe) {
    return Boundary([&] {
        // Any non-zero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
        ZeigeAttribute(Text(FeatureName), Text(PrimKeyName), Text(TableName), Text(PrimKeyValues),
                       ReadOnly != VARIANT_FALSE, NurEingabe != VARIANT_FALSE);
    });
}
HRESULT TGDatabaseQZ::raw_Uncommited(VARIANT_BOOL* Value) {
    return Boundary([&] { PutValue(Value, Bool(Uncommited())); });
}

// ---- Virtual operations.

void TGDatabaseQZ::ReadMDTableNames() {}

// Drops every in-memory metadata table; OpenMDRecordset skips any whose pointer is null, so reads
// then fall through.
void TGDatabaseQZ::FreeMDTables() {
    FVTGAlias.reset();
    FVTGCoordSystem.reset();
    FVTGFeatures.reset();
    FVTFieldLookup.reset();
    FVTGeomProp.reset();
    FVTAttProp.reset();
}

// Resets every metadata table name to its standard spelling and clears the optional ones. With
// InDummyCS the names are set but no in-memory tables are built here, since the dummy store holds
// them.
void TGDatabaseQZ::UseStandardMDTables(bool InDummyCS) {
    FGAliasT = "GAliasTable";
    FGCoordSysT = "GCoordSystem";
    FGFeaturesT = "GFeatures";
    FFieldLookUpT = "FieldLookup";
    FAttPropT = "AttributeProperties";
    FGeomPropT = "GeometryProperties";
    FGParamsT.clear();
    FGIndexColT.clear();
    FGFieldMapT.clear();
    FGCoordSysExtT.clear();
    FGeomPropExtT.clear();
    FMDTablesInDummyCS = InDummyCS;
    if (InDummyCS) return;
    // Each alias row is written before its table is built; Insert_GAliasTable drops the row when
    // there is neither a dummy store nor an alias table.
    Insert_GAliasTable("INGRFeatures", "GFeatures");
    FVTGFeatures = ErzeugeGFeaturesVT();
    Insert_GAliasTable("INGRFieldLookup", "FieldLookup");
    FVTFieldLookup = ErzeugeFieldLookupVT();
    Insert_GAliasTable("INGRGeometryProperties", "GeometryProperties");
    FVTGeomProp = ErzeugeGeometryPropertiesVT();
    Insert_GAliasTable("INGRAttributeProperties", "AttributeProperties");
    FVTAttProp = ErzeugeAttributePropertiesVT();
}
// The table type is compared upper-cased, so any case matches; a type not in the list changes
// nothing.
void TGDatabaseQZ::SetMDTableName(const std::string& TableType, const std::string& TableName) {
    const std::pair<const char*, std::string*> kinds[] = {
        {"INGRFEATURES", &FGFeaturesT},
        {"INGRFIELDLOOKUP", &FFieldLookUpT},
        {"INGRATTRIBUTEPROPERTIES", &FAttPropT},
        {"INGRGEOMETRYPROPERTIES", &FGeomPropT},
        {"GCOORDSYSTEMTABLE", &FGCoordSysT},
        {"GMODIFICATIONS", &FModLogT},
        {"GMODIFIEDTABLES", &FModTablesT},
        {"GPARAMETERS", &FGParamsT},
        {"GORACLEINDEXCOLUMS", &FGIndexColT},
        {"GORACLEFIELDMAPPING", &FGFieldMapT},
        {"QZGCOORDSYSTEMTABLE_EXTENSION", &FGCoordSysExtT},
        {"QZGEOMETRYPROPERTIES_EXTENSION", &FGeomPropExtT},
    };
    const std::string type = rtl::AnsiUpperCase(TableType);
    // The list holds no duplicate keys, so at most one name is set per call.
    for (const auto& [kind, target] : kinds)
        if (type == kind) *target = TableName;
}
// Base versions of this and the other operations below that throw
// cTransactionEditNichtUnterstuetzt are for back ends without this feature.
std::string TGDatabaseQZ::BindToken() {
    throw Exception(cTransactionEditNichtUnterstuetzt);
}
void TGDatabaseQZ::FillTableDefs() {
    Abstract();
}

// Appends one table definition for each of the eight configured metadata names, each with its
// fixed description.
void TGDatabaseQZ::FillMDTableDefs() {
    const std::pair<const std::string*, const char*> tables[] = {
        {&FGAliasT, "GAliasTable Table"},          {&FGFeaturesT, "GFeatures  Table"},
        {&FFieldLookUpT, "FieldLookup Table"},     {&FAttPropT, "AttributeProperties Table"},
        {&FGeomPropT, "GeometryProperties Table"}, {&FGCoordSysT, "GCoordSystem Table"},
        {&FModLogT, "ModificationLog Table"},      {&FModTablesT, "ModifiedTables Table"}};
    for (const auto& [name, description] : tables)
        FTableDefs->Append(ole::MakeComObject<TGTableDefQZ>(this, *name, std::string(description)));
}

// An empty name is never a table.
bool TGDatabaseQZ::TableExists(const std::string& Name) {
    if (Name.empty()) return false;
    try {
        std::unique_ptr<dac::Query> query = CreateQuery(true);
        // The name is written as quoted parts, so it can only ever name a table.
        query->SQL().SetText("Select * from " + QuoteTableName(Name) + " where 1=2");
        query->Open();
        query->Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The dummy store, when present, takes every insert; otherwise a row goes to the in-memory alias
// table, or nowhere if that table is not built.
void TGDatabaseQZ::Insert_GAliasTable(const std::string& TableType, const std::string& TableName) {
    if (FDummyCS) return FDummyCS->Insert_GAliasTable(TableType, TableName);
    if (!FVTGAlias) return;
    dac::MemoryTable& t = *FVTGAlias;
    t.Append();
    t.FieldByName("TableType").SetAsString(TableType);
    t.FieldByName("TableName").SetAsString(TableName);
    t.Post();
}

void TGDatabaseQZ::Insert_GFeaturesTable(const std::string& FeatureName, int32_t GeometryType,
                                         const std::string& PrimaryGeometryFieldName,
                                         const std::string& FeatureDescription) {
    // Same routing as Insert_GAliasTable. Empty field name and description leave those columns
    // unset rather than storing empty strings.
    if (FDummyCS)
        return FDummyCS->Insert_GFeaturesTable(FeatureName, GeometryType, PrimaryGeometryFieldName,
                                               FeatureDescription);
    if (!FVTGFeatures) return;
    dac::MemoryTable& t = *FVTGFeatures;
    t.Append();
    t.FieldByName("FeatureName").SetAsString(FeatureName);
    t.FieldByName("GeometryType").SetAsInteger(GeometryType);
    if (!PrimaryGeometryFieldName.empty())
        t.FieldByName("PrimaryGeometryFieldName").SetAsString(PrimaryGeometryFieldName);
    if (!FeatureDescription.empty()) t.FieldByName("FeatureDescription").SetAsString(FeatureDescription);
    t.Post();
}

// Builds a new alias table, so alias rows added earlier to a previous one are gone. Without log
// tables the database becomes read-only with its modification log disabled and both log names
// cleared, so later checks on FModLogT see empty.
void TGDatabaseQZ::RegisterGAliases(bool LogTablesExist) {
    FVTGAlias = ErzeugeGAliasTableVT();
    Insert_GAliasTable("GCoordSystemTable", "GCoordSystem");
    Insert_GAliasTable("INGRDictionaryProperties", "GDictionaryProperties");
    if (LogTablesExist) {
        Insert_GAliasTable("GModifications", FModLogT);
        Insert_GAliasTable("GModifiedTables", FModTablesT);
        return;
    }
    FModLogT.clear();
    FModTablesT.clear();
    FReadOnly = true;
    FDisableModLog = true;
}

// Returns 0 when rows go nowhere; with a dummy store the id comes from it.
int32_t TGDatabaseQZ::Insert_FieldLookupTable(const std::string& FeatureName, const std::string& FieldName) {
    if (FDummyCS) return FDummyCS->Insert_FieldLookupTable(FeatureName, FieldName);
    if (!FVTFieldLookup) return 0;
    dac::MemoryTable& t = *FVTFieldLookup;
    // Rows a client added through a recordset count too, and an id once handed out is never
    // given again, though its row was deleted: property rows may still name it. The table
    // numbers its auto-increment column past every number it has held, without reading its
    // rows again; the id handed out last is the floor should the table have been emptied.
    dac::Field& id = t.FieldByName("IndexID");
    // The id is read after Post, when the table has assigned it.
    t.Append();
    t.FieldByName("FeatureName").SetAsString(FeatureName);
    t.FieldByName("FieldName").SetAsString(FieldName);
    t.Post();
    // For example, with FLastFieldLookupID 7 and a row posted as 5 after the table was emptied,
    // the row is edited to 8, and 8 is remembered and returned; a posted id of 9 is kept as it is.
    if (id.AsLargeInt() <= FLastFieldLookupID) {
        t.Edit();
        id.SetAsInteger(FLastFieldLookupID + 1);
        t.Post();
    }
    FLastFieldLookupID = id.AsInteger();
    return FLastFieldLookupID;
}

void TGDatabaseQZ::Insert_GeomPropTable(int32_t IndexID, bool PrimaryGeometryFlag, int32_t GeometryType,
                                        const std::string& GCoordSystemGUID,
                                        const std::string& FieldDescription) {
    // Same routing and empty-text rule as the other inserts; IndexID is the value
    // Insert_FieldLookupTable returned.
    if (FDummyCS)
        return FDummyCS->Insert_GeomPropTable(IndexID, PrimaryGeometryFlag, GeometryType, GCoordSystemGUID,
                                              FieldDescription);
    if (!FVTGeomProp) return;
    dac::MemoryTable& t = *FVTGeomProp;
    t.Append();
    t.FieldByName("IndexID").SetAsInteger(IndexID);
    t.FieldByName("PrimaryGeometryFlag").SetAsBoolean(PrimaryGeometryFlag);
    t.FieldByName("GeometryType").SetAsInteger(GeometryType);
    if (!GCoordSystemGUID.empty()) t.FieldByName("GCoordSystemGUID").SetAsString(GCoordSystemGUID);
    if (!FieldDescription.empty()) t.FieldByName("FieldDescription").SetAsString(FieldDescription);
    t.Post();
}

void TGDatabaseQZ::Insert_AttPropTable(int32_t IndexID, bool IsKeyField, const std::string& FieldDescription,
                                       const std::string& FieldFormat, int32_t FieldType,
                                       bool IsFieldDisplayable, int32_t FieldPrecision) {
    // Description and format are optional, while type, displayability and precision are always
    // written.
    if (FDummyCS)
        return FDummyCS->Insert_AttPropTable(IndexID, IsKeyField, FieldDescription, FieldFormat, FieldType,
                                             IsFieldDisplayable, FieldPrecision);
    if (!FVTAttProp) return;
    dac::MemoryTable& t = *FVTAttProp;
    t.Append();
    t.FieldByName("IndexID").SetAsInteger(IndexID);
    t.FieldByName("IsKeyField").SetAsBoolean(IsKeyField);
    if (!FieldDescription.empty()) t.FieldByName("FieldDescription").SetAsString(FieldDescription);
    if (!FieldFormat.empty()) t.FieldByName("FieldFormat").SetAsString(FieldFormat);
    t.FieldByName("FieldType").SetAsInteger(FieldType);
    t.FieldByName("IsFieldDisplayable").SetAsBoolean(IsFieldDisplayable);
    t.FieldByName("FieldPrecision").SetAsInteger(FieldPrecision);
    t.Post();
}

// The base dummy-store fill does nothing; InitAfterConnect calls it only when the server settings
// ask for a dummy store.
void TGDatabaseQZ::FillDummyCS() {}
void TGDatabaseQZ::FillProp() {
    Abstract();
}
void TGDatabaseQZ::InitModificationLog() {
    Abstract();
}
void TGDatabaseQZ::InsertModifiedTable() {
    Abstract();
}

void TGDatabaseQZ::InitAfterConnect() {
    // Needs CreateQuery from the back end; a missing or unreadable table leaves identifier lookups
    // off for the whole connection.
    FIsOrvada = TableExists(FOrvadaKennungT);
    // For a schema other than the default, the alias table is looked for in that schema. GDOSYS is
    // special: its alias table is read and FSchema then falls back to the default. With the
    // default schema the name stays unqualified.
    if (FSchema != FDefaultSchema) {
        if (rtl::AnsiUpperCase(FSchema) != "GDOSYS") {
            FGAliasT = FSchema + ".GAliasTable";
            ReadMDTableNames();
        } else {
            FGAliasT = "GDOSYS.GAliasTable";
            ReadMDTableNames();
            FSchema = FDefaultSchema;
        }
    } else {
        FGAliasT = "GAliasTable";
        ReadMDTableNames();
    }
    // ReadMDTableNames may clear FGAliasT when it finds no alias table; the GDOSYS table is then
    // tried as a last resort.
    if (FGAliasT.empty()) {
        FGAliasT = "GDOSYS.GAliasTable";
        ReadMDTableNames();
    }
    // The coordinate-system name without schema is what CheckGCoordSystemSelect and
    // IsMetadataTable match on.
    FGCoordSysTBase = OhneSchema(FGCoordSysT);
    AddToDatabaseList(this);
    if (ServerSettings().DoDummyCS) FillDummyCS();
    // Property caches must exist before FillProp fills them, and before the table definitions,
    // whose fields read them.
    CreatePropCaches();
    FillProp();
    // Thousands of classes' metadata rows: one commit for them all.
    InOneMetadataFill([&] { FillTableDefs(); });
    // The modification log is set up only for a writable database with a configured log table;
    // RegisterGAliases clears that name when the log tables are missing.
    if (!FReadOnly && !FModLogT.empty()) InitModificationLog();
}

// Runs fill as one batch in the dummy store. With no dummy store, or a batch already open, fill
// just runs inside it; otherwise a new batch is begun and ended with true on success or false when
// fill throws, and the exception is passed on.
template <class Fill> void TGDatabaseQZ::InOneMetadataFill(Fill&& fill) {
    // Inside an open fill the rows are already part of it.
    if (!FDummyCS || FDummyCS->Filling()) {
        fill();
        return;
    }
    FDummyCS->BeginFill();
    try {
        fill();
    } catch (...) {
        // FDummyCS is checked again because fill may have released the dummy store.
        if (FDummyCS) FDummyCS->EndFill(false);
        throw;
    }
    if (FDummyCS) FDummyCS->EndFill(true);
}

void TGDatabaseQZ::PrepareTableDefInOneFill(TGTableDefQZ& TableDef) {
    // A class's fields each write rows of their own: one commit for the class.
    InOneMetadataFill([&] { PrepareTableDef(TableDef); });
}

std::string TGDatabaseQZ::GetNativePrimKeyFieldName(const std::string&) {
    Abstract();
}

// Matches case-insensitively against the configured names; an empty configured name never matches,
// and an unknown table yields an empty string.
std::string TGDatabaseQZ::GetMDKeyFieldName(const std::string& TableName) {
    const auto is = [&](const std::string& configured) {
        return !configured.empty() && rtl::AnsiSameText(TableName, configured);
    };
    if (is(FGFeaturesT)) return "FeatureName";
    if (is(FFieldLookUpT) || is(FAttPropT)) return "IndexID";
    if (is(FGeomPropT)) return "IndexID";
    if (is(FGAliasT)) return "TableType";
    if (is(FModLogT)) return "ModificationNumber";
    if (is(FModTablesT)) return "ModifiedTableID";
    if (is(FGCoordSysT)) return "CSGUID";
    return {};
}

ole::ComPtr<gdo::GTableDef> TGDatabaseQZ::CreateTableDef(const VARIANT& Name) {
    ole::Variant text;
    // The name is first converted to a BSTR. A name that does not convert, or names no existing
    // table definition, raises cSchemaaenderungNichtMoeglich, so only existing definitions are
    // ever returned.
    if (FAILED(::VariantChangeType(&text, &Name, 0, VT_BSTR)) || !FTableDefs->Find(Text(text.bstrVal)))
        RaiseError(-1, cSchemaaenderungNichtMoeglich, ClassName(), true);
    return ole::ComPtr<gdo::GTableDef>(FTableDefs->Find(Text(text.bstrVal)).get());
}

int32_t TGDatabaseQZ::CollatingOrder() {
    return 1033;
}
std::string TGDatabaseQZ::Connect() {
    return FConnect;
}
std::string TGDatabaseQZ::GAliasTable() {
    return FGAliasT;
}
ole::ComPtr<gdo::GErrors> TGDatabaseQZ::GErrors() {
    return ole::ComPtr<gdo::GErrors>(FErrors.get());
}
ole::ComPtr<gdo::GRecordsets> TGDatabaseQZ::GRecordsets() {
    return ole::ComPtr<gdo::GRecordsets>(FRecordSets.get());
}
ole::ComPtr<gdo::GTableDefs> TGDatabaseQZ::GTableDefs() {
    return ole::ComPtr<gdo::GTableDefs>(FTableDefs.get());
}
std::string TGDatabaseQZ::Name() {
    return FName;
}
bool TGDatabaseQZ::SchemaUpdatable() {
    return FSchemaUpdatable;
}
int32_t TGDatabaseQZ::SQLConformance() {
    return 3;
}
bool TGDatabaseQZ::Transactions() {
    return true;
}
bool TGDatabaseQZ::Updatable() {
    return FUpdateable;
}
std::string TGDatabaseQZ::Version() {
    return FVersion;
}

// -1 when the property caches are not built, such as after Close.
int32_t TGDatabaseQZ::GetGeomPropIndex(const std::string& TableName, const std::string& FieldName) {
    return FPropCaches ? FPropCaches->GetGeomPropIndex(TableName, FieldName) : -1;
}

void TGDatabaseQZ::Zeitbezug() {
    throw Exception(cTransactionEditNichtUnterstuetzt);
}
bool TGDatabaseQZ::Uncommited() {
    return FUncommited;
}
void TGDatabaseQZ::ZeigeAttribute(const std::string&, const std::string&, const std::string&,
                                  const std::string&, bool, bool) {
    throw Exception(cTransactionEditNichtUnterstuetzt);
}

ole::ComPtr<gdo::GRecordset> TGDatabaseQZ::OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                                         const VARIANT& Options, const VARIANT& SpatialOp,
                                                         const VARIANT& SpatialGeometryFilter,
                                                         const VARIANT& GeometryFieldName) {
    // Metadata-table reads are served first. After that, only a coordinate-system read can still
    // go to the dummy store, and only when no new table definition is pending and no schema change
    // is recorded.
    ole::ComPtr<gdo::GRecordset> result =
        OpenMDRecordset(Name, Type_, Options, SpatialOp, SpatialGeometryFilter, GeometryFieldName);
    std::string rewritten;
    if (!result && ServerSettings().DoDummyCS && CheckGCoordSystemSelect(Name, rewritten)) {
        if (FDummyCS && !FNewTableDef && FLastModTable.empty())
            result = OpenDummyCSRecordset(rewritten, Type_, Options, SpatialOp, SpatialGeometryFilter,
                                          GeometryFieldName);
        // Only the first request after a schema change goes past the temporary database.
        FLastModTable.clear();
    }
    // An empty result tells the caller that this layer did not serve the name.
    return result;
}

ole::ComPtr<gdo::GRecordset> TGDatabaseQZ::OpenDummyCSRecordset(const std::string& Name, const VARIANT& Type_,
                                                                const VARIANT& Options,
                                                                const VARIANT& SpatialOp,
                                                                const VARIANT& SpatialGeometryFilter,
                                                                const VARIANT& GeometryFieldName) {
    return FDummyCS->OpenRecordSet(Name, Type_, Options, SpatialOp, SpatialGeometryFilter, GeometryFieldName);
}

// Errors from the previous operation are dropped when a transaction begins; the base class only
// tracks flags.
void TGDatabaseQZ::BeginTrans() {
    FErrors->Clear();
    FInTrans = true;
}

// Closing frees only the property caches, so property lookups then report "not found" until
// CreatePropCaches runs again.
void TGDatabaseQZ::Close() {
    FreePropCaches();
}

void TGDatabaseQZ::CommitTrans() {
    FInTrans = false;
    FUncommited = false;
}

void TGDatabaseQZ::CreateDatabase(const std::string&, const std::string&, const VARIANT&) {}
void TGDatabaseQZ::OpenDatabase(const std::string&, const VARIANT&, const VARIANT&, const VARIANT&,
                                const VARIANT&) {}

void TGDatabaseQZ::Rollback() {
    FInTrans = false;
    FUncommited = false;
}

// Sources are tried in order: cache, attribute properties, metadata key names, then the back end's
// native key. Only a found key is cached, and with none at all the call throws
// cKeinPrimaerschluessel.
std::string TGDatabaseQZ::GetPrimKeyFieldName(const std::string& TableName) {
    std::string key = GetPrimKeyCache(TableName);
    if (!key.empty()) return key;
    key = GetPrimKeyFromAttProp(TableName);
    if (key.empty()) key = GetMDKeyFieldName(TableName);
    if (key.empty()) key = GetNativePrimKeyFieldName(TableName);
    if (key.empty()) throw Exception(cKeinPrimaerschluessel);
    SetPrimKeyCache(TableName, key);
    // One spelling for every caller: the one the cache keeps, whether this call found the
    // key or a later one reads it back.
    return GetPrimKeyCache(TableName);
}

std::string TGDatabaseQZ::GetOrvada_Kennung(const std::string& TableName) {
    // Without the identifier table every name has no identifier, and no query is made.
    if (!FIsOrvada) return {};
    std::string kennung = GetKennungCache(TableName);
    // An empty cached value reads as a miss, so a name without an identifier is queried again on
    // each call.
    if (!kennung.empty()) return kennung;
    // "S.V" splits into schema S and view V; a name without a dot is taken whole as the view, in
    // the connection's schema.
    std::string view = HoleToken(TableName, '.', 1);
    std::string schema;
    if (!view.empty()) {
        schema = HoleToken(TableName, '.', 0);
    } else {
        view = TableName;
        schema = FSchema;
    }
    // Schema and view go in as values, so no name can change the statement. A failure to
    // read the table is an error: taken for a plain table, the edits would skip the history.
    std::unique_ptr<dac::Query> query = CreateQuery(true);
    query->SQL().Add("SELECT " + FormatSQL("Orvada_Kennung", false) + " from " +
                     QuoteTableName(FOrvadaKennungT) + " where");
    query->SQL().Add("View_Schema = :View_Schema and ");
    query->SQL().Add("View_Name = :View_Name");
    query->ParamByName("View_Schema").SetAsString(schema);
    query->ParamByName("View_Name").SetAsString(view);
    query->Open();
    // No row, or a null value, leaves the identifier empty.
    if (!query->Eof() && !query->Fields(0).IsNull()) kennung = query->Fields(0).AsString();
    query->Close();
    SetKennungCache(TableName, kennung);
    return kennung;
}

// Both factories raise in the base class, so anything that queries, such as TableExists or
// GetOrvada_Kennung, needs a back end that provides them.
std::unique_ptr<dac::Query> TGDatabaseQZ::CreateQuery(bool) {
    RaiseError(-1, "CreateQuery not implemented!", ClassName(), true);
}

std::unique_ptr<dac::SqlCommand> TGDatabaseQZ::CreateSQL() {
    RaiseError(-1, "CreateSQL not implemented!", ClassName(), true);
}

void TGDatabaseQZ::PrepareTableDef(TGTableDefQZ&) {
    Abstract();
}
int32_t TGDatabaseQZ::GetTableRecordCount(const std::string&) {
    Abstract();
}

// The name is trimmed and quoted. A single-part name is prefixed with the quoted schema when a
// non-default schema is set, so "  roads " in schema S becomes S's quoted name, a dot, then the
// quoted roads; a name that already has parts keeps its own.
std::string TGDatabaseQZ::CheckTableName(const std::string& TableName) {
    const std::string trimmed(rtl::Trim(TableName));
    std::string name = QuoteTableName(trimmed);
    if (!FSchema.empty() && FSchema != FDefaultSchema && SplitTableName(trimmed).size() == 1)
        name = QuoteNamePart(FSchema) + "." + name;
    return name;
}

// With AddSelect, text that is not a statement is taken as a table name and becomes "SELECT *
// FROM" plus the quoted name.
std::string TGDatabaseQZ::FormatSQL(const std::string& SQL, bool AddSelect) {
    std::string text(rtl::Trim(SQL));
    // Whether the text is a table's name or a statement is read from the text alone: a name
    // is quoted as the store's dialect quotes it, so no name can make itself a statement.
    if (AddSelect && !dac::IsSqlStatement(text)) return "SELECT * FROM " + QuoteTableName(text);
    // Only the statement's own ";" and keywords are touched, never a literal or a quoted name.
    const dac::SqlTokens t(text);
    std::string out;
    out.reserve(text.size());
    // Each flag makes sure only the first of its keyword is rewritten.
    bool select = false, from = false, where = false;
    const std::vector<int> depth = dac::SqlParenDepths(t);
    for (std::size_t i = 0; i < t.Count(); ++i) {
        // Every ";" operator token is dropped, wherever it stands.
        if (t.IsOperator(i, ";")) continue;
        bool* seen = nullptr;
        const char* keyword = nullptr;
        // Depth 0 keeps keywords inside parentheses, such as in subqueries, untouched. For "select
        // a from t;" the first top-level select and from are written as "SELECT" and "FROM", every
        // other token is copied as it is, and the ";" is gone.
        if (depth[i] == 0 && t.IsWord(i, "SELECT")) seen = &select, keyword = "SELECT";
        if (depth[i] == 0 && t.IsWord(i, "FROM")) seen = &from, keyword = "FROM";
        if (depth[i] == 0 && t.IsWord(i, "WHERE")) seen = &where, keyword = "WHERE";
        if (seen && !*seen) {
            *seen = true;
            out += keyword;
            continue;
        }
        out.append(t.Text(i));
    }
    return out;
}

// The base keeps geometry field names unchanged in both directions.
std::string TGDatabaseQZ::ModGeomFieldName(const std::string& Name) {
    return Name;
}
std::string TGDatabaseQZ::ModGeomFieldNameBack(const std::string& Name) {
    return Name;
}

std::string TGDatabaseQZ::GetPrimGeomFieldName(const std::string& TableName) {
    return FPropCaches ? FPropCaches->GetPrimGeomFieldName(TableName) : std::string();
}

bool TGDatabaseQZ::GetGeomProp(const std::string& TableName, const std::string& FieldName,
                               TGeomProp& GeomProp) {
    return FPropCaches && FPropCaches->GetGeomProp(TableName, FieldName, GeomProp);
}

// The base has no auto-increment source: -1 and false tell callers to number rows themselves.
bool TGDatabaseQZ::NextAutoIncr(const std::string&, const std::string&, int32_t& NextNumber) {
    NextNumber = -1;
    return false;
}

std::string TGDatabaseQZ::SQLNextAutoIncr(const std::string&, const std::string&) {
    return {};
}
int32_t TGDatabaseQZ::GetModifiedTableID(const std::string&) {
    Abstract();
}

// Any non-empty identifier counts, so this shares GetOrvada_Kennung's lookup and its cache.
bool TGDatabaseQZ::IsOrvadaFeature(const std::string& FeatureName) {
    return !GetOrvada_Kennung(FeatureName).empty();
}

void TGDatabaseQZ::InsertModificationLogOV(const std::string&, const std::string&, const std::string&,
                                           const std::string&) {}
void TGDatabaseQZ::InsertModificationLog(int32_t, int32_t, const std::string&) {
    Abstract();
}
void TGDatabaseQZ::ClearModificationLog(const VARIANT&) {}
void TGDatabaseQZ::GetMetadata(rtl::TDateTime&, rtl::TDateTime&, rtl::TDateTime&, std::string&, std::string&,
                               int32_t&) {
    Abstract();
}
std::string TGDatabaseQZ::DateToSQLStr(rtl::TDateTime) {
    Abstract();
}
void TGDatabaseQZ::ExecSQL(const std::string&) {
    Abstract();
}
void TGDatabaseQZ::CreateField(TGTableDefQZ&, TGFieldQZ&) {
    Abstract();
}
void TGDatabaseQZ::ModifyField(TGTableDefQZ&, TGFieldQZ&) {
    Abstract();
}
void TGDatabaseQZ::DropField(TGFieldQZ&) {
    Abstract();
}
void TGDatabaseQZ::DropTable(TGTableDefQZ&) {
    Abstract();
}
void TGDatabaseQZ::CreateTable() {
    Abstract();
}

ole::ComPtr<gdo::GRecordset> TGDatabaseQZ::OpenMDRecordset(const std::string& Name, const VARIANT& Type_,
                                                           const VARIANT& Options, const VARIANT& SpatialOp,
                                                           const VARIANT& SpatialGeometryFilter,
                                                           const VARIANT& GeometryFieldName) {
    // Pairs each in-memory table with the check that recognises reads of it.
    struct Road {
        dac::MemoryTable* table;
        bool (TGDatabaseQZ::*check)(const std::string&, std::string&) const;
    };
    const Road roads[] = {{FVTGAlias.get(), &TGDatabaseQZ::CheckGAliasSelect},
                          {FVTGCoordSystem.get(), &TGDatabaseQZ::CheckGCoordSystemSelect},
                          {FVTGFeatures.get(), &TGDatabaseQZ::CheckGFeaturesSelect},
                          {FVTFieldLookup.get(), &TGDatabaseQZ::CheckFieldLookupSelect},
                          {FVTGeomProp.get(), &TGDatabaseQZ::CheckGeomPropSelect},
                          {FVTAttProp.get(), &TGDatabaseQZ::CheckAttPropSelect}};
    // The first table that exists and whose check matches serves the read, with the name rewritten
    // to the in-memory table's name.
    for (const Road& road : roads) {
        std::string rewritten;
        if (road.table && (this->*road.check)(Name, rewritten))
            return OpenVTRecordset(*road.table, rewritten, Type_, Options, SpatialOp, SpatialGeometryFilter,
                                   GeometryFieldName);
    }
    // When the metadata tables live in the dummy store, the same checks route the rewritten name
    // there instead.
    if (FMDTablesInDummyCS)
        return OpenDummyMDRecordset(Name, Type_, Options, SpatialOp, SpatialGeometryFilter,
                                    GeometryFieldName);
    return {};
}

ole::ComPtr<gdo::GRecordset> TGDatabaseQZ::OpenDummyMDRecordset(const std::string& Name, const VARIANT& Type_,
                                                                const VARIANT& Options,
                                                                const VARIANT& SpatialOp,
                                                                const VARIANT& SpatialGeometryFilter,
                                                                const VARIANT& GeometryFieldName) {
    if (!FDummyCS) return {};
    // Same order as the in-memory routes, so a name matching several checks is served by the first
    // one.
    for (auto check : {&TGDatabaseQZ::CheckGAliasSelect, &TGDatabaseQZ::CheckGCoordSystemSelect,
                       &TGDatabaseQZ::CheckGFeaturesSelect, &TGDatabaseQZ::CheckFieldLookupSelect,
                       &TGDatabaseQZ::CheckGeomPropSelect, &TGDatabaseQZ::CheckAttPropSelect}) {
        std::string rewritten;
        if ((this->*check)(Name, rewritten))
            return OpenDummyCSRecordset(rewritten, Type_, Options, SpatialOp, SpatialGeometryFilter,
                                        GeometryFieldName);
    }
    return {};
}

ole::ComPtr<gdo::GRecordset> TGDatabaseQZ::OpenVTRecordset(dac::MemoryTable& Table, const std::string& Name,
                                                           const VARIANT& Type_, const VARIANT& Options,
                                                           const VARIANT& SpatialOp,
                                                           const VARIANT& SpatialGeometryFilter,
                                                           const VARIANT& GeometryFieldName) {
    // The recordset is given this database, the table and the rewritten name, and is opened before
    // it is returned, so a failing open throws here.
    ole::ComPtr<TGRecordSetVT> recordset = ole::MakeComObject<TGRecordSetVT>(this, Table, Name);
    recordset->Open(Type_, Options, SpatialOp, SpatialGeometryFilter, GeometryFieldName);
    return ole::ComPtr<gdo::GRecordset>(recordset.get());
}

ole::ComPtr<gdo::GRecordset> TGDatabaseQZ::NSQ_OpenRecordset(const std::string&, const VARIANT&,
                                                             const VARIANT&, const VARIANT&, const VARIANT&,
                                                             const std::string&, const VARIANT&,
                                                             const VARIANT&, const VARIANT&, const VARIANT&,
                                                             const VARIANT&, const VARIANT&) {
    RaiseError(-1, "NativeSpatialQuery not implemented!", ClassName(), true);
}

// ---- Extension, transactions, errors.

HRESULT TGDatabaseQZ::GetExtension(const std::string& Name, IDispatch** Value) {
    // Unknown names return E_NOTIMPL and any exception becomes E_FAIL; in every case *Value is
    // cleared first.
    if (!Value) return E_POINTER;
    *Value = nullptr;
    try {
        if (Name == "ExtendedPropertySet") {
            *Value = static_cast<QZGDO_TLB::IExtendedPropertySetQZ*>(FEPS.get());
            (*Value)->AddRef();
            return S_OK;
        }
        if (Name == "NativeSpatialQuery") {
            // Created on first request and kept, so later requests get the same object.
            if (!FNativeSpatialQuery) FNativeSpatialQuery = ole::MakeComObject<TNativeSpatialQueryQZ>(this);
            *Value = static_cast<gdo::NativeSpatialQuery*>(FNativeSpatialQuery.get());
            (*Value)->AddRef();
            return S_OK;
        }
        return E_NOTIMPL;
    } catch (...) {
        return E_FAIL;
    }
}

// Does nothing inside a caller's transaction, so only a transaction opened here is marked internal
// and later committed or rolled back here.
void TGDatabaseQZ::InternalBeginTrans() {
    if (FInTrans) return;
    FInternalTrans = true;
    BeginTrans();
}

// Commits only a transaction InternalBeginTrans opened; a caller's own transaction is left open.
void TGDatabaseQZ::InternalCommitTrans() {
    if (!FInternalTrans) return;
    CommitTrans();
    FInternalTrans = false;
}

void TGDatabaseQZ::InternalRollback() {
    // A back end's Rollback that fails reports through RaiseError, which would roll back
    // again: the flag ends that circle after one try.
    if (!FInternalTrans || FInRollback) return;
    FInRollback = true;
    try {
        Rollback();
    } catch (...) {
        FInRollback = false;
        FInternalTrans = false;
        throw;
    }
    FInRollback = false;
    FInternalTrans = false;
}

void TGDatabaseQZ::RecordError(int32_t Number, const std::string& Description, const std::string& Source,
                               bool Rollback) {
    // Rollback is optional and only touches an internal transaction; its own failure is swallowed.
    if (Rollback) {
        try {
            InternalRollback();
        } catch (...) {
            // The error being reported is the one the caller sees.
        }
    }
    // The list keeps only the newest error, as one entry with no help context.
    FErrors->Clear();
    FErrors->Append(ole::MakeComObject<TGErrorQZ>(Number, Description, -1, std::string(), Source));
}

// ---- Metadata-table names.

bool TGDatabaseQZ::IsMetadataTable(const std::string& Name) const {
    // Comparison is case-insensitive and includes the schema-less coordinate-system name, so both
    // "S.GCoordSystem" and "GCoordSystem" count when that is the configured table; empty
    // configured names match nothing.
    const std::string upper = rtl::AnsiUpperCase(Name);
    for (const std::string* configured : {&FGAliasT, &FGFeaturesT, &FFieldLookUpT, &FGeomPropT, &FAttPropT,
                                          &FModLogT, &FModTablesT, &FGParamsT, &FGIndexColT, &FGCoordSysT,
                                          &FGCoordSysTBase, &FGFieldMapT, &FGCoordSysExtT, &FGeomPropExtT})
        if (!configured->empty() && rtl::AnsiUpperCase(*configured) == upper) return true;
    return false;
}

// Returns true only when Searched appears as a whole quoted name among the SQL tokens. Each range
// matching Replaced as text is then replaced by the in-memory table's name; otherwise Rewritten is
// the unchanged input.
bool TGDatabaseQZ::Rewrite(const std::string& Name, const std::string& Searched, const std::string& Replaced,
                           const char* InMemoryName, std::string& Rewritten) const {
    Rewritten = Name;
    // Whole names only: a table "GCoordSystem_alt" or a literal holding the name is no request
    // for the metadata table; an empty configured name matches nothing.
    if (Searched.empty()) return false;
    const dac::SqlTokens tokens(Name);
    // Tokens are built once and searched twice: once as a quoted name to decide, once as text to
    // find what to replace.
    if (dac::FindSqlName(tokens, QuoteTableName(Searched), dac::SqlNameMatch::Name).empty()) return false;
    Rewritten = dac::ReplaceSqlRanges(Name, dac::FindSqlName(tokens, Replaced, dac::SqlNameMatch::Text),
                                      InMemoryName);
    return true;
}

bool TGDatabaseQZ::CheckGAliasSelect(const std::string& Name, std::string& Rewritten) const {
    return Rewrite(Name, FGAliasT, FGAliasT, "GAliasTable", Rewritten);
}
bool TGDatabaseQZ::CheckGFeaturesSelect(const std::string& Name, std::string& Rewritten) const {
    return Rewrite(Name, FGFeaturesT, FGFeaturesT, "GFeatures", Rewritten);
}
bool TGDatabaseQZ::CheckFieldLookupSelect(const std::string& Name, std::string& Rewritten) const {
    return Rewrite(Name, FFieldLookUpT, FFieldLookUpT, "FieldLookup", Rewritten);
}
bool TGDatabaseQZ::CheckGeomPropSelect(const std::string& Name, std::string& Rewritten) const {
    return Rewrite(Name, FGeomPropT, FGeomPropT, "GeometryProperties", Rewritten);
}
bool TGDatabaseQZ::CheckAttPropSelect(const std::string& Name, std::string& Rewritten) const {
    return Rewrite(Name, FAttPropT, FAttPropT, "AttributeProperties", Rewritten);
}
// Searches for the schema-less name but replaces the configured, possibly qualified, text, so
// "S.GCoordSystem" in a statement becomes "GCoordSystem".
bool TGDatabaseQZ::CheckGCoordSystemSelect(const std::string& Name, std::string& Rewritten) const {
    return Rewrite(Name, FGCoordSysTBase, FGCoordSysT, "GCoordSystem", Rewritten);
}

bool TGDatabaseQZ::TableDefExists(const std::string& Name) {
    return static_cast<bool>(FTableDefs->Find(Name));
}

// An exact, case-sensitive match on the log table's name; each match records the time and adds one
// to the select count.
bool TGDatabaseQZ::CheckModLogSelect(const std::string& TableName) {
    if (FModLogT.empty() || TableName != FModLogT) return false;
    FLastSelectModTime = rtl::Now();
    ++FModLogSelects;
    return true;
}

// A dot in the alias table's name means the metadata names carry a schema.
bool TGDatabaseQZ::MetadataFullQualified() const {
    return FGAliasT.find('.') != std::string::npos;
}

// Comma-joined quoted field names in definition order, for example a, b as quoted a, comma, quoted
// b; an unknown table gives an empty list.
std::string TGDatabaseQZ::SQLFieldList(const std::string& TableName) {
    ole::ComPtr<TGTableDefQZ> tableDef = FTableDefs->Find(TableName);
    if (!tableDef) return {};
    const ole::ComPtr<TGFieldsQZ>& fields = tableDef->Fields();
    std::string list;
    for (std::size_t i = 0; i < fields->Count(); ++i) {
        if (!list.empty()) list += ",";
        list += QuoteNamePart(fields->At(i)->Name());
    }
    return list;
}

bool TGDatabaseQZ::GetActiveViewExtend(double& MinX, double& MinY, double& MaxX, double& MaxY) {
    CLSID clsid{};
    // Both lookups throw through OleCheck when the program is not registered or not running; the
    // later steps return false instead.
    ole::OleCheck(ole::ClsidFromProgId("GeoMedia.Application", clsid));
    ole::ComPtr<IUnknown> running;
    ole::OleCheck(::GetActiveObject(clsid, nullptr, running.out()));
    constexpr IID kApplication = MakeGuid("{D8172C2C-6296-11D1-BC6B-080036D10B03}");
    ole::ComPtr<IDispatch> application;
    if (FAILED(running->QueryInterface(kApplication, application.outVoid())) || !application) return false;
    // Every step checks the variant's type and pointer before use, returning false when the active
    // window is no map window or has no map view.
    const ole::Variant window = ole::DispatchInvoke(application.get(), 19, DISPATCH_PROPERTYGET, {});
    if (window.vt != VT_DISPATCH || !window.pdispVal) return false;
    const ole::Variant type = ole::GetProperty(window.pdispVal, "Type");
    if (type.vt != VT_BSTR || Text(type.bstrVal) != "MapWindow") return false;
    const ole::Variant mapView = ole::GetProperty(window.pdispVal, "MapView");
    if (mapView.vt != VT_DISPATCH || !mapView.pdispVal) return false;
    // The range call fills six doubles by reference; the two Z values land in locals and are
    // dropped.
    double minZ = 0, maxZ = 0;
    VARIANT args[6];
    double* targets[6] = {&MinX, &MinY, &minZ, &MaxX, &MaxY, &maxZ};
    for (std::size_t i = 0; i < 6; ++i) {
        ::VariantInit(&args[i]);
        args[i].vt = VT_BYREF | VT_R8;
        args[i].pdblVal = targets[i];
    }
    ole::DispatchInvoke(mapView.pdispVal, "GetRange", DISPATCH_METHOD, args);
    return true;
}

// ---- Caches.

void TGDatabaseQZ::CreatePropCaches() {
    // Replaces any earlier caches, so cached properties are read again from scratch.
    FPropCaches = std::make_unique<TPropertyCaches>();
}
void TGDatabaseQZ::FreePropCaches() {
    FPropCaches.reset();
}

bool TGDatabaseQZ::GetAttProp(const std::string& TableName, const std::string& FieldName,
                              TAttProp& AttProp) const {
    // Each cache accessor below treats missing caches as "not found" or does nothing, so calls
    // before CreatePropCaches or after Close are harmless.
    return FPropCaches && FPropCaches->GetAttProp(TableName, FieldName, AttProp);
}
void TGDatabaseQZ::SetAttProp(const TAttProp& AttProp) {
    if (FPropCaches) FPropCaches->SetAttProp(AttProp);
}
bool TGDatabaseQZ::GetAttributes(const std::string& TableName, const std::string& FieldName,
                                 int32_t& Attributes) const {
    return FPropCaches && FPropCaches->GetAttributes(TableName, FieldName, Attributes);
}
TFieldBasicAtt TGDatabaseQZ::NativeFieldBasicAtt(const std::string& TableName, const std::string& FieldName,
                                                 const TGDOFieldType& Type, bool Cut) const {
    // Cached attributes, when present, replace the type's own, and the caller's type is left
    // unchanged.
    TGDOFieldType type = Type;
    GetAttributes(TableName, FieldName, type.Attributes);
    if (!Cut) return FieldBasicAtt(FieldName, FName, TableName, type);
    // With Cut, field, database and table names are each shortened to kTextLen characters before
    // being stored.
    constexpr std::size_t n = TFieldBasicAtt::kTextLen;
    return FieldBasicAtt(CutText(FieldName, n), CutText(FName, n), CutText(TableName, n), type);
}
int32_t TGDatabaseQZ::GetSRID(const std::string& TableName, const std::string& FieldName) {
    TGeomProp prop;
    // 0 when no geometry property is cached for the field.
    return GetGeomProp(TableName, FieldName, prop) ? prop.SRID : 0;
}
// The key and identifier caches exist from construction until destruction, so these calls need no
// null check.
void TGDatabaseQZ::SetPrimKeyCache(const std::string& TableName, const std::string& KeyFieldName) {
    FKeyCaches->SetPrimKey(TableName, KeyFieldName);
}
void TGDatabaseQZ::ForgetPrimKeyCache(const std::string& TableName) {
    FKeyCaches->ForgetPrimKey(TableName);
}
std::string TGDatabaseQZ::GetPrimKeyCache(const std::string& TableName) const {
    return FKeyCaches->GetPrimKey(TableName);
}
std::string TGDatabaseQZ::GetPrimKeyFromAttProp(const std::string& TableName) const {
    return FPropCaches ? FPropCaches->GetPrimKeyFromAttProp(TableName) : std::string();
}
void TGDatabaseQZ::SetKennungCache(const std::string& TableName, const std::string& Kennung) {
    FKeyCaches->SetKennung(TableName, Kennung);
}
std::string TGDatabaseQZ::GetKennungCache(const std::string& TableName) const {
    return FKeyCaches->GetKennung(TableName);
}
void TGDatabaseQZ::SetModLogCache(std::vector<std::string> Entries) {
    FKeyCaches->SetModLog(std::move(Entries));
}

// Returns the cached log entries for one modified-table id, as SetModLogCache stored them.
std::vector<std::string> TGDatabaseQZ::GetTableModLogCache(int32_t ModifiedTableID) const {
    return FKeyCaches->TableModLog(ModifiedTableID);
}

} // namespace qz
