#pragma once
// The metadata form on the server stand-in: a database "Kataster" of server "SRV\GIS" with
// real SQLite tables, the catalogue answered from SQLite's own tables, a coordinate-system
// catalogue folder, and a page that opens the form as the connection page does.
#include "dialogs/FormSQLServerMetadata.h"

#include "platform/dac/sqltext/SqlText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/backends/sqlserver/geometry/SqlWert.h"
#include "tests/support/CatalogFixture.h"
#include "tests/support/ServerStandIn.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qz {

// Opens the metadata form from its button, as the SQL Server connection page does; the
// form is kept afterwards so that a test can look at it.
class PageForm : public vcl::TForm {
public:
    PageForm() : vcl::TForm("SQLServerConProp") {
        // setUp is called on the new form before it moves into last, and ShowModal is reached
        // through last, so the form is still reachable after the modal call returns; setUp must be
        // set before the click, since calling an empty std::function throws
        // std::bad_function_call.
        btMetadata.OnClick = [this](vcl::TComponent&) {
            auto form = vcl::CreateForm<TfrmSQLServerMetadata>();
            setUp(*form);
            last = std::move(form);
            last->ShowModal();
        };
    }
    vcl::TButton btMetadata{*this, "btMetadata"};
    std::function<void(TfrmSQLServerMetadata&)> setUp;
    // Replaced on each click, so only the most recently opened form survives.
    vcl::FormPtr<TfrmSQLServerMetadata> last;
};

// SQL Server geometry values.
namespace geo {
// A value of no bytes (an empty string in a list of shapes stores null).
inline const std::string kNoBytes = "(no bytes)";

// Each helper returns the serialised bytes of a test::SqlWert built for the given srid, so one
// shape can be stored under different SRIDs.
inline std::string Points(int32_t srid) {
    return test::SqlWert{
        srid, 1, {{1, 2, 0}, {3, 4, 0}}, {}, {}, {{1, 0}, {1, 1}}, {{-1, 0, 4}, {0, 0, 1}, {0, 1, 1}}}
        .Bytes();
}
inline std::string Line(int32_t srid) {
    return test::SqlWert{srid, 1, {{0, 0, 0}, {10, 10, 0}}, {}, {}, {{1, 0}}, {{-1, 0, 2}}}.Bytes();
}
inline std::string Area(int32_t srid, bool z = false, bool m = false) {
    test::SqlWert w{
        srid, 1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, {}, {}, {{2, 0}}, {{-1, 0, 3}}};
    // The z and m lists have five values each, one per entry of the point list, and are filled
    // only when asked for.
    if (z) w.z = {1, 2, 3, 4, 1};
    if (m) w.m = {0, 1, 2, 3, 0};
    return w.Bytes();
}
inline std::string Mix(int32_t srid) {
    return test::SqlWert{srid,
                         1,
                         {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}},
                         {},
                         {},
                         {{1, 0}, {1, 1}},
                         {{-1, 0, 7}, {0, 0, 1}, {0, 1, 2}}}
        .Bytes();
}
} // namespace geo

