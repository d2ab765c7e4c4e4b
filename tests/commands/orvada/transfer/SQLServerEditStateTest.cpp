// The attribute display and the time reference on a connection of the SQL Server data server
// over its stand-in, with an edit running as the start-edit command leaves it (the editing
// flag set, "TransactionEdit" and a transaction begun on the connection's database): the bind
// token handed over, and "Uncommited" marked only with transaction editing on, an edit
// running and the outside application reporting changed data.
#include "backends/geopackage/GeoPackage.h"
#include "commands/orvada/outside/OVKomponenten.h"
#include "commands/orvada/outside/WaitForCallback.h"
#include "commands/orvada/transfer/OVGM_UebertrageAuswahl.h"
#include "commands/orvada/transfer/OVGM_ZeigeAttribute.h"
#include "commands/orvada/transfer/OV_Zeitbezug.h"
#include "host/application/Application.h"
#include "host/application/SelectSet.h"
#include "host/application/Windows.h"
#include "host/outside/OutsideApplication.h"
#include "platform/ole/activation/Activation.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/backends/sqlserver/database/SQLServerFixture.h"
#include "tests/support/InProcessClass.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace qz::test {
namespace {

using ::testing::HasSubstr;

// The data server's SQL Server class, known to this process by its ProgID as the host knows it.
void RegisterSQLServerInProcess() {
    // ASSERT_TRUE inside this void helper ends only the helper on failure, so the calling SetUp
    // keeps running and the failure still marks the test.
    ASSERT_TRUE(RegisterInProcess<TSQLServer>(QZGDO_TLB::SQLServer.clsid, "QZGDO.SQLServer"));
}

// One row of the parameter table. transactionEdit is handed to the fixture before its SetUp.
// editRunning decides whether StartEdit runs between Initialize and Activate. The last three
// fields are what Expect and the tests check afterwards.
struct EditCase {
    const char* name;
    bool transactionEdit;
    bool editRunning;
    // The state the scripted callback reports after one poll, as set in each test through
    // script.callback = {{c.state, 1}}.
    LONG state;
    bool token;      // a bind token is handed over
    bool readOnly;   // the last SetReadOnly
    bool uncommited; // the database holds uncommitted changes afterwards
};
// Lets gtest print a failing case by its name instead of by the struct's bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case sets up a fresh SQL Server fixture with two PARCELS rows and their identifier record,
// plus an application whose document holds one connection named "Kataster" over the in-process SQL
// Server class.
class EditStateTest : public SQLServerFixture, public ::testing::WithParamInterface<EditCase> {
protected:
    void SetUp() override {
        // transactionEdit_ belongs to SQLServerFixture and is filled from the case before that
        // fixture's own SetUp runs.
        transactionEdit_ = GetParam().transactionEdit;
        SQLServerFixture::SetUp();
        RegisterSQLServerInProcess();
        // The callback poll interval is process-wide, so it is shortened here to keep the waits
        // quick, and TearDown puts back 500 ms.
        WaitForCallbackInterval() = std::chrono::milliseconds(1);
        // Clears answers and recorded messages left by an earlier test, since the test bodies
        // check that no message was shown.
        vcl::UIResponder::Instance().Reset();
        Standard();
        // Exactly two rows, matching the two records SelectAll walks over.
        admin_->ExecSQL("INSERT INTO dbo.PARCELS (NAME) VALUES ('a'), ('b')");
        // Links dbo.PARCELS to 'Orvada_View/PARCELS_H'; the attribute display test expects
        // SetTableName("PARCELS_H"), the part after the '/'.
        admin_->ExecSQL(
            "INSERT INTO OV_System.Orvada_Kennung VALUES ('dbo', 'PARCELS', 'Orvada_View/PARCELS_H')");
        app = ole::MakeComObject<host::TGMApplication>();
        host::TGMDocument& doc = app->OpenDocument();
        connection = doc.AddConnection({"Kataster", "QZGDO.SQLServer", "GIS", Connect(), 1, {}}, 1);
    }
    void TearDown() override {
        // The edit flag is process-wide and StartEdit sets it, so it is cleared here for the next
        // case whose edit is not running.
        EditTransactionRunning() = false;
        vcl::UIResponder::Instance().Reset();
        WaitForCallbackInterval() = std::chrono::milliseconds(500);
        // The connection and the application are released before the base teardown runs.
        connection.Reset();
        app.Reset();
        SQLServerFixture::TearDown();
    }

    // Relies on the connection's database being the TSQLServer registered in SetUp; Uncommited and
    // the statement log in Expect go through it.
    TSQLServer& Database() { return *dynamic_cast<TSQLServer*>(connection->Database().get()); }

