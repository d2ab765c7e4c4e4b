// The typed-number table (tests/support/TypedNumbers.h) through the programs a user types a
// number with, each under every locale, over a GeoPackage whose points hold an accuracy of
// 0.01: the edit step of a `gmhost run` script (one step a text, each on its own point) and the
// example client samples/client-edit (one run a text). A text is stored as the number it means
// under the locale, or refused with the field's message, the point keeping its 0.01 and the
// program saying so in its exit status; never stored as another number.
#include "platform/rtl/FormatSettings.h"
#include "tests/e2e/GmHostRun.h"
#include "tests/support/Process.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TypedNumbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qz::test {
namespace {

class TypedNumbersRunTest : public GmHostRun, public ::testing::WithParamInterface<TypedNumberLocale> {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, QZE2E_COMMANDS}));
        gpkg_ = files_.Dir() + "punkte.gpkg";
        std::string csv = "fid,WKT,point_no\n";
        for (std::size_t i = 1; i <= std::size(kTypedNumbers); ++i)
            csv += std::to_string(i) + ",\"POINT(" + std::to_string(i) + " 0)\",P" + std::to_string(i) + "\n";
        files_.AddLayer(gpkg_, "punkte", csv, "EPSG:31256", "-nlt POINT");
        const CommandResult added =
            Sqlite("ALTER TABLE punkte ADD COLUMN accuracy DOUBLE NOT NULL DEFAULT 0.01;");
        ASSERT_EQ(added.status, 0) << added.output;
    }

    CommandResult Sqlite(const std::string& sql) const {
        return RunCommand("sqlite3 " + ShellQuote(gpkg_) + " " + ShellQuote(sql));
    }

    // The accuracy each point holds, by its fid, as sqlite3 writes typeof and value.
    std::map<int, std::string> Held() const {
        std::map<int, std::string> held;
        std::istringstream rows(
            Sqlite("SELECT fid || '|' || typeof(accuracy) || ' ' || accuracy FROM punkte").output);
        for (std::string row; std::getline(rows, row);) {
            const std::size_t bar = row.find('|');
            held[std::stoi(row.substr(0, bar))] = row.substr(bar + 1);
        }
        return held;
    }

    // The point of case i (0-based) holds the number the case means, or 0.01 still.
    static void ExpectHeld(const TypedNumberCase& c, const std::string& held) {
        ASSERT_TRUE(held.starts_with("real ")) << held;
        double value = 0;
        const std::string number = held.substr(5);
        std::from_chars(number.data(), number.data() + number.size(), value);
        EXPECT_EQ(value, c.stored.value_or(0.01)) << held;
    }

    // A number as C writes it, as the settings write it (the client prints what it reads so).
    static std::string InSettings(std::string number) {
        for (char& c : number)
            if (c == '.') c = rtl::FormatSettings().DecimalSeparator;
        return number;
    }

    GPFolder files_;
    std::string gpkg_;
};

// The script types every text of the table, one `edit` step a point, and goes on after a
// refused step as a user would; the run then ends with a failure status.
TEST_P(TypedNumbersRunTest, GmHostRunsEditStep) {
    const ScopedLocale locale(GetParam().variables);
    const std::vector<TypedNumberCase> cases = TypedNumberCases(GetParam());
    std::string script;
    for (std::size_t i = 0; i < cases.size(); ++i)
        script +=
            "edit Daten punkte key=fid " + std::to_string(i + 1) + " accuracy=\"" + cases[i].text + "\"\n";
    const CommandResult run =
        Run("QZE2ECommands.Topology",
            "connection Daten type=QZGDO.GeoPackage location=" + gpkg_ + " mode=1\n", script);
    // What the transcript says of each step, by its line in the script: "edit Daten punkte fid
    // 3: accuracy", or the failure after "<script>:3: ".
    std::map<std::size_t, std::string> said;
    std::istringstream transcript(run.output);
    for (std::string line; std::getline(transcript, line);) {
        const std::string edit = "edit Daten punkte fid ";
        if (line.starts_with(edit)) {
            said[std::stoul(line.substr(edit.size()))] = line;
        } else if (const std::size_t at = line.find("script.txt:"); at != std::string::npos) {
            const std::size_t number = at + std::string_view("script.txt:").size();
            const std::size_t colon = line.find(": ", number);
            if (colon != std::string::npos)
                said[std::stoul(line.substr(number, colon - number))] = line.substr(colon + 2);
        }
    }
    bool refused = false;
    const std::map<int, std::string> held = Held();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TypedNumberCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string point = std::to_string(i + 1);
        refused = refused || !c.stored;
        EXPECT_EQ(said[i + 1],
                  c.stored ? "edit Daten punkte fid " + point + ": accuracy" : c.Refusal("accuracy"));
        ASSERT_EQ(held.count(int(i + 1)), 1u);
        ExpectHeld(c, held.at(int(i + 1)));
    }
    EXPECT_EQ(run.status, refused ? 1 : 0) << run.output;
}

// client-edit types one text into one point's accuracy: it prints the value before and after,
// or fails (exit status 1) with the field's message, and the point keeps its value.
TEST_P(TypedNumbersRunTest, ExampleClient) {
    const ScopedLocale locale(GetParam().variables);
    const std::vector<TypedNumberCase> cases = TypedNumberCases(GetParam());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TypedNumberCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string point = "P" + std::to_string(i + 1);
        ProcessOptions options;
        options.mergeErrors = false;
        const ProcessResult r =
            RunProcess({QZ_CLIENT_EDIT, gpkg_, "punkte", "point_no", point, "accuracy", c.text}, options);
        if (c.stored) {
            EXPECT_EQ(r.exitCode, 0) << r.error;
            EXPECT_EQ(r.output, "punkte point_no = " + point + ": accuracy was " + InSettings("0.01") +
                                    ", is " + InSettings(c.meant) + "\n");
            EXPECT_EQ(r.error, "");
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_EQ(r.error, "client-edit: Update: " + c.Refusal("accuracy") + "\n");
        }
    }
    const std::map<int, std::string> held = Held();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(held.count(int(i + 1)), 1u);
        ExpectHeld(cases[i], held.at(int(i + 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, TypedNumbersRunTest, ::testing::ValuesIn(kTypedNumberLocales),
                         [](const ::testing::TestParamInfo<TypedNumberLocale>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
} // namespace qz::test
