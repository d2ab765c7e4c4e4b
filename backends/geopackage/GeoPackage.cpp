#include "backends/geopackage/GeoPackage.h"

#include "backends/geopackage/GFieldGP.h"
#include "backends/geopackage/GFieldGPGeom.h"
#include "backends/geopackage/GPConnectionBounds.h"
#include "backends/geopackage/GPConnectionGuard.h"
#include "backends/geopackage/GPRTreeShape.h"
#include "backends/geopackage/GPSQLFunctions.h"
#include "backends/geopackage/GPSchemaTemplates.h"
#include "backends/geopackage/GPTextFunctions.h"
#include "backends/geopackage/GPTimestamps.h"
#include "backends/geopackage/GPTransactionEdits.h"
#include "backends/geopackage/GRecordSetGP.h"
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
#include "core/recordsets/BlobMBR.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/ado/AccessFile.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/dac/values/DateText.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <random>

namespace qz {

namespace {

constexpr int32_t kCSBlockSize = 10;
constexpr const char* cKeineGeoPackageDatei = "Die Datei ist kein GeoPackage: ";
constexpr const char* cDateiFehlt = "Die Datei existiert nicht: ";
constexpr const char* cTabelleFehlt = "Die Tabelle existiert nicht: ";

// A GUID in registry form, new on every call.
std::string NewGuidText() {
    static std::mt19937_64 engine{std::random_device{}()};
    const uint64_t a = engine(), b = engine();
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>((a & 0x0FFF) | 0x4000),
                  static_cast<unsigned>(((b >> 48) & 0x3FFF) | 0x8000),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return text;
}

std::string GeomKey(const std::string& TableName, const std::string& FieldName) {
    return rtl::AnsiUpperCase(TableName) + cKeyTrenner + rtl::AnsiUpperCase(FieldName);
}

bool VariantGiven(const VARIANT& v) {
    return v.vt != VT_NULL && v.vt != VT_ERROR;
}

// A table definition's geometry field until the GeoPackage field classes are in the tree: it
// carries what GeoMedia reads of a geometry column's schema.
} // namespace

TGeoPackage::TGeoPackage() : FEdits(std::make_unique<TGPTransactionEdits>(FConnection)) {
    ReadServerSettings();
    ReadOrvadaSettings();
    // The connection logs its statements when the Debug setting asks for it.
    FConnection.SetLogging(ServerSettings().Debug);
    FName = "QZGDO.GeoPackage";
    FTypeName = "QZGDO.GeoPackage";
    FOrvadaKennungT.clear(); // no table of a GeoPackage is a temporal feature class
    FSchemaUpdatable = true;
    FUpdateable = true;
    FModLogT = "GM_MODIFICATIONLOG";
    FModTablesT = "GM_MODIFIEDTABLES";
    FCSArray = std::make_unique<TArrayWithString>(static_cast<int32_t>(sizeof(TKoordinatensystemEintrag)),
                                                  kCSBlockSize);
}

TGeoPackage::~TGeoPackage() {
    // SQLite rolls back an open transaction, the suspended triggers with it.
    FEdits.reset();
    FConnection.Disconnect();
}

// ---- Opening.

void TGeoPackage::ConnectAndLoad() {
    FConnection.Connect();
    // The file is from outside: the connection first loses what it could misuse, then gets the
    // back end's own functions (GPConnectionGuard.h).
    GuardConnection(FConnection.Handle());
    // ... and what one call may cost it (GPConnectionBounds.h).
    FConnection.SetNestingLimits({});
    FConnection.SetCallTimeLimit(FBounds.CallTime, FBounds.CallTimeSetting);
    dac::SQLiteConnection::SetMemoryBound(FBounds.MemoryBytes, FBounds.MemorySetting);
    RegisterGPSQLFunctions(FConnection.Handle());
    RegisterGPTextFunctions(FConnection.Handle(), &FConnection);
    FConnection.ExecSQL("PRAGMA temp_store = MEMORY");
    FEdits->Attach();
    // A new connection counts the file's versions afresh.
    ForgetSchemaFacts();
}

void TGeoPackage::Locking(const std::function<void()>& Body) {
    try {
        Body();
    } catch (const dac::EStoreLocked& e) {
        throw Exception(cGPDateiGesperrt + FName + " (" + e.what() + ")");
    }
}

void TGeoPackage::ReopenConnection() {
    if (FConnection.InTransaction()) return;
    FConnection.Disconnect();
    ConnectAndLoad();
}

void TGeoPackage::OpenDatabase(const std::string& Name, const VARIANT&, const VARIANT& ReadOnly,
                               const VARIANT&, const VARIANT& Settings) {
    bool inOpen = false;
    try {
        FName = Name;
        FBounds = ReadConnectionBounds(Settings);
        if (VariantGiven(ReadOnly)) {
            ole::Variant flag;
            ole::OleCheck(::VariantChangeType(&flag, &ReadOnly, 0, VT_BOOL));
            FReadOnly = flag.boolVal != VARIANT_FALSE;
        }
        // SQLite would make a new, empty file for a name that is not there.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(FName, ec)) throw Exception(cDateiFehlt + FName);
        // Named for what it is, rather than by what SQLite's first read of it says.
        switch (ado::KindOfAccessFile(FName)) {
        case ado::AccessFileKind::Text:
            throw Exception(cKeineGeoPackageDatei + FName + " ist eine Textdatei");
        case ado::AccessFileKind::Jet:
        case ado::AccessFileKind::Ace:
            throw Exception(cKeineGeoPackageDatei + FName + " ist eine Access-Datenbank");
        case ado::AccessFileKind::Other:
            throw Exception(cKeineGeoPackageDatei + FName + " ist keine SQLite-Datenbank");
        case ado::AccessFileKind::GeoPackage:
        case ado::AccessFileKind::Unknown: break;
        }
        // A name starting with "file:" would be read as a URI with options of its own.
        const bool uriLike = rtl::AnsiUpperCase(FName.substr(0, 5)) == "FILE:";
        FConnection.SetDatabase(uriLike ? "./" + FName : FName);
        // A file that cannot be written where it lies is read, and says why it takes no edit.
        std::string unwritable;
        if (!FReadOnly && !(unwritable = UnwritableReason()).empty()) FReadOnly = true;
        FConnection.SetOpenReadOnly(FReadOnly);
        ConnectAndLoad();
        // Without gpkg_spatial_ref_sys the file is still read: its classes find their
        // coordinate systems in the EPSG catalogue (FillDummyCS) or have none.
        if (!TableExists("gpkg_contents"))
            throw Exception(cKeineGeoPackageDatei + std::string("gpkg_contents fehlt"));
        if (!FReadOnly && !(unwritable = TriggerEditRefusal()).empty()) {
            // Read through a connection that cannot write either.
            FReadOnly = true;
            FConnection.Disconnect();
            FConnection.SetOpenReadOnly(true);
            ConnectAndLoad();
        }
        FReadOnlyCause = unwritable;
        // Everything the open writes (the log tables) is undone when a later step fails. Only
        // a file that lacks them is written to: the open of a file another program edits
        // reads, and waits for no writer. Editors opening the same fresh file at once queue
        // for the lock; all but the first find the tables made once they hold it, and let it
        // go at once instead of holding it through the rest of their open, which the others
        // would wait out in turn.
        if (!FReadOnly && (!TableExists(FModTablesT) || !TableExists(FModLogT))) {
            Locking([&] { FConnection.StartTransaction(); });
            inOpen = true;
            if (ModLogTablesInFile()) {
                Locking([&] { FConnection.Commit(); });
                inOpen = false;
            } else {
                CreateModLogTables();
            }
        }
        RegisterModLogTables();
        if (!ServerSettings().DoDummyCS) LoadSpatialRefSys();
        FHasGeometry_Column = TableExists("gpkg_geometry_columns");
        FSchemaUpdatable = !FReadOnly && FHasGeometry_Column;
        FUpdateable = !FReadOnly;
        if (!unwritable.empty())
            FErrors->Append(ole::MakeComObject<TGErrorQZ>(-1, cGPNurLesbar + unwritable + ": " + FName, -1,
                                                          std::string(), std::string(ClassName())));
        InitAfterConnect();
        if (inOpen) Locking([&] { FConnection.Commit(); });
    } catch (const std::exception& e) {
        // A file another program holds is a locked GeoPackage, whichever step found it so
        // (reading the schema, beginning the write), never one that lacks its tables.
        const std::string message = dynamic_cast<const dac::EStoreLocked*>(&e)
                                        ? cGPDateiGesperrt + FName + " (" + e.what() + ")"
                                        : std::string(e.what());
        try {
            if (inOpen) FConnection.Rollback();
        } catch (...) {
            // The connection is closed below; SQLite rolls back what is open.
        }
        FConnection.Disconnect();
        RaiseError(-1, message, ClassName(), false);
    }
}

std::string TGeoPackage::TriggerEditRefusal() {
    // A shadow table is named after its virtual table and a suffix ("rtree_t_g_node"); a table of
    // another kind named so counts as one too, which only a trigger on it can cost.
    dac::Query q(FConnection);
    q.SQL().SetText(
        "SELECT t.name, t.tbl_name FROM main.sqlite_master AS t WHERE t.type = 'trigger' AND "
        "(upper(t.tbl_name) IN (upper(:log), upper(:tables)) OR EXISTS (SELECT 1 FROM main.sqlite_master AS "
        "v "
        "WHERE v.type = 'table' AND substr(v.sql, 1, 21) = 'CREATE VIRTUAL TABLE ' AND "
        "length(t.tbl_name) > length(v.name) + 1 AND "
        "upper(substr(t.tbl_name, 1, length(v.name) + 1)) = upper(v.name) || '_')) ORDER BY t.name");
    q.ParamByName("log").SetAsString(FModLogT);
    q.ParamByName("tables").SetAsString(FModTablesT);
    q.Open();
    if (q.Eof()) return {};
    const std::string trigger = q.Fields(0).AsString();
    const std::string table = q.Fields(1).AsString();
    const bool logTable = rtl::AnsiUpperCase(table) == rtl::AnsiUpperCase(FModLogT) ||
                          rtl::AnsiUpperCase(table) == rtl::AnsiUpperCase(FModTablesT);
    return "ihr Trigger \"" + trigger + "\" auf der Tabelle \"" + table + "\" liefe bei Änderungen mit (" +
           (logTable
                ? "die Tabelle ist Teil des Änderungsprotokolls"
                : "die Tabelle gehört zu einem räumlichen Index und wird nur von SQLite selbst geschrieben") +
           ")";
}

std::string TGeoPackage::UnwritableReason() const {
    if (::access(FName.c_str(), W_OK) != 0) return "die Datei ist schreibgeschützt";
    // SQLite writes its journal beside the file.
    std::string folder = std::filesystem::path(FName).parent_path().string();
    if (folder.empty()) folder = ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "ihr Ordner ist schreibgeschützt (SQLite legt dort das Journal einer Änderung an)";
    return {};
}

bool TGeoPackage::ModLogTablesInFile() {
    // Asked by a statement that runs: the schema SQLite keeps for this connection may predate
    // another editor's tables until one does.
    dac::Query q(FConnection);
    q.SQL().SetText("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND "
                    "(name = :log COLLATE NOCASE OR name = :tables COLLATE NOCASE)");
    q.ParamByName("log").SetAsString(FModLogT);
    q.ParamByName("tables").SetAsString(FModTablesT);
    q.Open();
    return q.Fields(0).AsLargeInt() == 2;
}

void TGeoPackage::CreateModLogTables() {
    // Made inside the write lock, and only where still missing when it is held: one of the
    // two may be there alone.
    std::string modTables = "CREATE TABLE IF NOT EXISTS " + GPQuoteIdent(FModTablesT) +
                            "(ModifiedTableID integer primary key autoincrement,TableName TEXT";
    for (int i = 1; i <= 16; ++i) modTables += ",KeyField" + std::to_string(i) + " TEXT";
    modTables += ")";
    std::string modLog = "CREATE TABLE IF NOT EXISTS " + GPQuoteIdent(FModLogT) +
                         "(ModificationNumber INTEGER primary key autoincrement,Type INTEGER,ModifiedTableId "
                         "INTEGER,SESSIONID INTEGER,ModifiedDate date";
    for (int i = 1; i <= 16; ++i) modLog += ",KeyValue" + std::to_string(i) + " TEXT";
    modLog += ")";
    FConnection.ExecSQL(modTables);
    FConnection.ExecSQL(modLog);
}

void TGeoPackage::RegisterModLogTables() {
    // Without its log tables a file is read, never changed.
    RegisterGAliases(TableExists(FModLogT) && TableExists(FModTablesT));
}

std::vector<TGeoPackage::TSpatialRefSys> TGeoPackage::ReadSpatialRefSys() {
    std::vector<TSpatialRefSys> rows;
    if (!TableExists("gpkg_spatial_ref_sys")) return rows;
    dac::Query query(FConnection);
    query.SQL().SetText(
        "select srs_name, srs_id, definition, description from gpkg_spatial_ref_sys where srs_id >0");
    query.Open();
    for (; !query.Eof(); query.Next()) {
        const int64_t code = query.Fields(1).AsLargeInt();
        if (code > INT32_MAX) continue; // no GDO coordinate system can carry it
        TSpatialRefSys row;
        row.Entry.Name.Set(NewGuidText());
        row.Entry.Beschreibung.Set(query.Fields(0).AsString());
        row.Entry.Code = static_cast<int32_t>(code);
        row.Definition = query.Fields(2).AsString();
        row.Description = query.Fields(3).AsString();
        rows.push_back(std::move(row));
    }
    return rows;
}

void TGeoPackage::LoadSpatialRefSys() {
    FVTGCoordSystem = ErzeugeGCoordSystemVT();
    FCSArray->Clear();
    for (const TSpatialRefSys& row : ReadSpatialRefSys())
        AddSpatialRefSys(
            row, [&] { LadeCSAusPrj(row.Entry, row.Definition, row.Description, FVTGCoordSystem.get()); });
}

void TGeoPackage::AddSpatialRefSys(const TSpatialRefSys& Row, const std::function<void()>& Load) {
    // A system the host cannot read costs only the classes that use it: they have no
    // coordinate system, and the open says which row it was.
    try {
        Load();
    } catch (const std::exception& e) {
        FErrors->Append(ole::MakeComObject<TGErrorQZ>(
            -1,
            "Koordinatensystem srs_id " + std::to_string(Row.Entry.Code) + " (\"" +
                Row.Entry.Beschreibung.Get() +
                "\") in gpkg_spatial_ref_sys nicht lesbar, Klassen damit haben kein Koordinatensystem: " +
                e.what(),
            -1, std::string(), std::string(ClassName())));
        return;
    }
    FCSArray->Insert(&Row.Entry, Row.Definition);
}

void TGeoPackage::ReadMDTableNames() {
    UseStandardMDTables(ServerSettings().DoDummyCS);
}

void TGeoPackage::FillDummyCS() {
    FreeMDTables();
    FDummyCS = std::make_unique<TDummyCS>();
    FCSArray->Clear();
    if (TableExists("gpkg_spatial_ref_sys")) {
        for (TSpatialRefSys& row : ReadSpatialRefSys()) {
            if (row.Description.empty()) row.Description = row.Entry.Beschreibung.Get();
            AddSpatialRefSys(row, [&] {
                FDummyCS->FillVTCoorSystemTableFromWKT(row.Entry, row.Definition, row.Description);
            });
        }
    } else {
        // A catalogue file whose name carries no code is left out without a word: no class can
        // name its system (a class finds its system by the code of its srs_id), so the open
        // loses nothing by it and has nothing to warn about.
        FDummyCS->FillCoordSystemTableEPSG(*FCSArray);
    }
    if (!FModLogT.empty() && !FModTablesT.empty()) {
        Insert_GAliasTable("GModifications", FModLogT);
        Insert_GAliasTable("GModifiedTables", FModTablesT);
    }
}

bool TGeoPackage::TableExists(const std::string& Name) {
    if (Name.empty() || !FConnection.Connected()) return false;
    // Looked up in SQLite's schema, so a view is never run to find out whether it is there,
    // and no lookup reads the whole catalogue.
    return FConnection.HasTable(Name);
}

// ---- Geometry properties.

const std::vector<TGeoPackage::TColumnInfo>& TGeoPackage::OpenTableInfo(const std::string& TableName) {
    std::optional<std::vector<TColumnInfo>>& kept = FactsOf(TableName).Columns;
    if (kept) return *kept;
    // Each statement naming a table costs SQLite a walk through its schema's table names,
    // which grows with the file's classes: a class's columns are asked once per version of
    // the schema, not once for each of its facts.
    std::vector<TColumnInfo> columns;
    dac::Query query(FConnection);
    query.SQL().SetText("SELECT name, type, pk FROM pragma_table_info(:t)");
    query.ParamByName("t").SetAsString(TableName);
    query.Open();
    for (; !query.Eof(); query.Next())
        columns.push_back({query.Fields(0).AsString(), query.Fields(1).AsString(),
                           static_cast<int32_t>(query.Fields(2).AsLargeInt())});
    kept = std::move(columns);
    return *kept;
}

bool TGeoPackage::Describable(const std::string& TableName) {
    const std::string key = rtl::AnsiUpperCase(TableName);
    if (FUnserved.count(key)) return false;
    try {
        OpenTableInfo(TableName);
        // SQLite names a view's columns, and a table's generated ones, without resolving the
        // functions they call; a statement reading every column, prepared, does. A class whose
        // table is missing stays listed as such.
        if (FConnection.HasTable(TableName)) FConnection.Prepare("SELECT * FROM " + GPQuoteIdent(TableName));
        return true;
    } catch (const dac::EStoreLocked&) {
        throw; // the file, not the class
    } catch (const std::exception& e) {
        if (FConnection.StopDue()) throw;
        // SQLite's reason, without the statement that asked.
        std::string reason = e.what();
        if (const std::size_t cut = reason.find(" in statement: "); cut != std::string::npos)
            reason.erase(cut);
        FUnserved.emplace(key, reason);
        FErrors->Append(ole::MakeComObject<TGErrorQZ>(
            -1, "Klasse \"" + TableName + "\" wird nicht angeboten, sie ist nicht beschreibbar: " + reason,
            -1, std::string(), std::string(ClassName())));
        return false;
    }
}

bool TGeoPackage::ColumnExists(const std::string& TableName, const std::string& ColumnName) {
    for (const TColumnInfo& column : OpenTableInfo(TableName))
        if (rtl::AnsiSameText(column.Name, ColumnName)) return true;
    return false;
}

bool TGeoPackage::DeclaredTypeMatches(const std::string& Expected, const std::string& Declared) {
    static const std::vector<std::string> integers = {
        "INTEGER", "INT", "TINYINT", "SMALLINT", "MEDIUMINT", "BIGINT", "UNSIGNED BIG INT", "INT2", "INT8"};
    static const std::vector<std::string> reals = {"REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT"};
    static const std::vector<std::string> texts = {"TEXT", "CLOB"};
    const std::string expected = rtl::AnsiUpperCase(Expected);
    const std::string declared = rtl::AnsiUpperCase(Declared);
    const std::vector<std::string>* names = expected == "INTEGER" ? &integers
                                            : expected == "REAL"  ? &reals
                                            : expected == "TEXT"  ? &texts
                                                                  : nullptr;
    if (!names) return false;
    for (const std::string& name : *names)
        if (declared == name) return true;
    return false;
}

bool TGeoPackage::HasColumnOfType(const std::string& TableName, const std::string& ColumnName,
                                  const std::string& Expected) {
    for (const TColumnInfo& column : OpenTableInfo(TableName))
        if (rtl::AnsiSameText(column.Name, ColumnName))
            return DeclaredTypeMatches(Expected, column.DeclaredType);
    return false;
}

void TGeoPackage::FillProp() {
    struct Row {
        std::string table, column, typeName;
        int64_t srid, z, m;
    };
    std::vector<Row> rows;
    KeepSchemaFactsCurrent();
    {
        dac::Query query(FConnection);
        query.SQL().SetText("SELECT table_name, column_name, geometry_type_name, srs_id, z, m from "
                            "gpkg_geometry_columns");
        query.Open();
        for (; !query.Eof(); query.Next())
            rows.push_back({query.Fields(0).AsString(), query.Fields(1).AsString(),
                            query.Fields(2).AsString(),
                            query.Fields(3).IsNull() ? -1 : query.Fields(3).AsLargeInt(),
                            query.Fields(4).IsNull() ? 0 : query.Fields(4).AsLargeInt(),
                            query.Fields(5).IsNull() ? 0 : query.Fields(5).AsLargeInt()});
    }
    for (const Row& row : rows) {
        if (!Describable(row.table)) continue;
        TGeomProp props;
        if (!FPropCaches->GetGeomProp(row.table, row.column, props)) {
            props = TGeomProp();
            props.ID = row.table + cKeyTrenner + row.column;
            props.GeomTyp = -1;
            props.Version = FGeomVersion;
            props.SRID = -1;
            props.Tolerance = 0.01;
            props.PrimGeom = 0;
        }
        props.SRID = row.srid >= INT32_MIN && row.srid <= INT32_MAX ? static_cast<int32_t>(row.srid) : -1;
        props.GUID = CutText(SucheCSCode(*FCSArray, props.SRID), TGeomProp::kGUIDLen);
        // The file's first spatial system is the connection's default from the open on, not only
        // once a table's fields were read: a class created first thing gets it too.
        if (FDefaultCSS.empty()) FDefaultCSS = props.GUID;
        const struct {
            const char* suffix;
            const char* expected;
            std::string TGeomProp::*target;
        } sides[] = {{"_OR", "REAL", &TGeomProp::Orientation},
                     {"_TEXT", "TEXT", &TGeomProp::Text},
                     {"_RO", "REAL", &TGeomProp::Rotation},
                     {"_TF", "INTEGER", &TGeomProp::Text_Format}};
        for (const auto& side : sides)
            if (HasColumnOfType(row.table, row.column + side.suffix, side.expected))
                props.*side.target = row.column + side.suffix;
        const GDOTypeInfo info =
            GeometryTypeCodeToGDO(GetGeometryTypeCode(rtl::AnsiUpperCase(row.typeName)), "", props.Text);
        props.GeomTyp = info.GDOType;
        props.WriteColl = info.IsMulti;
        // Writers that declare Z or M in the z and m columns (1 mandatory, 2 optional) rather
        // than in the type name are taken at their word, so written values keep them.
        props.WriteM = info.HasM || row.m == 1 || row.m == 2;
        props.WriteZ = info.HasZ || row.z == 1 || row.z == 2;
        PutGeomProp(props);
    }
}

void TGeoPackage::PutGeomProp(const TGeomProp& Props) {
    const std::size_t separator = Props.ID.find(cKeyTrenner);
    const std::string table = Props.ID.substr(0, separator);
    const std::string column =
        separator == std::string::npos ? std::string() : Props.ID.substr(separator + 1);
    FDroppedGeom.erase(GeomKey(table, column));
    const int32_t index = FPropCaches->GetGeomPropIndex(table, column);
    if (index > 0)
        FPropCaches->SetGeomPropAt(index, Props);
    else
        FPropCaches->InsertGeomProp(Props);
}

void TGeoPackage::ForgetGeomProp(const std::string& TableName, const std::string& ColumnName) {
    FDroppedGeom.insert(GeomKey(TableName, ColumnName));
}

int32_t TGeoPackage::GetGeomPropIndex(const std::string& TableName, const std::string& FieldName) {
    if (FDroppedGeom.count(GeomKey(TableName, FieldName))) return -1;
    return TGDatabaseQZ::GetGeomPropIndex(TableName, FieldName);
}

bool TGeoPackage::GetGeomProp(const std::string& TableName, const std::string& FieldName,
                              TGeomProp& GeomProp) {
    if (FDroppedGeom.count(GeomKey(TableName, FieldName))) return false;
    return TGDatabaseQZ::GetGeomProp(TableName, FieldName, GeomProp);
}

std::string TGeoPackage::GetPrimGeomFieldName(const std::string& TableName) {
    if (!FPropCaches) return {};
    if (FDroppedGeom.empty()) return FPropCaches->GetPrimGeomFieldName(TableName);
    // The cache's rule (the primary one, else the last), over the columns still there.
    std::string primary, last;
    ForEachGeomColumn(TableName, [&](const TGeomProp& prop, const std::string& column) {
        if (prop.PrimGeom == -1 && primary.empty()) primary = column;
        last = column;
    });
    return primary.empty() ? last : primary;
}

std::vector<std::string> TGeoPackage::GeometryColumnsOf(const std::string& TableName) {
    std::vector<std::string> columns;
    ForEachGeomColumn(TableName,
                      [&](const TGeomProp&, const std::string& column) { columns.push_back(column); });
    return columns;
}

void TGeoPackage::ForEachGeomColumn(const std::string& TableName,
                                    const std::function<void(const TGeomProp&, const std::string&)>& visit) {
    if (!FPropCaches) return;
    const std::string table = rtl::AnsiUpperCase(TableName);
    for (int32_t i = 1; i <= static_cast<int32_t>(FPropCaches->GeomPropCount()); ++i) {
        const TGeomProp& r = FPropCaches->GeomPropAt(i);
        const std::size_t separator = r.ID.find(cKeyTrenner);
        if (separator == std::string::npos || rtl::AnsiUpperCase(r.ID.substr(0, separator)) != table)
            continue;
        const std::string column = r.ID.substr(separator + 1);
        if (!FDroppedGeom.count(GeomKey(TableName, column))) visit(r, column);
    }
}

// ---- Table definitions.

void TGeoPackage::FillMDTableDefs() {
    const auto add = [&](const char* description, const std::string& name) {
        FTableDefs->Append(ole::MakeComObject<TGTableDefQZ>(this, name, std::string(description)));
    };
    add("GAliasTable Table", FGAliasT);
    add("GCoordSystem Table", FGCoordSysT);
    if (!FModLogT.empty()) {
        add("ModificationLog Table", FModLogT);
        add("ModifiedTables Table", FModTablesT);
    }
    add("GFeatures  Table", FGFeaturesT);
    add("FieldLookup Table", FFieldLookUpT);
    add("AttributeProperties Table", FAttPropT);
    add("GeometryProperties Table", FGeomPropT);
}

void TGeoPackage::FillTableDefs() {
    FillMDTableDefs();
    for (std::size_t i = 0; i < FTableDefs->Count(); ++i) FTableDefs->At(i)->Fields();
    struct Row {
        std::string name, description;
    };
    std::vector<Row> rows;
    KeepSchemaFactsCurrent();
    {
        dac::Query query(FConnection);
        query.SQL().SetText(
            "Select table_name, data_type, identifier, description, last_change, min_x, min_y, "
            "max_x, max_y, srs_id from gpkg_contents");
        query.Open();
        for (; !query.Eof(); query.Next())
            rows.push_back({query.Fields(0).AsString(), query.Fields(3).AsString()});
    }
    for (const Row& row : rows) {
        if (TableDefExists(row.name) || !Describable(row.name)) continue;
        const std::string geometryField = GetPrimGeomFieldName(row.name);
        int32_t geometryType = -1;
        TGeomProp props;
        if (!geometryField.empty() && GetGeomProp(row.name, geometryField, props))
            geometryType = props.GeomTyp == GDOGeometryType::GraphicsText ? gdo::GdoType::GraphicGeometry
                                                                          : props.GeomTyp;
        // A class GeoMedia's metadata cannot list (a name longer than its columns hold) is
        // left out, saying so, rather than cut to another name or costing the whole file.
        try {
            Insert_GFeaturesTable(row.name, geometryType, geometryField, "");
        } catch (const std::exception& e) {
            FErrors->Append(ole::MakeComObject<TGErrorQZ>(
                -1, "Klasse \"" + row.name + "\" in gpkg_contents wird nicht angeboten: " + e.what(), -1,
                std::string(), std::string(ClassName())));
            continue;
        }
        FTableDefs->Append(ole::MakeComObject<TGTableDefQZ>(this, row.name, row.description));
    }
}

bool TGeoPackage::PrepareMDTableDef(TGTableDefQZ& TableDef) {
    if (ServerSettings().DoDummyCS) return PrepareDummyMDTableDef(TableDef);
    const std::string& name = TableDef.Name();
    const std::pair<const std::string*, dac::MemoryTable*> tables[] = {
        {&FGAliasT, FVTGAlias.get()},       {&FGCoordSysT, FVTGCoordSystem.get()},
        {&FGFeaturesT, FVTGFeatures.get()}, {&FFieldLookUpT, FVTFieldLookup.get()},
        {&FGeomPropT, FVTGeomProp.get()},   {&FAttPropT, FVTAttProp.get()}};
    for (const auto& [configured, table] : tables) {
        if (configured->empty() || !rtl::AnsiSameText(*configured, name)) continue;
        if (table) FillGFields(nullptr, name, "", *TableDef.Fields(), *table, "");
        return true;
    }
    return false;
}

bool TGeoPackage::PrepareDummyMDTableDef(TGTableDefQZ& TableDef) {
    // The six tables live in the temporary metadata database, which serves them through
    // OpenRecordset; their definitions here count as prepared and describe no fields.
    const std::string& name = TableDef.Name();
    for (const std::string* configured :
         {&FGAliasT, &FGCoordSysT, &FGFeaturesT, &FFieldLookUpT, &FGeomPropT, &FAttPropT})
        if (!configured->empty() && rtl::AnsiSameText(*configured, name)) return true;
    return false;
}

void TGeoPackage::PrepareTableDef(TGTableDefQZ& TableDef) {
    const std::string name = TableDef.Name();
    const bool isMD = IsMetadataTable(name);
    if (isMD && PrepareMDTableDef(TableDef)) return;
    FFillMDTables = !isMD;
    try {
        // Another program may have changed the class since its facts were read.
        KeepSchemaFactsCurrent();
        const std::string geometryField = GetPrimGeomFieldName(name);
        // A class without a key still shows its columns; a row id key is selected with them.
        const std::string key = ClassKeyFieldName(name);
        const std::string rowId = IsRowIdKey(name, key) ? RowIdSelect(name) + ", " : std::string();
        dac::Query query(FConnection);
        query.SQL().SetText("select " + rowId + "* from " + GPQuoteIdent(name) + " where 1 = 2");
        query.Open();
        FDescribing = true;
        FillGFields(nullptr, name, key, *TableDef.Fields(), query, geometryField);
        FDescribing = false;
        if (!key.empty()) {
            int32_t i = -1;
            for (std::size_t f = 0; f < query.FieldCount() && i < 0; ++f)
                if (IstGleichOhneCaseGDO(query.Fields(f).FieldName(), key)) i = static_cast<int32_t>(f);
            if (i >= 0) {
                TFieldBasicAtt att =
                    FieldBasicAttFromNativeField(name, query.Fields(static_cast<std::size_t>(i)));
                att.FieldRequired = true;
                const ole::ComPtr<TGFieldsQZ>& fields = TableDef.Fields();
                for (std::size_t f = 0; f < fields->Count(); ++f)
                    if (IstGleichOhneCaseGDO(fields->At(f)->Name(), key))
                        fields->At(f)->put_Required(VARIANT_TRUE);
                TableDef.Indexes()->Append(ole::MakeComObject<TGIndexPrimKey>(this, att));
                if (FFillMDTables)
                    FillMDRow(name, key, [&] {
                        Insert_AttPropTable(Insert_FieldLookupTable(name, key), true, "Primary Key", "",
                                            att.FieldType, true, 0);
                    });
            }
        }
    } catch (const std::exception&) {
        // A table the file cannot describe keeps the fields found so far.
    }
    FDescribing = false;
    FFillMDTables = false;
}

TFieldBasicAtt TGeoPackage::FieldBasicAttFromNativeField(const std::string& SourceTable,
                                                         const dac::Field& NativeField) {
    TGDOFieldType type = GetGDOFieldTypeGP(NativeField);
    // SQLite's column metadata calls each INTEGER column of a primary key the row id; of a key
    // of several columns none is, and each holds 64-bit values as any INTEGER column does.
    if (const dac::FieldDef& def = NativeField.Def();
        type.Type == gdo::GdoType::Long && def.rowIdAlias && !def.originTable.empty() &&
        !rtl::AnsiSameText(IntegerKeyColumn(def.originTable), def.originColumn) &&
        !rtl::AnsiSameText(RowIdName(def.originTable), def.originColumn))
        type = {gdo::GdoType::Double, 8, gdo::GdoAttribute::FixedField | gdo::GdoAttribute::UpdatableField};
    // Names whole: a name cut short would name another column, or none.
    return NativeFieldBasicAtt(SourceTable, NativeField.FieldName(), type, false);
}

void TGeoPackage::FillGFields(TRecordSetOwner* RecordSetQZ, const std::string& SourceTable,
                              const std::string& PrimKeyFieldName, TGFieldsQZ& GFields, dac::DataSet& DataSet,
                              const std::string&) {
    for (std::size_t i = 0; i < DataSet.FieldCount(); ++i) {
        dac::Field& field = DataSet.Fields(i);
        const std::string n = ModGeomFieldName(field.FieldName());
        if (GetGeomPropIndex(SourceTable, n) > 0) {
            AddGeomField(RecordSetQZ, SourceTable, GFields, DataSet, n);
            continue;
        }
        const dac::FieldKind kind = field.DataType();
        const bool exposed =
            kind != dac::FieldKind::Blob && kind != dac::FieldKind::Object && kind != dac::FieldKind::Unknown;
        if (!exposed && !IstGleichOhneCaseGDO(field.FieldName(), PrimKeyFieldName)) continue;
        const TFieldBasicAtt att = FieldBasicAttFromNativeField(SourceTable, field);
        GFields.Append(NewFieldGP(static_cast<int32_t>(i), att, RecordSetQZ));
        if (kind == dac::FieldKind::Date && FFillMDTables)
            FillMDRow(SourceTable, field.FieldName(), [&] {
                Insert_AttPropTable(Insert_FieldLookupTable(SourceTable, field.FieldName()), false, "Datum",
                                    "Date", att.FieldType, true, 0);
            });
    }
}

void TGeoPackage::AddGeomField(TRecordSetOwner* RecordSetQZ, const std::string& SourceTable,
                               TGFieldsQZ& GFields, dac::DataSet& NativeFields,
                               const std::string& FieldName) {
    TGeomProp props;
    if (!GetGeomProp(SourceTable, FieldName, props)) return;
    if (props.GeomTyp == -1) {
        // A catalogue type without a GDO geometry type: any spatial.
        props.GeomTyp = GDOGeometryType::AnySpatial;
        PutGeomProp(props);
    }
    const int32_t i = GetTFieldIndex(NativeFields, ModGeomFieldNameBack(FieldName));
    if (i < 0) return;
    TFieldBasicAtt att =
        FieldBasicAttFromNativeField(SourceTable, NativeFields.Fields(static_cast<std::size_t>(i)));
    att.Name = FieldName;
    GFields.Append(NewFieldGPGeom(i, props, att, RecordSetQZ));
    if (FFillMDTables) {
        FillMDRow(SourceTable, FieldName, [&] {
            const int32_t idx = Insert_FieldLookupTable(SourceTable, FieldName);
            Insert_GeomPropTable(idx, props.PrimGeom == -1, props.GeomTyp, props.GUID, "");
        });
        const struct {
            const std::string* name;
            bool displayable;
            int32_t type;
            const char* format;
            const char* description;
        } sides[] = {{&props.Area, true, 7, "General Number", "Geometry Area"},
                     {&props.Length, true, 7, "General Number", "Geometry Length"},
                     {&props.Orientation, false, 7, "General Number", "OrientedPoint Orientation"},
                     {&props.Text, false, 10, "", "TextPointGeometry Text"},
                     {&props.Rotation, false, 7, "General Number", "TextPointGeometry Rotation"},
                     {&props.Text_Format, false, 3, "General Number", "TextPointGeometry Text_Format"},
                     {&props.Raster, false, 11, "", "RasterGeometry GeometryBlob"}};
        for (const auto& side : sides)
            if (!side.name->empty())
                FillMDRow(SourceTable, *side.name, [&] {
                    Insert_AttPropTable(Insert_FieldLookupTable(SourceTable, *side.name), false,
                                        side.description, side.format, side.type, side.displayable, 0);
                });
    }
    if (FDefaultCSS.empty()) FDefaultCSS = props.GUID;
}

void TGeoPackage::FillMDRow(const std::string& SourceTable, const std::string& FieldName,
                            const std::function<void()>& Insert) {
    try {
        Insert();
    } catch (const std::exception& e) {
        FErrors->Append(ole::MakeComObject<TGErrorQZ>(-1,
                                                      "Feld \"" + FieldName + "\" der Klasse \"" +
                                                          SourceTable +
                                                          "\" fehlt in den Metadaten: " + e.what(),
                                                      -1, std::string(), std::string(ClassName())));
    }
}

ole::ComPtr<TGFieldQZ> TGeoPackage::NewFieldGP(int32_t Index, const TFieldBasicAtt& BasicAtt,
                                               TRecordSetOwner* RecordSetQZ) {
    return ole::MakeComObject<TGFieldGP>(this, Index, BasicAtt, nullptr, RecordSetQZ);
}

ole::ComPtr<TGFieldQZ> TGeoPackage::NewFieldGPGeom(int32_t Index, const TGeomProp& Props,
                                                   const TFieldBasicAtt& BasicAtt,
                                                   TRecordSetOwner* RecordSetQZ) {
    return ole::MakeComObject<TGFieldGPGeom>(this, Index, Props, BasicAtt, nullptr, RecordSetQZ);
}

std::string TGeoPackage::IntegerKeyColumn(const std::string& TableName) {
    // SQLite makes a table's only primary-key column its row id when it is declared INTEGER:
    // that column names each row by one integer for as long as the row lives.
    std::string key;
    int32_t keyColumns = 0;
    for (const TColumnInfo& column : OpenTableInfo(TableName)) {
        if (column.PrimaryKeyPosition == 0) continue;
        ++keyColumns;
        if (rtl::AnsiSameText(rtl::Trim(column.DeclaredType), "INTEGER")) key = column.Name;
    }
    return keyColumns == 1 ? key : std::string();
}

std::string TGeoPackage::GetNativePrimKeyFieldName(const std::string& TableName) {
    std::string key = IntegerKeyColumn(TableName);
    if (key.empty()) key = IsView(TableName) ? ViewKeyFieldName(TableName) : RowIdName(TableName);
    if (key.empty()) return {};
    TAttProp prop;
    prop.ID = rtl::AnsiUpperCase(TableName) + cKeyTrenner + rtl::AnsiUpperCase(key);
    prop.IsKey = 1;
    prop.Typ = gdo::GdoType::Long;
    prop.Attributes = gdo::GdoAttribute::AutoIncrField | gdo::GdoAttribute::FixedField;
    FPropCaches->InsertAttProp(prop);
    return key;
}

std::string TGeoPackage::ClassKeyFieldName(const std::string& TableName) {
    // The core's lookups in its order, without its refusal of a class that has no key.
    if (std::string key = GetPrimKeyCache(TableName); !key.empty()) return key;
    if (GetPrimKeyFromAttProp(TableName).empty() && GetMDKeyFieldName(TableName).empty() &&
        GetNativePrimKeyFieldName(TableName).empty())
        return {};
    return GetPrimKeyFieldName(TableName);
}

bool TGeoPackage::IsView(const std::string& TableName) {
    std::optional<bool>& view = FactsOf(TableName).View;
    // A name SQLite's schema holds that is no table is a view.
    if (!view)
        view = FConnection.HasTable(TableName) &&
               FConnection.ColumnMetadata("main", TableName, nullptr, nullptr, nullptr, nullptr) != SQLITE_OK;
    return *view;
}

bool TGeoPackage::HasRTree(const std::string& TableName, const std::string& ColumnName) {
    std::map<std::string, bool>& known = FactsOf(TableName).RTrees;
    const std::string column = rtl::AnsiUpperCase(ColumnName);
    if (const auto found = known.find(column); found != known.end()) return found->second;
    dac::Query q(FConnection);
    q.SQL().SetText("SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(:n)");
    q.ParamByName("n").SetAsString("rtree_" + TableName + "_" + ColumnName);
    q.Open();
    // An index whose inner nodes form no tree is not used: every row is decided on its own.
    return known[column] = !q.Eof() && GPRTreeIsSound(FConnection, q.Fields(0).AsString());
}

bool TGeoPackage::FilterRectangle(const VARIANT& Blob, double& XMin, double& YMin, double& XMax,
                                  double& YMax) {
    const VARIANT* v = &Blob;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    SAFEARRAY* bytes = v->vt == (VT_ARRAY | VT_UI1)                            ? v->parray
                       : v->vt == (VT_BYREF | VT_ARRAY | VT_UI1) && v->pparray ? *v->pparray
                                                                               : nullptr;
    // Anything else is the shared reading's to refuse, with its message.
    if (!bytes) return BerechneBlobMBR(Blob, XMin, YMin, XMax, YMax);
    if (!FFilterStores) FFilterStores = std::make_unique<TGeometrieSpeicher>();
    TGeometrieSpeicher& stores = *FFilterStores;
    stores.Clear();
    TBlobLoaderStruktur reader;
    reader.Attach(stores);
    // Lines are read into the line store, so a line blob has no area rather than failing.
    reader.SetCanLine(true);
    reader.LoadPSafeArray(bytes, 0);
    const TPolyArray& areas = stores.PolyArray;
    if (areas.ArrayGr() < 1) return false;
    for (int32_t i = 1; i <= areas.ArrayGr(); ++i) {
        const TPolyArrayPoly ring = areas.GetPoly(i);
        XMin = i == 1 ? ring.RechtsMin : std::min(XMin, ring.RechtsMin);
        YMin = i == 1 ? ring.HochMin : std::min(YMin, ring.HochMin);
        XMax = i == 1 ? ring.RechtsMax : std::max(XMax, ring.RechtsMax);
        YMax = i == 1 ? ring.HochMax : std::max(YMax, ring.HochMax);
    }
    return true;
}

std::string TGeoPackage::ViewKeyFieldName(const std::string& ViewName) {
    // GDAL's rule: only the first column, and only when it is its table's row id.
    try {
        dac::Query query(FConnection);
        query.SQL().SetText("select * from " + GPQuoteIdent(ViewName) + " where 1 = 2");
        query.Open();
        if (query.FieldCount() == 0) return {};
        const dac::FieldDef& first = query.Fields(0).Def();
        if (first.rowIdAlias && rtl::AnsiSameText(IntegerKeyColumn(first.originTable), first.originColumn))
            return first.name;
    } catch (const std::exception&) {
        // A view SQLite cannot prepare has no key; reading it says why.
    }
    return {};
}

std::string TGeoPackage::RowIdName(const std::string& TableName) {
    std::optional<std::string>& known = FactsOf(TableName).RowIdName;
    if (known) return *known;
    std::string found;
    if (FConnection.HasTable(TableName))
        for (const char* name : {"rowid", "_rowid_", "oid"}) {
            if (ColumnExists(TableName, name)) continue;
            // SQLite describes the row id under each of its names; a view or a table WITHOUT
            // ROWID has none.
            if (FConnection.ColumnMetadata("main", TableName, name, nullptr, nullptr, nullptr) == SQLITE_OK)
                found = name;
            break;
        }
    known = found;
    return found;
}

std::string TGeoPackage::RowIdSelect(const std::string& TableName, const std::string& Alias) {
    // Named explicitly: SQLite would call the row id "rowid" whatever name selects it.
    const std::string name = RowIdName(TableName);
    return (Alias.empty() ? std::string() : Alias + ".") + name + " AS " + name;
}

bool TGeoPackage::IsRowIdKey(const std::string& TableName, const std::string& Key) {
    return !Key.empty() && rtl::AnsiSameText(Key, RowIdName(TableName));
}

std::string TGeoPackage::ReadOnlyReason(const std::string& TableName) {
    if (IsView(TableName)) return cGPSichtNurLesen + TableName;
    const std::string key = ClassKeyFieldName(TableName);
    if (!key.empty() && ColumnExists(TableName, key)) return {};
    return cGPOhneGanzzahlSchluessel + TableName;
}

int32_t TGeoPackage::GetTableRecordCount(const std::string& TableName) {
    if (!FConnection.HasTable(TableName)) throw Exception(cTabelleFehlt + TableName);
    // The count GDAL keeps is taken when it is one: a whole number that a table can hold.
    // A missing or empty entry, a text, a negative number or one beyond what RecordCount can
    // carry is no count of this table, and its rows are counted instead.
    if (const std::optional<dac::DbValue> listed = KeptFeatureCount(TableName)) {
        if (listed->type() == dac::DbValue::Type::Int && listed->IntValue() >= 0 &&
            listed->IntValue() <= INT32_MAX)
            return static_cast<int32_t>(
                std::min<int64_t>(listed->IntValue() + FEdits->PendingInserts(TableName), INT32_MAX));
    } else if (FConnection.HasTable("gpkg_ogr_contents")) {
        dac::Query kept(FConnection);
        kept.SQL().SetText("Select feature_count from gpkg_ogr_contents where table_name = :t");
        kept.ParamByName("t").SetAsString(TableName);
        kept.Open();
        if (!kept.Eof()) {
            const dac::DbValue value = kept.Fields(0).AsDbValue();
            if (value.type() == dac::DbValue::Type::Int && value.IntValue() >= 0 &&
                value.IntValue() <= INT32_MAX)
                // The rows a series of inserts added are counted into the file before it commits.
                return static_cast<int32_t>(
                    std::min<int64_t>(value.IntValue() + FEdits->PendingInserts(TableName), INT32_MAX));
        }
    }
    dac::Query counted(FConnection);
    counted.SQL().SetText("Select count(*) from " + GPQuoteIdent(TableName));
    counted.Open();
    // RecordCount is 32 bits wide: a larger count reads as the largest it can carry.
    return static_cast<int32_t>(std::min<int64_t>(counted.Fields(0).AsLargeInt(), INT32_MAX));
}

// ---- Recordsets.

ole::ComPtr<gdo::GRecordset> TGeoPackage::OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                                        const VARIANT& Options, const VARIANT& SpatialOp,
                                                        const VARIANT& SpatialGeometryFilter,
                                                        const VARIANT& GeometryFieldName) {
    // A name or a statement, as the text says, never as the file's tables say. A name that is
    // no plain word (a blank, a dot, a quote) is one table's name whole: the statement names
    // it quoted, so that SQLite neither splits it nor reads a schema or a keyword in it.
    // The recordset's statement tells whether the facts held as it read (TGRecordSetGP::Open).
    KeepSchemaFactsCurrent(true);
    std::string request = Name;
    if (const std::string name(rtl::Trim(Name)); !dac::IsSqlStatement(name) && !IstEinfacherName(name))
        request = "SELECT * FROM " + (dac::IsQuotedName(name) ? name : GPQuoteIdent(name));
    return OpenRecordsetOf<TGRecordSetGP>(this, request, Type_, Options, SpatialOp, SpatialGeometryFilter,
                                          GeometryFieldName);
}

