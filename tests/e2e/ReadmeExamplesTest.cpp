// The README's example command lines run as they stand, from a folder laid out as the checkout
// after `make demo`, under an English and a German locale as users set them: LANG alone, no
// QZ_LOCALE, no LC_ALL. Each example's lines must stand in the README word for word, so that
// what runs here is what the README tells. Each locale's examples form suites of a few, run
// beside each other.
#include "tests/e2e/ReadmeExamples.h"
#include "tests/e2e/support/ReadmeCheckout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

namespace qz::test {
namespace {

using ::testing::HasSubstr;

constexpr LocaleVariables kLangCUtf8{.lang = "C.UTF-8"};
// de_DE.UTF-8 need not exist as a locale of the C library: the libraries read the name themselves.
constexpr LocaleVariables kLangDeDE{.lang = "de_DE.UTF-8"};

std::string Readme() {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/README.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first);
}

class ReadmeExampleRuns : public ReadmeCheckoutTest,
                          public ::testing::WithParamInterface<std::tuple<LocaleVariables, ReadmeExample>> {};

TEST_P(ReadmeExampleRuns, StandInTheReadmeAndEndWithStatusZero) {
    const auto& [locale, example] = GetParam();
    const std::string readme = Readme();
    std::istringstream lines(std::string(kRegistryLine) + "\n" + example.lines);
    for (std::string line; std::getline(lines, line);)
        EXPECT_THAT(readme, HasSubstr(Trimmed(line))) << "not in the README";

    const ProcessResult r = Run(locale, std::string(example.setup) + "\n" + example.lines);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr(example.shows));
}

std::string ExampleName(const ::testing::TestParamInfo<std::tuple<LocaleVariables, ReadmeExample>>& info) {
    return std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(LangCUtf8MainJob, ReadmeExampleRuns,
                         ::testing::Combine(::testing::Values(kLangCUtf8),
                                            ::testing::ValuesIn(kMainJobExamples)),
                         ExampleName);
INSTANTIATE_TEST_SUITE_P(LangCUtf8OrvadaAndMap, ReadmeExampleRuns,
                         ::testing::Combine(::testing::Values(kLangCUtf8),
                                            ::testing::ValuesIn(kOrvadaAndMapExamples)),
                         ExampleName);
INSTANTIATE_TEST_SUITE_P(LangCUtf8Topology, ReadmeExampleRuns,
                         ::testing::Combine(::testing::Values(kLangCUtf8),
                                            ::testing::ValuesIn(kTopologyExamples)),
                         ExampleName);
INSTANTIATE_TEST_SUITE_P(LangDeDEMainJob, ReadmeExampleRuns,
                         ::testing::Combine(::testing::Values(kLangDeDE),
                                            ::testing::ValuesIn(kMainJobExamples)),
                         ExampleName);
INSTANTIATE_TEST_SUITE_P(LangDeDEOrvadaAndMap, ReadmeExampleRuns,
                         ::testing::Combine(::testing::Values(kLangDeDE),
                                            ::testing::ValuesIn(kOrvadaAndMapExamples)),
                         ExampleName);
INSTANTIATE_TEST_SUITE_P(LangDeDETopology, ReadmeExampleRuns,
                         ::testing::Combine(::testing::Values(kLangDeDE),
                                            ::testing::ValuesIn(kTopologyExamples)),
                         ExampleName);

// The README's registry line names the demo's registry by an absolute path: after a `cd` the
// examples' gmhost still finds the data server there, and says which registry it reads.
TEST_F(ReadmeCheckoutTest, TheRegistryLineHoldsAfterACd) {
    const std::string readme = Readme();
    EXPECT_THAT(readme, HasSubstr(std::string("\n    ") + kRegistryLine + "\n"));
    const ProcessResult r = Run(kLangCUtf8, "cd build/samples\n../tools/gmhost/gmhost servers");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("registry: " + (Checkout() / "build/demo-registry").string() +
                                    " (QZ_REGISTRY_DIR)\n"));
    EXPECT_THAT(r.output, HasSubstr("\nQZ GeoPackage 1.0\n"));
}

// `make demo` runs scripts/demo.sh over the build folder: registers the seven libraries into a
// fresh registry, writes, reads and edits the demo's GeoPackage and copies it into an Oracle store.
class ReadmeMakeDemo : public ReadmeCheckoutTest, public ::testing::WithParamInterface<LocaleVariables> {};

TEST_P(ReadmeMakeDemo, ItsScriptEndsWithStatusZero) {
    const ProcessResult r = Run(GetParam(), "bash scripts/demo.sh build");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("survey_points GP-5: added at (1260 340050 180.5)\n"));
    EXPECT_THAT(r.output, HasSubstr("== gmhost oracle-store build/demo.gpkg demo-ora"));
}

INSTANTIATE_TEST_SUITE_P(LangCUtf8, ReadmeMakeDemo, ::testing::Values(kLangCUtf8));
INSTANTIATE_TEST_SUITE_P(LangDeDE, ReadmeMakeDemo, ::testing::Values(kLangDeDE));

} // namespace
} // namespace qz::test
