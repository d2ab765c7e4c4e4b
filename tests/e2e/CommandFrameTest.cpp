// The command frame through a test command library with one command per layout, registered
// into a fresh registry and driven as the host drives the command libraries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "host/geometry/GeometryObjects.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/registry/Registry.h"
#include "tests/e2e/RegisteredCommandLibrary.h"
#include "tests/e2e/commands/TestCommands_TLB.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/VtableEntry.h"
#include "tests/support/fakegdo/FakeDatabase.h"
#include "tests/support/fakegdo/FakeStore.h"

namespace qz::e2e {
namespace {

using ole::ComPtr;
using registry::HKey;
using registry::TRegistry;

// Every command class of the test library, one per layout, walked by the registration test.
const TestCommandClass kAll[] = {kProbe, kWaiter, kDifference, kTopology, kMap};

// The base is given QZE2E_COMMANDS, the test command library registered into the fresh registry.
class CommandFrameTest : public RegisteredCommandLibrary {
protected:
    CommandFrameTest() : RegisteredCommandLibrary(QZE2E_COMMANDS) {}

    // Creates a command by its ProgID, "QZE2ECommands." plus the coclass. A failure is recorded
    // and an empty pointer is returned.
    template <class I> ComPtr<I> Create(const TestCommandClass& c) {
        ComPtr<I> command;
        EXPECT_EQ(ole::CreateObject(std::string("QZE2ECommands.") + c.coclass, command), S_OK) << c.coclass;
        return command;
    }
};

// For each class there must be: the CLSID key's default value "<coclass> Objekt", the library path
// as inproc server with Apartment threading, the ProgID both ways, and the type library. After
// DllUnregisterServer, the CLSID and ProgID keys read "<no key>".
TEST_F(CommandFrameTest, RegistrationWritesEachCommandsKeysAndRemovesThem) {
    for (const TestCommandClass& c : kAll) {
        const std::string clsid = "CLSID\\" + ole::GuidToString(c.clsid);
        const std::string progId = std::string("QZE2ECommands.") + c.coclass;
        EXPECT_EQ(ClassesValue(clsid), std::string(c.coclass) + " Objekt");
        EXPECT_EQ(ClassesValue(clsid + "\\InprocServer32"), LibraryPath());
        EXPECT_EQ(ClassesValue(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(ClassesValue(clsid + "\\ProgID"), progId);
        EXPECT_EQ(ClassesValue(progId + "\\CLSID"), ole::GuidToString(c.clsid));
        EXPECT_EQ(ClassesValue(clsid + "\\TypeLib"), ole::GuidToString(kCommandsTypeLibrary.libid));
    }
    EXPECT_EQ(ClassesValue("TypeLib\\" + ole::GuidToString(kCommandsTypeLibrary.libid) + "\\1.0"),
              "QZE2ECommands Bibliothek");

    ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
    for (const TestCommandClass& c : kAll) {
        EXPECT_EQ(ClassesValue("CLSID\\" + ole::GuidToString(c.clsid)), "<no key>");
        EXPECT_EQ(ClassesValue(std::string("QZE2ECommands.") + c.coclass), "<no key>");
    }
}

// A member name and the dispatch id that its command's layout must give for it through DispIdOf.
struct DispidCase {
    const TestCommandClass* command;
    const char* member;
    DISPID expected;
};

void PrintTo(const DispidCase& c, std::ostream* os) {
    *os << c.command->coclass << "." << c.member;
}

class CommandDispidTest : public CommandFrameTest, public ::testing::WithParamInterface<DispidCase> {};

TEST_P(CommandDispidTest, MemberAnswersToItsLayoutsDispatchId) {
    auto command = Create<IDispatch>(*GetParam().command);
    ASSERT_TRUE(command);
    EXPECT_EQ(ole::DispIdOf(command.get(), GetParam().member), GetParam().expected);
}

// The layouts differ. Probe numbers its members from 201 in order. Difference puts Deactivate and
// IsDone first. Topology and Map use small ids with gaps between the members listed.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CommandDispidTest,
    ::testing::Values(DispidCase{&kProbe, "Initialize", 201}, DispidCase{&kProbe, "CanEnable", 202},
                      DispidCase{&kProbe, "Activate", 203}, DispidCase{&kProbe, "Terminate", 204},
                      DispidCase{&kDifference, "Deactivate", 201}, DispidCase{&kDifference, "IsDone", 202},
                      DispidCase{&kDifference, "Initialize", 203}, DispidCase{&kDifference, "CanEnable", 204},
                      DispidCase{&kDifference, "Activate", 205}, DispidCase{&kDifference, "Terminate", 206},
                      DispidCase{&kTopology, "IsDone", 1}, DispidCase{&kTopology, "Activate", 2},
                      DispidCase{&kTopology, "Initialize", 4}, DispidCase{&kTopology, "Terminate", 5},
                      DispidCase{&kTopology, "CanEnable", 6}, DispidCase{&kMap, "Initialize", 1},
                      DispidCase{&kMap, "Activate", 3}, DispidCase{&kMap, "Terminate", 4}),
    [](const auto& p) { return std::string(p.param.command->coclass) + p.param.member; });

// Slots 0 to 6 are IUnknown's three and IDispatch's four entries, so a layout's first member is
// entry 7. Difference's Deactivate and get_IsDone follow at 11 and 12. Topology begins with
// get_IsDone.
TEST(CommandLayoutTest, MembersFollowIDispatchsSevenEntriesInTheLayoutsOrder) {
    using test::VtableEntry;
    EXPECT_EQ(VtableEntry(&IQZE2EProbe::Initialize), 7);
    EXPECT_EQ(VtableEntry(&IQZE2EProbe::CanEnable), 8);
    EXPECT_EQ(VtableEntry(&IQZE2EProbe::Activate), 9);
    EXPECT_EQ(VtableEntry(&IQZE2EProbe::Terminate), 10);
    EXPECT_EQ(VtableEntry(&IQZE2EDifference::Initialize), 7);
    EXPECT_EQ(VtableEntry(&IQZE2EDifference::Deactivate), 11);
    EXPECT_EQ(VtableEntry(&IQZE2EDifference::get_IsDone), 12);
    EXPECT_EQ(VtableEntry(&IQZE2ETopology::get_IsDone), 7);
    EXPECT_EQ(VtableEntry(&IQZE2ETopology::Initialize), 9);
    EXPECT_EQ(VtableEntry(&IQZE2ETopology::CanEnable), 11);
    EXPECT_EQ(VtableEntry(&IQZE2EMap::Terminate), 9);
}

// A point object is passed where the application belongs. Initialize answers E_NOINTERFACE, with
// error info naming the command's ProgID. SetErrorInfo(0, nullptr) clears earlier error info, so
// the source read comes from this call.
TEST_F(CommandFrameTest, InitializeWithoutTheApplicationInterfaceFailsAndKeepsNone) {
    auto probe = Create<IQZE2EProbe>(kProbe);
    auto point = ole::MakeComObject<host::TGeoPoint>();
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(probe->Initialize(static_cast<gmapi::_DGMPoint*>(point.get()), nullptr), E_NOINTERFACE);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_EQ(error.source, "QZE2ECommands.Probe");
    // A null application gives E_POINTER. With no application kept, Activate then fails with
    // E_UNEXPECTED and its message, rather than using a null pointer.
    EXPECT_EQ(probe->Initialize(nullptr, nullptr), E_POINTER);
    // Without the application an activation fails at the boundary, it does not reach for nothing.
    EXPECT_EQ(probe->Activate(), E_UNEXPECTED);
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_EQ(error.description, "Das Kommando wurde nicht initialisiert");
}

// CanEnable needs no Initialize. It answers true at first, and false once the Enabled value under
// kProbeKey in the current user's hive reads "False".
TEST_F(CommandFrameTest, CanEnableAnswersBeforeInitializeFromTheProcessState) {
    auto probe = Create<IQZE2EProbe>(kProbe);
    VARIANT_BOOL value = VARIANT_FALSE;
    ASSERT_EQ(probe->CanEnable(&value), S_OK);
    EXPECT_EQ(value, VARIANT_TRUE);
    TRegistry reg(HKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey(kProbeKey, true));
    reg.WriteString("Enabled", "False");
    ASSERT_EQ(probe->CanEnable(&value), S_OK);
    EXPECT_EQ(value, VARIANT_FALSE);
    // Late-bound, the value is the call's result.
    EXPECT_EQ(ole::CallMethod(probe.get(), "CanEnable").boolVal, VARIANT_FALSE);
}

TEST_F(CommandFrameTest, TerminateReleasesTheApplicationOnceAndMayComeTwice) {
    auto topology = Create<IQZE2ETopology>(kTopology);
    // An AddRef followed by a Release gives the current count and leaves it unchanged.
    auto refs = [&] {
        app->AddRef();
        return app->Release();
    };
    const ULONG before = refs();
    // Initialize keeps one reference to the application and Terminate drops it. The second
    // Terminate leaves the count unchanged, so the reference is released only once.
    ASSERT_EQ(topology->Initialize(App(), nullptr), S_OK);
    EXPECT_EQ(refs(), before + 1);
    ASSERT_EQ(topology->Activate(), S_OK);
    // Activate reports through the application's status text.
    EXPECT_EQ(app->StatusText(), "topology activated");
    EXPECT_EQ(topology->Terminate(), S_OK);
    EXPECT_EQ(refs(), before);
    EXPECT_EQ(topology->Terminate(), S_OK);
    EXPECT_EQ(refs(), before);
    // Terminate without anything before it succeeds too.
    EXPECT_EQ(Create<IQZE2EMap>(kMap)->Terminate(), S_OK);
}

// Difference's Activate fails inside the command. The frame turns this into E_UNEXPECTED, with
// kDifferenceFailure as description and the ProgID as source.
TEST_F(CommandFrameTest, AnExceptionAtTheBoundaryIsUnexpectedWithItsMessage) {
    auto difference = Create<IQZE2EDifference>(kDifference);
    ASSERT_EQ(difference->Initialize(App(), nullptr), S_OK);
    EXPECT_EQ(difference->Activate(), E_UNEXPECTED);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_EQ(error.description, kDifferenceFailure);
    EXPECT_EQ(error.source, "QZE2ECommands.Difference");
    // A script caller gets the same through Invoke.
    try {
        // Through Invoke the same failure reaches CallMethod as an EOleException carrying
        // E_UNEXPECTED and the message. FAIL runs only if nothing was thrown.
        ole::CallMethod(difference.get(), "Activate");
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_EQ(e.ErrorCode(), E_UNEXPECTED);
        EXPECT_EQ(std::string(e.what()), kDifferenceFailure);
    }
    // The difference layout's own members go through the frame as well.
    VARIANT_BOOL done = VARIANT_TRUE;
    // IsDone starts false, and Deactivate makes it true. The second read is late-bound, as a
    // property.
    ASSERT_EQ(difference->get_IsDone(&done), S_OK);
    EXPECT_EQ(done, VARIANT_FALSE);
    ASSERT_EQ(difference->Deactivate(), S_OK);
    EXPECT_EQ(ole::GetProperty(difference.get(), "IsDone").boolVal, VARIANT_TRUE);
}

// Data servers are faked in process with fresh stores. Two connections are added, and the probe is
// pointed at Kataster.PARZELLE through its registry key.
TEST_F(CommandFrameTest, ProbeReportsWhatTheUtilityRoutinesReturn) {
    test::RegisterFakeDataServersInProcess();
    test::ResetFakeStores();
    auto& doc = *app->Document();
    doc.AddConnection({"Kataster", "QZGDO.SQLServer", "kataster", "srv@amt@ge/heim@kat@dbo@@", 1, {}}, 1);
    doc.AddConnection({"Acc", "Access.GDatabase", "parcel", "", 1, {}}, 1);
    TRegistry reg(HKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey(kProbeKey, true));
    reg.WriteString("Features", "Kataster.PARZELLE");
    auto probe = Create<IDispatch>(kProbe);
    // Driven late-bound, as a script caller would, with the application and a null second
    // argument.
    ole::CallMethod(probe.get(), "Initialize",
                    {ole::Variant::FromDispatch(App()), ole::Variant::FromDispatch(nullptr)});
    ole::CallMethod(probe.get(), "Activate");
    ole::CallMethod(probe.get(), "Terminate");
    // The journal lines in order: the connection names, with Queries after the two added; the
    // details of each connection (a data server only for Kataster); the key of PARZELLE; an
    // exception box for the table GEISTER; the feature classes; the queries; the uncommitted
    // changes; and a final "status cleared".
    EXPECT_THAT(
        app->Journal()->Lines(),
        ::testing::ElementsAre(
            "status: connections: Kataster, Acc, Queries",
            "status: connection Kataster: data server yes, user amt, password given, host srv, schema dbo, "
            "database kat",
            "status: connection Acc: data server no, user , password empty, host , schema , database ",
            "status: key Kataster.PARZELLE = ID", "status: exception box: Tabelle nicht gefunden: GEISTER",
            "status: feature classes Kataster: PARZELLE, ADRESSE, GRENZE, BELIEBIG, LISTE",
            "status: queries: ", "status: uncommited: no changes", "status cleared"));
    // No journal line may contain "heim", which appears in Kataster's connection string, even
    // though the password is reported as given.
    for (const std::string& line : app->Journal()->Lines())
        EXPECT_EQ(line.find("heim"), std::string::npos) << line;
}

} // namespace
} // namespace qz::e2e