ole::ComPtr<gdo::GRecordset>
TGeoPackage::NSQ_OpenRecordset(const std::string& TableName, const VARIANT& Filter,
                               const VARIANT& GeometryFieldName, const VARIANT& SpatialQueryOperator,
                               const VARIANT& Distance, const std::string& CriteriaTableName,
                               const VARIANT& CriteriaFilter, const VARIANT& CriteriaGeometryFieldName,
                               const VARIANT& SpatialFilterOperator, const VARIANT& SpatialFilterGeometry,
                               const VARIANT& Type_, const VARIANT& Options) {
    KeepSchemaFactsCurrent();
    auto recordset = ole::MakeComObject<TGRecordSetGP>(this, TableName);
    recordset->Open_NSQ(TableName, Filter, GeometryFieldName, SpatialQueryOperator, Distance,
                        CriteriaTableName, CriteriaFilter, CriteriaGeometryFieldName, SpatialFilterOperator,
                        SpatialFilterGeometry, Type_, Options);
    return recordset;
}

std::unique_ptr<dac::Query> TGeoPackage::CreateQuery(bool) {
    // Whatever the query reads, the log rows kept are in the file.
    FEdits->WriteLog();
    auto query = std::make_unique<dac::Query>(FConnection);
    dac::DataSetOptions& options = query->Options();
    options.fetchAll = true;
    options.defaultValues = true;
    options.setEmptyStrToNull = true;
    options.strictUpdate = false;
    options.refreshAfterInsert = true;
    options.refreshAfterUpdate = true;
    // A row whose values the store keeps as written is not read again.
    query->SetReadBackOnlyWhenChanged(true);
    query->SetReadOnly(false);
    return query;
}

