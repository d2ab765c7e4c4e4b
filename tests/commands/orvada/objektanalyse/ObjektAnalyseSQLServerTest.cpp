// The object analysis reading its pools and protocols from a SQL Server database over the
// stand-in: the statements as the command hands them to the database's "OpenRecordSet" and as
// the server receives them, the protocol items and the protocol ID that goes to the outside
// application.
#include "backends/sqlserver/SQLServer.h"
#include "commands/orvada/objektanalyse/OVGM_ObjektAnalyse.h"
#include "host/application/Application.h"
#include "host/outside/OutsideApplication.h"
#include "platform/ole/activation/Activation.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/backends/sqlserver/database/SQLServerFixture.h"
#include "tests/support/InProcessClass.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ::testing::ElementsAre;

// What the database was asked to open: the name (a statement here), the type and the options.
std::vector<std::string>& Opened() {
    static std::vector<std::string> opened;
    return opened;
}

class TJournalingSQLServer : public TSQLServer {
public:
    ole::ComPtr<gdo::GRecordset> OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                               const VARIANT& Options, const VARIANT& SpatialOp,
                                               const VARIANT& SpatialGeometryFilter,
                                               const VARIANT& GeometryFieldName) override {
        const auto number = [](const VARIANT& v) {
            return v.vt == VT_I4 ? std::to_string(v.lVal) : std::string("?");
        };
        Opened().push_back(Name + " (" + number(Type_) + ", " + number(Options) + ")");
        return TSQLServer::OpenRecordset(Name, Type_, Options, SpatialOp, SpatialGeometryFilter,
                                         GeometryFieldName);
    }
};

using JournalingFactory = InProcessFactory<TJournalingSQLServer>;

constexpr const char* kPoolSQL = "SELECT ID, BESCHREIBUNG, OBJEKTTYP from ORVADA_POOL";
constexpr const char* kProtokollSQL = "SELECT ID, NAME from ORVADA_PROT order by ID";

