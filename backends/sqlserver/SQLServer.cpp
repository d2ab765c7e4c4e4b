/*
 * TSQLServer connects to SQL Server through the provider using a parsed connect string. It then
 * asks the server for the login's user, default schema and product version, and loads the
 * coordinate-system catalogue. Geometry and key properties go into the property caches, read from
 * dbo.GEOMETRY_COLUMNS when that table exists and from the server's catalogue otherwise. Table
 * definitions are filled from those caches through field makers, and recordsets over tables are
 * TGRecordSetMS objects. Modification-log rows are written through a prepared insert and a stored
 * procedure. Each schema change runs inside one Transaction object, and the caches take the new or
 * dropped geometry properties only after that Transaction commits.
 */
#include "backends/sqlserver/SQLServer.h"

#include "backends/sqlserver/ConnectInfoSQLServer.h"
#include "backends/sqlserver/GRecordSetMS.h"
#include "backends/sqlserver/SQLServerCatalog.h"
#include "backends/sqlserver/SQLServerProvider.h"
#include "backends/sqlserver/geometry/SQLtoBlob.h"
#include "core/base/GdoArguments.h"
#include "core/base/SQLNames.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/Globals.h"
#include "core/metadata/MetadataTableLayouts.h"
#include "core/metadata/PropertyCaches.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/OrvadaEdit.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/util/StringDatei.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Numbers.h"

#include <cmath>
#include <cstdio>

