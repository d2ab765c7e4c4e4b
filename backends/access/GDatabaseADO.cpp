/*
 * Reads and writes a GeoMedia warehouse over one shared ADO connection. ReadMDTableNames fills the
 * metadata table names from the alias table, and later steps (properties, coordinate systems,
 * table definitions, fields) run only for the tables it named. PrepareTableDef and the recordsets
 * both build GDO fields through FillGFields, which turns registered geometry columns into geometry
 * fields and the listed ADO types into attribute fields. Edits are logged through a command that
 * InitModificationLog prepares; each table gets an ID from the modified-tables table, added on
 * first use. Transactions run on both the base's bookkeeping and the ADO connection.
 */
#include "backends/access/GDatabaseADO.h"

#include "backends/access/GFieldADO.h"
#include "backends/access/GRecordSetADO.h"
#include "core/base/SQLNames.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/Globals.h"
#include "core/metadata/PropertyCaches.h"
#include "core/recordsets/GRecordSetQZ.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Field.h"
#include "platform/ado/Recordset.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <utility>
#include <vector>

namespace qz {

namespace {

constexpr const char* cModifiedTableFehlt = "Die Tabelle ist im Änderungsprotokoll nicht eingetragen: ";

bool IsEmptyValue(const VARIANT& v) {
    return v.vt == VT_EMPTY || v.vt == VT_NULL || v.vt == VT_ERROR;
}

// Empty, Null and error values give an empty string; anything else is converted to a BSTR, and a
// failed conversion throws through OleCheck.
std::string Text(const ole::Variant& v) {
    if (IsEmptyValue(v)) return {};
    ole::Variant text;
    ole::OleCheck(VariantChangeType(&text, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(text.bstrVal);
}

// Empty, Null and error values give 0; anything else is converted to a 32-bit integer, throwing if
// it cannot be.
int32_t Integer(const ole::Variant& v) {
    if (IsEmptyValue(v)) return 0;
    ole::Variant n;
    ole::OleCheck(VariantChangeType(&n, &v, 0, VT_I4));
    return n.lVal;
}

// The ADO types that become attribute fields: the numbers, dates, texts (memos too),
// Booleans, decimals and GUIDs; binary and long binary columns are not shown.
bool IsAttributeType(ado::DataTypeEnum Type) {
    // The listed ADO type codes are the accepted ones; any type outside them gives no GDO field at
    // all.
    const int32_t t = Type;
    return (t >= 2 && t <= 8) || t == 11 || t == 14 || (t >= 16 && t <= 21) || t == 72 ||
           (t >= 129 && t <= 131) || (t >= 133 && t <= 135) || t == 139 || (t >= 200 && t <= 203);
}

// A read-only statement with bound values: each value goes in as a parameter of its own type.
std::shared_ptr<ado::Recordset> QueryBound(const std::shared_ptr<ado::Connection>& Con,
                                           const std::string& SQL, const std::vector<ole::Variant>& Values) {
    // Every value is bound as an adVariant input parameter in the order given, so Values must
    // match the "?" markers one for one.
    std::shared_ptr<ado::Command> cmd = ado::Command::Create();
    cmd->SetActiveConnection(Con);
    cmd->SetCommandText(SQL);
    for (const ole::Variant& value : Values)
        cmd->Parameters().Append(cmd->CreateParameter({}, ado::adVariant, ado::adParamInput, 0, &value));
    return cmd->Execute();
}

void ExecuteBound(const std::shared_ptr<ado::Connection>& Con, const std::string& SQL,
                  const std::vector<ole::Variant>& Values) {
    std::shared_ptr<ado::Command> cmd = ado::Command::Create();
    cmd->SetActiveConnection(Con);
    cmd->SetCommandText(SQL);
    for (const ole::Variant& value : Values)
        cmd->Parameters().Append(cmd->CreateParameter({}, ado::adVariant, ado::adParamInput, 0, &value));
    // adExecuteNoRecords: the statement is run for its effect only, and no recordset is built.
    cmd->Execute(nullptr, nullptr, ado::adCmdText | ado::adExecuteNoRecords);
}

} // namespace

TGDatabaseADO::TGDatabaseADO() {
    FConADO = ado::Connection::Create();
    FConADO->SetIsolationLevel(ado::adXactReadCommitted);
    FName = "QZGDO.GDatabaseADO";
    FTypeName = "QZGDO.GDatabaseADO";
}

// The prepared log command, which holds the connection, is released before the connection itself.
TGDatabaseADO::~TGDatabaseADO() {
    FInsertMod.reset();
    FConADO.reset();
}

std::string TGDatabaseADO::Quoted(const std::string& TableName) {
    return QuoteTableName(TableName);
}

std::string TGDatabaseADO::SQLTableName(const std::string& TableName) {
    return CheckTableName(TableName);
}

// Forward-only and read-only: callers can read each row once, in order, and cannot move back.
std::shared_ptr<ado::Recordset> TGDatabaseADO::OpenReadOnly(const std::string& SQL) {
    std::shared_ptr<ado::Recordset> rs = ado::Recordset::Create();
    rs->Open(SQL, FConADO, ado::adOpenForwardOnly, ado::adLockReadOnly, ado::adCmdText);
    return rs;
}

// ---- Metadata names and properties.

void TGDatabaseADO::ReadMDTableNames() {
    // Each row maps a metadata table kind (TableType) to the warehouse's name for it (TableName).
    try {
        std::shared_ptr<ado::Recordset> rs =
            OpenReadOnly("Select TableType, TableName from " + Quoted(FGAliasT));
        for (; !rs->Eof(); rs->MoveNext())
            SetMDTableName(Text(rs->Fields().Item(0).Value()), Text(rs->Fields().Item(1).Value()));
    } catch (const std::exception&) {
        // No readable alias table: the warehouse is read without metadata names.
        FGAliasT.clear();
    }
}

// "where 1=2" matches no row, so the statement only tests that the table can be named; an empty
// name or a closed connection gives false without a query.
bool TGDatabaseADO::TableExists(const std::string& Name) {
    if (Name.empty() || FConADO->State() != ado::adStateOpen) return false;
    try {
        FConADO->Execute("Select * from " + Quoted(Name) + " where 1=2", nullptr,
                         ado::adCmdText | ado::adExecuteNoRecords);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Both joins go through the field-lookup table's IndexID, and each row is stored in the property
// caches under a key built from its feature and field names.
void TGDatabaseADO::FillProp() {
    // A kind the alias table does not name has no rows to read.
    if (FFieldLookUpT.empty()) return;
    const std::string lookup = Quoted(FFieldLookUpT);
    if (!FAttPropT.empty()) {
        const std::string att = Quoted(FAttPropT);
        std::shared_ptr<ado::Recordset> rs = OpenReadOnly(
            FormatSQL("SELECT FeatureName,FieldName,IsKeyField,FieldType FROM " + lookup + " INNER JOIN " +
                          att + " ON " + lookup + ".IndexID = " + att + ".IndexID",
                      false));
        for (; !rs->Eof(); rs->MoveNext()) {
            TAttProp prop;
            // Example: FeatureName "Roads" and FieldName "Width" give "Roads" + cKeyTrenner +
            // "Width", cut to kIDLen characters.
            prop.ID =
                CutText(Text(rs->Fields().Item(0).Value()) + cKeyTrenner + Text(rs->Fields().Item(1).Value()),
                        TAttProp::kIDLen);
            prop.IsKey = Integer(rs->Fields().Item(2).Value());
            prop.Typ = Integer(rs->Fields().Item(3).Value());
            FPropCaches->InsertAttProp(prop);
        }
    }
    // A missing attribute-properties table does not stop the geometry properties from being read,
    // and the reverse.
    if (!FGeomPropT.empty()) {
        const std::string geom = Quoted(FGeomPropT);
        std::shared_ptr<ado::Recordset> rs = OpenReadOnly(FormatSQL(
            "SELECT FeatureName,FieldName,GeometryType,GCoordSystemGUID,PrimaryGeometryFlag FROM " + lookup +
                " INNER JOIN " + geom + " ON " + lookup + ".IndexID = " + geom + ".IndexID",
            false));
        for (; !rs->Eof(); rs->MoveNext()) {
            TGeomProp prop;
            prop.ID =
                CutText(Text(rs->Fields().Item(0).Value()) + cKeyTrenner + Text(rs->Fields().Item(1).Value()),
                        TGeomProp::kIDLen);
            prop.GeomTyp = Integer(rs->Fields().Item(2).Value());
            prop.GUID = CutText(Text(rs->Fields().Item(3).Value()), TGeomProp::kGUIDLen);
            prop.PrimGeom = Integer(rs->Fields().Item(4).Value());
            FPropCaches->InsertGeomProp(prop);
        }
    }
}

// A fresh TDummyCS is made on every call, even when no coordinate-system table is named or the
// table has no rows.
void TGDatabaseADO::FillDummyCS() {
    FDummyCS = std::make_unique<TDummyCS>();
    if (FGCoordSysT.empty()) return;
    std::shared_ptr<ado::Recordset> rs = OpenReadOnly("Select * from " + Quoted(FGCoordSysT));
    if (!rs->Eof()) FDummyCS->FillCoordSystemTableADO(*rs);
}

// ---- Table definitions and fields.

void TGDatabaseADO::FillMDTableDefs() {
    // The descriptions are fixed text; only the names come from the warehouse.
    const std::pair<const std::string*, const char*> tables[] = {
        {&FGAliasT, "GAliasTable Table"},          {&FGFeaturesT, "GFeatures  Table"},
        {&FFieldLookUpT, "FieldLookup Table"},     {&FAttPropT, "AttributeProperties Table"},
        {&FGeomPropT, "GeometryProperties Table"}, {&FGCoordSysT, "GCoordSystem Table"},
        {&FModLogT, "ModificationLog Table"},      {&FModTablesT, "ModifiedTables Table"}};
    // A kind the alias table left unnamed has an empty name and is skipped.
    for (const auto& [name, description] : tables)
        if (!name->empty())
            FTableDefs->Append(ole::MakeComObject<TGTableDefQZ>(this, *name, std::string(description)));
}

// The metadata tables are appended first, so a feature class with the same name as one of them is
// skipped by TableDefExists.
void TGDatabaseADO::FillTableDefs() {
    FillMDTableDefs();
    if (!FGFeaturesT.empty()) {
        std::shared_ptr<ado::Recordset> rs = OpenReadOnly(
            FormatSQL("Select FeatureName, FeatureDescription from " + Quoted(FGFeaturesT), false));
        for (; !rs->Eof(); rs->MoveNext()) {
            const std::string name = Text(rs->Fields().Item(0).Value());
            if (name.empty() || TableDefExists(name)) continue;
            FTableDefs->Append(
                ole::MakeComObject<TGTableDefQZ>(this, name, Text(rs->Fields().Item(1).Value())));
        }
    }
    // Fields() is called on every definition, the metadata tables included, and its result is
    // discarded.
    for (std::size_t i = 0; i < FTableDefs->Count(); ++i) FTableDefs->At(i)->Fields();
}

void TGDatabaseADO::PrepareTableDef(TGTableDefQZ& TableDef) {
    const std::string name = TableDef.Name();
    const bool isMD = IsMetadataTable(name);
    std::string key;
    // GetPrimKeyFieldName may throw; the key then stays empty, and the table gets no primary-key
    // index or Required flag.
    try {
        key = GetPrimKeyFieldName(name);
    } catch (const std::exception&) {
        // A table without a key is read; only its first log entry fails.
    }
    // While FillGFields runs for a feature table, FFillMDTables lets it register date columns in
    // the metadata; for a metadata table it stays off.
    FFillMDTables = !isMD;
    try {
        std::shared_ptr<ado::Recordset> rs =
            OpenReadOnly(FormatSQL("select * from " + SQLTableName(name) + " where 1 = 2", true));
        FillGFields(nullptr, name, rs->Fields(), *TableDef.Fields());
        if (!key.empty()) {
            const int32_t i = rs->Fields().IndexOf(key);
            if (i >= 0) {
                TFieldBasicAtt att = FieldBasicAttFromNativeField(name, rs->Fields().Item(i));
                att.FieldRequired = true;
                const ole::ComPtr<TGFieldsQZ>& fields = TableDef.Fields();
                for (std::size_t f = 0; f < fields->Count(); ++f)
                    if (rtl::AnsiSameText(fields->At(f)->Name(), att.Name))
                        fields->At(f)->put_Required(VARIANT_TRUE);
                // The index is built from the attributes with FieldRequired already set.
                TableDef.Indexes()->Append(ole::MakeComObject<TGIndexPrimKey>(this, att));
            }
        }
    } catch (...) {
        // Reset on failure too, so a failed table does not leave later FillGFields calls writing
        // metadata.
        FFillMDTables = false;
        throw;
    }
    FFillMDTables = false;
}

TFieldBasicAtt TGDatabaseADO::FieldBasicAttFromNativeField(const std::string& TableName,
                                                           const ado::Field& Field) {
    return NativeFieldBasicAtt(TableName, Field.Name(), GetGDOFieldTypeADO(Field), true);
}

void TGDatabaseADO::FillGFields(TRecordSetOwner* RecordSet, const std::string& TableName,
                                const ado::Fields& Fields, TGFieldsQZ& GFields) {
    for (int32_t i = 0; i < Fields.Count(); ++i) {
        const ado::Field& field = Fields.Item(i);
        // A column registered in the geometry properties becomes a geometry field, whatever its
        // ADO type.
        if (GetGeomPropIndex(TableName, field.Name()) > 0) {
            AddGeomField(RecordSet, TableName, field.Name(), Fields, GFields);
            continue;
        }
        if (!IsAttributeType(field.Type())) continue;
        const TFieldBasicAtt att = FieldBasicAttFromNativeField(TableName, field);
        GFields.Append(ole::MakeComObject<TGFieldADO>(this, RecordSet, nullptr, att, i));
        // Each date column gets a field-lookup row and an attribute-property row named "Date"
        // while a feature table is prepared.
        if (FFillMDTables && field.Type() == ado::adDate)
            Insert_AttPropTable(Insert_FieldLookupTable(TableName, field.Name()), false, "Date", "Date",
                                att.FieldType, true, 0);
    }
}

void TGDatabaseADO::AddGeomField(TRecordSetOwner* RecordSet, const std::string& TableName,
                                 const std::string& FieldName, const ado::Fields& Fields,
                                 TGFieldsQZ& GFields) {
    TGeomProp props;
    // An unregistered column or a name missing from Fields adds nothing.
    if (!GetGeomProp(TableName, FieldName, props)) return;
    const int32_t i = Fields.IndexOf(FieldName);
    if (i < 0) return;
    const TFieldBasicAtt att = FieldBasicAttFromNativeField(TableName, Fields.Item(i));
    GFields.Append(
        ole::MakeComObject<TGFieldADOGeom>(this, RecordSet, nullptr, att, props.GeomTyp, props.GUID, i));
    // The first geometry field found sets the default coordinate system; later ones do not change
    // it.
    if (FDefaultCSS.empty()) FDefaultCSS = props.GUID;
}

std::string TGDatabaseADO::GetNativePrimKeyFieldName(const std::string& TableName) {
    // The restriction is the table's name as the warehouse stores it, neither quoted nor put
    // through FormatSQL: the schema rowset compares it with the stored name, so a changed
    // name finds no key, and every first log entry of the table, and with it every edit, fails.
    const std::vector<ole::Variant> restrictions = {ole::Variant(), ole::Variant(),
                                                    ole::Variant::FromString(TableName)};
    std::shared_ptr<ado::Recordset> rs = FConADO->OpenSchema(ado::adSchemaPrimaryKeys, restrictions);
    if (rs->Eof()) return {};
    // Column 3 of the primary-keys schema rowset is COLUMN_NAME; only the first row is read, so
    // for a key of several columns only one name is returned.
    return Text(rs->Fields().Item(3).Value());
}

int32_t TGDatabaseADO::GetTableRecordCount(const std::string& TableName) {
    std::shared_ptr<ado::Recordset> rs =
        OpenReadOnly(FormatSQL("Select count(*) from " + SQLTableName(TableName), false));
    // A count query gives one row; an empty result is treated as 0.
    if (rs->Eof()) return 0;
    return Integer(rs->Fields().Item(0).Value());
}

// ---- Errors and recordsets.

ole::ComPtr<gdo::GErrors> TGDatabaseADO::GErrors() {
    const std::vector<ado::AdoErrorRecord>& adoErrors = FConADO->Errors();
    // With no ADO error records, the base's collection is returned as it stands; otherwise it is
    // replaced by the ADO errors, in their order.
    if (adoErrors.empty()) return TGDatabaseQZ::GErrors();
    FErrors->Clear();
    for (const ado::AdoErrorRecord& e : adoErrors)
        FErrors->Append(
            ole::MakeComObject<TGErrorQZ>(e.Number, e.Description, e.HelpContext, e.HelpFile, e.Source));
    return TGDatabaseQZ::GErrors();
}

ole::ComPtr<gdo::GRecordset> TGDatabaseADO::OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                                          const VARIANT& Options, const VARIANT& SpatialOp,
                                                          const VARIANT& SpatialGeometryFilter,
                                                          const VARIANT& GeometryFieldName) {
    return OpenRecordsetOf<TGRecordSetADO>(this, Name, Type_, Options, SpatialOp, SpatialGeometryFilter,
                                           GeometryFieldName);
}

// ---- Modification log.

void TGDatabaseADO::InitModificationLog() {
    // The four parameters are appended in the order of the VALUES list; InsertModificationLog
    // fills them by position 0 to 3.
    FInsertMod = ado::Command::Create();
    FInsertMod->SetCommandText(FormatSQL("INSERT INTO " + Quoted(FModLogT) +
                                             "(Type,ModifiedTableID,KeyValue1,SESSIONID) VALUES (?,?,?,?)",
                                         false));
    FInsertMod->SetCommandType(ado::adCmdText);
    auto& params = FInsertMod->Parameters();
    params.Append(FInsertMod->CreateParameter("Type", ado::adInteger, ado::adParamInput, 4));
    params.Append(FInsertMod->CreateParameter("ModifiedTableID", ado::adInteger, ado::adParamInput, 4));
    params.Append(FInsertMod->CreateParameter("KeyValue1", ado::adChar, ado::adParamInput, 255));
    params.Append(FInsertMod->CreateParameter("SESSIONID", ado::adInteger, ado::adParamInput, 4));
    FInsertMod->SetActiveConnection(FConADO);
    // Prepared once and reused for every log entry of the session.
    FInsertMod->SetPrepared(true);
}

void TGDatabaseADO::InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) {
    // With logging disabled, edits are written without any log entry.
    if (FDisableModLog) return;
    // A writable open prepares the command; without it nothing may be written.
    if (!FInsertMod) throw Exception(cDatenbankReadOnly);
    auto& params = FInsertMod->Parameters();
    // Example: an update on table ID 7 with key "42" binds (Typ, 7, "42", FSessionID), with
    // FSessionID being 65 for Access.
    params.Item(0).SetValue(ole::Variant::FromI4(Typ));
    params.Item(1).SetValue(ole::Variant::FromI4(TableID));
    params.Item(2).SetValue(ole::Variant::FromString(KeyValue));
    params.Item(3).SetValue(ole::Variant::FromI4(FSessionID));
    FInsertMod->Execute(nullptr, nullptr, ado::adCmdText | ado::adExecuteNoRecords);
}

int32_t TGDatabaseADO::GetModifiedTableID(const std::string& TableName) {
    // -1 when the warehouse names no modified-tables table.
    if (FModTablesT.empty()) return -1;
    std::shared_ptr<ado::Recordset> rs = QueryBound(
        FConADO,
        FormatSQL("SELECT ModifiedTableID from " + Quoted(FModTablesT) + " where TableName = ?", false),
        {ole::Variant::FromString(TableName)});
    // A table not yet registered is added here, so the first log entry for a table can write to
    // the warehouse.
    if (!rs || rs->Eof()) return InsertModifiedTable(TableName);
    return Integer(rs->Fields().Item(0).Value());
}

int32_t TGDatabaseADO::InsertModifiedTable(const std::string& TableName) {
    // The one write outside a recordset: a read-only open must not reach it either.
    if (FReadOnly) throw Exception(cDatenbankReadOnly);
    // Thrown out of here, before any insert, when the table's key cannot be found.
    const std::string key = GetPrimKeyFieldName(TableName);
    ExecuteBound(FConADO,
                 FormatSQL("INSERT INTO " + Quoted(FModTablesT) + "(TableName,KeyField1) Values(?,?)", false),
                 {ole::Variant::FromString(TableName), ole::Variant::FromString(key)});
    std::shared_ptr<ado::Recordset> rs = QueryBound(
        FConADO,
        FormatSQL("SELECT ModifiedTableID from " + Quoted(FModTablesT) + " where TableName = ?", false),
        {ole::Variant::FromString(TableName)});
    // Looked up once: a row that cannot be found again must not start another insert.
    if (!rs || rs->Eof()) throw Exception(cModifiedTableFehlt + TableName);
    return Integer(rs->Fields().Item(0).Value());
}

// ---- Transactions.

void TGDatabaseADO::BeginTrans() {
    // The base runs first, so if it refuses, no ADO transaction is opened.
    TGDatabaseQZ::BeginTrans();
    FConADO->BeginTrans();
}

void TGDatabaseADO::CommitTrans() {
    // FInTrans is read before the base call, so the ADO commit happens only while the base still
    // counts a transaction.
    if (FInTrans) FConADO->CommitTrans();
    TGDatabaseQZ::CommitTrans();
}

void TGDatabaseADO::Rollback() {
    // Same order as CommitTrans: the ADO rollback runs only while FInTrans is set.
    if (FInTrans) FConADO->RollbackTrans();
    TGDatabaseQZ::Rollback();
}

void TGDatabaseADO::Close() {
    // Closing is skipped for a connection that is not open; the base's Close runs in both cases.
    if (FConADO->State() == ado::adStateOpen) FConADO->Close();
    TGDatabaseQZ::Close();
}

} // namespace qz
