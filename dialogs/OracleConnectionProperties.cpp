/*
 * Drives the Oracle connection form. SetConnectInfo parses a connect string into the fields, and
 * ValidateUserData checks the fields and writes ConnectInfo and Location back. The drop-downs fill
 * their lists on demand. Hosts are loaded once per form. The schema list stays cached while
 * FSchemaInit is set, and any edit of host, user or password clears that flag, so the next
 * drop-down queries again with the new login.
 */
#include "dialogs/OracleConnectionProperties.h"

#include "backends/oracle/ConnectInfoOracle.h"
#include "backends/sqlserver/ConnectInfoSQLServer.h"
#include "dialogs/TnsNames.h"
#include "platform/dac/Query.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/vcl/forms/Dialogs.h"

namespace qz {

// The parameters come as User, Password, Host, but the braces fill OracleLogin in Host, User,
// Password order.
server::OracleLogin OracleSessionLogin(const std::string& User, const std::string& Password,
                                       const std::string& Host) {
    return server::OracleLogin{Host, User, Password};
}

TOracleConnectionProperties::TOracleConnectionProperties() : vcl::TForm("OracleConnectionProperties") {
    lbHost.Caption = "Host:";
    lbUser.Caption = "Username:";
    lbPassword.Caption = "Password:";
    edPassword.PasswordChar = U'*';
    lbSchema.Caption = "Schema";
    SetActiveControl(&edUser);

    cbHost.OnChange = [this](vcl::TComponent&) { cbHostChange(); };
    cbHost.OnDropDown = [this](vcl::TComponent&) { cbHostDropDown(); };
    edUser.OnChange = [this](vcl::TComponent&) { edUserChange(); };
    edPassword.OnChange = [this](vcl::TComponent&) { edPasswordChange(); };
    cbSchema.OnDropDown = [this](vcl::TComponent&) { cbSchemaDropDown(); };
    FSchemaInit = FHostInit = false;
}

// Only the MDSYS ProgID disables the schema; any other value, the empty string included, enables
// it.
void TOracleConnectionProperties::SetConnectionType(std::string Value) {
    FConnectionType = std::move(Value);
    const bool schemas = FConnectionType != cOracleMDSYSProgID;
    cbSchema.SetEnabled(schemas);
    lbSchema.SetEnabled(schemas);
}

// FConnectInfo keeps the string exactly as given, while an empty parsed schema is shown as
// cSchemaDefault.
void TOracleConnectionProperties::SetConnectInfo(const std::string& Value) {
    FConnectInfo = Value;
    // Read as the data server reads it: a password may hold "/", a host "db:1521/orcl".
    const TConnectInfoOracle info = ReadConnectInfoOracle(Value);
    edUser.SetText(info.User);
    edPassword.SetText(info.Password);
    cbHost.SetText(info.Host);
    cbSchema.SetText(info.Schema.empty() ? cSchemaDefault : info.Schema);
}

// ConnectionType, AuxiliaryPath and any host or schema list already filled are left as they are.
void TOracleConnectionProperties::RestoreDefaults() {
    FConnectInfo.clear();
    FLocation.clear();
    edUser.SetText({});
    edPassword.SetText({});
    cbHost.SetText({});
    cbSchema.SetText(cSchemaDefault);
}

bool TOracleConnectionProperties::ValidateUserData() {
    bool valid = true;
    // A user without a password, or a password without a user, is refused; both empty passes.
    if (edUser.Text().empty() != edPassword.Text().empty()) {
        vcl::ShowMessage("User/Password not correct!");
        valid = false;
    }
    // Only the first failed check shows a message, and the separator fault below is shown only if
    // no earlier message was.
    if (valid && cbHost.Text().empty()) {
        vcl::ShowMessage("No host was entered!");
        valid = false;
    }
    TConnectInfoOracle info{edUser.Text(), edPassword.Text(), cbHost.Text(), cbSchema.Text()};
    // A schema that equals cSchemaDefault once upper-cased is stored empty, and SetConnectInfo
    // shows it again as cSchemaDefault.
    if (rtl::AnsiUpperCase(info.Schema) == cSchemaDefault) info.Schema.clear();
    // A value holding a separator would read back as other fields: refused, nothing rebuilt.
    if (const std::string fault = ConnectInfoOracleFault(info); !fault.empty()) {
        if (valid) vcl::ShowMessage(fault);
        return false;
    }
    FConnectInfo = WriteConnectInfoOracle(info);
    FLocation = LocationOracle(info);
    return valid;
}

void TOracleConnectionProperties::cbHostChange() {
    FSchemaInit = false;
}

void TOracleConnectionProperties::edUserChange() {
    FSchemaInit = false;
}

void TOracleConnectionProperties::edPasswordChange() {
    FSchemaInit = false;
}

void TOracleConnectionProperties::cbHostDropDown() {
    if (!FHostInit) FillHosts();
}

// Without a host nothing is queried; an empty user and password are passed on as they are.
void TOracleConnectionProperties::cbSchemaDropDown() {
    if (!cbHost.Text().empty() && !FSchemaInit) FillOracleSchemas();
}

void TOracleConnectionProperties::FillHosts() {
    // The flag is set before loading, so a failed load is not retried on later drop-downs.
    FHostInit = true;
    cbHost.Items.Clear();
    for (std::string alias : TnsNamesAliasesFromEnvironment()) cbHost.Items.Add(std::move(alias));
}

void TOracleConnectionProperties::FillOracleSchemas() {
    // The flag is set first, as in FillHosts. If the connect or the query throws, the list holds
    // only cSchemaDefault until a field edit clears the flag.
    FSchemaInit = true;
    cbSchema.Items.Clear();
    cbSchema.Items.Add(cSchemaDefault);
    cbSchema.SetText(cSchemaDefault);
    server::OracleConnection session(OracleSessionLogin(edUser.Text(), edPassword.Text(), cbHost.Text()));
    session.Connect();
    dac::Query query(session);
    // Lists the owners of a table or view named GALIASTABLE. UNION drops an owner that has both,
    // and order by 1 sorts the owners.
    query.SQL().Add("Select distinct(owner) from all_tables where table_name = 'GALIASTABLE'");
    query.SQL().Add("union select distinct(owner) from all_views where view_name = 'GALIASTABLE'");
    query.SQL().Add("order by 1");
    query.Open();
    for (; !query.Eof(); query.Next()) cbSchema.Items.Add(query.Fields(0).AsString());
}

} // namespace qz