class MetadataTest : public test::CatalogFixture {
protected:
    // CatalogFixture::SetUp runs first because dir_, Put and PutCatalogFile below rely on it; the
    // responder is reset and titled before any form exists.
    void SetUp() override {
        CatalogFixture::SetUp();
        vcl::UIResponder::Instance().Reset();
        vcl::UIResponder::Instance().SetTitle("GeoMedia");
        // saved was captured when the fixture was constructed, before this change, and TearDown
        // puts it back.
        rtl::FormatSettings() = rtl::FormatSettingsForLocale("de_AT");
        admin = stand.CreateDatabase("SRV\\GIS", "Kataster", {"dbo", "gis", "OV_System"});
        // The server login's password equals loginPassword, so Run connects with it unless a test
        // changes the member.
        admin->StoreLogin("gis_user", server::ServerAuthentication::Server, "Geheim!23");
        admin->StoreLogin(server::ServerConnection::WindowsLogin(), server::ServerAuthentication::Windows);
        // The form's default-schema query is answered from this table through the script stored
        // below, which keeps the :name parameter, so gis_user gets the schema gis.
        admin->ExecSQL("CREATE TABLE qz_fixture_principal (name TEXT, default_schema TEXT)");
        admin->ExecSQL("INSERT INTO qz_fixture_principal VALUES ('gis_user', 'gis')");
        // Each StoreScript pairs a statement the form sends with the SQLite statement that answers
        // it.
        admin->StoreScript("SELECT SERVERPROPERTY('ProductVersion')", "SELECT '15.0.2000.5'");
        admin->StoreScript("Select User", "SELECT 'gis_user'");
        admin->StoreScript("SELECT default_schema_name from sys.database_principals where name = :name",
                           "SELECT default_schema FROM qz_fixture_principal WHERE name = :name");
        // Lists geometry and geography columns of every schema except SQLite's main and temp; the
        // trailing space lets the two variants below append their own WHERE part and ORDER BY.
        const std::string columns =
            "SELECT t.schema AS TABLE_SCHEMA, t.name AS TABLE_NAME, c.name AS COLUMN_NAME "
            "FROM pragma_table_list AS t JOIN pragma_table_info(t.name, t.schema) AS c "
            "WHERE t.type = 'table' AND t.schema NOT IN ('main', 'temp') "
            "AND lower(c.type) IN ('geometry', 'geography') ";
        // COLLATE NOCASE lets the schema parameter match in any letter case, and c.cid keeps the
        // column order that ORDINAL_POSITION asks for.
        admin->StoreScript(
            "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA "
            "= "
            ":TABLE_SCHEMA AND (DATA_TYPE = 'geometry' OR DATA_TYPE = 'geography') ORDER BY TABLE_SCHEMA, "
            "TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION",
            columns + "AND t.schema = :TABLE_SCHEMA COLLATE NOCASE ORDER BY 1, 2, 3, c.cid");
        admin->StoreScript(
            "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE "
            "(DATA_TYPE = 'geometry' OR DATA_TYPE = 'geography') ORDER BY TABLE_SCHEMA, "
            "TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION",
            columns + "ORDER BY 1, 2, 3, c.cid");
        // pk > 0 keeps only key columns, and ORDER BY pk returns them in their order within the
        // key.
        admin->StoreScript(
            "SELECT k.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS c JOIN "
            "INFORMATION_SCHEMA.KEY_COLUMN_USAGE k ON k.CONSTRAINT_SCHEMA = c.CONSTRAINT_SCHEMA AND "
            "k.CONSTRAINT_NAME = c.CONSTRAINT_NAME WHERE c.CONSTRAINT_TYPE = 'PRIMARY KEY' AND "
            "c.TABLE_SCHEMA = "
            ":TABLE_SCHEMA AND c.TABLE_NAME = :TABLE_NAME",
            "SELECT name AS COLUMN_NAME FROM pragma_table_info(:TABLE_NAME, :TABLE_SCHEMA) WHERE pk > 0 "
            "ORDER BY pk");

        // epsg ends with a slash and is handed to the form as EPSG_Pfad.
        epsg = dir_ + "epsg/";
        PutCatalogFile("epsg/EPSG31256.CSF", 31256);
        // Bounds for 31256, tab-separated with CRLF line ends, written with the decimal comma of
        // the de_AT locale set above, e.g. XMIN -120000,5.
        Put("epsg/EPSG31256.txt", "XMIN\t-120000,5\r\nYMIN\t180000\r\nXMAX\t120000\r\nYMAX\t420000,25\r\n");
        // 4326 lies in a subfolder, so the form must search below the catalogue folder to find it.
        PutCatalogFile("epsg/sub/EPSG4326.CSF", 4326);

        page = vcl::CreateForm<PageForm>();
        page->Show();
    }
    // The page and its last form are destroyed before the responder is reset and the locale
    // restored; the base teardown runs last, mirroring SetUp.
    void TearDown() override {
        page.reset();
        rtl::FormatSettings() = saved;
        vcl::UIResponder::Instance().Reset();
        CatalogFixture::TearDown();
    }

