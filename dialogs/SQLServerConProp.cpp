/*
 * Collects the settings for a SQL Server connection in a form and turns them into a connect
 * string, a location and a server history kept in the registry. SetConnectInfo spreads a stored
 * connect string over the controls; the user then edits them. The server, database and schema
 * drop-downs load their lists on first opening, from the registry history, the server directory
 * and a query on the server's catalogue. The three Init flags are the shared state: a change of
 * server, user, password or database clears the flags of the lists that depend on it, so the next
 * opening reloads them. ValidateUserData is the final step: it checks the input, then writes
 * ConnectInfo, Location and the history.
 */
#include "dialogs/SQLServerConProp.h"

#include "backends/sqlserver/ConnectInfoSQLServer.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "dialogs/FormSQLServerMetadata.h"
#include "foundation/util/StringDatei.h"
#include "platform/dac/Query.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Paths.h"
#include "platform/server/ServerDirectory.h"
#include "platform/vcl/forms/Dialogs.h"

#include <vector>

namespace qz {

namespace {

// Indices into rgAuthentication's items, in the order the constructor assigns them.
constexpr int kWindowsAuthentication = 0;
constexpr int kSqlServerAuthentication = kWindowsAuthentication + 1;
// Shown in edTolerance whenever the connect string carries no tolerance.
constexpr double kDefaultTolerance = 0.01;
// Index 0 of rgDefGeomDim, "X Y".
constexpr int kDefaultGeomDim = 0;
// Key under HKEY_CURRENT_USER whose "EPSGFolder" value overrides the default EPSG folder.
constexpr const char* kEPSGFolderKey = "\\SOFTWARE\\Brendholt\\QZGDO";

// Splits at every separator and keeps empty fields, so "a||b" gives {"a", "", "b"}, a trailing
// separator adds a final empty field, and "" gives one empty field.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t sep = text.find(cServerListSeparator, start);
        fields.push_back(text.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (sep == std::string::npos) return fields;
        start = sep + 1;
    }
}

} // namespace

std::string UpdateServerList(const std::string& List, const std::string& Server) {
    // Whole entries only: a server that begins or ends another listed name (SRV and
    // SRV\INST) leaves that one alone.
    std::string list = Server;
    // An empty history is skipped because Fields("") would add one empty entry.
    if (!List.empty())
        for (const std::string& entry : Fields(List))
            if (entry != Server) list += cServerListSeparator + entry;
    list += cServerListSeparator;
    // Position 0 (the new server) is kept as it is; positions 1 to 9 are kept only when non-empty.
    // That leaves at most ten entries. Example: List "B|A|C" and Server "A" build "A|B|C|", and
    // the result is "A|B|C".
    std::string kept = HoleToken(list, cServerListSeparator, 0);
    for (int i = 1; i < cSQLServerListLength; ++i) {
        const std::string entry = HoleToken(list, cServerListSeparator, i);
        if (!entry.empty()) kept += cServerListSeparator + entry;
    }
    return kept;
}

