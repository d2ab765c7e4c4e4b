// The topology command library registered into a fresh registry: its four classes, their
// dispatch ids and the frame members, driven through the registry as the host does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/registry/Registry.h"
#include "tests/e2e/RegisteredCommandLibrary.h"
#include "typelibs/QZGMVevaDevev_TLB.h"

namespace qz {
namespace {

using ole::ComPtr;
namespace tlb = QZGMVevaDevev_TLB;

// The order of this array matters: index 0 is taken as QZGMBuildLines by address comparison in
// DispidCases, CanEnable and the IsDone test, so moving an entry changes which class is treated as
// having no CanEnable.
const tlb::CoClass kAll[] = {tlb::QZGMBuildLines, tlb::QZGMBuildIntersections, tlb::QZGMCaptureDifferences,
                             tlb::QZGMReducePoints};

class TopologyCommandsTest : public e2e::RegisteredCommandLibrary {
protected:
    // Every test of this fixture starts with the library named by QZ_TOPOLOGY_LIBRARY registered
    // into a fresh registry.
    TopologyCommandsTest() : RegisteredCommandLibrary(QZ_TOPOLOGY_LIBRARY) {}

    // A failed creation records a non-fatal failure naming the class and still returns the
    // pointer, so callers that need an object check it themselves, as the dispatch test does with
    // ASSERT_TRUE.
    ComPtr<IDispatch> Create(const tlb::CoClass& c) {
        ComPtr<IDispatch> command;
        EXPECT_EQ(ole::CreateObject(tlb::ProgID(c), command), S_OK) << c.name;
        return command;
    }
};

TEST_F(TopologyCommandsTest, RegistrationWritesTheFourClassesUnderTheLibrarysTypeLibrary) {
    for (const tlb::CoClass& c : kAll) {
        // For each class the key is "CLSID\" plus its GUID text; its default value, in-process
        // server path, threading model, ProgID and type library GUID must all match what the
        // library registers.
        const std::string clsid = "CLSID\\" + ole::GuidToString(c.clsid);
        EXPECT_EQ(ClassesValue(clsid), std::string(c.name) + " Objekt");
        EXPECT_EQ(ClassesValue(clsid + "\\InprocServer32"), LibraryPath());
        EXPECT_EQ(ClassesValue(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(ClassesValue(clsid + "\\ProgID"), std::string("QZGMVevaDevev.") + c.name);
        EXPECT_EQ(ClassesValue(clsid + "\\TypeLib"), ole::GuidToString(tlb::LIBID_QZGMVevaDevev));
    }
    // The ProgID key must lead back to the class's CLSID; this is checked literally for one class
    // only.
    EXPECT_EQ(ClassesValue("QZGMVevaDevev.QZGMReducePoints\\CLSID"),
              "{175F7B5C-6B45-4AFA-BD9A-9F46AA13AB47}");
    EXPECT_EQ(ClassesValue("TypeLib\\{1ED66B5E-7A9B-4AEB-82A3-7AB2E2BB6E57}\\1.0"),
              "QZGMVevaDevev Bibliothek");
    EXPECT_EQ(tlb::InterfaceHelpString(tlb::QZGMBuildLines),
              "Dispatch-Schnittstelle fr QZGMBuildLines-Objekt");

    // Unregistering must remove the CLSID key of all four classes, which the helper is expected to
    // report as "<no key>".
    ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
    for (const tlb::CoClass& c : kAll)
        EXPECT_EQ(ClassesValue("CLSID\\" + ole::GuidToString(c.clsid)), "<no key>");
}

// One probe: a class, a member name and the dispatch id that name must resolve to.
struct DispidCase {
    const tlb::CoClass* command;
    const char* member;
    DISPID expected; // DISPID_UNKNOWN: the interface has no such member
};

// gtest uses this to print a parameter in failure messages as "Class.Member".
void PrintTo(const DispidCase& c, std::ostream* os) {
    *os << c.command->name << "." << c.member;
}

class TopologyDispidTest : public TopologyCommandsTest, public ::testing::WithParamInterface<DispidCase> {};

TEST_P(TopologyDispidTest, MemberAnswersToItsDispatchId) {
    ComPtr<IDispatch> command = Create(*GetParam().command);
    ASSERT_TRUE(command);
    // The default interface answers by its IID too.
    ComPtr<IUnknown> byIid;
    // Besides IDispatch, the object must also answer QueryInterface for its default interface's
    // own IID.
    EXPECT_EQ(command->QueryInterface(GetParam().command->defaultInterface, byIid.outVoid()), S_OK);
    ole::Bstr name(GetParam().member);
    LPOLESTR names[] = {name.get()};
    DISPID id = 0;
    // One name is resolved with GUID_NULL as the riid, as IDispatch requires, and locale 0.
    const HRESULT hr = command->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
    if (GetParam().expected == DISPID_UNKNOWN) {
        EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
    } else {
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(id, GetParam().expected);
    }
}

// Builds 4 classes × 5 members = 20 cases with ids 1, 2, 4, 5 and 6; id 3 is not probed. For
// example QZGMReducePoints.CanEnable expects 6, but QZGMBuildLines.CanEnable expects
// DISPID_UNKNOWN.
std::vector<DispidCase> DispidCases() {
    std::vector<DispidCase> cases;
    for (const tlb::CoClass& c : kAll) {
        const bool buildLines = &c == &kAll[0];
        for (const auto& [member, id] : {std::pair<const char*, DISPID>{"IsDone", 1},
                                         {"Activate", 2},
                                         {"Initialize", 4},
                                         {"Terminate", 5},
                                         {"CanEnable", 6}})
            cases.push_back(
                {&c, member, buildLines && std::string(member) == "CanEnable" ? DISPID_UNKNOWN : id});
    }
    return cases;
}

// Each test name is the class name followed by the member, e.g. "QZGMReducePointsCanEnable", which
// keeps the 20 names unique.
INSTANTIATE_TEST_SUITE_P(Commands, TopologyDispidTest, ::testing::ValuesIn(DispidCases()),
                         [](const auto& p) { return std::string(p.param.command->name) + p.param.member; });

// CanEnable typed, as the host calls it: the value comes back through the out parameter.
template <class I> VARIANT_BOOL CanEnableThrough(IDispatch* command) {
    // If the typed interface is missing, the failure is recorded and VARIANT_FALSE is returned, so
    // the caller's VARIANT_TRUE check fails as well.
    ComPtr<I> typed;
    EXPECT_EQ(command->QueryInterface(ole::IidOf<I>(), typed.outVoid()), S_OK);
    VARIANT_BOOL value = VARIANT_FALSE;
    if (typed) {
        EXPECT_EQ(typed->CanEnable(&value), S_OK);
    }
    return value;
}

// Only kAll[1] and kAll[2] are matched explicitly; every other class falls through to
// IQZGMReducePoints, which holds because callers never pass kAll[0].
VARIANT_BOOL CanEnable(const tlb::CoClass& c, IDispatch* command) {
    if (&c == &kAll[1]) return CanEnableThrough<tlb::IQZGMBuildIntersections>(command);
    if (&c == &kAll[2]) return CanEnableThrough<tlb::IQZGMCaptureDifferences>(command);
    return CanEnableThrough<tlb::IQZGMReducePoints>(command);
}

TEST_F(TopologyCommandsTest, IsDoneAndCanEnableAnswerTrueBeforeAndAfterInitialize) {
    for (const tlb::CoClass& c : kAll) {
        SCOPED_TRACE(c.name);
        ComPtr<IDispatch> command = Create(c);
        const bool hasCanEnable = &c != &kAll[0];
        // The first pass checks the answers before Initialize, the second after it.
        for (const bool initialized : {false, true}) {
            if (initialized)
                ole::CallMethod(command.get(), "Initialize",
                                {ole::Variant::FromDispatch(App()), ole::Variant::FromDispatch(nullptr)});
            EXPECT_EQ(ole::GetProperty(command.get(), "IsDone").boolVal, VARIANT_TRUE);
            if (hasCanEnable) {
                EXPECT_EQ(CanEnable(c, command.get()), VARIANT_TRUE);
            }
        }
        ole::CallMethod(command.get(), "Terminate");
    }
}

TEST_F(TopologyCommandsTest, CaptureDifferencesEndsTheHostsWorkAlsoWhenItsFormFails) {
    ComPtr<IDispatch> command = Create(tlb::QZGMCaptureDifferences);
    ole::CallMethod(command.get(), "Initialize",
                    {ole::Variant::FromDispatch(App()), ole::Variant::FromDispatch(nullptr)});
    // The journal's length is taken before Activate so that only the lines Activate adds are
    // checked.
    const std::size_t before = app->Journal()->Lines().size();
    try {
        ole::CallMethod(command.get(), "Activate");
    } catch (const std::exception&) {
        // The form's own failures are shown by the form; this one reaches the boundary.
    }
    // The lines appended since `before`; the first must begin the host's work and the last must
    // end it, even though Activate threw.
    std::vector<std::string> lines(app->Journal()->Lines().begin() + static_cast<std::ptrdiff_t>(before),
                                   app->Journal()->Lines().end());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "begin work (29)");
    EXPECT_EQ(lines.back(), "end work (31)");
}

} // namespace
} // namespace qz