std::unique_ptr<dac::SqlCommand> TGeoPackage::CreateSQL() {
    SettleEdits();
    return std::make_unique<dac::SqlCommand>(FConnection);
}

void TGeoPackage::ExecSQL(const std::string& SQL) {
    SettleEdits();
    Locking([&] { FConnection.ExecSQL(SQL); });
}

// ---- Modification log.

void TGeoPackage::InitModificationLog() {
    if (FModLogT.empty()) return;
    static std::mt19937 engine{std::random_device{}()};
    FSessionID = std::uniform_int_distribution<int32_t>(0, 999)(engine);
    FModLogReady = true;
}

int32_t TGeoPackage::GetModifiedTableID(const std::string& TableName) {
    if (FDisableModLog || FModTablesT.empty()) return -1;
    dac::Query query(FConnection);
    query.SQL().SetText("SELECT ModifiedTableID from " + GPQuoteIdent(FModTablesT) + " where TableName = :1");
    query.Params().Items(0).SetAsString(TableName);
    query.Open();
    if (!query.Eof() && !query.Fields(0).IsNull()) return query.Fields(0).AsInteger();
    return InsertModifiedTable(TableName);
}

int32_t TGeoPackage::InsertModifiedTable(const std::string& TableName) {
    // A trigger of the table might read the log.
    FEdits->WriteLog();
    const std::string key = GetPrimKeyFieldName(TableName);
    dac::ParamList params;
    params.CreateParam("t").SetAsString(TableName);
    params.CreateParam("k").SetAsString(key);
    FConnection.ExecSQL("INSERT INTO " + GPQuoteIdent(FModTablesT) + "(TableName,KeyField1) Values(:t, :k)",
                        params);
    RequireLogRows(FModTablesT, 1, FConnection.RowsAffected());
    // The connection serves on as it is: SQLite sees its own writes without a reconnect.
    return static_cast<int32_t>(FConnection.LastInsertId());
}