namespace qz {

namespace catalog = sqlserver_catalog;

namespace {

constexpr const char* cOrvadaFeature = "Orvada Feature kann nur im Objektklassengenerator bearbeitet werden!";
constexpr const char* cLaufendeTransaktion = "laufende Transaktion!";
constexpr const char* cGeometrieOhneKoordinatensystem =
    "Ein Geometriefeld braucht einen Geometrietyp und ein Koordinatensystem: ";
constexpr const char* cKoordinatensystemUnbekannt = "Das Koordinatensystem ist nicht im Katalog: ";
constexpr const char* cKeinSchema = "Ohne Schema kann die Tabelle nicht angesprochen werden: ";
constexpr const char* cKeinBindToken = "Der Server hat kein Bind-Token geliefert!";
// The metadata table of geometry columns, always in schema dbo; IsSQLServerMDTable compares a name
// against this text exactly.
constexpr const char* cGeometryColumns = "dbo.GEOMETRY_COLUMNS";

namespace T = gdo::GdoType;

// Spatial and graphic geometry fields are treated alike by CreateTable, CreateField, ModifyField,
// DropField and DropTable.
bool IsGeometryType(int32_t type) {
    return type == T::SpatialGeometry || type == T::GraphicGeometry;
}

bool IsAutoIncrement(int32_t attributes) {
    return gdo::IsAutoIncrAttribute(attributes);
}

std::string Upper(const std::string& text) {
    return rtl::AnsiUpperCase(text);
}

// The text of a field property read through the GDO interface.
std::string SourceTableOf(TGFieldQZ& field) {
    ole::Bstr text;
    ole::OleCheck(field.get_SourceTable(text.out()));
    return text.utf8();
}
std::string SourceFieldOf(TGFieldQZ& field) {
    ole::Bstr text;
    ole::OleCheck(field.get_SourceField(text.out()));
    return text.utf8();
}
int32_t AttributesOf(TGFieldQZ& field) {
    LONG value = 0;
    ole::OleCheck(field.get_Attributes(&value));
    return value;
}

// A geometry field of a table definition: the column's geometry properties; it names a
// column the table has, so setting its type or coordinate system creates nothing.
class TGFieldSQLGeomDef final : public TGFieldQZ {
public:
    // The table-definition field is built with the database and definition and a null second
    // argument, and DescribeGeometry hands it the cached GeomProp, so the field reports the
    // column's geometry type and system as the caches hold them.
    TGFieldSQLGeomDef(TGDatabaseQZ* Database, TGTableDefQZ* TableDef, const TFieldBasicAtt& BasicAtt,
                      const TGeomProp& GeomProp)
        : TGFieldQZ(Database, nullptr, TableDef, BasicAtt) {
        DescribeGeometry(GeomProp);
    }
    // The class name reported is TGFieldSQLGeom, not the type's own name.
    const char* ClassName() const override { return "TGFieldSQLGeom"; }
};

// The fields of a table definition.
class TTableDefFieldMaker final : public TSQLServerFieldMaker {
public:
    TTableDefFieldMaker(TGDatabaseQZ& Database, TGTableDefQZ& TableDef) : FDb(Database), FDef(TableDef) {}
    // FillGFields calls AttributeField for each attribute column and GeometryField for each
    // registered geometry column. The column index argument is ignored here because a definition's
    // fields read no rows.
    ole::ComPtr<TGFieldQZ> AttributeField(const TFieldBasicAtt& BasicAtt, int32_t) override {
        return ole::MakeComObject<TGFieldQZ>(&FDb, nullptr, &FDef, BasicAtt);
    }
    ole::ComPtr<TGFieldQZ> GeometryField(const TFieldBasicAtt& BasicAtt, int32_t,
                                         const TGeomProp& GeomProp) override {
        return ole::MakeComObject<TGFieldSQLGeomDef>(&FDb, &FDef, BasicAtt, GeomProp);
    }

private:
    // References, not counted pointers: a maker lives only for one FillGFields call inside
    // PrepareTableDef or PrepareMDTableDef, while the database and definition it names are alive.
    TGDatabaseQZ& FDb;
    TGTableDefQZ& FDef;
};

// A number as the server reads it in a statement: whole, "." never a separator of thousands.
std::string WholeNumber(double value) {
    char text[32];
    // "%.0f" writes no decimal point and no thousands separator. Callers pass values already
    // rounded with floor or ceil, so std::floor(-12.3) gives -13, written as "-13".
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// Does the dataset kind belong to the columns GDO shows as attributes?
bool IsAttributeKind(dac::FieldKind kind) {
    using K = dac::FieldKind;
    // Any kind not listed gives no attribute field; FillGFields still makes one when the column is
    // the table's key.
    switch (kind) {
    case K::String:
    case K::SmallInt:
    case K::Integer:
    case K::Word:
    case K::Boolean:
    case K::Float:
    case K::Currency:
    case K::Date:
    case K::Time:
    case K::DateTime:
    case K::AutoInc:
    case K::Memo:
    case K::WideString:
    case K::LargeInt:
    case K::Guid:
    case K::Byte: return true;
    default: return false;
    }
}

} // namespace

// Each part is quoted on its own, so a dot or ']' inside a name stays part of that one identifier:
// schema dbo and name a]b give [dbo].[a]]b].
std::string TSQLServerTable::Quoted() const {
    return TSQLServer::QuoteName(Schema) + "." + TSQLServer::QuoteName(Name);
}

// A schema change all or nothing: a transaction of its own, or, inside the client's
// transaction, a savepoint that the client's transaction keeps.
class TSQLServer::Transaction {
public:
    // Whether the object owns a transaction is decided once, here. With no transaction open it
    // starts one; inside the client's transaction it sets the savepoint instead. Commit and the
    // destructor act on that same choice.
    explicit Transaction(dac::Connection& Connection) : FConn(Connection), FOwn(!Connection.InTransaction()) {
        FOwn ? FConn.StartTransaction() : FConn.Savepoint(kSavepoint);
    }
    // Without Commit the destructor undoes the change. So an exception leaving a schema-changing
    // method rolls back every statement issued since construction, while the client's earlier work
    // in its own transaction stays.
    ~Transaction() {
        if (FDone) return;
        try {
            FOwn ? FConn.Rollback() : FConn.RollbackToSavepoint(kSavepoint);
        } catch (...) {
            // The failure being reported is the one that ended the change.
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // FDone is set only after the commit or release returns. If that call throws, the destructor
    // still rolls back.
    void Commit() {
        FOwn ? FConn.Commit() : FConn.ReleaseSavepoint(kSavepoint);
        FDone = true;
    }

private:
    // One fixed savepoint name is enough: each schema change in this file makes a single
    // Transaction, and none is made while another is alive.
    static constexpr const char* kSavepoint = "qz_schema_change";
    dac::Connection& FConn;
    bool FOwn;
    bool FDone = false;
};

// ---- Construction.

TSQLServer::TSQLServer() {
    // Settings come first because FOptions and the provider are taken from them before any
    // connection exists; OpenDatabase copies FOptions into the login.
    ReadServerSettings();
    ReadOrvadaSettings();
    FBindToken.clear();
    const TOrvadaSettings& ov = OrvadaSettings();
    FOptions.trustServerCertificate = ov.cOV_SQLTRUSTSERVER;
    FOptions.encrypt = ov.cOV_SQLENCRYPT;
    FOptions.provider = GetSQLProvider();
    FName = "QZGDO.SQLServer";
    FTypeName = "QZGDO.SQLServer";
    FOrvadaKennungT = "OV_System.Orvada_Kennung";
    FSchemaUpdatable = true;
    FUpdateable = true;
    // FCSArray holds catalogue entries as records the size of TKoordinatensystemEintrag.
    // FillCSCatalog or FillDummyCS fills it, and SucheCSCode and SucheCSName search it for GUIDs
    // and SRIDs.
    FCSArray =
        std::make_unique<TArrayWithString>(static_cast<int32_t>(sizeof(TKoordinatensystemEintrag)), 10);
}

TSQLServer::~TSQLServer() {
    // The statement objects use the connection: they go first.
    FInsertMod.reset();
    FInsertModLogOV.reset();
    FGetMetadataOV.reset();
}

// Each ']' is doubled so the whole name stays one bracket identifier: a]b becomes [a]]b], and an
// empty name gives [].
std::string TSQLServer::QuoteName(std::string_view Name) {
    std::string quoted = "[";
    for (char c : Name) {
        quoted += c;
        if (c == ']') quoted += ']';
    }
    return quoted + "]";
}

// Every query, command and stored procedure in this file is built on this connection. So any use
// before OpenDatabase has made a connection raises here, not inside the provider.
dac::Connection& TSQLServer::Connection() const {
    if (!FConnection) throw Exception("Nicht verbunden!");
    return *FConnection;
}

// The name is split at its first dot only: "geo.a.b" gives schema geo and name "a.b". A name
// without a dot takes the connection's FSchema, so an unset schema, or one of the connect string's
// markers, raises before any SQL is built.
TSQLServerTable TSQLServer::ServerTable(const std::string& TableName) const {
    const std::size_t dot = TableName.find('.');
    TSQLServerTable table = dot == std::string::npos
                                ? TSQLServerTable{FSchema, TableName}
                                : TSQLServerTable{TableName.substr(0, dot), TableName.substr(dot + 1)};
    // The markers of the connect string name no schema.
    if (table.Schema.empty() || table.Schema == cSchemaAll || table.Schema == cSchemaDefault)
        throw Exception(cKeinSchema + TableName);
    return table;
}

void TSQLServer::Execute(const std::string& SQL, const dac::ParamList& Params) {
    Connection().ExecSQL(SQL, Params);
}

// ---- Connection.

void TSQLServer::OpenDatabase(const std::string& Name, const VARIANT&, const VARIANT& ReadOnly,
                              const VARIANT&, const VARIANT& Connect) {
    try {
        FName = Name;
        // ReadOnly applies only when the caller passes it; otherwise FReadOnly keeps the value it
        // had.
        if (!NotGiven(ReadOnly)) FReadOnly = VarAlsBool(ReadOnly);
        FConnect = NotGiven(Connect) ? std::string() : VarAlsText(Connect);

        const TConnectInfoSQLServer info = ReadConnectInfoSQLServer(FConnect);
        FUser = info.User;
        FPassword = info.Password;
        FSchema = info.Schema;
        // A tolerance that does not parse falls back to 0.01. An absent one leaves
        // FDefaultTolerance as it was.
        if (!info.Tolerance.empty() && !rtl::TryStrToFloat(info.Tolerance, FDefaultTolerance))
            FDefaultTolerance = 0.01;
        // Only the letters Z and M count: "XYZ" writes Z without M, and "XYM" writes M only. With
        // no Dimension given, both defaults stay as they were.
        if (!info.Dimension.empty()) {
            FDefaultWriteZ = info.Dimension.find('Z') != std::string::npos;
            FDefaultWriteM = info.Dimension.find('M') != std::string::npos;
        }

        server::ServerLogin login;
        login.server = info.Server;
        login.database = info.Database;
        login.options = FOptions;
        // Server authentication with user and password is set only when the connect string names a
        // user; otherwise the login keeps the authentication ServerLogin starts with.
        if (!FUser.empty()) {
            login.authentication = server::ServerAuthentication::Server;
            login.user = FUser;
            login.password = FPassword;
        }
        FConnection = SQLServerProvider().NewConnection(login);
        // The statement log stands in for the SQL monitor of the Debug setting.
        FConnection->SetLogging(ServerSettings().Debug);
        FConnection->Connect();

        std::unique_ptr<dac::Query> q = CreateQuery(true);
        q->SQL().SetText(catalog::kSelectUser);
        q->Open();
        // The server's own name for the login replaces the one from the connect string, and the
        // default-schema lookup below uses it.
        if (!q->Eof()) FUser = q->Fields(0).AsString();
        q->Close();
        q->SQL().SetText(catalog::kDefaultSchema);
        q->ParamByName("name").SetAsString(FUser);
        q->Open();
        if (!q->Eof()) FDefaultSchema = q->Fields(0).AsString();
        q->Close();
        // A user without a default schema works in "dbo", as the server has it.
        if (FDefaultSchema.empty()) FDefaultSchema = "dbo";
        // An empty schema and the default-schema marker both become the user's default schema. The
        // all-schemas marker stays as it is and is handled by LogSchema, FillProp and
        // FillTableDefs.
        if (FSchema.empty() || FSchema == cSchemaDefault) FSchema = FDefaultSchema;
        // FGeomVersion is the product version's first dot-separated number less 9: "13.0.5026"
        // gives 4. If the text gives no number, 1 stays.
        FGeomVersion = 1;
        q->SQL().SetText(catalog::kProductVersion);
        q->Open();
        int32_t major = 0;
        if (!q->Eof() && rtl::TryStrToInt(HoleToken(q->Fields(0).AsString(), '.', 0), major))
            FGeomVersion = major - 9;
        q->Close();

        // The log-table names are set before the catalogue is loaded and before the
        // GEOMETRY_COLUMNS probe. FSchemaUpdatable needs that probe's result: schema changes are
        // allowed only on a writable connection, with the metadata table present, and not across
        // all schemas.
        InitModLogTables();
        FillCSCatalog();
        FHasGeometry_Column = TableExistsAt({"dbo", "GEOMETRY_COLUMNS"});
        FSchemaUpdatable = !FReadOnly && FHasGeometry_Column && FSchema != cSchemaAll;
        InitAfterConnect();
    } catch (const std::exception& e) {
        // The password reaches the login and nothing else, not even a message.
        std::string message = e.what();
        if (!FPassword.empty()) message = ErsetzeText(message, FPassword, "***");
        RaiseError(-1, message, ClassName(), false);
    }
}

void TSQLServer::Close() {
    // The open transaction is checked before any statement object is released or the connection is
    // disconnected.
    if (FConnection && FConnection->InTransaction()) RaiseError(-1, cLaufendeTransaktion, ClassName(), false);
    FInsertMod.reset();
    FInsertModLogOV.reset();
    FGetMetadataOV.reset();
    if (FConnection) FConnection->Disconnect();
    TGDatabaseQZ::Close();
}

// The argument is ignored, so every query in this file gets the same dataset options, such as
// fetching all rows at Open.
std::unique_ptr<dac::Query> TSQLServer::CreateQuery(bool) {
    auto query = std::make_unique<dac::Query>(Connection());
    dac::DataSetOptions& o = query->Options();
    o.fetchAll = true;
    o.defaultValues = true;
    o.queryIdentity = true;
    o.setEmptyStrToNull = true;
    o.strictUpdate = false;
    return query;
}

std::unique_ptr<dac::SqlCommand> TSQLServer::CreateSQL() {
    return std::make_unique<dac::SqlCommand>(Connection());
}

std::unique_ptr<dac::StoredProc> TSQLServer::CreateMSStoredProc() {
    return std::make_unique<dac::StoredProc>(Connection());
}

void TSQLServer::ExecSQL(const std::string& SQL) {
    Execute(SQL);
}

// The name goes through ServerTable, so a name without a schema counts in the connection's schema;
// an empty result gives 0.
int32_t TSQLServer::GetTableRecordCount(const std::string& TableName) {
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().SetText("Select count(*) from " + ServerTable(TableName).Quoted());
    q->Open();
    return q->Eof() ? 0 : q->Fields(0).AsInteger();
}

// An empty name, and any error such as a name without a usable schema, count as a table that does
// not exist.
bool TSQLServer::TableExists(const std::string& Name) {
    if (Name.empty()) return false;
    try {
        return TableExistsAt(ServerTable(Name));
    } catch (const std::exception&) {
        return false;
    }
}

// The probe reads no rows, but the statement fails when the table is missing or cannot be read. A
// table the login may not read therefore also counts as absent.
bool TSQLServer::TableExistsAt(const TSQLServerTable& Table) {
    try {
        std::unique_ptr<dac::Query> q = CreateQuery(true);
        q->SQL().SetText("Select * from " + Table.Quoted() + " where 1=2");
        q->Open();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Only the statement's field list is used, and its names are upper-cased. Callers compare them
// with Upper(...) text, as AddGeomFieldMetadata does for the metadata table and for existing side
// columns.
std::vector<std::string> TSQLServer::ColumnsOf(const std::string& SelectWhereFalse) {
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().SetText(SelectWhereFalse);
    q->Open();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < q->FieldCount(); ++i) names.push_back(Upper(q->Fields(i).FieldName()));
    return names;
}

// ---- Metadata.

std::string TSQLServer::LogSchema() const {
    // Across all schemas the log tables and the log procedure live in dbo; otherwise they live in
    // the connection's schema.
    return FSchema == cSchemaAll ? "dbo" : FSchema;
}

// Both names are set whether or not the tables exist. RegisterGAliases is told only whether both
// tables are present.
void TSQLServer::InitModLogTables() {
    FModLogT = LogSchema() + ".GM_MODIFICATIONLOG";
    FModTablesT = LogSchema() + ".GM_MODIFIEDTABLES";
    RegisterGAliases(TableExistsAt({LogSchema(), "GM_MODIFICATIONLOG"}) &&
                     TableExistsAt({LogSchema(), "GM_MODIFIEDTABLES"}));
}

// The catalogue is read from the EPSGFolder setting, not from this library's folder itself.
// Unset, the setting is this library's folder + "EPSG/", where the installed tree keeps the
// catalogue, so the same files are read. Set, it names the user's own catalogue, which the
// temporary metadata database reads too: a connection must see the same coordinate systems
// whether DoDummyCS is on or off, or a class whose system lies only in the user's folder
// would lose it when the setting is switched.
void TSQLServer::FillCSCatalog() {
    // With DoDummyCS set, nothing is loaded here, and FCSArray is filled by FillDummyCS instead.
    if (ServerSettings().DoDummyCS) return;
    FVTGCoordSystem = ErzeugeGCoordSystemVT();
    LadeCSKatalog(ServerSettings().EPSGFolder, FVTGCoordSystem.get(), *FCSArray, "");
}

void TSQLServer::ReadMDTableNames() {
    UseStandardMDTables(ServerSettings().DoDummyCS);
}

// The metadata tables are released and rebuilt around a new TDummyCS. The log tables are
// registered as the aliases GModifications and GModifiedTables when their names are set.
void TSQLServer::FillDummyCS() {
    FreeMDTables();
    FDummyCS = std::make_unique<TDummyCS>();
    // A catalogue file whose name carries no code is left out without a word: no class can
    // name its system (the geometry properties name a system by its code), so the connection
    // loses nothing by it and has nothing to warn about.
    FDummyCS->FillCoordSystemTableEPSG(*FCSArray);
    if (!FModLogT.empty() && !FModTablesT.empty()) {
        Insert_GAliasTable("GModifications", FModLogT);
        Insert_GAliasTable("GModifiedTables", FModTablesT);
    }
}

void TSQLServer::FillProp() {
    // Across all schemas the cache keys are "schema.table", matching the names FillTableDefs gives
    // to definitions; otherwise they are the bare table name.
    const bool all = FSchema == cSchemaAll;
    TGeomProp defaults;
    defaults.GeomTyp = -1;
    defaults.Version = FGeomVersion;
    defaults.SRID = -1;
    defaults.WriteZ = true;
    defaults.WriteM = false;
    defaults.WriteColl = true;
    defaults.Tolerance = 0.01;
    const auto tableKey = [&](const std::string& schema, const std::string& table) {
        return all ? schema + "." + table : table;
    };

    std::unique_ptr<dac::Query> q = CreateQuery(true);
    // Without dbo.GEOMETRY_COLUMNS, each geometry column the catalogue lists gets the defaults.
    // Its type of -1 makes AddGeomField probe the table's data later, and its SRID stays -1.
    if (!FHasGeometry_Column) {
        q->SQL().SetText(all ? catalog::kGeometryColumnsOfAll : catalog::kGeometryColumnsOfSchema);
        if (!all) q->ParamByName("TABLE_SCHEMA").SetAsString(FSchema);
        q->Open();
        std::string lastTable;
        for (; !q->Eof(); q->Next()) {
            const std::string table = tableKey(q->Fields(0).AsString(), q->Fields(1).AsString());
            TGeomProp prop = defaults;
            prop.ID = table + cKeyTrenner + q->Fields(2).AsString();
            // A row whose table differs from the previous row's is marked primary (-1) and the
            // rest 0: rows t.G1, t.G2, u.G give -1, 0, -1.
            prop.PrimGeom = table != lastTable ? -1 : 0;
            lastTable = table;
            FPropCaches->InsertGeomProp(prop);
        }
        return;
    }

    // From the metadata table comes every registered column. Optional columns are read through
    // FindField, so a metadata table without them gives empty side names and the defaults.
    q->SQL().SetText("SELECT * from dbo.GEOMETRY_COLUMNS where F_GEOMETRY_COLUMN is not NULL");
    if (!all) {
        q->SQL().Add(" and F_TABLE_SCHEMA = :F_TABLE_SCHEMA");
        q->ParamByName("F_TABLE_SCHEMA").SetAsString(FSchema);
    }
    q->Open();
    const auto text = [&](const char* column) {
        const dac::Field* f = q->FindField(column);
        return f && !f->IsNull() ? f->AsString() : std::string();
    };
    const auto sideName = [&](const char* column) {
        return CutText(text(column), TGeomProp::kSideColumnLen);
    };
    for (; !q->Eof(); q->Next()) {
        const std::string table = tableKey(text("F_TABLE_SCHEMA"), text("F_TABLE_NAME"));
        const std::string column = text("F_GEOMETRY_COLUMN");
        const int32_t index = FPropCaches->GetGeomPropIndex(table, column);
        TGeomProp prop = defaults;
        // A property already cached for this table and column is taken as the base and updated in
        // place, keeping what this row does not set. An index of 0 or below means none is cached.
        if (index > 0) prop = FPropCaches->GeomPropAt(index);
        prop.ID = table + cKeyTrenner + column;
        const dac::Field* srid = q->FindField("SRID");
        // A NULL or missing SRID becomes -1; the GUID is then whatever SucheCSCode finds for that
        // SRID in FCSArray, cut to kGUIDLen.
        prop.SRID = srid && !srid->IsNull() ? srid->AsInteger() : -1;
        prop.GUID = CutText(SucheCSCode(*FCSArray, prop.SRID), TGeomProp::kGUIDLen);
        if (const dac::Field* f = q->FindField("TOLERANCE"); f && !f->IsNull()) prop.Tolerance = f->AsFloat();
        if (const dac::Field* f = q->FindField("VERSION"); f && !f->IsNull()) prop.Version = f->AsInteger();
        prop.Area = sideName("GEOM_AREA");
        prop.Length = sideName("GEOM_LENGTH");
        prop.XMin = sideName("GEOM_XMIN");
        prop.YMin = sideName("GEOM_YMIN");
        prop.XMax = sideName("GEOM_XMAX");
        prop.YMax = sideName("GEOM_YMAX");
        prop.Orientation = sideName("GDO_ORIENTATION");
        prop.Text = sideName("GDO_TEXT");
        prop.Rotation = sideName("GDO_ROTATION");
        prop.Text_Format = sideName("GDO_TEXT_FORMAT");
        prop.Raster = sideName("GDO_RASTER");
        prop.Raster_File = sideName("GDO_RASTER_FILE");
        // The type and its multi, M and Z flags come from the GEOMETRY_TYPE text, with the raster
        // and text side-column names passed along to the conversion.
        const GDOTypeInfo type =
            GeometryTypeCodeToGDO(GetGeometryTypeCode(text("GEOMETRY_TYPE")), prop.Raster, prop.Text);
        prop.GeomTyp = type.GDOType;
        prop.WriteColl = type.IsMulti;
        prop.WriteM = type.HasM;
        prop.WriteZ = type.HasZ;
        if (index > 0)
            FPropCaches->SetGeomPropAt(index, prop);
        else
            FPropCaches->InsertGeomProp(prop);
        // A QGIS_PKEY value records that column as the table's fixed auto-increment Long key.
        if (const std::string key = text("QGIS_PKEY"); !key.empty())
            InsertKeyAttProp(table, key, T::Long,
                             gdo::GdoAttribute::FixedField | gdo::GdoAttribute::AutoIncrField);
    }
}

void TSQLServer::InsertKeyAttProp(const std::string& Table, const std::string& Field, int32_t Typ,
                                  int32_t Attributes) {
    TAttProp prop;
    // The ID is the upper-cased table and field joined by cKeyTrenner and cut to kIDLen, so
    // lookups must upper-case both parts the same way.
    prop.ID = CutText(Upper(Table) + cKeyTrenner + Upper(Field), TAttProp::kIDLen);
    prop.IsKey = -1;
    prop.Typ = Typ;
    prop.Attributes = Attributes;
    FPropCaches->InsertAttProp(prop);
}

// ---- Keys.

std::string TSQLServer::GetNativePrimKeyFieldName(const std::string& TableName) {
    const TSQLServerTable table = ServerTable(TableName);
    std::string key;
    int32_t typ = 0, attributes = 0;
    // The key index is asked first; only when it gives nothing is the object read as a view. A key
    // found either way is stored as an attribute property under the name as the caller gave it.
    if (!GetPrimKeyFromIndex(table, key, typ, attributes)) GetPrimKeyOfView(table, key, typ, attributes);
    if (!key.empty()) InsertKeyAttProp(TableName, key, typ, attributes);
    return key;
}

// Only the first row of the key columns is taken. An identity column returns Long with the fixed
// and auto-increment attributes; any other key gets the type and attributes GetGDOFieldTypeMS
// finds for its column in a select with a false condition.
bool TSQLServer::GetPrimKeyFromIndex(const TSQLServerTable& Table, std::string& Key, int32_t& Typ,
                                     int32_t& Attributes) {
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().SetText(catalog::kPrimaryKeyColumns);
    q->ParamByName("schema").SetAsString(Table.Schema);
    q->ParamByName("table").SetAsString(Table.Name);
    q->Open();
    // No key row, or a NULL column name, returns false with Key, Typ and Attributes untouched.
    if (q->Eof() || q->FieldByName("column_name").IsNull()) return false;
    Key = q->FieldByName("column_name").AsString();
    q->Close();
    q->SQL().SetText(catalog::kIdentityColumn);
    q->ParamByName("column").SetAsString(Key);
    q->ParamByName("table").SetAsString(Table.Name);
    q->ParamByName("schema").SetAsString(Table.Schema);
    q->Open();
    if (!q->Eof()) {
        Typ = T::Long;
        Attributes = gdo::GdoAttribute::FixedField | gdo::GdoAttribute::AutoIncrField;
        return true;
    }
    q->Close();
    q->SQL().SetText("Select " + QuoteName(Key) + " FROM " + Table.Quoted() + "\nWHERE 1=2");
    q->Open();
    const TGDOFieldType type = GetGDOFieldTypeMS(q->Fields(0));
    Typ = type.Type;
    Attributes = type.Attributes;
    return true;
}

// A view's key must name one row: the key of the one table the view reads, when the view
// shows that column. A view over several tables, or over one without a key, has none.
// A table without a key index (no table behind it) takes its first column.
bool TSQLServer::GetPrimKeyOfView(const TSQLServerTable& View, std::string& Key, int32_t& Typ,
                                  int32_t& Attributes) {
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().SetText(catalog::kViewTables);
    q->ParamByName("schema").SetAsString(View.Schema);
    q->ParamByName("view").SetAsString(View.Name);
    q->Open();
    // RecordCount is the number of base tables the view reads. More than one gives no key; exactly
    // one uses that table's key; none falls through to the first column.
    const int64_t tables = q->RecordCount();
    if (tables > 1) return false;
    std::unique_ptr<dac::Query> columns = CreateQuery(true);
    columns->SQL().SetText("Select * FROM " + View.Quoted() + "\nWHERE 1=2");
    columns->Open();
    if (tables == 1) {
        const TSQLServerTable base{q->Fields(0).AsString(), q->Fields(1).AsString()};
        std::string baseKey;
        if (!GetPrimKeyFromIndex(base, baseKey, Typ, Attributes)) return false;
        const dac::Field* shown = columns->FindField(baseKey);
        if (!shown) return false;
        // The name is taken as the view's field reports it.
        Key = shown->FieldName();
        return true;
    }
    if (columns->FieldCount() == 0) return false;
    const TGDOFieldType type = GetGDOFieldTypeMS(columns->Fields(0));
    Key = columns->Fields(0).FieldName();
    Typ = type.Type;
    // A first column of GDO type Long is treated as a fixed auto-increment key; any other type
    // keeps the attributes its column has.
    Attributes = type.Type == T::Long ? gdo::GdoAttribute::FixedField | gdo::GdoAttribute::AutoIncrField
                                      : type.Attributes;
    return true;
}

// Sources are tried in order: the key cache, the attribute properties, the metadata key field,
// then the server's catalogue. The first non-empty answer is cached, and the cache's copy is
// returned, so every caller gets the same form of the name.
std::string TSQLServer::FindPrimKey(const std::string& TableName) {
    std::string key = GetPrimKeyCache(TableName);
    if (!key.empty()) return key;
    key = GetPrimKeyFromAttProp(TableName);
    if (key.empty()) key = GetMDKeyFieldName(TableName);
    if (key.empty()) key = GetNativePrimKeyFieldName(TableName);
    if (key.empty()) return {};
    SetPrimKeyCache(TableName, key);
    return GetPrimKeyCache(TableName);
}

// ---- Table definitions.

bool TSQLServer::IsSQLServerMDTable(const std::string& Name) {
    // dbo.GEOMETRY_COLUMNS must match exactly. The two log tables match with or without a schema,
    // so "x.GM_MODIFIEDTABLES" and "GM_MODIFIEDTABLES" both count. The comparison is
    // case-sensitive.
    if (Name == cGeometryColumns) return true;
    const std::string table = Name.find('.') == std::string::npos ? Name : HoleToken(Name, '.', 1);
    return table == "GM_MODIFICATIONLOG" || table == "GM_MODIFIEDTABLES";
}

void TSQLServer::FillMDTableDefs() {
    // The metadata definitions come first, with the log tables only when their names are set. Each
    // gets its description text where FillTableDefs passes the server's table type.
    std::vector<std::pair<std::string, const char*>> tables = {{FGAliasT, "GAliasTable Table"},
                                                               {FGCoordSysT, "GCoordSystem Table"}};
    if (!FModLogT.empty()) {
        tables.emplace_back(FModLogT, "ModificationLog Table");
        tables.emplace_back(FModTablesT, "ModifiedTables Table");
    }
    tables.emplace_back(FGFeaturesT, "GFeatures  Table");
    tables.emplace_back(FFieldLookUpT, "FieldLookup Table");
    tables.emplace_back(FAttPropT, "AttributeProperties Table");
    tables.emplace_back(FGeomPropT, "GeometryProperties Table");
    for (const auto& [name, description] : tables)
        FTableDefs->Append(ole::MakeComObject<TGTableDefQZ>(this, name, std::string(description)));
}

void TSQLServer::FillTableDefs() {
    // A definition that cannot be prepared keeps what it got; its error joins the database's
    // errors, so that one table the login cannot read does not keep the others away.
    const auto prepare = [&](TGTableDefQZ& def) {
        try {
            def.Fields();
        } catch (const std::exception& e) {
            FErrors->Append(ole::MakeComObject<TGErrorQZ>(-1, def.Name() + ": " + e.what(), -1, std::string(),
                                                          std::string(ClassName())));
        }
    };
    FillMDTableDefs();
    for (std::size_t i = 0; i < FTableDefs->Count(); ++i) prepare(*FTableDefs->At(i));

    const bool all = FSchema == cSchemaAll;
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    // Which list is read depends on whether dbo.GEOMETRY_COLUMNS exists and on the all-schemas
    // marker. Only the per-schema queries take the schema parameter.
    if (FHasGeometry_Column)
        q->SQL().SetText(all ? catalog::kRegisteredTablesOfAll : catalog::kRegisteredTablesOfSchema);
    else
        q->SQL().SetText(all ? catalog::kTablesOfAll : catalog::kTablesOfSchema);
    if (!all) q->ParamByName("TABLE_SCHEMA").SetAsString(FSchema);
    q->Open();
    for (; !q->Eof(); q->Next()) {
        const std::string schema = q->FieldByName("TABLE_SCHEMA").AsString();
        const std::string name = all ? schema + "." + q->FieldByName("TABLE_NAME").AsString()
                                     : q->FieldByName("TABLE_NAME").AsString();
        // Names that already have a definition, and the metadata and log tables, are skipped, so
        // no table is defined twice.
        if (TableDefExists(name) || IsSQLServerMDTable(name)) continue;
        const ole::ComPtr<TGTableDefQZ> def =
            ole::MakeComObject<TGTableDefQZ>(this, name, q->FieldByName("TABLE_TYPE").AsString());
        FTableDefs->Append(def);
        // Prepared before its feature row is written, so that a geometry type the type probe
        // learns is the one the row shows.
        prepare(*def);
        // A table whose primary geometry has a cached property records that type in GFeatures,
        // with graphics text recorded as a graphic geometry. A table without one records -1 and an
        // empty field name.
        const std::string geomField = GetPrimGeomFieldName(name);
        int32_t geometryType = -1;
        TGeomProp prop;
        if (!geomField.empty() && GetGeomProp(name, geomField, prop))
            geometryType = prop.GeomTyp == GDOGeometryType::GraphicsText ? T::GraphicGeometry : prop.GeomTyp;
        Insert_GFeaturesTable(name, geometryType, geomField, "");
    }
}

// Fields come from the in-memory table with no key. True is returned for any configured metadata
// name even when its memory table is missing, so PrepareTableDef then reads nothing from the
// server for it.
bool TSQLServer::PrepareMDTableDef(TGTableDefQZ& TableDef) {
    if (ServerSettings().DoDummyCS) return PrepareDummyMDTableDef(TableDef);
    const std::string& name = TableDef.Name();
    const std::pair<const std::string*, dac::MemoryTable*> tables[] = {
        {&FGAliasT, FVTGAlias.get()},       {&FGCoordSysT, FVTGCoordSystem.get()},
        {&FGFeaturesT, FVTGFeatures.get()}, {&FFieldLookUpT, FVTFieldLookup.get()},
        {&FGeomPropT, FVTGeomProp.get()},   {&FAttPropT, FVTAttProp.get()}};
    for (const auto& [configured, table] : tables) {
        if (configured->empty() || *configured != name) continue;
        if (table) {
            TTableDefFieldMaker maker(*this, TableDef);
            FillGFields(maker, name, std::string(), *TableDef.Fields(), *table);
        }
        return true;
    }
    return false;
}

// The loop checks the same six names as PrepareMDTableDef, but no field is described.
bool TSQLServer::PrepareDummyMDTableDef(TGTableDefQZ& TableDef) {
    // The six tables live in the temporary metadata database, which serves them through
    // OpenRecordset; their definitions here count as prepared and describe no fields.
    const std::string& name = TableDef.Name();
    for (const std::string* configured :
         {&FGAliasT, &FGCoordSysT, &FGFeaturesT, &FFieldLookUpT, &FGeomPropT, &FAttPropT})
        if (!configured->empty() && *configured == name) return true;
    return false;
}

void TSQLServer::PrepareTableDef(TGTableDefQZ& TableDef) {
    const std::string name = TableDef.Name();
    const bool metadata = IsMetadataTable(name);
    if (metadata && PrepareMDTableDef(TableDef)) return;
    // FFillMDTables is true only while a user table is prepared, and the guard clears it on every
    // exit, exceptions included. FillGFields, AddGeomField and the key step below write lookup and
    // property rows only while it is set.
    struct FillingGuard {
        bool& flag;
        ~FillingGuard() { flag = false; }
    } guard{FFillMDTables};
    FFillMDTables = !metadata;

    const std::string key = FindPrimKey(name);
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    // The false condition reads only the column list, which gives FillGFields the field types and
    // the key column.
    q->SQL().SetText("select * from " + ServerTable(name).Quoted() + " where 1 = 2");
    q->Open();
    TTableDefFieldMaker maker(*this, TableDef);
    const ole::ComPtr<TGFieldsQZ>& fields = TableDef.Fields();
    FillGFields(maker, name, key, *fields, *q);
    if (key.empty()) return;
    const dac::Field* keyColumn = q->FindField(key);
    // A key that FindPrimKey named but the table's columns do not show raises, after the fields
    // have been added.
    if (!keyColumn) throw Exception(cKeinPrimaerschluessel + (": " + name + "." + key));
    // The key field is marked required when the definition holds a field of that name.
    if (const int32_t at = fields->IndexOfName(key); at >= 0)
        ole::OleCheck(fields->At(static_cast<std::size_t>(at))->put_Required(VARIANT_TRUE));
    const TFieldBasicAtt keyAtt = FieldBasicAttFromNativeField(name, *keyColumn);
    TableDef.Indexes()->Append(ole::MakeComObject<TGIndexPrimKey>(this, keyAtt));
    // The primary key's lookup and attribute-property rows are written only for user tables.
    if (FFillMDTables) InsertKeyMetadata(name, keyColumn->FieldName(), keyAtt.FieldType);
}

// The lookup row's id ties the attribute-property row to the table and field, with "Primary Key"
// as its description.
void TSQLServer::InsertKeyMetadata(const std::string& Table, const std::string& KeyField, int32_t FieldType) {
    const int32_t id = Insert_FieldLookupTable(Table, KeyField);
    Insert_AttPropTable(id, true, "Primary Key", "", FieldType, true, 0);
}

ole::ComPtr<gdo::GRecordset> TSQLServer::OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                                       const VARIANT& Options, const VARIANT& SpatialOp,
                                                       const VARIANT& SpatialGeometryFilter,
                                                       const VARIANT& GeometryFieldName) {
    return OpenRecordsetOf<TGRecordSetMS>(this, Name, Type_, Options, SpatialOp, SpatialGeometryFilter,
                                          GeometryFieldName);
}

ole::ComPtr<gdo::GRecordset>
TSQLServer::NSQ_OpenRecordset(const std::string& TableName, const VARIANT& Filter,
                              const VARIANT& GeometryFieldName, const VARIANT& SpatialQueryOperator,
                              const VARIANT& Distance, const std::string& CriteriaTableName,
                              const VARIANT& CriteriaFilter, const VARIANT& CriteriaGeometryFieldName,
                              const VARIANT& SpatialFilterOperator, const VARIANT& SpatialFilterGeometry,
                              const VARIANT& Type_, const VARIANT& Options) {
    // The recordset is made here and opened through Open_NSQ, since a two-table query has no
    // counterpart in OpenRecordsetOf.
    ole::ComPtr<TGRecordSetMS> rs = ole::MakeComObject<TGRecordSetMS>(this, TableName);
    rs->Open_NSQ(TableName, Filter, GeometryFieldName, SpatialQueryOperator, Distance, CriteriaTableName,
                 CriteriaFilter, CriteriaGeometryFieldName, SpatialFilterOperator, SpatialFilterGeometry,
                 Type_, Options);
    return ole::ComPtr<gdo::GRecordset>(rs.get());
}

TFieldBasicAtt TSQLServer::FieldBasicAttFromNativeField(const std::string& SourceTable,
                                                        const dac::Field& NativeField) {
    // SQL Server's metadata keeps tables and columns under their names in capitals.
    return NativeFieldBasicAtt(Upper(SourceTable), Upper(NativeField.FieldName()),
                               GetGDOFieldTypeMS(NativeField), true);
}

// A column with a cached geometry property (index above 0) becomes a geometry field. Other columns
// become attribute fields when IsAttributeKind accepts their kind or when they are the key,
// matched case-insensitively. Each field gets the column's index in the dataset.
void TSQLServer::FillGFields(TSQLServerFieldMaker& Maker, const std::string& SourceTable,
                             const std::string& PrimKeyFieldName, TGFieldsQZ& Fields, dac::DataSet& DataSet) {
    for (std::size_t i = 0; i < DataSet.FieldCount(); ++i) {
        const dac::Field& column = DataSet.Fields(i);
        if (GetGeomPropIndex(SourceTable, column.FieldName()) > 0) {
            AddGeomField(Maker, SourceTable, column.FieldName(), DataSet, Fields);
            continue;
        }
        const bool isKey = rtl::AnsiSameText(column.FieldName(), PrimKeyFieldName);
        if (!IsAttributeKind(column.DataType()) && !isKey) continue;
        const TFieldBasicAtt att = FieldBasicAttFromNativeField(SourceTable, column);
        Fields.Append(Maker.AttributeField(att, static_cast<int32_t>(i)));
        // Date columns of user tables also get a lookup row and an attribute-property row
        // described as "Datum" with the format "Date".
        if (FFillMDTables && column.DataType() == dac::FieldKind::Date) {
            const int32_t id = Insert_FieldLookupTable(SourceTable, column.FieldName());
            Insert_AttPropTable(id, false, "Datum", "Date", att.FieldType, true, 0);
        }
    }
}

void TSQLServer::AddGeomField(TSQLServerFieldMaker& Maker, const std::string& SourceTable,
                              const std::string& FieldName, dac::DataSet& DataSet, TGFieldsQZ& Fields) {
    const int32_t at = GetGeomPropIndex(SourceTable, FieldName);
    TGeomProp prop = FPropCaches->GeomPropAt(at);
    // A type of -1, left by FillProp when no metadata row gave one, is probed once from the
    // table's first non-null value and written back. Later definitions of the same table reuse
    // that result.
    if (prop.GeomTyp == -1) {
        ReadGeomPropFromData(SourceTable, FieldName, prop);
        FPropCaches->SetGeomPropAt(at, prop);
    }
    const int32_t column = GetTFieldIndex(DataSet, FieldName);
    // A geometry column the dataset does not show raises instead of making a field with a wrong
    // index.
    if (column < 0) throw Exception("Field '" + FieldName + "' not found");
    TFieldBasicAtt att =
        FieldBasicAttFromNativeField(SourceTable, DataSet.Fields(static_cast<std::size_t>(column)));
    // The field always takes the upper-cased name cut to kTextLen, whatever the column's spelling.
    att.Name = CutText(Upper(FieldName), TFieldBasicAtt::kTextLen);
    Fields.Append(Maker.GeometryField(att, column, prop));

    // For user tables, a lookup and geometry-property row is written, then an attribute-property
    // row for each side column the property names. The bounding-box columns and the raster file
    // column get none.
    if (FFillMDTables) {
        const int32_t id = Insert_FieldLookupTable(SourceTable, FieldName);
        Insert_GeomPropTable(id, prop.PrimGeom != 0, prop.GeomTyp, prop.GUID, "");
        struct Side {
            const std::string& column;
            const char* description;
            const char* format;
            int32_t type;
            bool displayable;
        };
        const Side sides[] = {
            {prop.Area, "Geometry Area", "General Number", T::Double, true},
            {prop.Length, "Geometry Length", "General Number", T::Double, true},
            {prop.Orientation, "OrientedPoint Orientation", "General Number", T::Double, false},
            {prop.Text, "TextPointGeometry Text", "", T::Memo, false},
            {prop.Rotation, "TextPointGeometry Rotation", "General Number", T::Double, false},
            {prop.Text_Format, "TextPointGeometry Text_Format", "General Number", T::Long, false},
            {prop.Raster, "RasterGeometry GeometryBlob", "", T::LongBinary, false}};
        for (const Side& side : sides) {
            if (side.column.empty()) continue;
            const int32_t sideId = Insert_FieldLookupTable(SourceTable, side.column);
            Insert_AttPropTable(sideId, false, side.description, side.format, side.type, side.displayable, 0);
        }
    }
    // The first geometry met while building fields sets the connection's default coordinate
    // system.
    if (FDefaultCSS.empty()) FDefaultCSS = prop.GUID;
}

void TSQLServer::ReadGeomPropFromData(const std::string& TableName, const std::string& FieldName,
                                      TGeomProp& GeomProp) {
    // AnySpatial stays when the table holds no non-null value; only the other fields below are
    // then left as the caller passed them.
    GeomProp.GeomTyp = GDOGeometryType::AnySpatial;
    const std::string column = QuoteName(FieldName);
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().Add("SELECT TOP 1 " + column);
    q->SQL().Add("FROM " + ServerTable(TableName).Quoted());
    q->SQL().Add("WHERE " + column + " IS NOT NULL");
    // Mapping the column as Blob hands the raw stored bytes to TSQLtoBlob, whose geometry type and
    // SRID fill the property.
    q->MapField(FieldName, dac::FieldKind::Blob);
    q->Open();
    if (q->Eof()) return;
    const std::string bytes = q->Fields(0).AsBytes();
    TSQLtoBlob probe;
    int32_t outOffset = 0, maxLength = 0;
    probe.LoadPGeomBuffer(bytes.data(), 0, static_cast<uint32_t>(bytes.size()), outOffset, maxLength);
    const GDOTypeInfo type = GeometryTypeCodeToGDO(probe.GeomType(), "", "");
    GeomProp.GeomTyp = type.GDOType;
    GeomProp.WriteColl = type.IsMulti;
    GeomProp.WriteM = type.HasM;
    GeomProp.WriteZ = type.HasZ;
    GeomProp.SRID = probe.SRID();
    GeomProp.GUID = CutText(SucheCSCode(*FCSArray, GeomProp.SRID), TGeomProp::kGUIDLen);
}

// An existing definition is returned, and any pending new one is dropped. Asking again for the
// pending name returns the same object. Otherwise a new pending definition is made, refused first
// when schema changes are not allowed; CreateTable later consumes it.
ole::ComPtr<gdo::GTableDef> TSQLServer::CreateTableDef(const VARIANT& Name) {
    const std::string name = VarAlsText(Name);
    if (ole::ComPtr<TGTableDefQZ> existing = FTableDefs->Find(name)) {
        FNewTableDef.Reset();
        return ole::ComPtr<gdo::GTableDef>(existing.get());
    }
    if (FNewTableDef && FNewTableDef->Name() == name) return ole::ComPtr<gdo::GTableDef>(FNewTableDef.get());
    FNewTableDef.Reset();
    if (!FSchemaUpdatable) RaiseError(-1, cSchemaaenderungNichtMoeglich, ClassName(), true);
    FNewTableDef = ole::MakeComObject<TGTableDefQZ>(this, name, std::string());
    return ole::ComPtr<gdo::GTableDef>(FNewTableDef.get());
}

// ---- Modification log.

void TSQLServer::InitModificationLog() {
    // With no log-table name, FInsertMod stays unset, and InsertModificationLog then writes
    // nothing.
    if (FModLogT.empty()) return;
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().SetText(catalog::kSession);
    q->Open();
    // The session number is read once here, and each log row carries it.
    if (!q->Eof()) FSessionID = q->Fields(0).AsInteger();
    // One prepared statement writes every row; the server numbers them.
    FInsertMod = CreateSQL();
    FInsertMod->SQL().SetText("INSERT INTO " + TSQLServerTable{LogSchema(), "GM_MODIFICATIONLOG"}.Quoted() +
                              " (Type,ModifiedTableId,SESSIONID,ModifiedDate,KeyValue1)\n"
                              "VALUES (:Type,:ModifiedTableId,:SESSIONID,:ModifiedDate,:KeyValue1)");
}

// Each row carries the type, table id and key value given, the session from InitModificationLog,
// and the local time of the call.
void TSQLServer::InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) {
    if (FDisableModLog || !FInsertMod) return;
    FInsertMod->ParamByName("Type").SetAsInteger(Typ);
    FInsertMod->ParamByName("ModifiedTableId").SetAsInteger(TableID);
    FInsertMod->ParamByName("SESSIONID").SetAsInteger(FSessionID);
    FInsertMod->ParamByName("ModifiedDate").SetAsDateTime(rtl::Now());
    FInsertMod->ParamByName("KeyValue1").SetAsString(KeyValue);
    FInsertMod->Execute();
}

std::optional<int32_t> TSQLServer::FindModifiedTableID(const std::string& TableName) {
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().SetText("SELECT ModifiedTableID from " +
                     TSQLServerTable{LogSchema(), "GM_MODIFIEDTABLES"}.Quoted() +
                     " where TableName = :TableName");
    q->ParamByName("TableName").SetAsString(TableName);
    q->Open();
    if (q->Eof()) return std::nullopt;
    return q->Fields(0).AsInteger();
}

// Returns -1 while logging is disabled. A table not yet listed gets a new row with its key field
// name, and the server's id for that row is returned.
int32_t TSQLServer::GetModifiedTableID(const std::string& TableName) {
    if (FDisableModLog) return -1;
    if (const std::optional<int32_t> id = FindModifiedTableID(TableName)) return *id;
    return InsertModifiedTable(TableName);
}

int32_t TSQLServer::InsertModifiedTable(const std::string& TableName) {
    const std::string key = GetPrimKeyFieldName(TableName);
    dac::ParamList params;
    params.CreateParam("TableName").SetAsString(TableName);
    params.CreateParam("KeyField1").SetAsString(key);
    Execute("INSERT INTO " + TSQLServerTable{LogSchema(), "GM_MODIFIEDTABLES"}.Quoted() +
                "(TableName,KeyField1) Values(:TableName,:KeyField1)",
            params);
    // Read back once: a server that does not find the row just written must not loop here.
    if (const std::optional<int32_t> id = FindModifiedTableID(TableName)) return *id;
    throw Exception("GM_MODIFIEDTABLES: " + TableName);
}

void TSQLServer::InsertModificationLogOV(const std::string& TableName, const std::string& FieldName,
                                         const std::string& Typ, const std::string& Key) {
    if (FDisableModLog) return;
    // The procedure object is made once, under the log schema. On its first prepare its four
    // parameters are typed as strings; later calls only set values and execute.
    if (!FInsertModLogOV) {
        FInsertModLogOV = CreateMSStoredProc();
        FInsertModLogOV->SetStoredProcName(QuoteName(LogSchema()) + "." +
                                           QuoteName(catalog::kInsertModificationLog));
    }
    // By name: a client library may put the procedure's return value in front of them.
    const char* names[] = {"@BaseTable", "@ModField", "@Type", "@Key"};
    if (!FInsertModLogOV->Prepared()) {
        for (const char* name : names) FInsertModLogOV->ParamByName(name).SetDataType(dac::FieldKind::String);
        FInsertModLogOV->Prepare();
    }
    const std::string* values[] = {&TableName, &FieldName, &Typ, &Key};
    for (std::size_t i = 0; i < 4; ++i) FInsertModLogOV->ParamByName(names[i]).SetAsString(*values[i]);
    FInsertModLogOV->ExecProc();
}

void TSQLServer::GetMetadata(rtl::TDateTime& Von_Datum, rtl::TDateTime& GeomVon_Datum,
                             rtl::TDateTime& Bis_Datum, std::string& Von_AZ, std::string& Bis_AZ,
                             int32_t& Projekt) {
    if (!FGetMetadataOV) {
        FGetMetadataOV = CreateMSStoredProc();
        FGetMetadataOV->SetStoredProcName(catalog::kGetMetadata);
    }
    dac::ParamList& params = FGetMetadataOV->Params();
    // The procedure's own parameters by position, after a return value a client library
    // may put first.
    std::size_t first = 0;
    while (first < params.Count() && params.Items(first).Direction() == dac::ParamDirection::Result) ++first;
    // Fewer than seven parameters after the result ones raises before anything runs.
    if (params.Count() < first + 7)
        throw Exception(std::string(catalog::kGetMetadata) + ": 7 Parameter erwartet");
    // Only the first parameter, the schema, is typed before preparing. The six after it are read
    // back as from-date, from-AZ, to-date, to-AZ, project and geometry from-date.
    if (!FGetMetadataOV->Prepared()) {
        params.Items(first).SetDataType(dac::FieldKind::String);
        FGetMetadataOV->Prepare();
    }
    params.Items(first).SetAsString(FSchema);
    FGetMetadataOV->ExecProc();
    Von_Datum = params.Items(first + 1).AsDateTime();
    Von_AZ = params.Items(first + 2).AsString();
    Bis_Datum = params.Items(first + 3).AsDateTime();
    Bis_AZ = params.Items(first + 4).AsString();
    Projekt = params.Items(first + 5).AsInteger();
    GeomVon_Datum = params.Items(first + 6).AsDateTime();
}

std::string TSQLServer::DateToSQLStr(rtl::TDateTime Date) {
    // Style 104 reads dd.mm.yyyy: built from a fixed format, not the process's date
    // settings; a date no server date holds is refused rather than sent mangled.
    return "CONVERT(Date,'" + OVDateText(Date) + "', 104)";
}

// ---- Transactions.

// With transaction editing, a transaction call counts only right after the client set
// "TransactionEdit"; the others return at once.
bool TSQLServer::TransactionCallSkipped() {
    return OrvadaSettings().cOV_TRANSACTIONEDIT && !FTransactionEdit;
}

void TSQLServer::ReadBindToken() {
    // The token is cleared first, so a failed read leaves none; a missing row, NULL or empty value
    // raises.
    FBindToken.clear();
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().SetText(catalog::kBindToken);
    q->Open();
    if (q->Eof() || q->Fields(0).IsNull() || q->Fields(0).AsString().empty()) throw Exception(cKeinBindToken);
    FBindToken = q->Fields(0).AsString();
}

std::string TSQLServer::BindToken() {
    // Outside a transaction begun with transaction editing, the token is empty: CommitTrans,
    // Rollback and a failed read clear it.
    return FBindToken;
}

void TSQLServer::BeginTrans() {
    if (TransactionCallSkipped()) return;
    // FTransactionEdit is reset before anything else, so each counted call needs the client to set
    // it again. The base class's transaction is begun before the server's and undone if the server
    // side fails.
    FTransactionEdit = false;
    TGDatabaseQZ::BeginTrans();
    try {
        Connection().StartTransaction();
        // A client binds its own connection to this transaction with the token.
        if (OrvadaSettings().cOV_TRANSACTIONEDIT) ReadBindToken();
    } catch (const std::exception& e) {
        // A transaction whose token cannot be handed out is not begun.
        try {
            if (FConnection && FConnection->InTransaction()) FConnection->Rollback();
        } catch (...) {
            // The token's error is the one to report.
        }
        // The base Rollback undoes what the base BeginTrans did above, so both sides report no
        // transaction again.
        TGDatabaseQZ::Rollback();
        RaiseError(-1, e.what(), ClassName(), false);
    }
}

void TSQLServer::CommitTrans() {
    if (TransactionCallSkipped()) return;
    FTransactionEdit = false;
    // The server is committed only while FInTrans is set; the bind token and the edit flag are
    // cleared in every counted call.
    if (FInTrans) Connection().Commit();
    FBindToken.clear();
    TGDatabaseQZ::CommitTrans();
}

void TSQLServer::Rollback() {
    if (TransactionCallSkipped()) return;
    FTransactionEdit = false;
    if (FInTrans) Connection().Rollback();
    FBindToken.clear();
    TGDatabaseQZ::Rollback();
}

// ---- Schema changes.

void TSQLServer::OrvadaFeatureRefused() {
    RaiseError(-1, cOrvadaFeature, ClassName(), false);
}

// A geometry column is made with its geometry type and coordinate system, or not at all:
// without them the server would hold a column no metadata describes.
void TSQLServer::RequireGeometryDefinition(TGFieldQZ& Field) {
    if (Field.SubType() <= 0 || Field.CoordSystemGUID().empty())
        throw Exception(cGeometrieOhneKoordinatensystem + SourceTableOf(Field) + "." + SourceFieldOf(Field));
}

void TSQLServer::CreateTable() {
    // The pending definition is taken over and FNewTableDef cleared before any statement runs.
    // CreateField, ModifyField and DropField then stop treating calls as part of a new table, even
    // if the creation fails.
    const ole::ComPtr<TGTableDefQZ> def = std::move(FNewTableDef);
    FNewTableDef.Reset();
    if (!def) return;
    const std::string name = def->Name();
    // The table is created in the connection's schema, under the name as OhneSchema returns it.
    const TSQLServerTable table = ServerTable(FSchema + "." + OhneSchema(name));
    const ole::ComPtr<TGFieldsQZ>& fields = def->Fields();
    std::string sql = "CREATE TABLE " + table.Quoted() + "(";
    for (std::size_t i = 0; i < fields->Count(); ++i) {
        TGFieldQZ& field = *fields->At(i);
        if (IsGeometryType(field.Type())) RequireGeometryDefinition(field);
        // The column text with its name as a bracket identifier.
        const std::string text = GetFeldDefinitionMS(&field);
        const std::string written = QuoteNamePart(Upper(field.Name()));
        sql += (i ? "," : "") + QuoteName(Upper(field.Name())) + text.substr(written.size());
    }
    const ole::ComPtr<TGIndexesQZ>& indexes = def->Indexes();
    for (std::size_t i = 0; i < indexes->Count(); ++i) {
        const TGIndexQZ& index = *indexes->At(i);
        // Only primary indexes with at least one field add a constraint, named PK_ plus the table
        // name, on that index's first field.
        if (!index.Primary() || index.Fields()->Count() == 0) continue;
        sql += ",CONSTRAINT " + QuoteName("PK_" + name) + " PRIMARY KEY (" +
               QuoteName(SourceFieldOf(*index.Fields()->At(0))) + ")";
    }
    sql += ")";
    // A metadata table's name is still recorded as the last modified table, but no statement is
    // run for it.
    FLastModTable = name;
    if (IsMetadataTable(name)) return;

    std::vector<TGeomProp> geometries;
    std::vector<TGFieldQZ*> autoIncrements;
    // The CREATE and each geometry's metadata row, side columns and spatial index run in one
    // Transaction. Auto-increment fields need no statement of their own. The caches change only
    // after Commit, so a failure leaves them as they were.
    Transaction transaction(Connection());
    Execute(sql);
    for (std::size_t i = 0; i < fields->Count(); ++i) {
        TGFieldQZ& field = *fields->At(i);
        if (IsAutoIncrement(AttributesOf(field)))
            autoIncrements.push_back(&field);
        else if (IsGeometryType(field.Type()))
            geometries.push_back(AddGeomFieldMetadata(field));
    }
    transaction.Commit();
    for (TGFieldQZ* field : autoIncrements) InsertAutoIncrAttProp(*field);
    for (const TGeomProp& prop : geometries) PutGeomProp(prop);
    // The new class's key joins the metadata now, as reading the table at the next connect
    // would add it: a client asking for the class's key field in this session finds it.
    if (const std::string key = FindPrimKey(name); !key.empty()) {
        std::unique_ptr<dac::Query> q = CreateQuery(true);
        q->SQL().SetText("select * from " + ServerTable(name).Quoted() + " where 1 = 2");
        q->Open();
        if (const dac::Field* keyColumn = q->FindField(key))
            InsertKeyMetadata(name, keyColumn->FieldName(),
                              FieldBasicAttFromNativeField(name, *keyColumn).FieldType);
    }
}

void TSQLServer::CreateField(TGTableDefQZ& TableDef, TGFieldQZ& Field) {
    // For a new table's definition nothing reaches the server here, since CreateTable writes all
    // columns later; only the last modified table is recorded.
    if (IsOrvadaFeature(TableDef.Name())) OrvadaFeatureRefused();
    if (!FNewTableDef) {
        const bool geometry = IsGeometryType(Field.Type());
        // A new geometry field is made in two steps: created without its type and
        // coordinate system, it comes here again once both are set.
        const bool deferred =
            geometry && Field.IsNewGeomField() && Field.SubType() <= 0 && Field.CoordSystemGUID().empty();
        if (!deferred) {
            if (geometry) RequireGeometryDefinition(Field);
            const std::string text = GetFeldDefinitionMS(&Field);
            const std::string written = QuoteNamePart(Upper(Field.Name()));
            std::optional<TGeomProp> prop;
            // The ALTER and the geometry's metadata commit together. The cache takes the property
            // only after the commit.
            Transaction transaction(Connection());
            Execute("ALTER TABLE " + ServerTable(TableDef.Name()).Quoted() + " ADD " +
                    QuoteName(Upper(Field.Name())) + text.substr(written.size()));
            if (geometry) prop = AddGeomFieldMetadata(Field);
            transaction.Commit();
            if (prop) PutGeomProp(*prop);
        }
        // An auto-increment field is recorded in the attribute properties after its column has
        // been added.
        if (IsAutoIncrement(AttributesOf(Field))) InsertAutoIncrAttProp(Field);
    }
    FLastModTable = TableDef.Name();
}

void TSQLServer::ModifyField(TGTableDefQZ&, TGFieldQZ& Field) {
    // Only geometry fields of existing tables change here. The old index, geometry-only side
    // columns and metadata row are dropped and made anew for the field's current type and system,
    // in one transaction.
    if (FNewTableDef || !IsGeometryType(Field.Type())) return;
    RequireGeometryDefinition(Field);
    Transaction transaction(Connection());
    DropGeomFieldMetadata(Field, true);
    const TGeomProp prop = AddGeomFieldMetadata(Field);
    transaction.Commit();
    PutGeomProp(prop);
}

void TSQLServer::DropField(TGFieldQZ& Field) {
    const std::string table = SourceTableOf(Field);
    if (IsOrvadaFeature(table)) OrvadaFeatureRefused();
    // A field of a pending new table needs no statement, as the table does not exist yet.
    if (FNewTableDef) return;
    const bool geometry = IsGeometryType(Field.Type());
    Transaction transaction(Connection());
    // The index and the geometry-only side columns go before the column itself, all in one
    // transaction. The cached property is cleared only after the commit.
    if (geometry) DropGeomFieldMetadata(Field, true);
    DropColumn(ServerTable(table), SourceFieldOf(Field));
    transaction.Commit();
    if (geometry) ForgetGeomProp(table, SourceFieldOf(Field));
}

void TSQLServer::DropTable(TGTableDefQZ& TableDef) {
    const std::string name = TableDef.Name();
    if (IsOrvadaFeature(name)) OrvadaFeatureRefused();
    const ole::ComPtr<TGFieldsQZ>& fields = TableDef.Fields();
    std::vector<TGFieldQZ*> geometries, autoIncrements;
    for (std::size_t i = 0; i < fields->Count(); ++i) {
        TGFieldQZ& field = *fields->At(i);
        // A geometry field is never also counted as auto-increment.
        if (IsGeometryType(field.Type()))
            geometries.push_back(&field);
        else if (IsAutoIncrement(AttributesOf(field)))
            autoIncrements.push_back(&field);
    }
    Transaction transaction(Connection());
    // The table's indexes and columns go with it: only the metadata rows need removing.
    for (TGFieldQZ* field : geometries) DropGeomFieldMetadata(*field, false);
    // For a metadata table only its geometry metadata rows are removed; the table stays.
    if (!IsMetadataTable(name)) Execute("DROP TABLE " + ServerTable(name).Quoted());
    transaction.Commit();
    for (TGFieldQZ* field : geometries) ForgetGeomProp(SourceTableOf(*field), SourceFieldOf(*field));
    for (TGFieldQZ* field : autoIncrements) DeleteAttProp(*field);
}

void TSQLServer::DropColumn(const TSQLServerTable& Table, const std::string& Column) {
    Execute("ALTER TABLE " + Table.Quoted() + " DROP COLUMN " + QuoteName(Column));
}

// The row in dbo.GEOMETRY_COLUMNS, the side columns the table lacks and the spatial index
// of a geometry field; the property the cache takes once the change is committed.
TGeomProp TSQLServer::AddGeomFieldMetadata(TGFieldQZ& Field) {
    const std::string sourceTable = SourceTableOf(Field);
    const std::string f = SourceFieldOf(Field);
    // The subtype chooses the side columns below, and the catalogue entry for the field's GUID
    // gives the SRID and a default extent.
    const int32_t s = Field.SubType();
    const TSQLServerTable table = ServerTable(sourceTable);

    TKoordinatensystemEintrag entry;
    SucheCSName(*FCSArray, Field.CoordSystemGUID(), entry);
    // A coordinate system the catalogue does not know has no SRID. Registered as -1, the
    // column could hold no geometry: every value is written with its column's SRID, and the
    // server takes geometries only with an SRID from 0 to 999999 (nor would a spatial filter,
    // sent with SRID 0, ever meet one). Refused before anything is made, so the table stays
    // as it was and the client can choose a system the catalogue knows.
    if (entry.Code == -1) throw Exception(cKoordinatensystemUnbekannt + Field.CoordSystemGUID());
    // The extent starts as the catalogue entry's. An active map view's extent replaces it when
    // GetActiveViewExtend reports one.
    double minX = entry.RechtsMin, minY = entry.HochMin, maxX = entry.RechtsMax, maxY = entry.HochMax;
    try {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (GetActiveViewExtend(x0, y0, x1, y1)) minX = x0, minY = y0, maxX = x1, maxY = y1;
    } catch (const std::exception&) {
        // No running GeoMedia with a map view: the coordinate system's extent.
    }

    // The side columns of the field's geometry type, each group in its statement.
    const bool mbr = OrvadaSettings().cOV_GEOM_MBR_FIELDS;
    struct Side {
        const char* metadataColumn;
        std::string TGeomProp::*property;
        const char* suffix;
        const char* type;
        bool wanted;
        int group;
    };
    // The group number decides which ALTER statement adds a column, so the text, rotation and
    // format columns of a text geometry are added together. Subtype 3 takes orientation, length
    // and area.
    const Side sides[] = {
        {"GEOM_XMIN", &TGeomProp::XMin, "_XMIN", "FLOAT", mbr, 0},
        {"GEOM_YMIN", &TGeomProp::YMin, "_YMIN", "FLOAT", mbr, 0},
        {"GEOM_XMAX", &TGeomProp::XMax, "_XMAX", "FLOAT", mbr, 0},
        {"GEOM_YMAX", &TGeomProp::YMax, "_YMAX", "FLOAT", mbr, 0},
        {"GDO_ORIENTATION", &TGeomProp::Orientation, "_OR", "FLOAT", s == GDOGeometryType::Point || s == 3,
         1},
        {"GEOM_LENGTH", &TGeomProp::Length, "_L", "FLOAT", s == GDOGeometryType::Linear || s == 3, 2},
        {"GEOM_AREA", &TGeomProp::Area, "_A", "FLOAT", s == GDOGeometryType::Areal || s == 3, 3},
        {"GDO_TEXT", &TGeomProp::Text, "_TE", "VARCHAR(max)", s == GDOGeometryType::GraphicsText, 4},
        {"GDO_ROTATION", &TGeomProp::Rotation, "_RO", "FLOAT", s == GDOGeometryType::GraphicsText, 4},
        {"GDO_TEXT_FORMAT", &TGeomProp::Text_Format, "_TF", "INT", s == GDOGeometryType::GraphicsText, 4},
        {"GDO_RASTER", &TGeomProp::Raster, "_RA", "VARBINARY(max)", s == GDOGeometryType::Coverage, 5},
    };

    TGeomProp prop;
    prop.ID = CutText(Upper(sourceTable) + cKeyTrenner + Upper(f), TGeomProp::kIDLen);
    prop.GeomTyp = s;
    prop.Version = FGeomVersion;
    prop.GUID = CutText(Field.CoordSystemGUID(), TGeomProp::kGUIDLen);
    prop.SRID = entry.Code;
    prop.WriteZ = FDefaultWriteZ;
    prop.WriteM = FDefaultWriteM;
    // A new geometry is marked primary (-1) and is not written as a collection; Z, M and tolerance
    // come from the connect string's defaults.
    prop.WriteColl = false;
    prop.PrimGeom = -1;
    prop.Tolerance = FDefaultTolerance;
    for (const Side& side : sides)
        if (side.wanted) prop.*side.property = CutText(f + side.suffix, TGeomProp::kSideColumnLen);

    if (FHasGeometry_Column) {
        const std::vector<std::string> present = ColumnsOf("SELECT * from dbo.GEOMETRY_COLUMNS where 1=2");
        dac::ParamList values;
        // put makes a parameter only for a column the metadata table has, so optional columns
        // missing there are left out of the insert.
        const auto put = [&](const char* column) -> dac::Param* {
            for (const std::string& name : present)
                if (name == column) return &values.CreateParam(column);
            return nullptr;
        };
        put("F_TABLE_SCHEMA")->SetAsString(table.Schema);
        // F_TABLE_NAME and F_GEOMETRY_COLUMN are stored upper-cased, while G_TABLE_NAME keeps the
        // table name's own spelling.
        put("F_TABLE_NAME")->SetAsString(Upper(table.Name));
        put("F_GEOMETRY_COLUMN")->SetAsString(Upper(f));
        if (dac::Param* p = put("G_TABLE_SCHEMA")) p->SetAsString(table.Schema);
        if (dac::Param* p = put("G_TABLE_NAME")) p->SetAsString(table.Name);
        if (dac::Param* p = put("COORD_DIMENSION"))
            p->SetAsInteger(2 + (FDefaultWriteZ ? 1 : 0) + (FDefaultWriteM ? 1 : 0));
        if (dac::Param* p = put("GEOMETRY_TYPE"))
            p->SetAsString(GetMultiGeometryTypeName(s, FDefaultWriteZ, FDefaultWriteM));
        if (dac::Param* p = put("SRID")) p->SetAsInteger(entry.Code);
        if (dac::Param* p = put("TOLERANCE")) p->SetAsFloat(FDefaultTolerance);
        if (dac::Param* p = put("VERSION")) p->SetAsInteger(FGeomVersion);
        const std::pair<const char*, double> extent[] = {
            {"XMIN", minX},      {"YMIN", minY},      {"XMAX", maxX},      {"YMAX", maxY},
            {"QGIS_XMIN", minX}, {"QGIS_YMIN", minY}, {"QGIS_XMAX", maxX}, {"QGIS_YMAX", maxY}};
        for (const auto& [column, value] : extent)
            if (dac::Param* p = put(column)) p->SetAsFloat(value);
        if (dac::Param* p = put("QGIS_PKEY")) {
            const std::string key = FindPrimKey(sourceTable);
            // QGIS_PKEY is written as NULL when the table has no key.
            key.empty() ? p->Clear() : p->SetAsString(key);
        }
        for (const Side& side : sides)
            if (side.wanted)
                if (dac::Param* p = put(side.metadataColumn)) p->SetAsString(prop.*side.property);
        // The column list and the placeholders follow the parameters' order, so each name appears
        // in both: F_TABLE_SCHEMA,F_TABLE_NAME and :F_TABLE_SCHEMA,:F_TABLE_NAME.
        std::string columns, placeholders;
        for (std::size_t i = 0; i < values.Count(); ++i) {
            columns += (i ? "," : "") + values.Items(i).Name();
            placeholders += (i ? ",:" : ":") + values.Items(i).Name();
        }
        Execute("INSERT INTO dbo.GEOMETRY_COLUMNS (" + columns + ")\nVALUES (" + placeholders + ")", values);
    }

    // Side columns a table kept from before (a dropped geometry leaves its lengths and areas)
    // are taken as they are.
    const std::vector<std::string> existing = ColumnsOf("select * from " + table.Quoted() + " where 1 = 2");
    // Each of groups 0 to 5 gives at most one ALTER. A side column whose upper-cased name the
    // table already has is skipped, so with the bounding-box setting on, field G adds [G_XMIN]
    // FLOAT,[G_YMIN] FLOAT,… in one statement.
    for (int group = 0; group <= 5; ++group) {
        std::string added;
        for (const Side& side : sides) {
            if (side.group != group || !side.wanted) continue;
            const std::string name = f + side.suffix;
            if (std::find(existing.begin(), existing.end(), Upper(name)) != existing.end()) continue;
            added += (added.empty() ? "" : ",") + QuoteName(name) + " " + side.type;
        }
        if (!added.empty()) Execute("ALTER TABLE " + table.Quoted() + " ADD " + added);
    }

    // The index's box holds the whole extent: its bounds are whole numbers rounded outwards.
    Execute("CREATE SPATIAL INDEX " + QuoteName("SINDX_" + table.Name + "_" + f) + " ON " + table.Quoted() +
            "(" + QuoteName(f) + ") WITH (BOUNDING_BOX = (xmin=" + WholeNumber(std::floor(minX)) +
            ",ymin=" + WholeNumber(std::floor(minY)) + ",xmax=" + WholeNumber(std::ceil(maxX)) +
            ",ymax=" + WholeNumber(std::ceil(maxY)) + "))");
    return prop;
}

// In the order the server needs: the spatial index, the side columns that belong to the
// geometry alone (orientation, text, rotation, text format, raster), the metadata row.
// Lengths, areas and bounding rectangles stay as attributes of the table.
void TSQLServer::DropGeomFieldMetadata(TGFieldQZ& Field, bool DropSideColumns) {
    const std::string sourceTable = SourceTableOf(Field);
    const std::string f = SourceFieldOf(Field);
    const TSQLServerTable table = ServerTable(sourceTable);
    TGeomProp prop;
    // The cached property names the side columns to drop. With nothing cached, only the index and
    // the metadata row go.
    const bool cached = GetGeomProp(sourceTable, f, prop);
    // DropTable passes false: DROP TABLE then removes the index and the columns, and only the
    // metadata row is deleted here.
    if (DropSideColumns) {
        const std::string index = "SINDX_" + table.Name + "_" + f;
        std::unique_ptr<dac::Query> q = CreateQuery(true);
        q->SQL().SetText(catalog::kIndexExists);
        q->ParamByName("schema").SetAsString(table.Schema);
        q->ParamByName("table").SetAsString(table.Name);
        q->ParamByName("index").SetAsString(index);
        q->Open();
        // The index is dropped only when the catalogue lists it, so a geometry without one can
        // still be dropped.
        if (!q->Eof()) Execute("DROP INDEX " + QuoteName(index) + " ON " + table.Quoted());
        if (cached)
            for (const std::string* side :
                 {&prop.Orientation, &prop.Text, &prop.Rotation, &prop.Text_Format, &prop.Raster})
                if (!side->empty()) DropColumn(table, *side);
    }
    if (FHasGeometry_Column) {
        dac::ParamList keys;
        keys.CreateParam("F_TABLE_SCHEMA").SetAsString(table.Schema);
        keys.CreateParam("F_TABLE_NAME").SetAsString(table.Name);
        keys.CreateParam("F_GEOMETRY_COLUMN").SetAsString(f);
        Execute("Delete from dbo.GEOMETRY_COLUMNS WHERE F_TABLE_SCHEMA = :F_TABLE_SCHEMA AND\n"
                "F_TABLE_NAME = :F_TABLE_NAME AND\n"
                "F_GEOMETRY_COLUMN = :F_GEOMETRY_COLUMN",
                keys);
    }
}

void TSQLServer::PutGeomProp(const TGeomProp& Prop) {
    // The ID is split at its last separator, table before it and field after: an ID made of T, the
    // separator and G gives table T and field G.
    const std::string table(Prop.ID.substr(0, Prop.ID.rfind(cKeyTrenner)));
    const std::string field(Prop.ID.substr(Prop.ID.rfind(cKeyTrenner) + 1));
    // An index of 0 or below means nothing is cached yet, and the property is inserted instead.
    if (const int32_t at = GetGeomPropIndex(table, field); at > 0)
        FPropCaches->SetGeomPropAt(at, Prop);
    else
        FPropCaches->InsertGeomProp(Prop);
}

// The caches keep a key once made: a dropped geometry's record stays, saying nothing any more.
void TSQLServer::ForgetGeomProp(const std::string& TableName, const std::string& FieldName) {
    const int32_t at = GetGeomPropIndex(TableName, FieldName);
    if (at <= 0) return;
    TGeomProp forgotten;
    // Only the ID is kept; every other member takes TGeomProp's defaults, so a later lookup finds
    // the key but no geometry.
    forgotten.ID = FPropCaches->GeomPropAt(at).ID;
    FPropCaches->SetGeomPropAt(at, forgotten);
}

void TSQLServer::InsertAutoIncrAttProp(TGFieldQZ& Field) {
    TAttProp prop;
    // The ID joins the field's source table and field with cKeyTrenner, cut to kIDLen. When
    // InsertAttProp returns false, SetAttProp overwrites the stored entry.
    prop.ID = CutText(SourceTableOf(Field) + cKeyTrenner + SourceFieldOf(Field), TAttProp::kIDLen);
    prop.IsKey = -1;
    prop.Typ = T::Long;
    prop.Attributes = gdo::GdoAttribute::FixedField | gdo::GdoAttribute::AutoIncrField;
    if (!FPropCaches->InsertAttProp(prop)) FPropCaches->SetAttProp(prop);
}

void TSQLServer::DeleteAttProp(TGFieldQZ& Field) {
    TAttProp prop;
    // A field with no attribute property is left alone; otherwise its entry keeps only the ID, in
    // the same way as ForgetGeomProp.
    if (!GetAttProp(SourceTableOf(Field), SourceFieldOf(Field), prop)) return;
    TAttProp forgotten;
    forgotten.ID = prop.ID;
    FPropCaches->SetAttProp(forgotten);
}

} // namespace qz