    using Actions = std::function<void(TfrmSQLServerMetadata&, vcl::FormDriver&)>;
    // Opens the form from the page for `schema` and acts on it while it is shown; closes it.
    TfrmSQLServerMetadata& Run(const std::string& schema, const Actions& actions = {}) {
        // The lambda holds this and reads server, loginName, loginPassword, geoMedia and epsg at
        // click time, so a test can change those members before calling Run; Server and Database
        // are given in other letter case than CreateDatabase used.
        page->setUp = [this, schema](TfrmSQLServerMetadata& f) {
            f.Server = server;
            f.User = loginName;
            f.Password = loginPassword;
            f.Database = "kataster";
            f.Schema = schema;
            f.Tolerance = 0.005;
            f.GeoMedia = geoMedia;
            f.EPSG_Pfad = epsg;
        };
        // actions is captured by reference, which holds only because the handler is removed before
        // Run returns; if the actions leave ModalResult at mrNone, btClose is clicked so ShowModal
        // returns.
        responder.SetModalHandler([&](vcl::TCustomForm& shown) {
            auto& f = static_cast<TfrmSQLServerMetadata&>(shown);
            vcl::FormDriver user(shown);
            if (actions) actions(f, user);
            if (f.ModalResult() == vcl::mrNone) user.Click("btClose");
        });
        vcl::FormDriver(*page).Click("btMetadata");
        // Removed so that a later modal form is not driven through a dangling reference to
        // actions.
        responder.SetModalHandler(nullptr);
        // The reference stays valid until the next Run replaces page->last or TearDown destroys
        // the page.
        return *page->last;
    }

    // The statements sent since the log was cleared, white space collapsed.
    static std::vector<std::string> Sent(const dac::Connection& con) {
        std::vector<std::string> r;
        for (const auto& s : con.Log()) r.push_back(dac::NormaliseStatement(s.sql));
        return r;
    }
    // The same with the parameters: "statement | name=value ...".
    static std::vector<std::string> SentWithParams(const dac::Connection& con) {
        std::vector<std::string> r;
        for (const auto& s : con.Log()) {
            std::string line = dac::NormaliseStatement(s.sql);
            // The separator appears only when there are parameters, e.g. "SELECT ... | t=roads
            // c=SHAPE", with the parameters in the log's order.
            if (!s.params.empty()) line += " |";
            for (const auto& [name, value] : s.params) line += " " + name + "=" + value;
            r.push_back(line);
        }
        return r;
    }