    // As the start-edit command leaves the connection: the flag, then "TransactionEdit" and
    // a transaction.
    void StartEdit() {
        EditTransactionRunning() = true;
        const auto properties = DatabasePropertySet(*connection);
        LONG status = 0;
        // The status returned by SetPropertyValue is not checked; only the HRESULT goes through
        // OleCheck.
        ole::OleCheck(properties->raw_SetPropertyValue(ole::Bstr("TransactionEdit").get(),
                                                       ole::Variant::FromBool(true), &status));
        // Without this open transaction the database can hold no uncommitted change, so
        // Uncommited() could not turn true.
        ole::OleCheck(connection->Database()->raw_BeginTrans());
    }

    // Opens a pipe on PARCELS and appends the first two records, by bookmark, to the document's
    // select set as geometry objects.
    void SelectAll() {
        ole::ComPtr<IDispatch> made;
        ole::OleCheck(connection->raw_CreateOriginatingPipe(made.out()));
        auto pipe = made.As<gmapi::OriginatingPipe>();
        ole::OleCheck(pipe->put_Table(ole::Bstr("PARCELS").get()));
        ole::ComPtr<gdo::GRecordset> rs;
        ole::OleCheck(pipe->get_OutputRecordset(rs.out()));
        app->OpenMapWindow();
        ole::OleCheck(rs->raw_MoveFirst());
        // Two passes, one per row inserted in SetUp; a third row would be left out of the
        // selection.
        for (int i = 0; i < 2; ++i) {
            ole::Variant bookmark;
            ole::OleCheck(rs->get_Bookmark(&bookmark));
            app->Document()->SelectSet()->Append(ole::MakeComObject<host::TRecordObject>(
                gmapi::kGeometryObject, ole::ComPtr<IDispatch>(rs.get()), bookmark));
            ole::OleCheck(rs->raw_MoveNext());
        }
    }

    // Asks the database whether it holds uncommitted changes; any non-zero VARIANT_BOOL counts as
    // true.
    bool Uncommited() {
        VARIANT_BOOL v = VARIANT_FALSE;
        ole::OleCheck(Database().raw_Uncommited(&v));
        return v != VARIANT_FALSE;
    }

    // Keeps the journal lines that start with "outside: " followed by prefix, and cuts the 9
    // characters of "outside: ", so "outside: Zeitbezug.SetConnection(...)" comes back as
    // "Zeitbezug.SetConnection(...)".
    std::vector<std::string> Outside(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& l : app->Journal()->Lines())
            if (l.rfind("outside: " + prefix, 0) == 0) lines.push_back(l.substr(9));
        return lines;
    }

    // A failed ASSERT_EQ here returns only from Run; the calling test continues to its own checks.
    template <class T> void Run() {
        auto command = ole::MakeComObject<T>();
        ASSERT_EQ(command->Initialize(static_cast<IDispatch*>(app.get()), nullptr), S_OK);
        if (GetParam().editRunning) StartEdit(); // after the settings were read, as at run time
        ASSERT_EQ(command->Activate(), S_OK);
        ASSERT_EQ(command->Terminate(), S_OK);
    }

    // With a token expected, exactly one SetBindToken carrying "tok-…" and the sp_getbindtoken
    // batch in the database log. Otherwise every SetBindToken call, if there is any, passes an
    // empty string. Both branches then check the uncommitted state and that the password never
    // reaches the journal.
    void Expect(const std::string& component) {
        const EditCase& c = GetParam();
        const std::vector<std::string> tokens = Outside(component + ".SetBindToken");
        if (c.token) {
            ASSERT_EQ(tokens.size(), 1u);
            EXPECT_THAT(tokens[0], HasSubstr("(\"tok-"));
            const std::vector<std::string> log = Log(Database());
            EXPECT_NE(std::find(log.begin(), log.end(),
                                "DECLARE @bind_token varchar(255)\n"
                                "EXECUTE sp_getbindtoken @bind_token OUTPUT\n"
                                "SELECT @bind_token AS Token"),
                      log.end());
        } else {
            // Zero calls also pass here, so a case without a token does not require SetBindToken
            // to be called at all.
            for (const std::string& t : tokens) EXPECT_EQ(t, component + ".SetBindToken(\"\")");
        }
        EXPECT_EQ(Uncommited(), c.uncommited);
        // The whole journal is printed into one string and searched, so the password may not
        // appear in any line.
        EXPECT_THAT(::testing::PrintToString(app->Journal()->Lines()), ::testing::Not(HasSubstr(kPassword)));
    }

    ole::ComPtr<host::TGMApplication> app;
    ole::ComPtr<host::TGMConnection> connection;
};

