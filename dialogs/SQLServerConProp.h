#pragma once
// TSQLServerConProp: the connection page of the "QZ SQLServer" data-server entry. The user
// picks the server (from a history of the last ten), the authentication, user and password,
// a database and a schema from the server's lists, an arc tolerance and the dimension of
// new feature classes; the page turns them into the connect string and the location that
// GeoMedia stores, and opens the metadata form. The ActiveX frame around it (type-library
// members, events, registration) is separate; this is the form and its behaviour.
#include "dialogs/EditVant.h"
#include "platform/server/ServerConnection.h"
#include "platform/vcl/controls/ComCtrls.h"
#include "platform/vcl/controls/ExtCtrls.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <string>

namespace qz {

// The history's key and value under HKEY_CURRENT_USER.
inline constexpr const char* cSQLServerListKey = "\\SOFTWARE\\Brendholt\\Orvada\\Diverses";
inline constexpr const char* cSQLServerListValue = "cOV_SQLServerList";
inline constexpr int cSQLServerListLength = 10;

// The history with server S put first: every entry equal to S (whole entries, letter case
// counting) taken out, S put in front, then S and the non-empty ones of the next nine
// positions kept, joined by "|".
std::string UpdateServerList(const std::string& List, const std::string& Server);

class TSQLServerConProp : public vcl::TForm {
public:
    TSQLServerConProp();

    vcl::TPageControl PageControl1{*this, "PageControl1"};
    vcl::TTabSheet tsConnectInfo{PageControl1, "tsConnectInfo"};
    vcl::TTabSheet tsOptions{PageControl1, "tsOptions"};
    vcl::TRadioGroup rgAuthentication{tsConnectInfo, "rgAuthentication"};
    vcl::TLabel lbServer{tsConnectInfo, "lbServer"};
    vcl::TComboBox cbServer{tsConnectInfo, "cbServer"};
    vcl::TLabel lbUser{tsConnectInfo, "lbUser"};
    TEditVant edUser{tsConnectInfo, "edUser"};
    TEditVant edPassword{tsConnectInfo, "edPassword"};
    vcl::TLabel lbDatabase{tsConnectInfo, "lbDatabase"};
    vcl::TComboBox cbDatabase{tsConnectInfo, "cbDatabase"};
    vcl::TLabel lbSchema{tsConnectInfo, "lbSchema"};
    vcl::TComboBox cbSchema{tsConnectInfo, "cbSchema"};
    vcl::TButton btMetadata{tsConnectInfo, "btMetadata"};
    vcl::TRadioGroup rgDefGeomDim{tsOptions, "rgDefGeomDim"};
    vcl::TLabel lbTolerance{tsOptions, "lbTolerance"};
    TEditVant edTolerance{tsOptions, "edTolerance"};

    // The control's members.
    const std::string& ConnectionType() const { return FConnectionType; }
    void SetConnectionType(std::string Value) { FConnectionType = std::move(Value); }
    const std::string& AuxiliaryPath() const { return FAuxiliaryPath; }
    void SetAuxiliaryPath(std::string Value) { FAuxiliaryPath = std::move(Value); }
    const std::string& ConnectInfo() const { return FConnectInfo; }
    void SetConnectInfo(const std::string& Value);
    const std::string& Location() const { return FLocation; }
    void SetLocation(std::string Value) { FLocation = std::move(Value); }
    void RestoreDefaults();
    void StoreDefaults() {}
    // Checks the input; when it holds, builds ConnectInfo and Location and puts the server
    // first in the history, which is written to the registry.
    bool ValidateUserData();
    // The folder of the EPSG*.CSF catalogue handed to the metadata form.
    std::string EPSG_Folder() const;

    const std::string& ServerList() const { return FSQLServerList; }

    // Handlers bound in the form.
    void rgAuthenticationClick();
    void cbServerChange();
    void cbServerDropDown();
    void edUserChange();
    void edPasswordChange();
    void cbDatabaseChange();
    void cbDatabaseDropDown();
    void cbSchemaDropDown();
    void btMetadataClick();

private:
    bool SqlAuthentication() const;
    bool CanConnect() const;
    void EnableLogin(bool on);
    server::ServerLogin Login(const std::string& database) const;
    void FillServers();
    void FillDatabases();
    void FillSchemas();

    std::string FSQLServerList;
    std::string FConnectionType;
    std::string FConnectInfo;
    std::string FAuxiliaryPath;
    std::string FLocation;
    bool FSchemaInit = false;
    bool FDatabaseInit = false;
    bool FServerInit = false;
};

} // namespace qz
