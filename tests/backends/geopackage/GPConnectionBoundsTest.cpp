// The bounds of a GeoPackage connection as its settings give them: the Connect argument of the
// open and the environment, every text that is no bound refused naming it, so that a typo never
// leaves a client without the bound it asked for.
#include "backends/geopackage/GPConnectionBounds.h"

#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace qz {
namespace {

struct Case {
    const char* name;
    std::optional<std::string> memory, time; // the environment's values; none: unset
    std::optional<std::string> connect;      // none: missing
    int64_t memoryMiB;                       // -1: refused
    // The expected call bound in milliseconds: "2.5" seconds in the environment gives 2500, and
    // "0.25" in Connect gives 250.
    int64_t callMs;
    std::string setting; // where the call's bound came from, or the refusal's text
};

// Prints only the case name, so a failing assertion names its row of the table.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

class ConnectionBounds : public ::testing::TestWithParam<Case> {
protected:
    // Both variables are unset after each case, so no value set here reaches a later test in the
    // process.
    void TearDown() override {
        ::unsetenv(cGPMemoryLimitVariable);
        ::unsetenv(cGPCallTimeLimitVariable);
    }
};

TEST_P(ConnectionBounds, AreReadFromTheSettingsOrRefusedNamingThem) {
    const Case& c = GetParam();
    // Each variable is either set or unset for every case, so a row's settings never depend on
    // what an earlier row left behind.
    for (const auto& [variable, value] :
         {std::pair{cGPMemoryLimitVariable, c.memory}, std::pair{cGPCallTimeLimitVariable, c.time}}) {
        if (value)
            ::setenv(variable, value->c_str(), 1);
        else
            ::unsetenv(variable);
    }
    // An absent Connect argument becomes Missing, while an empty string is a present but empty
    // text; "empty_connect" expects that empty text to read as the defaults.
    const ole::Variant connect = c.connect ? ole::Variant::FromString(*c.connect) : ole::Variant::Missing();
    // A negative memoryMiB marks a refusal: the read must throw, and the message must contain
    // c.setting, the offending setting as typed (for example "'QZ_GPKG_MEMORY_LIMIT=lots'").
    if (c.memoryMiB < 0) {
        try {
            ReadConnectionBounds(connect);
            ADD_FAILURE() << "no refusal";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.setting), std::string::npos) << e.what();
        }
        // A refused case checks no bounds, since there are none to read.
        return;
    }
    const TGPConnectionBounds b = ReadConnectionBounds(connect);
    // The memory bound is compared in bytes: the default 2048 MiB gives 2147483648, and 512 gives
    // 536870912, both within int64_t.
    EXPECT_EQ(b.MemoryBytes, c.memoryMiB * 1024 * 1024);
    EXPECT_EQ(b.CallTime.count(), c.callMs);
    // The call bound's source is empty when nothing sets it, the variable's name when the
    // environment does, and the Connect text's when that gives it; Connect wins over the
    // environment ("2.5" against 30 reads as 30000).
    EXPECT_EQ(b.CallTimeSetting, c.setting);
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Settings, ConnectionBounds,
    ::testing::Values(Case{"defaults", {}, {}, {}, 2048, 0, ""},
                      Case{"empty_connect", {}, {}, "", 2048, 0, ""},
                      Case{"memory_from_the_environment", "512", {}, {}, 512, 0, ""},
                      Case{"time_from_the_environment", {}, "2.5", {}, 2048, 2500, "QZ_GPKG_CALL_TIME_LIMIT"},
                      Case{"connect_over_the_environment",
                           {},
                           "2.5",
                           " CallTimeLimit = 30 ;",
                           2048,
                           30000,
                           "the connection's CallTimeLimit"},
                      Case{"connect_name_in_any_case",
                           {},
                           {},
                           "calltimelimit=0.25",
                           2048,
                           250,
                           "the connection's CallTimeLimit"},
                      Case{"memory_not_a_number", "lots", {}, {}, -1, 0, "'QZ_GPKG_MEMORY_LIMIT=lots'"},
                      Case{"memory_zero", "0", {}, {}, -1, 0, "'QZ_GPKG_MEMORY_LIMIT=0'"},
                      Case{"memory_fraction", "1.5", {}, {}, -1, 0, "'QZ_GPKG_MEMORY_LIMIT=1.5'"},
                      Case{"memory_negative", "-64", {}, {}, -1, 0, "'QZ_GPKG_MEMORY_LIMIT=-64'"},
                      Case{"time_with_a_comma", {}, "1,5", {}, -1, 0, "'QZ_GPKG_CALL_TIME_LIMIT=1,5'"},
                      Case{"time_past_a_day", {}, "86401", {}, -1, 0, "'QZ_GPKG_CALL_TIME_LIMIT=86401'"},
                      Case{"connect_unknown_setting", {}, {}, "CallTimeLimt=1", -1, 0, "'CallTimeLimt=1'"},
                      Case{"connect_no_value", {}, {}, "CallTimeLimit", -1, 0, "'CallTimeLimit'"},
                      Case{"connect_empty_value", {}, {}, "CallTimeLimit=", -1, 0, "'CallTimeLimit='"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace qz
