// The data server's switches as the registry holds them: first run, letter case, the
// EPSG folder and values of the wrong type.
#include "core/settings/ServerSettings.h"

#include "platform/registry/Registry.h"
#include "platform/rtl/Paths.h"
#include "tests/core/units/CaseName.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qz {
namespace {

using registry::HKey;
using registry::TRegistry;

constexpr const char* kKey = "\\SOFTWARE\\Brendholt\\QZGDO";

// Each test runs in the temporary registry of TempRegistry, and SetUp also puts stale values into
// the shared settings. That way every check on ServerSettings() shows what ReadServerSettings
// wrote, not what an earlier test left.
class ServerSettingsTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        ServerSettings() = TServerSettings{false, false, true, true, "stale"};
    }
    // Returns the server's key under the current user, opened with creation allowed, because a
    // test may write values before any read has made the key.
    static TRegistry Key() {
        TRegistry reg(HKey::CurrentUser);
        reg.OpenKey(kKey, true);
        return reg;
    }
};

TEST_F(ServerSettingsTest, FirstRunWritesTheSwitchDefaultsButNoFolder) {
    ReadServerSettings();

    const TRegistry reg = Key();
    EXPECT_EQ(reg.ReadString("DoDummyCS"), "True");
    EXPECT_EQ(reg.ReadString("DoWorldFile"), "True");
    EXPECT_EQ(reg.ReadString("DoExportOstrel"), "False");
    EXPECT_EQ(reg.ReadString("Debug"), "False");
    // The first run stores the four switches as the texts True and False but stores no folder
    // value; the folder is computed instead, as checked below.
    EXPECT_FALSE(reg.ValueExists("EPSGFolder"));

    const TServerSettings& s = ServerSettings();
    EXPECT_TRUE(s.DoDummyCS);
    EXPECT_TRUE(s.DoWorldFile);
    EXPECT_FALSE(s.DoExportOstrel);
    EXPECT_FALSE(s.Debug);
    // The library is linked into this test program, so its folder is the program's.
    const std::string own = rtl::LibraryFolder(reinterpret_cast<const void*>(&ReadServerSettings));
    // Guards the next check: with an empty folder, the expectation would shrink to the bare
    // relative EPSG/.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(s.EPSGFolder, own + "EPSG/");
}

// Only an upper-cased TRUE switches a flag on, so no and FALSE give false while true and TRUE give
// true; the stored folder is taken as written.
TEST_F(ServerSettingsTest, StoredValuesWinAndAreLeftAsTheyAre) {
    {
        TRegistry reg = Key();
        reg.WriteString("DoDummyCS", "no");
        reg.WriteString("DoWorldFile", "FALSE");
        reg.WriteString("DoExportOstrel", "true");
        reg.WriteString("Debug", "TRUE");
        reg.WriteString("EPSGFolder", "/srv/gis/epsg/");
    }
    ReadServerSettings();

    const TServerSettings& s = ServerSettings();
    EXPECT_FALSE(s.DoDummyCS);
    EXPECT_FALSE(s.DoWorldFile);
    EXPECT_TRUE(s.DoExportOstrel);
    EXPECT_TRUE(s.Debug);
    EXPECT_EQ(s.EPSGFolder, "/srv/gis/epsg/");
    // Reading does not rewrite existing values into the True/False form of the first run.
    EXPECT_EQ(Key().ReadString("DoDummyCS"), "no");
}

struct SwitchCase {
    const char* name;
    const char* stored;
    bool on;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class ServerSwitchCaseTest : public ServerSettingsTest, public ::testing::WithParamInterface<SwitchCase> {};

// The text is upper-cased but not trimmed, and no other spelling counts. So tRuE becomes TRUE and
// is on, while True with a trailing blank, 1, an empty text and Yes are off.
TEST_P(ServerSwitchCaseTest, OnExactlyWhenTheUpperCasedTextIsTRUE) {
    Key().WriteString("DoDummyCS", GetParam().stored);
    ReadServerSettings();
    EXPECT_EQ(ServerSettings().DoDummyCS, GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Texts, ServerSwitchCaseTest,
                         ::testing::Values(SwitchCase{"MixedCase", "tRuE", true},
                                           SwitchCase{"Upper", "TRUE", true},
                                           SwitchCase{"TrailingBlank", "True ", false},
                                           SwitchCase{"One", "1", false}, SwitchCase{"Empty", "", false},
                                           SwitchCase{"Yes", "Yes", false}),
                         test::CaseName<SwitchCase>);

// A switch stored as an integer rather than a string makes the read throw.
TEST_F(ServerSettingsTest, AValueThatIsNoStringFails) {
    Key().WriteInteger("DoWorldFile", 1);
    EXPECT_THROW(ReadServerSettings(), registry::ERegistryException);

    TRegistry reg = Key();
    // The first bad value is removed, so the second throw can only come from the integer folder
    // value.
    reg.DeleteValue("DoWorldFile");
    reg.WriteInteger("EPSGFolder", 1);
    EXPECT_THROW(ReadServerSettings(), registry::ERegistryException);
}

} // namespace
} // namespace qz