TEST_P(EditStateTest, TheAttributeDisplayHandsOverTheRunningEdit) {
    const EditCase& c = GetParam();
    SelectAll();
    host::OutsideScript script;
    script.callback = {{c.state, 1}};
    host::InstallOutsideApplication(script, app->Journal());
    Run<TOVGM_ZeigeAttribute>();
    // No message box of any kind is allowed, error boxes included.
    EXPECT_TRUE(vcl::UIResponder::Instance().Messages().empty());
    EXPECT_EQ(Outside("ZeigeAttribute.SetTableName"),
              std::vector<std::string>{"ZeigeAttribute.SetTableName(\"PARCELS_H\")"});
    const std::vector<std::string> readOnly = Outside("ZeigeAttribute.SetReadOnly");
    // Asserted first so back() below is never taken on an empty vector.
    ASSERT_FALSE(readOnly.empty());
    // Only the last SetReadOnly counts, because under transaction editing an earlier
    // SetReadOnly(False) precedes it.
    EXPECT_EQ(readOnly.back(),
              std::string("ZeigeAttribute.SetReadOnly(") + (c.readOnly ? "True" : "False") + ")");
    Expect("ZeigeAttribute");
}

// Needs no selection. The time reference hands over its connection in a single SetConnection call
// that carries the bind token as its last argument.
TEST_P(EditStateTest, TheTimeReferenceHandsOverTheRunningEdit) {
    const EditCase& c = GetParam();
    host::OutsideScript script;
    script.callback = {{c.state, 1}};
    host::InstallOutsideApplication(script, app->Journal());
    Run<TOV_Zeitbezug>();
    const std::vector<std::string> set = Outside("Zeitbezug.SetConnection");
    ASSERT_EQ(set.size(), 1u);
    // User, masked password, host, empty schema and database GIS, in that order.
    EXPECT_THAT(set[0], HasSubstr("(\"gis_user\", ***, \"SRV\\INST\", \"\", \"GIS\", \""));
    // the server keeps a token only for transactions begun under transaction editing
    EXPECT_THAT(set[0], c.token ? HasSubstr("\"tok-") : HasSubstr("\"\")"));
    EXPECT_EQ(Uncommited(), c.uncommited);
}