namespace {

// The log's local time of a moment: the calendar part is worked out once per second (the
// time zone's rules are asked there), only the milliseconds per row.
std::string ModificationLogTime(std::chrono::system_clock::time_point At) {
    using namespace std::chrono;
    thread_local seconds second{-1};
    thread_local std::string prefix; // "YYYY-MM-DDTHH:MM:SS."
    const auto ms = floor<milliseconds>(At.time_since_epoch());
    const auto whole = floor<seconds>(ms);
    if (whole != second || prefix.empty()) {
        prefix = GPTimestampLocal(system_clock::time_point(whole));
        prefix.resize(prefix.size() - 3); // the formatter's "000" of a whole second
        second = whole;
    }
    char milli[4];
    std::snprintf(milli, sizeof milli, "%03d", static_cast<int>((ms - whole).count()));
    return prefix + milli;
}

} // namespace

void TGeoPackage::InsertModificationLogOV(const std::string&, const std::string&, const std::string&,
                                          const std::string&) {}

void TGeoPackage::InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) {
    if (FDisableModLog || !FModLogReady) return;
    // One statement, prepared once by the connection and kept; only the values change.
    if (FModLogInsert.empty() || FModLogInsertT != FModLogT) {
        FModLogInsert = "INSERT INTO " + GPQuoteIdent(FModLogT) +
                        " (Type,ModifiedTableId,SESSIONID,ModifiedDate,KeyValue1) VALUES (:typ, :id, "
                        ":session, :at, :key)";
        FModLogInsertT = FModLogT;
        FModLogParams.Clear();
        for (const char* name : {"typ", "id", "session", "at", "key"}) FModLogParams.CreateParam(name);
    }
    const std::string at = ModificationLogTime(std::chrono::system_clock::now());
    if (FEdits->DefersLog()) {
        FEdits->KeepLogRow(FModLogT, {Typ, TableID, FSessionID, at, KeyValue});
        return;
    }
    FModLogParams.Items(0).SetAsInteger(Typ);
    FModLogParams.Items(1).SetAsInteger(TableID);
    FModLogParams.Items(2).SetAsInteger(FSessionID);
    // As text: the column's declared type "date" would keep only the day.
    FModLogParams.Items(3).SetAsString(at);
    FModLogParams.Items(4).SetAsString(KeyValue);
    FConnection.ExecSQL(FModLogInsert, FModLogParams);
    RequireLogRows(FModLogT, 1, FConnection.RowsAffected());
}

