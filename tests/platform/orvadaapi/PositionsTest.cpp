// The outside components' methods sit at the positions the commands call them by
// (position k is function-table entry 6 + k).
#include <gtest/gtest.h>

#include "platform/orvadaapi/OV_Callback_TLB.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "tests/support/VtableEntry.h"

#include <ostream>

namespace qz::orvadaapi {
namespace {

// One expected placement: member is the label "Iface.member", entry is what test::VtableEntry
// returns for the member pointer, and position is the number the commands call the method by.
struct PositionCase {
    const char* member;
    std::ptrdiff_t entry;
    std::ptrdiff_t position;
};

// GoogleTest calls this to name a parameter in failure output, for example
// "IOV_ZeigeAttribute.Reset at position 1", instead of dumping the struct's bytes.
void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << c.member << " at position " << c.position;
}

class PositionTest : public ::testing::TestWithParam<PositionCase> {};

// Any change to an interface declaration that shifts a listed method to another slot fails here
// for that method alone.
TEST_P(PositionTest, MethodSitsAtItsPosition) {
    // The entry must be the position plus 6, so ICallback.SetState at position 2 must sit in entry
    // 8.
    EXPECT_EQ(GetParam().entry, 6 + GetParam().position);
}

// Stringizes both names and joins them through adjacent literals into one label. The member must
// be nameable as &Iface::member. The macro is undefined right after the list so it stays local to
// it.
#define QZ_AT(Iface, member, position)                                                                       \
    PositionCase {                                                                                           \
#Iface "." #member, test::VtableEntry(&Iface::member), position                                      \
    }

// Each QZ_AT value becomes one test instance under the Components prefix. Only the listed members
// are checked: positions within an interface may leave gaps, such as 3 and 5 to 7 for
// IOV_ZeigeAttribute.
INSTANTIATE_TEST_SUITE_P(
    Components, PositionTest,
    ::testing::Values(
        QZ_AT(IOV_ZeigeAttribute, Reset, 1), QZ_AT(IOV_ZeigeAttribute, StartDialog, 2),
        QZ_AT(IOV_ZeigeAttribute, Shutdown, 4), QZ_AT(IOV_ZeigeAttribute, SetSingleForm, 8),
        QZ_AT(IOV_ZeigeAttribute, AddKeyValues, 9), QZ_AT(IOV_ZeigeAttribute, SetTableName, 11),
        QZ_AT(IOV_ZeigeAttribute, SetFeatureName, 12), QZ_AT(IOV_ZeigeAttribute, SetPrimKeyName, 13),
        QZ_AT(IOV_ZeigeAttribute, SetCallback, 14), QZ_AT(IOV_ZeigeAttribute, Finish, 15),
        QZ_AT(IOV_ZeigeAttribute, SetBindToken, 19), QZ_AT(IOV_ZeigeAttribute, SetReadOnly, 20),
        QZ_AT(IOV_UebertrageAuswahl, Reset, 1), QZ_AT(IOV_UebertrageAuswahl, StartDialog, 2),
        QZ_AT(IOV_UebertrageAuswahl, SetFormFlag, 6), QZ_AT(IOV_UebertrageAuswahl, AddKeyValues, 7),
        QZ_AT(IOV_UebertrageAuswahl, SetTableName, 8), QZ_AT(IOV_UebertrageAuswahl, SetFeatureName, 9),
        QZ_AT(IOV_UebertrageAuswahl, SetPrimKeyName, 10), QZ_AT(IOV_UebertrageAuswahl, AddObjectValues, 11),
        QZ_AT(IOV_UebertrageAuswahl, AddNummerValues, 12), QZ_AT(IOV_UebertrageAuswahl, SetBindToken, 20),
        QZ_AT(IOV_UebertrageAuswahl, SetReadOnly, 21), QZ_AT(IOV_ViewVerwaltung, Init, 1),
        QZ_AT(IOV_ViewVerwaltung, ResetConnections, 2), QZ_AT(IOV_ViewVerwaltung, StartDialog, 4),
        QZ_AT(IOV_ViewVerwaltung, GetChangedView, 6), QZ_AT(IOV_ViewVerwaltung, Finish, 8),
        QZ_AT(IOV_ViewVerwaltung, SetCallback, 9), QZ_AT(IOV_ViewVerwaltung, AddConnection, 10),
        QZ_AT(IOV_ViewVerwaltung, AddConnectionDB, 11), QZ_AT(IOV_Zeitbezug, SetConnection, 5),
        QZ_AT(IOV_Zeitbezug, StartDialog, 6), QZ_AT(IOV_Zeitbezug, SetCallback, 7),
        QZ_AT(IOV_HoleAuswahl, GetValues, 1), QZ_AT(IOV_HoleAuswahl, GetTables, 3),
        QZ_AT(IOV_HoleAuswahl, GetFields, 4), QZ_AT(IOV_ObjektAnalyse, NewProtocol, 2),
        QZ_AT(IOV_ObjektAnalyse, AnalyseFeatureClass, 3), QZ_AT(IOV_ObjektAnalyse, DeleteProtocol, 4),
        QZ_AT(IOV_ObjektAnalyse, BeginAnalysis, 5), QZ_AT(IOV_ObjektAnalyse, AnalyseObject, 6),
        QZ_AT(IOV_ObjektAnalyse, EndAnalysis, 7), QZ_AT(IOV_ObjektAnalyse, IsBusy, 8),
        QZ_AT(IOV_ObjektAnalyse, GetEntryCount, 9), QZ_AT(IOV_ObjektAnalyse, SetConnection, 11),
        QZ_AT(ICallback, GetState, 1), QZ_AT(ICallback, SetState, 2)));

#undef QZ_AT

} // namespace
} // namespace qz::orvadaapi