// A token is expected only with transaction editing on and an edit running. Read-only holds only
// with editing on and no edit running. Uncommitted changes remain only in EditingOnRunningState2,
// where state 2 is reported under a running edit.
INSTANTIATE_TEST_SUITE_P(
    States, EditStateTest,
    ::testing::Values(EditCase{"EditingOffState2", false, false, 2, false, false, false},
                      EditCase{"EditingOffRunningState2", false, true, 2, false, false, false},
                      EditCase{"EditingOnIdleState1", true, false, 1, false, true, false},
                      EditCase{"EditingOnIdleState2", true, false, 2, false, true, false},
                      EditCase{"EditingOnRunningState1", true, true, 1, true, false, false},
                      EditCase{"EditingOnRunningState2", true, true, 2, true, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A selection in a GeoPackage layer linked by the user to the SQL Server feature class: keys
// joined by ',', OBJEKT and NUMMER values by '|', in entries of 500, with the SQL Server
// connection's credentials.
class GeoPackageTransferTest : public SQLServerFixture {
protected:
    // Both in-process classes are registered, because the test opens one connection of each kind.
    void SetUp() override {
        SQLServerFixture::SetUp();
        RegisterSQLServerInProcess();
        ASSERT_TRUE(RegisterInProcess<TGeoPackage>(QZGDO_TLB::GeoPackage.clsid, "QZGDO.GeoPackage"));
        vcl::UIResponder::Instance().Reset();
        Standard();
    }
    void TearDown() override {
        vcl::UIResponder::Instance().Reset();
        SQLServerFixture::TearDown();
    }
    GPFolder folder;
};

TEST_F(GeoPackageTransferTest, ObjectAndNumberValuesGoAlongJoinedByBar) {
    const std::string gpkg = folder.Dir() + "auswahl.gpkg";
    std::string csv = "WKT,NR,OBJEKT,NUMMER\n";
    // 501 rows, one more than an entry holds: row i gets point (i 1), NR i, OBJEKT "O"+i and
    // NUMMER 1000+i, so row 501 is "POINT (501 1)",501,O501,1501.
    for (int i = 1; i <= 501; ++i)
        csv += "\"POINT (" + std::to_string(i) + " 1)\"," + std::to_string(i) + ",O" + std::to_string(i) +
               "," + std::to_string(1000 + i) + "\n";
    folder.AddLayer(gpkg, "auswahl", csv);
    auto app = ole::MakeComObject<host::TGMApplication>();
    host::TGMDocument& doc = app->OpenDocument();
    doc.AddConnection({"Kataster", "QZGDO.SQLServer", "GIS", Connect(), 1, {}}, 1);
    auto gp = doc.AddConnection({"Ablage", "QZGDO.GeoPackage", gpkg, "", 1, {}}, 1);
    // An empty script: the transfer never polls a callback, so none is scripted.
    host::InstallOutsideApplication({}, app->Journal());

    ole::ComPtr<IDispatch> made;
    ole::OleCheck(gp->raw_CreateOriginatingPipe(made.out()));
    auto pipe = made.As<gmapi::OriginatingPipe>();
    ole::OleCheck(pipe->put_Table(ole::Bstr("auswahl").get()));
    ole::ComPtr<gdo::GRecordset> rs;
    ole::OleCheck(pipe->get_OutputRecordset(rs.out()));
    app->OpenMapWindow();
    ole::OleCheck(rs->raw_MoveFirst());
    VARIANT_BOOL eof = VARIANT_FALSE;
    // Walks to EOF, so all 501 records end up in the select set.
    for (ole::OleCheck(rs->get_EOF(&eof)); !eof; ole::OleCheck(rs->get_EOF(&eof))) {
        ole::Variant bookmark;
        ole::OleCheck(rs->get_Bookmark(&bookmark));
        doc.SelectSet()->Append(ole::MakeComObject<host::TRecordObject>(
            gmapi::kGeometryObject, ole::ComPtr<IDispatch>(rs.get()), bookmark));
        ole::OleCheck(rs->raw_MoveNext());
    }

    // Answers the question about automatic link parameters with No, so the user-defined dialog
    // opens and the handler below fills it in.
    vcl::UIResponder::Instance().QueueAnswer(vcl::mrNo);
    vcl::UIResponder::Instance().QueueModalHandler([](vcl::TCustomForm& form) {
        vcl::FormDriver d(form);
        d.Pick("cbGMFieldName", "NR");
        d.Pick("cbGMObjectField", "OBJEKT");
        d.Pick("cbGMNummerField", "NUMMER");
        d.Pick("cbConnection", "Kataster");
        d.Pick("cbFeatureName", "PARCELS");
        d.Pick("cbKeyField", "ID");
        d.Click("btOK");
    });
    auto command = ole::MakeComObject<TOVGM_UebertrageAuswahl>();
    ASSERT_EQ(command->Initialize(static_cast<IDispatch*>(app.get()), nullptr), S_OK);
    ASSERT_EQ(command->Activate(), S_OK);
    ASSERT_EQ(command->Terminate(), S_OK);
    // The one message is the question answered above; on failure the last message's text is
    // printed.
    ASSERT_EQ(vcl::UIResponder::Instance().Messages().size(), 1u)
        << vcl::UIResponder::Instance().Messages().back().text;

    std::vector<std::string> lines;
    for (const std::string& l : app->Journal()->Lines())
        if (l.rfind("outside: ", 0) == 0) lines.push_back(l.substr(9));
    // Builds a quoted argument list: list(1, 3, "O", 0, '|') gives ("O1|O2|O3") and list(501, 501,
    // "", 1000, '|') gives ("1501").
    const auto list = [](int from, int to, const std::string& prefix, int offset, char sep) {
        std::string s;
        for (int i = from; i <= to; ++i)
            s += (i > from ? std::string(1, sep) : "") + prefix + std::to_string(offset + i);
        return "(\"" + s + "\")";
    };
    // Credentials come first with the password masked, then SetTableName("") because the link is
    // user-defined. Each value kind follows in two entries, 500 values and then 1. No SetCallback
    // appears, because the transfer does not wait.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "UebertrageAuswahl.Reset()",
                         "UebertrageAuswahl.SetFormFlag(False)",
                         "UebertrageAuswahl.UserName(\"gis_user\")",
                         "UebertrageAuswahl.Password(***)",
                         "UebertrageAuswahl.Host(\"SRV\\INST\")",
                         "UebertrageAuswahl.Schema(\"\")",
                         "UebertrageAuswahl.Database(\"GIS\")",
                         "UebertrageAuswahl.SetTableName(\"\")",
                         "UebertrageAuswahl.SetFeatureName(\"PARCELS\")",
                         "UebertrageAuswahl.SetPrimKeyName(\"ID\")",
                         "UebertrageAuswahl.AddKeyValues" + list(1, 500, "", 0, ','),
                         "UebertrageAuswahl.AddKeyValues" + list(501, 501, "", 0, ','),
                         "UebertrageAuswahl.AddObjectValues" + list(1, 500, "O", 0, '|'),
                         "UebertrageAuswahl.AddObjectValues" + list(501, 501, "O", 0, '|'),
                         "UebertrageAuswahl.AddNummerValues" + list(1, 500, "", 1000, '|'),
                         "UebertrageAuswahl.AddNummerValues" + list(501, 501, "", 1000, '|'),
                         "UebertrageAuswahl.SetReadOnly(False)",
                         "UebertrageAuswahl.StartDialog()",
                     }));
}

} // namespace
} // namespace qz::test
