/*
 * Implements the metadata form. On show it connects with the caller's login, resolves the working
 * schema, checks the modification-log tables, loads the coordinate-system catalogue and opens
 * dbo.GEOMETRY_COLUMNS into GeomT, which the grid edits through SourceGeom. The buttons then act
 * on the open connection: they create the metadata and log tables, install the logging procedure
 * and add a row for each geometry column not yet registered, with values sampled from its table.
 * For the rows selected in the grid they also set default extents, rewrite SRIDs and rebuild
 * spatial indexes. FSchema, FVersion and FCSArray are set during FormShow and read by the
 * handlers, so the handlers rely on the form having been shown; FormHide frees the catalogue.
 */
#include "dialogs/FormSQLServerMetadata.h"

#include "backends/sqlserver/geometry/SQLtoBlob.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "foundation/util/StringDatei.h"
#include "platform/dac/SqlCommand.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/forms/Dialogs.h"

#include <array>

namespace qz {

namespace {

// A bare carriage return breaks the lines of the message boxes; CRLF joins the lines of the
// procedure text.
constexpr const char* kCR = "\r";
constexpr const char* kCRLF = "\r\n";

// A name as a bracket identifier, "]" doubled (the server's QUOTENAME).
std::string QuoteName(std::string_view name) {
    // Each "]" is doubled so the name cannot close the bracket early, e.g. "a]b" becomes "[a]]b]".
    std::string r = "[";
    for (char c : name) {
        r += c;
        if (c == ']') r += ']';
    }
    return r + "]";
}

// A text as a string literal, "'" doubled.
std::string Literal(std::string_view text) {
    // Doubling "'" keeps the text inside one literal, e.g. "O'Neil" becomes "'O''Neil'".
    std::string r = "'";
    for (char c : text) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// Schema and table are bracketed separately, so a "." inside either name stays part of that name.
std::string Qualified(std::string_view schema, std::string_view table) {
    return QuoteName(schema) + "." + QuoteName(table);
}

// A number in a statement: "." as decimal separator whatever the locale, no thousands.
std::string SqlNumber(double value) {
    // The locale settings are copied and only the separators changed: on a German locale 1234.5
    // would otherwise become "1234,5", which the server would read as two values.
    rtl::TFormatSettings fs = rtl::FormatSettings();
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = '\0';
    return rtl::FloatToStr(value, fs);
}

// Each entry pairs a grid column's field name with the widest it may be after an open (see
// GeomTAfterOpen), in the order the columns appear in the grid.
const std::array<std::pair<const char*, int>, 31> kGridColumns{{
    {"F_TABLE_SCHEMA", 100},
    {"F_TABLE_NAME", 100},
    {"F_GEOMETRY_COLUMN", 100},
    {"GEOMETRY_TYPE", 100},
    {"SRID", 100},
    {"QGIS_XMIN", 100},
    {"QGIS_YMIN", 100},
    {"QGIS_XMAX", 100},
    {"QGIS_YMAX", 100},
    {"TOLERANCE", 100},
    {"QGIS_PKEY", 150},
    {"GEOM_AREA", 100},
    {"GEOM_LENGTH", 150},
    {"GEOM_XMIN", 150},
    {"GEOM_YMIN", 150},
    {"GEOM_XMAX", 150},
    {"GEOM_YMAX", 150},
    {"GDO_ORIENTATION", 150},
    {"GDO_ROTATION", 100},
    {"GDO_TEXT", 100},
    {"GDO_TEXT_FORMAT", 100},
    {"GDO_RASTER", 100},
    {"F_TABLE_CATALOG", 100},
    {"G_TABLE_CATALOG", 100},
    {"G_TABLE_SCHEMA", 100},
    {"GDO_RASTER_FILE", 100},
    {"G_TABLE_NAME", 100},
    {"STORAGE_TYPE", 100},
    {"MAX_PPR", 100},
    {"COORD_DIMENSION", 100},
    {"VERSION", 100},
}};

// The pick list offered for GEOMETRY_TYPE, combined in the constructor with the suffixes "", "Z",
// "M" and "ZM".
const char* const kTypeNames[] = {"GEOMETRY",   "POINT",           "LINESTRING",       "POLYGON",
                                  "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON",     "GEOMCOLLECTION",
                                  "CURVE",      "SURFACE",         "POLYHEDRALSURFACE"};

// The table has a composite primary key on schema, table and geometry column, so each geometry
// column can be registered only once. Its VERSION column is also added afterwards to tables
// created without it (AddVersionColumn).
const char* const kGeometryColumnsTable =
    "CREATE TABLE dbo.GEOMETRY_COLUMNS (F_TABLE_CATALOG NVARCHAR(255), F_TABLE_SCHEMA SYSNAME not null, "
    "F_TABLE_NAME SYSNAME not null, F_GEOMETRY_COLUMN SYSNAME not null, GEOMETRY_TYPE NVARCHAR(30) not null, "
    "SRID INT not null default 0, QGIS_XMIN float, QGIS_YMIN float, QGIS_XMAX float, QGIS_YMAX float, "
    "QGIS_PKEY NVARCHAR(255), TOLERANCE float, VERSION INT, GEOM_AREA NVARCHAR(255), GEOM_LENGTH "
    "NVARCHAR(255), "
    "GEOM_XMIN NVARCHAR(255), GEOM_YMIN NVARCHAR(255), GEOM_XMAX NVARCHAR(255), GEOM_YMAX NVARCHAR(255), "
    "GDO_ORIENTATION NVARCHAR(255), GDO_TEXT NVARCHAR(255), GDO_ROTATION NVARCHAR(255), "
    "GDO_TEXT_FORMAT NVARCHAR(255), GDO_RASTER NVARCHAR(255), GDO_RASTER_FILE NVARCHAR(255), "
    "G_TABLE_CATALOG NVARCHAR(255), G_TABLE_SCHEMA NVARCHAR(255), G_TABLE_NAME NVARCHAR(255), STORAGE_TYPE "
    "INT, "
    "MAX_PPR INT, COORD_DIMENSION INT, CONSTRAINT PK_GEOMETRY_COLUMNS PRIMARY KEY(F_TABLE_SCHEMA, "
    "F_TABLE_NAME, "
    "F_GEOMETRY_COLUMN) )";

// Builds sixteen numbered columns of one type, e.g. Numbered("KeyField", "NVARCHAR(255)") gives ",
// KeyField1 NVARCHAR(255), ..., KeyField16 NVARCHAR(255)". The leading comma lets it follow a
// fixed column list directly.
std::string Numbered(const char* prefix, const char* type) {
    std::string r;
    for (int i = 1; i <= 16; ++i) r += std::string(", ") + prefix + std::to_string(i) + " " + type;
    return r;
}

// The procedure that logs a change of a base table for every view of the temporal product
// in schema S that is built on it. Its name and key parameters are as wide as the columns
// they fill; the views are matched with CHARINDEX, since LIKE would let "_" and "%" in a
// table name match other tables' views.
std::string ProcedureText(const std::string& s) {
    // The bracketed form is used wherever the schema qualifies an object. In the WHERE clause the
    // schema is compared as a value, so it goes in as Literal(s) instead.
    const std::string q = QuoteName(s);
    const std::string lines[] = {
        "CREATE PROCEDURE " + q + ".InsertModificationLog",
        "@BaseTable sysname,",
        "@ModField nvarchar(255),",
        "@Type int,",
        "@Key nvarchar(255)",
        "AS",
        "BEGIN",
        "Declare @ModTable sysname",
        "declare @ModTableID int",
        "Declare @curModTable cursor",
        "SET @curModTable = CURSOR FAST_FORWARD FOR",
        "select View_Name from OV_System.Orvada_Kennung",
        "where View_Schema = " + Literal(s) + " and",
        "(CHARINDEX('/'+@BaseTable+'/', Orvada_Kennung) > 0)",
        "Open @curModTable",
        "FETCH NEXT FROM @curModTable into @ModTable;",
        "WHILE @@FETCH_STATUS = 0",
        "BEGIN",
        "Set @ModTableID = (Select ModifiedTableID from " + q + ".GM_ModifiedTables",
        "where TableName = @ModTable)",
        "If @ModTableID is NULL",
        "BEGIN",
        "insert into " + q + ".GM_ModifiedTables(TableName, KeyField1)",
        "values(@ModTable, @ModField)",
        "Set @ModTableID = (Select ModifiedTableID from " + q + ".GM_ModifiedTables",
        "where TableName = @ModTable)",
        "END",
        "insert into " + q + ".GM_ModificationLog(Type,ModifiedTableID,SESSIONID,ModifiedDate,KeyValue1)",
        "Values(@Type,@ModTableID,@@SPID,SysdateTime(),@Key)",
        "FETCH NEXT FROM @curModTable into @ModTable",
        "END;",
        "CLOSE @curModTable",
        "DEALLOCATE @curModTable",
        "END",
    };
    std::string text;
    // Lines are joined with CRLF and no separator before the first, so the text begins with CREATE
    // PROCEDURE. The server requires that statement to come first in its batch.
    for (const std::string& line : lines) text += (text.empty() ? "" : kCRLF) + line;
    return text;
}

// Parts are upper-cased and joined with NUL, so the comparison ignores case and ("AB","C") cannot
// collide with ("A","BC").
std::string Key(const std::string& schema, const std::string& table, const std::string& column) {
    return rtl::AnsiUpperCase(schema) + '\0' + rtl::AnsiUpperCase(table) + '\0' + rtl::AnsiUpperCase(column);
}

// Runs a statement; a failure of the server is the caller's to handle.
void Exec(dac::Connection& con, const std::string& sql, const dac::ParamList& params = {}) {
    // Every statement of the form goes through here, so any server error surfaces as an exception
    // to the handler that issued it.
    con.ExecSQL(sql, params);
}

} // namespace

// The form starts with AutoSize on so the first show can size it from its controls; FormShow then
// turns it off and anchors the controls.
TfrmSQLServerMetadata::TfrmSQLServerMetadata() : vcl::TForm("frmSQLServerMetadata") {
    Caption = "Edit/Check SQLServer Metadata";
    Position = vcl::TPosition::poScreenCenter;
    Font.Name = "Tahoma";
    Font.Size = 8;
    AutoSize = true;
    // Turns on logging for the connection used by every query and statement of the form.
    MSCon.SetLogging(true);

    SourceGeom.DataSet = &GeomT;
    GridGeom.SetDataSource(&SourceGeom);
    NavigatorGeom.SetDataSource(&SourceGeom);
    GridGeom.Options = {.Editing = true,
                        .Titles = true,
                        .Indicator = true,
                        .ColumnResize = true,
                        .ColLines = true,
                        .RowLines = true,
                        .Tabs = true,
                        .AlwaysShowSelection = true,
                        .ConfirmDelete = true,
                        .CancelOnExit = true,
                        .MultiSelect = true};
    GridGeom.TitleSortMarking = true;
    // The GEOMETRY_TYPE pick list gets all 11 names without a suffix first, then all with "Z", "M"
    // and "ZM": 44 entries in all.
    for (const auto& [field, maxWidth] : kGridColumns) {
        vcl::TColumnEh& c = GridGeom.AddColumn(field);
        c.MaxWidth = maxWidth;
        if (std::string_view(field) == "GEOMETRY_TYPE")
            for (const char* suffix : {"", "Z", "M", "ZM"})
                for (const char* name : kTypeNames) c.PickList.Add(std::string(name) + suffix);
    }

    btCreateGeom.Caption = "create dbo.GEOMETRY_COLUMNS";
    btFillGeom.Caption = "fill dbo.GEOMETRY_COLUMNS";
    // These buttons need an open table or a selection. They are enabled by GeomTAfterOpen and
    // GridGeomSelectionChanged.
    btFillGeom.SetEnabled(false);
    btDefaultBounds.Caption = "set default bounds";
    btDefaultBounds.SetEnabled(false);
    btCreateModLog.Caption = "create schema.MODIFICATION_LOG";
    btInstallModLog.Caption = "create schema.InsertModificationLog";
    btUpdateSRID.Caption = "update SRID";
    btUpdateSRID.SetEnabled(false);
    btSpatialIndex.Caption = "rebuild spatial index";
    btClose.Caption = "Close";

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    OnHide = [this](vcl::TComponent&) { FormHide(); };
    GridGeom.OnSelectionChanged = [this](vcl::TComponent&) { GridGeomSelectionChanged(); };
    // The grid does not sort: a title click reads the rows again in the order of the markers.
    GridGeom.OnSortMarkingChanged = [this](vcl::TComponent&) { OpenGeometryColumns(); };
    btCreateGeom.OnClick = [this](vcl::TComponent&) { btCreateGeomClick(); };
    btFillGeom.OnClick = [this](vcl::TComponent&) { btFillGeomClick(); };
    btDefaultBounds.OnClick = [this](vcl::TComponent&) { btDefaultBoundsClick(); };
    btCreateModLog.OnClick = [this](vcl::TComponent&) { btCreateModLogClick(); };
    btInstallModLog.OnClick = [this](vcl::TComponent&) { btInstallModLogClick(); };
    btUpdateSRID.OnClick = [this](vcl::TComponent&) { btUpdateSRIDClick(); };
    btSpatialIndex.OnClick = [this](vcl::TComponent&) { btSpatialIndexClick(); };
    btClose.OnClick = [this](vcl::TComponent&) { Close(); };
}

std::string TfrmSQLServerMetadata::LogSchema() const {
    // "ALL" has no single schema of its own, so the log tables and the procedure are then looked
    // for in dbo.
    return FSchema == "ALL" ? "dbo" : FSchema;
}

// The remainder picks the base type and the thousands the dimension suffix. For example, 3006
// gives base 6, MULTIPOLYGON, and suffix ZM, so "MULTIPOLYGONZM"; 1013 gives "CURVEZ". Unlisted
// bases give "GEOMETRY", and thousands other than 1 to 3 give no suffix.
std::string TfrmSQLServerMetadata::GeometryTypeName(int32_t code) {
    std::string name;
    switch (code % 1000) {
    case 1: name = "POINT"; break;
    case 2: name = "LINESTRING"; break;
    case 3: name = "POLYGON"; break;
    case 4: name = "MULTIPOINT"; break;
    case 5: name = "MULTILINESTRING"; break;
    case 6: name = "MULTIPOLYGON"; break;
    case 7: name = "GEOMETRYCOLLECTION"; break;
    case 13: name = "CURVE"; break;
    case 14: name = "SURFACE"; break;
    case 15: name = "POLYHEDRALSURFACE"; break;
    default: name = "GEOMETRY"; break;
    }
    switch (code / 1000) {
    case 1: return name + "Z";
    case 2: return name + "M";
    case 3: return name + "ZM";
    default: return name;
    }
}

// The grid is told of each change of GeomT's state through SourceGeom.ActiveChanged, and every
// successful open runs GeomTAfterOpen.
void TfrmSQLServerMetadata::OpenGeomT() {
    GeomT.Open();
    SourceGeom.ActiveChanged();
    GeomTAfterOpen();
}

void TfrmSQLServerMetadata::CloseGeomT() {
    GeomT.Close();
    SourceGeom.ActiveChanged();
}

void TfrmSQLServerMetadata::FormShow() {
    // AutoSize is still on only at the first show, so the anchors are set once, after the form has
    // taken its natural size.
    if (AutoSize) {
        AutoSize = false;
        GridGeom.Anchors = {true, true, true, true};
        for (vcl::TButton* b : {&btCreateGeom, &btFillGeom, &btDefaultBounds, &btCreateModLog,
                                &btInstallModLog, &btUpdateSRID, &btSpatialIndex})
            b->Anchors = {true, false, false, true};
        NavigatorGeom.Anchors = {false, false, true, true};
        btClose.Anchors = {false, false, true, true};
    }
    // The catalogue is created anew on each show, before CheckLogTables and LadeCSKatalogPrj fill
    // it. FormHide releases it, so handlers that read *FCSArray work only while the form is shown.
    FCSArray =
        std::make_unique<TArrayWithString>(static_cast<int32_t>(sizeof(TKoordinatensystemEintrag)), 10);
    btCreateGeom.SetEnabled(false);
    btCreateModLog.SetEnabled(false);

    server::ServerLogin login;
    login.server = Server;
    login.database = Database;
    login.options = ConnectOptions;
    // An empty user leaves the login's default authentication; a user name switches to server
    // authentication with the given password.
    if (!User.empty()) {
        login.authentication = server::ServerAuthentication::Server;
        login.user = User;
        login.password = Password;
    }
    // Disconnecting first lets a second show connect again with the settings as they are now.
    MSCon.Disconnect();
    MSCon.SetLogin(std::move(login));
    MSCon.Connect();

    // The order matters: CheckLogTables goes through LogSchema, which needs FSchema resolved, and
    // OpenGeometryColumns filters by FSchema.
    ResolveSchema();
    CheckLogTables();
    if (ArcGIS) LadeCSKatalogPrj(EPSG_Pfad, *FCSArray);
    // The procedure can be installed only when the log tables are there, which is when
    // CheckLogTables has left the create button disabled.
    btInstallModLog.SetEnabled(!btCreateModLog.Enabled());
    OpenGeometryColumns();
}

// "DEFAULT" (and an empty schema) stand for the login's default schema, as for the data
// server; the log tables are looked for only once it is known. A login without one works
// in "dbo", as the server does.
void TfrmSQLServerMetadata::ResolveSchema() {
    FSchema = Schema;
    // An explicit schema, including "ALL", is taken as it is. Only empty or "DEFAULT" asks the
    // server.
    if (!FSchema.empty() && FSchema != "DEFAULT") return;
    dac::Query q(MSCon);
    q.SQL().Add("Select User");
    q.Open();
    const std::string user = q.IsEmpty() ? std::string() : q.Fields(0).AsString();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT default_schema_name from sys.database_principals where name = :name");
    q.ParamByName("name").SetAsString(user);
    q.Open();
    // A user with no principal row, or with a NULL default schema, ends up in "dbo".
    FSchema = q.IsEmpty() || q.Fields(0).IsNull() ? std::string() : q.Fields(0).AsString();
    if (FSchema.empty()) FSchema = "dbo";
}

void TfrmSQLServerMetadata::FormHide() {
    FCSArray.reset();
}

bool TfrmSQLServerMetadata::TableExists(const std::string& name) {
    try {
        // "1=2" returns no rows, so this only tests whether the statement compiles. Any error, not
        // just a missing table, counts as the table not being there.
        Exec(MSCon, "Select * from " + name + " where 1=2");
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void TfrmSQLServerMetadata::CheckLogTables() {
    const std::string l = LogSchema();
    btCreateModLog.Caption = "create " + l + ".GM_ModificationLog";
    // The log counts as present only if both tables open. The create button then stays enabled as
    // long as either one is missing.
    const bool both =
        TableExists(QuoteName(l) + ".GM_ModificationLog") && TableExists(QuoteName(l) + ".GM_ModifiedTables");
    if (!both && GeoMedia)
        vcl::ShowMessage("Cannot open " + l + ".MODIFICATIONLOG or " + l + ".MODIFIEDTABLES!" + kCR +
                         "You cannot open database in read/write mode!");
    btCreateModLog.SetEnabled(!both);
    // Loading the EPSG*.CSF catalogue here, after FCSArray is created in FormShow, fills the array
    // that DeriveRowValues, btDefaultBoundsClick and the others search.
    if (GeoMedia) LadeCSKatalog(EPSG_Pfad, nullptr, *FCSArray, "");
}

void TfrmSQLServerMetadata::OpenGeometryColumns() {
    CloseGeomT();
    GeomT.SQL().Clear();
    // GeomT is borrowed for the version query before being reopened on the metadata table.
    GeomT.SQL().Add("SELECT SERVERPROPERTY('ProductVersion')");
    OpenGeomT();
    FVersion = 1;
    if (!GeomT.IsEmpty()) {
        int32_t major = 0;
        // ProductVersion reads like "15.0.2000.5", so token 0 is "15" and FVersion becomes 6. If
        // the text does not parse, FVersion stays 1.
        if (rtl::TryStrToInt(HoleToken(GeomT.Fields(0).AsString(), '.', 0), major)) FVersion = major - 9;
    }

    CloseGeomT();
    GeomT.SQL().Clear();
    GeomT.SQL().Add("Select * from dbo.GEOMETRY_COLUMNS");
    // With "ALL" no filter is added, so every schema's rows are shown.
    if (FSchema != "ALL") {
        GeomT.SQL().Add("where F_TABLE_SCHEMA = :F_TABLE_SCHEMA");
        GeomT.ParamByName("F_TABLE_SCHEMA").SetAsString(FSchema);
    }
    std::string order;
    // The ORDER BY follows the grid's sort markers in their order: an up marker sorts descending,
    // any other marker ascending. Each field name is bracketed.
    for (const vcl::TColumnEh* c : GridGeom.SortMarkedColumns())
        order += (order.empty() ? "" : ",") + QuoteName(c->FieldName) +
                 (c->Title.SortMarker == vcl::TSortMarkerEh::smUpEh ? " DESC" : " ASC");
    if (!order.empty()) GeomT.SQL().Add("ORDER BY " + order);
    try {
        OpenGeomT();
        // Runs only after a successful open, since it needs the field list of the table to decide
        // whether VERSION is missing.
        AddVersionColumn();
    } catch (const Exception&) {
        vcl::ShowMessage(std::string("Cannot open dbo.GEOMETRY_COLUMNS!") + kCR +
                         "You cannot modify Feature Class Definitions!");
        // Create is offered only when the table could not be opened. AddVersionColumn reopens
        // GeomT, and a failure there also lands here.
        btCreateGeom.SetEnabled(!GeomT.Active());
    }
}

void TfrmSQLServerMetadata::GeomTAfterOpen() {
    for (std::size_t i = 0; i < GridGeom.ColumnCount(); ++i) {
        vcl::TColumnEh& c = GridGeom.Columns(i);
        // A MaxWidth of 0 means no limit; otherwise a column the open made wider is cut back to
        // its maximum.
        if (c.MaxWidth > 0 && c.Width() > c.MaxWidth) c.SetWidth(c.MaxWidth);
    }
    btCreateGeom.SetEnabled(false);
    btFillGeom.SetEnabled(true);
}

void TfrmSQLServerMetadata::AddVersionColumn() {
    // Nothing is done when the table already has the column. Otherwise GeomT is closed first so
    // that the ALTER does not run against the open result set.
    if (GeomT.FindField("VERSION")) return;
    CloseGeomT();
    try {
        Exec(MSCon, "ALTER TABLE dbo.GEOMETRY_COLUMNS ADD VERSION INT");
        dac::ParamList p;
        p.CreateParam("VERSION").SetAsInteger(FVersion);
        // Existing rows get the current server's FVersion, since the column would otherwise be
        // NULL for all of them.
        Exec(MSCon, "update dbo.GEOMETRY_COLUMNS SET VERSION = :VERSION", p);
    } catch (const Exception& e) {
        vcl::ShowMessage(std::string("Error add field VERSION to table dbo.GEOMETRY_COLUMNS!") + kCR +
                         e.Message());
    }
    // GeomT is reopened even after an error, so the grid shows the table either way.
    OpenGeomT();
}

void TfrmSQLServerMetadata::btCreateGeomClick() {
    // A failing CREATE propagates, and the table is then not reopened.
    Exec(MSCon, kGeometryColumnsTable);
    OpenGeometryColumns();
}

void TfrmSQLServerMetadata::btCreateModLogClick() {
    const std::string l = QuoteName(LogSchema());
    // ModifiedTableID is an identity, so the procedure reads it back after inserting a table name.
    // KeyField1 to KeyField16 and KeyValue1 to KeyValue16 come from Numbered.
    Exec(MSCon, "CREATE TABLE " + l + ".GM_ModifiedTables " +
                    "(ModifiedTableID INT IDENTITY (1, 1) PRIMARY KEY, TableName SYSNAME" +
                    Numbered("KeyField", "NVARCHAR(255)") + ")");
    Exec(MSCon, "CREATE TABLE " + l + ".GM_ModificationLog " +
                    "(ModificationNumber INT IDENTITY (1, 1) PRIMARY KEY, Type tinyint, ModifiedTableId int, "
                    "SESSIONID int, ModifiedDate date" +
                    Numbered("KeyValue", "NVARCHAR(255)") + ")");
    // The buttons are switched only after both CREATE statements have succeeded.
    btCreateModLog.SetEnabled(false);
    btInstallModLog.SetEnabled(true);
}

// All or nothing: a procedure that cannot be created leaves the one before in place.
void TfrmSQLServerMetadata::btInstallModLogClick() {
    const std::string s = LogSchema();
    MSCon.StartTransaction();
    try {
        try {
            // The old procedure is dropped inside the transaction, so a failing CREATE rolls back
            // the DROP as well.
            Exec(MSCon, "DROP PROCEDURE " + QuoteName(s) + ".InsertModificationLog");
        } catch (const Exception&) {
            // There was none yet.
        }
        Exec(MSCon, ProcedureText(s));
        MSCon.Commit();
    } catch (...) {
        MSCon.Rollback();
        throw;
    }
}

std::string TfrmSQLServerMetadata::PrimaryKeyOf(const std::string& schema, const std::string& table) {
    dac::Query q(MSCon);
    q.SQL().Add("SELECT k.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS c");
    q.SQL().Add("JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE k");
    q.SQL().Add("ON k.CONSTRAINT_SCHEMA = c.CONSTRAINT_SCHEMA AND k.CONSTRAINT_NAME = c.CONSTRAINT_NAME");
    q.SQL().Add(
        "WHERE c.CONSTRAINT_TYPE = 'PRIMARY KEY' AND c.TABLE_SCHEMA = :TABLE_SCHEMA AND c.TABLE_NAME = "
        ":TABLE_NAME");
    q.ParamByName("TABLE_SCHEMA").SetAsString(schema);
    q.ParamByName("TABLE_NAME").SetAsString(table);
    q.Open();
    // Only a single-column key is returned. A composite key yields several rows and no key none,
    // and both give an empty string.
    return q.RecordCount() == 1 ? q.Fields(0).AsString() : std::string();
}

bool TfrmSQLServerMetadata::IsNewGeometryColumn(const std::string& schema, const std::string& table,
                                                const std::string& column) const {
    // Goes through Key, so it shares its case-insensitive comparison with the set filled in
    // btFillGeomClick.
    return !FKnown.count(Key(schema, table, column));
}

void TfrmSQLServerMetadata::btFillGeomClick() {
    dac::Query q(MSCon);
    q.Options().setEmptyStrToNull = true;
    q.SQL().Add("SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME");
    // "WHERE" is split from its conditions so the optional schema test can sit in between: with or
    // without it, the text forms one valid condition.
    q.SQL().Add("FROM INFORMATION_SCHEMA.COLUMNS WHERE");
    if (FSchema != "ALL") {
        q.SQL().Add("TABLE_SCHEMA = :TABLE_SCHEMA AND");
        q.ParamByName("TABLE_SCHEMA").SetAsString(FSchema);
    }
    q.SQL().Add("(DATA_TYPE = 'geometry' OR DATA_TYPE = 'geography')");
    q.SQL().Add("ORDER BY TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION");
    q.Open();

    // The rows there are, compared without regard to letter case.
    FKnown.clear();
    // Walking GeomT moves its current row; the inserts below do not depend on where it stops.
    for (GeomT.First(); !GeomT.Eof(); GeomT.Next())
        FKnown.insert(Key(GeomT.FieldByName("F_TABLE_SCHEMA").AsString(),
                          GeomT.FieldByName("F_TABLE_NAME").AsString(),
                          GeomT.FieldByName("F_GEOMETRY_COLUMN").AsString()));

    for (q.First(); !q.Eof(); q.Next()) {
        const std::string schema = q.Fields(0).AsString(), table = q.Fields(1).AsString(),
                          column = q.Fields(2).AsString();
        // Columns already registered, in any letter case, are skipped and their rows are not
        // touched.
        if (!IsNewGeometryColumn(schema, table, column)) continue;
        GeomT.Insert();
        try {
            GeomT.FieldByName("F_TABLE_SCHEMA").SetAsString(schema);
            GeomT.FieldByName("F_TABLE_NAME").SetAsString(table);
            GeomT.FieldByName("F_GEOMETRY_COLUMN").SetAsString(column);
            // GEOMETRY and SRID 0 are the defaults for a table with no sample geometry;
            // DeriveRowValues overwrites them when it finds one.
            GeomT.FieldByName("GEOMETRY_TYPE").SetAsString("GEOMETRY");
            GeomT.FieldByName("SRID").SetAsInteger(0);
            if (dac::Field* f = GeomT.FindField("G_TABLE_SCHEMA")) f->SetAsString(schema);
            if (dac::Field* f = GeomT.FindField("G_TABLE_NAME")) f->SetAsString(table);
            DeriveRowValues();
            GeomT.Post();
        } catch (...) {
            // The failed insert is cancelled, but rows posted before it remain. The rest of the
            // columns are not processed.
            GeomT.Cancel();
            throw;
        }
        // The new key is added so that a later column mapping to the same upper-cased key, for
        // example one differing only in case, is skipped.
        FKnown.insert(Key(schema, table, column));
    }
}

// Fills the row GeomT is inserting, reading its schema, table and column from that row, so it must
// run while that row is current.
void TfrmSQLServerMetadata::DeriveRowValues() {
    const std::string schema = GeomT.FieldByName("F_TABLE_SCHEMA").AsString();
    const std::string table = GeomT.FieldByName("F_TABLE_NAME").AsString();
    const std::string g = GeomT.FieldByName("F_GEOMETRY_COLUMN").AsString();

    dac::Query sample(MSCon);
    sample.Options().setEmptyStrToNull = true;
    // Up to ten rows with a non-NULL geometry are read, and the first whose bytes are not empty is
    // used.
    sample.SQL().Add("SELECT TOP 10 *");
    sample.SQL().Add("FROM " + Qualified(schema, table));
    sample.SQL().Add("WHERE " + QuoteName(g) + " IS NOT NULL");
    sample.MapField(g, dac::FieldKind::Blob);
    sample.Open();
    dac::Field& geometry = sample.FieldByName(g);
    std::string bytes;
    for (sample.First(); !sample.Eof() && bytes.empty(); sample.Next()) bytes = geometry.AsBytes();
    // With no usable sample the row keeps the defaults set by the caller, along with any G_TABLE
    // values.
    if (bytes.empty()) return;

    TSQLtoBlob probe;
    int32_t outOffset = 0, maxLength = 0;
    // TSQLtoBlob parses the server's geometry bytes; only its type code and SRID are used here.
    probe.LoadPGeomBuffer(bytes.data(), 0, static_cast<uint32_t>(bytes.size()), outOffset, maxLength);
    const int32_t type = probe.GeomType();
    const int32_t srid = probe.SRID();

    if (type > 0) GeomT.FieldByName("GEOMETRY_TYPE").SetAsString(GeometryTypeName(type));
    if (srid >= 0) {
        GeomT.FieldByName("SRID").SetAsInteger(srid);
        TKoordinatensystemEintrag e;
        SucheCSEpsg(*FCSArray, srid, e);
        // The extent is copied only when the catalogue entry found really has this code. Otherwise
        // the QGIS bounds stay empty.
        if (e.Code == srid) {
            GeomT.FieldByName("QGIS_XMIN").SetAsFloat(e.RechtsMin);
            GeomT.FieldByName("QGIS_YMIN").SetAsFloat(e.HochMin);
            GeomT.FieldByName("QGIS_XMAX").SetAsFloat(e.RechtsMax);
            GeomT.FieldByName("QGIS_YMAX").SetAsFloat(e.HochMax);
        }
    }
    // The key the data server uses: GDO_GID where the table has it, else its primary key
    // when that is one column; otherwise none, and the data server asks the catalogue.
    if (dac::Field* key = GeomT.FindField("QGIS_PKEY")) {
        // GDO_GID wins whenever the sampled table has that column, even if it has a primary key as
        // well.
        const std::string name = sample.FindField("GDO_GID") ? "GDO_GID" : PrimaryKeyOf(schema, table);
        name.empty() ? key->Clear() : key->SetAsString(name);
    }
    if (dac::Field* f = GeomT.FindField("TOLERANCE")) f->SetAsFloat(Tolerance);
    if (dac::Field* f = GeomT.FindField("VERSION")) f->SetAsInteger(FVersion);

    struct Side {
        const char* suffix;
        const char* target;
    };
    // Records a companion column only if both the table has it and GEOMETRY_COLUMNS has the target
    // field. For example, for geometry column SHAPE, a table column SHAPE_XMIN puts "SHAPE_XMIN"
    // into GEOM_XMIN.
    auto name = [&](const Side& side) {
        if (sample.FindField(g + side.suffix))
            if (dac::Field* f = GeomT.FindField(side.target)) f->SetAsString(g + side.suffix);
    };
    for (const Side& s : {Side{"_XMIN", "GEOM_XMIN"}, Side{"_YMIN", "GEOM_YMIN"}, Side{"_XMAX", "GEOM_XMAX"},
                          Side{"_YMAX", "GEOM_YMAX"}})
        name(s);
    // The dimension is dropped before the companions are chosen, e.g. type 3006 gives base 6, so
    // the raster and area columns are looked for.
    const int32_t base = type % 1000;
    if (base == 1 || base == 4)
        for (const Side& s : {Side{"_OR", "GDO_ORIENTATION"}, Side{"_TE", "GDO_TEXT"},
                              Side{"_RO", "GDO_ROTATION"}, Side{"_TF", "GDO_TEXT_FORMAT"}})
            name(s);
    if (base == 2 || base == 5) name(Side{"_L", "GEOM_LENGTH"});
    if (base == 3 || base == 6)
        for (const Side& s :
             {Side{"_RA", "GDO_RASTER"}, Side{"_RA_F", "GDO_RASTER_FILE"}, Side{"_A", "GEOM_AREA"}})
            name(s);
}

// Every row of GeomT is visited and the grid is asked about the current one, so fn always sees
// GeomT positioned on a selected row. Afterwards GeomT stands at its end.
template <class Fn> void TfrmSQLServerMetadata::ForSelectedRows(Fn&& fn) {
    for (GeomT.First(); !GeomT.Eof(); GeomT.Next())
        if (GridGeom.CurrentRowSelected()) fn();
}

void TfrmSQLServerMetadata::btDefaultBoundsClick() {
    ForSelectedRows([&] {
        const dac::Field& srid = GeomT.FieldByName("SRID");
        // Rows without a positive SRID are left unchanged.
        if (srid.IsNull() || srid.AsInteger() <= 0) return;
        TKoordinatensystemEintrag e;
        // The catalogue entry's extent is written to all four bounds and posted for each selected
        // row.
        SucheCSEpsg(*FCSArray, srid.AsInteger(), e);
        GeomT.Edit();
        GeomT.FieldByName("QGIS_XMIN").SetAsFloat(e.RechtsMin);
        GeomT.FieldByName("QGIS_YMIN").SetAsFloat(e.HochMin);
        GeomT.FieldByName("QGIS_XMAX").SetAsFloat(e.RechtsMax);
        GeomT.FieldByName("QGIS_YMAX").SetAsFloat(e.HochMax);
        GeomT.Post();
    });
}

void TfrmSQLServerMetadata::btUpdateSRIDClick() {
    ForSelectedRows([&] {
        const dac::Field& srid = GeomT.FieldByName("SRID");
        if (srid.IsNull() || srid.AsInteger() <= 0) return;
        // The bracketed column name is used with the STSrid property of the geometry in place.
        const std::string g = QuoteName(GeomT.FieldByName("F_GEOMETRY_COLUMN").AsString());
        dac::ParamList p;
        p.CreateParam("SRID").SetAsInteger(srid.AsInteger());
        Exec(MSCon,
             "UPDATE " +
                 Qualified(GeomT.FieldByName("F_TABLE_SCHEMA").AsString(),
                           GeomT.FieldByName("F_TABLE_NAME").AsString()) +
                 " SET " + g + ".STSrid = :SRID WHERE " + g + ".STSrid <> :SRID",
             p);
    });
}

// Rows without a whole extent are reported and left alone before any index is dropped;
// each index is dropped and created in one transaction, so one that cannot be created
// again keeps the index it had.
void TfrmSQLServerMetadata::btSpatialIndexClick() {
    struct Row {
        std::string schema, table, column;
        std::array<double, 4> bounds;
    };
    std::vector<Row> rows;
    std::string incomplete;
    ForSelectedRows([&] {
        // Rows without an SRID are skipped without a report.
        if (GeomT.FieldByName("SRID").IsNull()) return;
        Row r{GeomT.FieldByName("F_TABLE_SCHEMA").AsString(),
              GeomT.FieldByName("F_TABLE_NAME").AsString(),
              GeomT.FieldByName("F_GEOMETRY_COLUMN").AsString(),
              {}};
        bool whole = true;
        const char* names[] = {"QGIS_XMIN", "QGIS_YMIN", "QGIS_XMAX", "QGIS_YMAX"};
        for (std::size_t i = 0; i < 4; ++i) {
            const dac::Field& f = GeomT.FieldByName(names[i]);
            whole = whole && !f.IsNull();
            // Only the non-NULL bounds are read, and a row missing any bound is reported below and
            // not indexed.
            if (!f.IsNull()) r.bounds[i] = f.AsFloat();
        }
        if (whole)
            rows.push_back(std::move(r));
        else
            incomplete += std::string(kCR) + r.schema + "." + r.table + "." + r.column;
    });
    if (!incomplete.empty())
        vcl::ShowMessage("No spatial index without QGIS_XMIN, QGIS_YMIN, QGIS_XMAX and QGIS_YMAX:" +
                         incomplete);

    for (const Row& r : rows) {
        // The index is named after table and column, e.g. table Roads and column Shape give
        // [SINDX_Roads_Shape], so each rebuild replaces the index of the same name.
        const std::string index = QuoteName("SINDX_" + r.table + "_" + r.column);
        const std::string table = Qualified(r.schema, r.table);
        MSCon.StartTransaction();
        try {
            try {
                Exec(MSCon, "DROP INDEX " + index + " ON " + table);
            } catch (const Exception&) {
                // There was none yet.
            }
            // The BOUNDING_BOX uses the QGIS extent in the order xmin, ymin, xmax, ymax, written
            // with SqlNumber so the locale cannot insert commas.
            Exec(MSCon, "CREATE SPATIAL INDEX " + index + " ON " + table + "(" + QuoteName(r.column) + ")" +
                            " WITH (BOUNDING_BOX = (" + "xmin=" + SqlNumber(r.bounds[0]) + "," +
                            "ymin=" + SqlNumber(r.bounds[1]) + "," + "xmax=" + SqlNumber(r.bounds[2]) + "," +
                            "ymax=" + SqlNumber(r.bounds[3]) + "))");
            MSCon.Commit();
        } catch (...) {
            MSCon.Rollback();
            // The exception stops the loop: indexes already rebuilt stay committed, and later rows
            // are not touched.
            throw;
        }
    }
}

void TfrmSQLServerMetadata::GridGeomSelectionChanged() {
    // Both selection-based actions are enabled only while at least one grid row is selected.
    const bool any = !GridGeom.SelectedRows().empty();
    btDefaultBounds.SetEnabled(any);
    btUpdateSRID.SetEnabled(any);
}

} // namespace qz
