// The parcel search's own utility routines: a feature class found by its table part, and the
// first open connection of the data server.
#include <gtest/gtest.h>

#include "commands/support/GMUtilities.h"
#include "tests/host/HostFixture.h"

#include <ostream>

namespace qz {
namespace {

struct KeyPartCase {
    const char* name;
    vcl::TStrings list;
    const char* key;
    int expected;
};

void PrintTo(const KeyPartCase& c, std::ostream* os) {
    *os << c.name;
}

class IndexOfKeyPartTest : public ::testing::TestWithParam<KeyPartCase> {};

TEST_P(IndexOfKeyPartTest, FindsTheTablePart) {
    EXPECT_EQ(IndexOfKeyPart(GetParam().list, GetParam().key), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, IndexOfKeyPartTest,
    ::testing::Values(
        KeyPartCase{"PlainName", {"DKM_KAT_GEM", "DKM_GST"}, "DKM_GST", 1},
        KeyPartCase{"ListSearchIgnoresCase", {"DKM_KAT_GEM", "dkm_gst"}, "DKM_GST", 1},
        KeyPartCase{"EntryBehindSchema", {"kat.DKM_KAT_GEM", "kat.DKM_GST"}, "DKM_GST", 1},
        KeyPartCase{"RememberedWithOtherSchema", {"neu.DKM_KAT_GEM", "neu.DKM_GST"}, "alt.DKM_GST", 1},
        KeyPartCase{"RememberedWithSchemaEntryWithout", {"DKM_KAT_GEM", "DKM_GST"}, "alt.DKM_GST", 1},
        // The entries' table parts compare with letter case.
        KeyPartCase{"EntryPartCaseDiffers", {"kat.dkm_gst"}, "DKM_GST", -1},
        // Only the second field counts: a third part is dropped.
        KeyPartCase{"ThreeParts", {"DKM_GST", "db.kat.DKM_GST"}, "x.kat.DKM_GST", 1},
        KeyPartCase{"ListSearchBeforeEntryParts", {"x.kat", "KAT"}, "kat", 1},
        KeyPartCase{"FirstEqualEntryWins", {"a.AZ", "b.AZ"}, "AZ", 0},
        KeyPartCase{"Missing", {"DKM_GST"}, "WIDMUNG", -1}, KeyPartCase{"EmptyList", {}, "AZ", -1},
        // A name ending in "." has an empty table part, as has the entry "x.".
        KeyPartCase{"EmptyKey", {"DKM_GST", "x."}, "kat.", 1}),
    [](const auto& p) { return std::string(p.param.name); });

using FirstActiveTest = host::HostTest;

TEST_F(FirstActiveTest, DescriptionOfTheFirstOpenDataServerConnection) {
    Connect("Fremd", "Access.GDatabase", "parcel");
    Connect("Zu", "QZGDO.SQLServer", "kataster?zu", gmapi::kConnectionClosed);
    EXPECT_EQ(FirstActiveQZGDOConnection(app.get()), "");
    auto open = Connect("Kataster", "QZGDO.SQLServer", "kataster");
    Connect("Zweite", "QZGDO.OracleO", "kataster?zwei");
    EXPECT_EQ(FirstActiveQZGDOConnection(app.get()), "Kataster"); // the name while there is no description
    ASSERT_EQ(open->put_Description(ole::Bstr("DKM Stadt").get()), S_OK);
    EXPECT_EQ(FirstActiveQZGDOConnection(app.get()), "DKM Stadt");
    app->CloseDocument();
    EXPECT_EQ(FirstActiveQZGDOConnection(app.get()), "");
    EXPECT_EQ(FirstActiveQZGDOConnection(nullptr), "");
}

} // namespace
} // namespace qz