    // A feature table in `schema` with the given columns (SQLite definitions) and rows of
    // geometry bytes for its column SHAPE (an empty string stores null).
    void Table(const std::string& schema, const std::string& name, const std::string& columns,
               const std::vector<std::string>& shapes = {}, const std::string& shapeColumn = "SHAPE") {
        // The schema goes in unquoted and only the table name is quoted.
        const std::string table = schema + "." + dac::QuoteIdentifier(name);
        admin->ExecSQL("CREATE TABLE " + table + " (" + columns + ")");
        // Each entry inserts one row that fills only shapeColumn, so the other columns get their
        // defaults.
        for (const std::string& bytes : shapes) {
            dac::ParamList p;
            if (bytes == geo::kNoBytes)
                p.CreateParam("g").SetAsBytes({});
            else
                bytes.empty() ? p.CreateParam("g").Clear() : p.CreateParam("g").SetAsBytes(bytes);
            admin->ExecSQL(
                "INSERT INTO " + table + " (" + dac::QuoteIdentifier(shapeColumn) + ") VALUES (:g)", p);
        }
    }
    // dbo.GEOMETRY_COLUMNS as the form creates it, optionally without VERSION.
    void GeometryColumns(bool withVersion = true) {
        // withVersion false leaves out the VERSION column; the primary key over schema, table and
        // column makes a second Row for the same triple fail.
        admin->ExecSQL(
            std::string("CREATE TABLE dbo.GEOMETRY_COLUMNS (F_TABLE_CATALOG NVARCHAR(255), ") +
            "F_TABLE_SCHEMA SYSNAME not null, F_TABLE_NAME SYSNAME not null, F_GEOMETRY_COLUMN SYSNAME "
            "not null, GEOMETRY_TYPE NVARCHAR(30) not null, SRID INT not null default 0, QGIS_XMIN "
            "float, QGIS_YMIN float, QGIS_XMAX float, QGIS_YMAX float, QGIS_PKEY NVARCHAR(255), "
            "TOLERANCE float, " +
            (withVersion ? "VERSION INT, " : "") +
            "GEOM_AREA NVARCHAR(255), GEOM_LENGTH NVARCHAR(255), GEOM_XMIN NVARCHAR(255), GEOM_YMIN "
            "NVARCHAR(255), GEOM_XMAX NVARCHAR(255), GEOM_YMAX NVARCHAR(255), GDO_ORIENTATION "
            "NVARCHAR(255), GDO_TEXT NVARCHAR(255), GDO_ROTATION NVARCHAR(255), GDO_TEXT_FORMAT "
            "NVARCHAR(255), GDO_RASTER NVARCHAR(255), GDO_RASTER_FILE NVARCHAR(255), G_TABLE_CATALOG "
            "NVARCHAR(255), G_TABLE_SCHEMA NVARCHAR(255), G_TABLE_NAME NVARCHAR(255), STORAGE_TYPE INT, "
            "MAX_PPR INT, COORD_DIMENSION INT, CONSTRAINT PK_GEOMETRY_COLUMNS PRIMARY "
            "KEY(F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN))");
    }
    // bounds is pasted into the SQL as four comma-separated values for QGIS_XMIN to QGIS_YMAX;
    // GEOMETRY_TYPE is always 'GEOMETRY'.
    void Row(const std::string& schema, const std::string& table, const std::string& column, int srid,
             const std::string& bounds = "NULL, NULL, NULL, NULL") {
        dac::ParamList p;
        p.CreateParam("s").SetAsString(schema);
        p.CreateParam("t").SetAsString(table);
        p.CreateParam("c").SetAsString(column);
        p.CreateParam("r").SetAsInteger(srid);
        admin->ExecSQL("INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
                       "GEOMETRY_TYPE, SRID, QGIS_XMIN, QGIS_YMIN, QGIS_XMAX, QGIS_YMAX) VALUES (:s, :t, :c, "
                       "'GEOMETRY', :r, " +
                           bounds + ")",
                       p);
    }
    void LogTables(const std::string& schema) {
        admin->ExecSQL("CREATE TABLE " + schema + ".GM_ModifiedTables (ModifiedTableID INTEGER PRIMARY KEY)");
        admin->ExecSQL("CREATE TABLE " + schema +
                       ".GM_ModificationLog (ModificationNumber INTEGER PRIMARY KEY)");
    }
    // One row of dbo.GEOMETRY_COLUMNS as the server holds it, column by column as text
    // ("NULL" for null); empty when there is no such row.
    std::map<std::string, std::string> Stored(const std::string& table, const std::string& column = "SHAPE") {
        // Matches on table name and column only, not on schema, and reads the fields of the row
        // current after Open.
        dac::Query q(*admin);
        q.SQL().Add("SELECT * FROM dbo.GEOMETRY_COLUMNS WHERE F_TABLE_NAME = :t AND F_GEOMETRY_COLUMN = :c");
        q.ParamByName("t").SetAsString(table);
        q.ParamByName("c").SetAsString(column);
        q.Open();
        std::map<std::string, std::string> r;
        if (q.IsEmpty()) return r;
        for (std::size_t i = 0; i < q.FieldCount(); ++i)
            r[q.Fields(i).FieldName()] = q.Fields(i).IsNull() ? "NULL" : q.Fields(i).AsString();
        return r;
    }
    // Reads the first column of the first row as an integer, so sql should yield one value, as
    // SELECT COUNT(*) does.
    int64_t Count(const std::string& sql) {
        dac::Query q(*admin);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsLargeInt();
    }

    test::ServerStandIn stand;
    std::unique_ptr<server::ServerConnection> admin;
    vcl::FormPtr<PageForm> page;
    vcl::UIResponder& responder = vcl::UIResponder::Instance();
    std::string server = "srv\\gis";
    std::string loginName = "gis_user";
    std::string loginPassword = "Geheim!23";
    // Passed to the form as its GeoMedia property by Run.
    bool geoMedia = true;
    std::string epsg;
    rtl::TFormatSettings saved = rtl::FormatSettings();
};

} // namespace qz