TSQLServerConProp::TSQLServerConProp() : vcl::TForm("SQLServerConProp") {
    tsConnectInfo.Caption = "ConnectInfo";
    tsOptions.Caption = "Options";
    // The connection page is shown first.
    PageControl1.SetActivePage(&tsConnectInfo);
    rgAuthentication.Columns = 2;
    rgAuthentication.Items.Assign({"Windows Authentic.", "SQL Server Authentic."});
    // A new form starts with Windows authentication.
    rgAuthentication.SetItemIndex(kWindowsAuthentication);
    lbServer.Caption = "Server";
    cbServer.SetSorted(true);
    lbUser.Caption = "User/Pswd";
    edPassword.PasswordChar = U'*';
    lbDatabase.Caption = "Database";
    cbDatabase.SetSorted(true);
    lbSchema.Caption = "Schema";
    cbSchema.SetSorted(true);
    rgDefGeomDim.Caption = "default GeometryDim of new FeatureClasses";
    rgDefGeomDim.Columns = 4;
    rgDefGeomDim.Items.Assign({"X Y", "X Y Z", "X Y M", "X Y Z M"});
    rgDefGeomDim.SetItemIndex(kDefaultGeomDim);
    lbTolerance.Caption = "ArcTolerance";
    edTolerance.Kind = TEditKind::edkReal;
    btMetadata.Caption = "Check/Edit Metadata...";

    // Each handler runs on this form's own controls and state.
    rgAuthentication.OnClick = [this](vcl::TComponent&) { rgAuthenticationClick(); };
    cbServer.OnChange = [this](vcl::TComponent&) { cbServerChange(); };
    cbServer.OnDropDown = [this](vcl::TComponent&) { cbServerDropDown(); };
    edUser.OnChange = [this](vcl::TComponent&) { edUserChange(); };
    edPassword.OnChange = [this](vcl::TComponent&) { edPasswordChange(); };
    cbDatabase.OnChange = [this](vcl::TComponent&) { cbDatabaseChange(); };
    cbDatabase.OnDropDown = [this](vcl::TComponent&) { cbDatabaseDropDown(); };
    cbSchema.OnDropDown = [this](vcl::TComponent&) { cbSchemaDropDown(); };
    btMetadata.OnClick = [this](vcl::TComponent&) { btMetadataClick(); };

    // No list is loaded yet, so each first drop-down fills its list.
    FSchemaInit = FDatabaseInit = FServerInit = false;
    registry::TRegistry reg(registry::HKey::CurrentUser);
    // OpenKey with true creates the key when it is missing. When the value is absent the history
    // stays empty.
    if (reg.OpenKey(cSQLServerListKey, true) && reg.ValueExists(cSQLServerListValue))
        FSQLServerList = reg.ReadString(cSQLServerListValue);
}

bool TSQLServerConProp::SqlAuthentication() const {
    // Any index other than 0 counts as SQL Server authentication, including -1 (nothing selected).
    return rgAuthentication.ItemIndex() != kWindowsAuthentication;
}

bool TSQLServerConProp::CanConnect() const {
    // A server is always required; a user and password are required only under SQL Server
    // authentication.
    if (cbServer.Text().empty()) return false;
    return !SqlAuthentication() || (!edUser.Text().empty() && !edPassword.Text().empty());
}

void TSQLServerConProp::EnableLogin(bool on) {
    edUser.SetEnabled(on);
    edPassword.SetEnabled(on);
    lbUser.SetEnabled(on);
}

// Only FConnectInfo and the controls change; FLocation keeps its value.
void TSQLServerConProp::SetConnectInfo(const std::string& Value) {
    FConnectInfo = Value;
    const TConnectInfoSQLServer info = ReadConnectInfoSQLServer(Value);
    cbServer.SetText(info.Server);
    EnableLogin(true);
    // An empty user means Windows authentication. This matches ValidateUserData, which writes no
    // user under Windows authentication.
    if (info.User.empty()) {
        edUser.SetText({});
        edPassword.SetText({});
        EnableLogin(false);
        rgAuthentication.SetItemIndex(kWindowsAuthentication);
    } else {
        edUser.SetText(info.User);
        edPassword.SetText(info.Password);
        rgAuthentication.SetItemIndex(kSqlServerAuthentication);
    }
    cbDatabase.SetText(info.Database);
    // An empty schema shows as cSchemaDefault.
    cbSchema.SetText(info.Schema.empty() ? cSchemaDefault : info.Schema);
    edTolerance.SetText(rtl::FloatToStr(kDefaultTolerance));
    // The default tolerance stays unless the connect string carries one.
    if (!info.Tolerance.empty()) edTolerance.SetText(info.Tolerance);
    rgDefGeomDim.SetItemIndex(kDefaultGeomDim);
    if (!info.Dimension.empty())
        for (std::size_t i = 0; i < rgDefGeomDim.Items.Count(); ++i)
            if (rgDefGeomDim.Items[i] == info.Dimension) rgDefGeomDim.SetItemIndex(static_cast<int>(i));
}

void TSQLServerConProp::RestoreDefaults() {
    FConnectInfo.clear();
    FLocation.clear();
    cbServer.SetText({});
    edUser.SetText({});
    edPassword.SetText({});
    cbDatabase.SetText({});
    cbSchema.SetText(cSchemaDefault);
    edTolerance.SetText(rtl::FloatToStr(kDefaultTolerance));
    rgDefGeomDim.SetItemIndex(kDefaultGeomDim);
    rgAuthentication.SetItemIndex(kWindowsAuthentication);
    // The group was just set to Windows authentication, so the login fields end up disabled.
    EnableLogin(SqlAuthentication());
}