class ObjektAnalyseSQLServerTest : public SQLServerFixture {
protected:
    void SetUp() override {
        SQLServerFixture::SetUp();
        // The connection's database journals what it is asked to open; registered last, it
        // answers before any other in-process class of the data server.
        ASSERT_EQ(CoRegisterClassObject(QZGDO_TLB::SQLServer.clsid,
                                        ole::MakeComObject<JournalingFactory>()->GetUnknown(),
                                        CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
        registry::TRegistry reg(registry::HKey::ClassesRoot);
        ASSERT_TRUE(reg.OpenKey("\\QZGDO.SQLServer\\CLSID", true));
        reg.WriteString("", ole::GuidToString(QZGDO_TLB::SQLServer.clsid));
        Opened().clear();
        vcl::UIResponder::Instance().Reset();
        Standard();
        admin_->ExecSQL(
            "CREATE TABLE dbo.ORVADA_POOL (ID INT, BESCHREIBUNG NVARCHAR(50), OBJEKTTYP NVARCHAR(20))");
        admin_->ExecSQL("INSERT INTO dbo.ORVADA_POOL VALUES (7, 'Gebäude', 'GEB'), (2, 'Parzellen', 'GST')");
        admin_->ExecSQL("CREATE TABLE dbo.ORVADA_PROT (ID INT, NAME NVARCHAR(50))");
        admin_->ExecSQL("INSERT INTO dbo.ORVADA_PROT VALUES (12, 'B'), (3, 'A')");
        app_ = ole::MakeComObject<host::TGMApplication>();
        host::TGMDocument& doc = app_->OpenDocument();
        connection_ = doc.AddConnection({"Kataster", "QZGDO.SQLServer", "GIS", Connect(), 1, {}}, 1);
    }
    void TearDown() override {
        vcl::UIResponder::Instance().Reset();
        connection_.Reset();
        app_.Reset();
        CoRevokeClassObject(cookie_);
        SQLServerFixture::TearDown();
    }

    TSQLServer& Database() { return *dynamic_cast<TSQLServer*>(connection_->Database().get()); }

    // The statements of the server's log that read the temporal product's tables.
    std::vector<std::string> ServerStatements() {
        std::vector<std::string> shown;
        for (const std::string& s : Log(Database()))
            if (s.find("ORVADA_") != std::string::npos) shown.push_back(s);
        return shown;
    }

    std::vector<std::string> Outside() const {
        std::vector<std::string> lines;
        for (const std::string& l : app_->Journal()->Lines())
            if (l.rfind("outside: ", 0) == 0) lines.push_back(l.substr(9));
        return lines;
    }

    void Run(const std::function<void(vcl::FormDriver&)>& user) {
        host::OutsideScript outside;
        outside.entryCount = 4;
        host::InstallOutsideApplication(outside, app_->Journal());
        vcl::UIResponder::Instance().QueueModalHandler([user](vcl::TCustomForm& form) {
            vcl::FormDriver d(form);
            user(d);
        });
        auto command = ole::MakeComObject<TOVGM_ObjektAnalyse>();
        ASSERT_EQ(command->Initialize(static_cast<IDispatch*>(app_.get()), nullptr), S_OK);
        ASSERT_EQ(command->Activate(), S_OK);
        ASSERT_EQ(command->Terminate(), S_OK);
    }

    DWORD cookie_ = 0;
    ole::ComPtr<host::TGMApplication> app_;
    ole::ComPtr<host::TGMConnection> connection_;
};

TEST_F(ObjektAnalyseSQLServerTest, PoolsAndProtocolsAreReadWithTheTwoStatementsAndTheFirstProtocolIsPassed) {
    std::vector<std::string> pools, protocols;
    Run([&](vcl::FormDriver& d) {
        d.Pick("cbConnection", "Kataster");
        d.Pick("cbFeature", "PARCELS");
        d.Pick("cbField", "ID");
        d.Pick("cbOracleCon", "Kataster");
        pools = static_cast<vcl::TComboBox&>(*d.Form().FindControl("cbPool")).Items.Items();
        protocols = static_cast<vcl::TComboBox&>(*d.Form().FindControl("cbProtokoll")).Items.Items();
        d.Text("edStichtag", "01.01.2024");
        d.Focus("cbField");
        d.Click("btStart");
        d.Click("BitBtn2");
    });
    // Read when the dialog shows the first data-server connection and again when the user
    // picks it; the server receives the statement with its FROM part as the recordset puts it
    // back together.
    std::vector<std::string> opened;
    for (const std::string& o : Opened())
        if (o.find("ORVADA_") != std::string::npos) opened.push_back(o);
    const std::string pool = std::string(kPoolSQL) + " (4, 260)",
                      protocol = std::string(kProtokollSQL) + " (4, 260)";
    EXPECT_THAT(opened, ElementsAre(pool, protocol, pool, protocol));
    std::vector<std::string> received;
    for (const std::string& s : ServerStatements())
        if (s.rfind("SELECT ID", 0) == 0) received.push_back(s);
    const char* poolReceived = "SELECT ID, BESCHREIBUNG, OBJEKTTYP FROM  ORVADA_POOL";
    const char* protocolReceived = "SELECT ID, NAME FROM  ORVADA_PROT order by ID";
    EXPECT_THAT(received, ElementsAre(poolReceived, protocolReceived, poolReceived, protocolReceived));
    EXPECT_THAT(pools, ElementsAre("Gebäude", "Parzellen"));
    EXPECT_THAT(protocols, ElementsAre("03 A", "12 B"));
    const std::vector<std::string> calls = Outside();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ObjektAnalyse.DeleteProtocol(3) -> True"), calls.end());
    EXPECT_NE(
        std::find(
            calls.begin(), calls.end(),
            "ObjektAnalyse.AnalyseFeatureClass(\"PARCELS\", \"ID\", \"01.01.2024\", 7, 3, False, False, "
            "\"GEB\")"),
        calls.end());
}

} // namespace
} // namespace qz::test