std::string TGeoPackage::DateToSQLStr(rtl::TDateTime Date) {
    // Only the temporal history asks, which a GeoPackage never has; SQLite's own date form.
    return "'" + dac::FormatDateText(Date, dac::FieldKind::DateTime) + "'";
}

// ---- Transactions.

bool TGeoPackage::InClientTransaction() const {
    return FInTrans && !FInternalTrans && FConnection.InTransaction() && !FConnection.InSavepoint();
}

void TGeoPackage::SettleEdits() {
    if (FEdits->Empty()) return;
    if (!FConnection.InTransaction()) {
        FEdits->Forget(); // SQLite ended the transaction, and undid what it held
        return;
    }
    FEdits->Settle(false);
}

void TGeoPackage::BeginTrans() {
    // Also while logging is off: a client's Rollback must undo its edits.
    if (!FConnection.InTransaction()) {
        FEdits->Forget();
        // The transaction writes: it waits here, up to the busy timeout, for another writer
        // to finish, rather than failing at its first write. A wait in vain opens nothing.
        Locking([&] { FConnection.StartTransaction(); });
        FCreatedInTrans.clear();
        FDroppedInTrans.clear();
    }
    TGDatabaseQZ::BeginTrans();
}

void TGeoPackage::CommitTrans() {
    if (!FInTrans) return;
    if (FConnection.InTransaction()) {
        // The file's triggers, counts and catalogue are whole in what commits.
        FEdits->Settle(true);
        Locking([&] { FConnection.Commit(); });
    }
    FEdits->Forget();
    FCreatedInTrans.clear();
    FDroppedInTrans.clear();
    TGDatabaseQZ::CommitTrans();
}

void TGeoPackage::Rollback() {
    if (FInTrans && FConnection.InTransaction()) FConnection.Rollback();
    // The schema's version counts back with it: facts read inside are no longer the file's.
    ForgetSchemaFacts();
    FEdits->Forget();
    TGDatabaseQZ::Rollback();
    TakeBackSchemaChanges();
}

void TGeoPackage::Close() {
    if (FConnection.InTransaction()) throw Exception(cLaufendeTransaktion);
    FConnection.Disconnect();
    TGDatabaseQZ::Close();
}

} // namespace qz