bool TSQLServerConProp::ValidateUserData() {
    // The checks run in order (login, server, database). The first failure is shown and nothing is
    // stored.
    if (SqlAuthentication() && (edUser.Text().empty() || edPassword.Text().empty())) {
        vcl::ShowMessage("User/Password not correct!");
        return false;
    }
    if (cbServer.Text().empty()) {
        vcl::ShowMessage("No server!");
        return false;
    }
    if (cbDatabase.Text().empty()) {
        vcl::ShowMessage("No datbase!");
        return false;
    }
    TConnectInfoSQLServer info;
    info.Server = cbServer.Text();
    // Under Windows authentication the user and password stay empty, so SetConnectInfo reads the
    // string back as Windows authentication.
    if (SqlAuthentication()) {
        info.User = edUser.Text();
        info.Password = edPassword.Text();
    }
    info.Database = cbDatabase.Text();
    info.Schema = cbSchema.Text();
    info.Tolerance = edTolerance.Text();
    // With no dimension selected (-1), Dimension stays empty and reads back as the default.
    if (const int dim = rgDefGeomDim.ItemIndex(); dim >= 0)
        info.Dimension = rgDefGeomDim.Items[static_cast<std::size_t>(dim)];
    // A value holding a separator would read back as other fields: refused, nothing kept.
    if (const std::string fault = ConnectInfoSQLServerFault(info); !fault.empty()) {
        vcl::ShowMessage(fault);
        return false;
    }
    // These are written only after every check has passed. If the registry key cannot be opened,
    // the history still changes in memory.
    FConnectInfo = WriteConnectInfoSQLServer(info);
    FLocation = LocationSQLServer(info);
    FSQLServerList = UpdateServerList(FSQLServerList, info.Server);
    registry::TRegistry reg(registry::HKey::CurrentUser);
    if (reg.OpenKey(cSQLServerListKey, true)) reg.WriteString(cSQLServerListValue, FSQLServerList);
    return true;
}

std::string TSQLServerConProp::EPSG_Folder() const {
    registry::TRegistry reg(registry::HKey::CurrentUser);
    if (reg.OpenKey(kEPSGFolderKey, true) && reg.ValueExists("EPSGFolder"))
        return reg.ReadString("EPSGFolder");
    // Without the registry value, "EPSG/" is appended to the folder rtl::LibraryFolder gives for
    // the address of UpdateServerList.
    return rtl::LibraryFolder(reinterpret_cast<const void*>(&UpdateServerList)) + "EPSG/";
}

void TSQLServerConProp::rgAuthenticationClick() {
    const bool on = SqlAuthentication();
    EnableLogin(on);
    // Switching to Windows authentication clears the user and password, so no hidden credentials
    // remain.
    if (!on) {
        edUser.SetText({});
        edPassword.SetText({});
    }
}

void TSQLServerConProp::cbServerChange() {
    // The database and schema lists depend on the server and the login, so both reload on their
    // next drop-down.
    FDatabaseInit = false;
    FSchemaInit = false;
}

void TSQLServerConProp::edUserChange() {
    FDatabaseInit = false;
    FSchemaInit = false;
}

void TSQLServerConProp::edPasswordChange() {
    FDatabaseInit = false;
    FSchemaInit = false;
}

void TSQLServerConProp::cbDatabaseChange() {
    // A new database makes the loaded schema list stale. The schema text returns to the default.
    FSchemaInit = false;
    cbSchema.SetText(cSchemaDefault);
}

void TSQLServerConProp::cbServerDropDown() {
    // The history list is loaded once per form and is not reloaded after ValidateUserData updates
    // FSQLServerList.
    if (!FServerInit) FillServers();
}

void TSQLServerConProp::cbDatabaseDropDown() {
    // With an incomplete login the list is left as it was.
    if (!FDatabaseInit && CanConnect()) FillDatabases();
}

void TSQLServerConProp::cbSchemaDropDown() {
    if (!FSchemaInit && CanConnect() && !cbDatabase.Text().empty()) FillSchemas();
}

