#pragma once
// TOracleConnectionProperties: the connection page of the data server's three Oracle
// entries. The user enters host, user name and password and picks a schema that holds
// GeoMedia metadata; the page builds the Oracle connect string and the location text.
// Hosts are offered from the Oracle client's net service names (tnsnames.ora). The ActiveX
// frame around it is separate; this is the form and its behaviour.
#include "dialogs/EditVant.h"
#include "platform/server/OracleConnection.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <string>

namespace qz {

// The data server's MDSYS entry: its schema comes from the login, so the page offers none.
inline constexpr const char* cOracleMDSYSProgID = "QZGDO.OracleMDSYS";

// How the page's schema list reaches the server: a session of the Oracle role for the host,
// as the data server's own sessions are.
server::OracleLogin OracleSessionLogin(const std::string& User, const std::string& Password,
                                       const std::string& Host);

class TOracleConnectionProperties : public vcl::TForm {
public:
    TOracleConnectionProperties();

    // In tab order.
    vcl::TLabel lbUser{*this, "lbUser"};
    TEditVant edUser{*this, "edUser"};
    vcl::TLabel lbPassword{*this, "lbPassword"};
    TEditVant edPassword{*this, "edPassword"};
    vcl::TLabel lbSchema{*this, "lbSchema"};
    vcl::TComboBox cbSchema{*this, "cbSchema"};
    vcl::TLabel lbHost{*this, "lbHost"};
    vcl::TComboBox cbHost{*this, "cbHost"};

    // The control's members.
    const std::string& ConnectionType() const { return FConnectionType; }
    void SetConnectionType(std::string Value);
    const std::string& AuxiliaryPath() const { return FAuxiliaryPath; }
    void SetAuxiliaryPath(std::string Value) { FAuxiliaryPath = std::move(Value); }
    const std::string& ConnectInfo() const { return FConnectInfo; }
    void SetConnectInfo(const std::string& Value);
    const std::string& Location() const { return FLocation; }
    void SetLocation(std::string Value) { FLocation = std::move(Value); }
    void RestoreDefaults();
    void StoreDefaults() {}
    // Checks the input and rebuilds ConnectInfo and Location, also when a check failed,
    // unless a value holds a separator that would make it read back differently.
    bool ValidateUserData();

    // Handlers bound in the form.
    void cbHostChange();
    void cbHostDropDown();
    void edUserChange();
    void edPasswordChange();
    void cbSchemaDropDown();

private:
    void FillHosts();
    void FillOracleSchemas();

    std::string FConnectionType;
    std::string FConnectInfo;
    std::string FAuxiliaryPath;
    std::string FLocation;
    bool FSchemaInit = false;
    bool FHostInit = false;
};

} // namespace qz