void TSQLServerConProp::FillServers() {
    FServerInit = true;
    cbServer.Items.Clear();
    // Reads positions 0 to 9 of the history and skips empty ones.
    for (int i = 0; i < cSQLServerListLength; ++i)
        if (std::string entry = HoleToken(FSQLServerList, cServerListSeparator, i); !entry.empty())
            cbServer.Items.Add(std::move(entry));
}

server::ServerLogin TSQLServerConProp::Login(const std::string& database) const {
    // Certificate checks and encryption as the data server's settings have them, so a
    // check the user turned on holds wherever the password travels.
    ReadOrvadaSettings();
    // The options' third field is 0 here, while btMetadataClick passes GetSQLProvider().
    const TOrvadaSettings& ov = OrvadaSettings();
    server::ServerLogin login;
    login.server = cbServer.Text();
    login.database = database;
    login.options = server::ServerOptions{ov.cOV_SQLENCRYPT, ov.cOV_SQLTRUSTSERVER, 0};
    // Under Windows authentication, authentication, user and password keep ServerLogin's defaults.
    if (SqlAuthentication()) {
        login.authentication = server::ServerAuthentication::Server;
        login.user = edUser.Text();
        login.password = edPassword.Text();
    }
    return login;
}

void TSQLServerConProp::FillDatabases() {
    // The flag is set before the directory is asked, so a failed lookup is not repeated on the
    // next drop-down. A change of server, user or password re-arms it.
    FDatabaseInit = true;
    cbDatabase.Items.Clear();
    cbDatabase.SetText({});
    cbSchema.Items.Clear();
    // The schemas belong to the old database, so their list and text are cleared too.
    cbSchema.SetText({});
    // The server's database names; a server the directory does not know fails here,
    // naming it.
    const server::ServerDirectory servers;
    servers.ServerFolder(cbServer.Text());
    // Only the server name is used here; the user and password are not sent.
    for (std::string name : servers.Databases(cbServer.Text())) cbDatabase.Items.Add(std::move(name));
}

void TSQLServerConProp::FillSchemas() {
    // As in FillDatabases, the flag is set first, so a failed connection is not retried until the
    // database, server or login changes.
    FSchemaInit = true;
    cbSchema.Items.Clear();
    // These two entries are always offered. The combo is sorted, so they sort in with the schema
    // names.
    cbSchema.Items.Add(cSchemaDefault);
    cbSchema.Items.Add(cSchemaAll);
    server::ServerConnection con(Login(cbDatabase.Text()));
    con.Connect();
    dac::Query query(con);
    query.SQL().Add("SELECT distinct sys.schemas.name");
    query.SQL().Add(
        "FROM sys.all_objects join sys.schemas on (sys.schemas.schema_id = sys.all_objects.schema_id)");
    // Each distinct schema that owns at least one user table ('U') or view ('V') in the chosen
    // database.
    query.SQL().Add("where sys.all_objects.type = 'U' or sys.all_objects.type = 'V'");
    query.Open();
    for (; !query.Eof(); query.Next()) cbSchema.Items.Add(query.Fields(0).AsString());
    query.Close();
    // After loading, the schema returns to the default.
    cbSchema.SetText(cSchemaDefault);
}

void TSQLServerConProp::btMetadataClick() {
    auto form = vcl::CreateForm<TfrmSQLServerMetadata>();
    // Validation also writes ConnectInfo, Location and the registry history, even if the metadata
    // form is then closed without changes.
    if (!ValidateUserData()) return;
    form->Server = cbServer.Text();
    form->User = SqlAuthentication() ? edUser.Text() : std::string();
    form->Password = SqlAuthentication() ? edPassword.Text() : std::string();
    form->Database = cbDatabase.Text();
    form->Schema = cbSchema.Text();
    // The tolerance text is converted to a number here.
    form->Tolerance = rtl::StrToFloat(edTolerance.Text());
    form->GeoMedia = true;
    form->EPSG_Pfad = EPSG_Folder();
    ReadOrvadaSettings();
    const TOrvadaSettings& ov = OrvadaSettings();
    form->ConnectOptions = server::ServerOptions{ov.cOV_SQLENCRYPT, ov.cOV_SQLTRUSTSERVER, GetSQLProvider()};
    form->ShowModal();
}

} // namespace qz
