// The fuzz run finds each target's seeds: every seed file of the tree belongs to the seed
// folder scripts/fuzz.sh hands one of the declared targets.
#include "tests/support/Process.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// The fuzz targets declared under fuzz/.
std::set<std::string> DeclaredTargets() {
    std::set<std::string> targets;
    // The pattern takes the name right after "qz_fuzzer(", up to the first character that is not a
    // letter, digit or underscore; in "qz_fuzzer(bare_fuzz\n  SOURCES Bare.cpp)" it captures
    // "bare_fuzz".
    static const std::regex kDeclared(R"(qz_fuzzer\(([A-Za-z0-9_]+))");
    // Only the direct entries of fuzz/ are read; an entry without a CMakeLists.txt yields empty
    // text and so adds no target.
    for (const auto& entry : fs::directory_iterator(fs::path(QZ_SOURCE_DIR) / "fuzz")) {
        std::ifstream in(entry.path() / "CMakeLists.txt");
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (auto it = std::sregex_iterator(s.begin(), s.end(), kDeclared); it != std::sregex_iterator();
             ++it)
            targets.insert((*it)[1]);
    }
    return targets;
}

// What the script's seed lookup answers for each target ("" for none), asked in the tree at root.
std::map<std::string, std::string> SeedFolders(const std::set<std::string>& targets,
                                               const fs::path& root = QZ_SOURCE_DIR) {
    // The script is sourced once and every target is asked in the same bash run, each printing a
    // line such as "wkbloader_fuzz=fuzz/formats/corpus/wkbloader_fuzz".
    std::string script = "source " + ShellQuote(std::string(QZ_SOURCE_DIR) + "/scripts/fuzz.sh");
    for (const std::string& t : targets) script += " && echo \"" + t + "=$(fuzz_seeds " + t + ")\"";
    ProcessOptions options;
    // The lookup runs with root as its working directory, so the test's own temporary tree is
    // asked instead of the source tree.
    options.directory = root.string();
    // Standard error is kept apart, so a message from the script cannot be read as a
    // "target=folder" line.
    options.mergeErrors = false;
    std::map<std::string, std::string> folders;
    std::istringstream lines(RunProcess({"bash", "-c", script}, options).output);
    for (std::string text; std::getline(lines, text);) {
        const std::size_t eq = text.find('=');
        // The line is split at its first '=', and a line without one is skipped. A target that
        // printed no line stays absent from the map, unlike one answered "".
        if (eq != std::string::npos) folders[text.substr(0, eq)] = text.substr(eq + 1);
    }
    return folders;
}

struct SeedCase {
    const char* name;
    const char* target;
    const char* folder; // "" for none
};

void PrintTo(const SeedCase& c, std::ostream* os) {
    *os << c.name;
}

const SeedCase kSeeds[] = {
    {"AFolderPerTarget", "geometry_blob_fuzz", "fuzz/blob/corpus/geometry_blob_fuzz"},
    {"SeveralTargetsInOneFolder", "wkbloader_fuzz", "fuzz/formats/corpus/wkbloader_fuzz"},
    {"GeoPackageSeeds", "gpgeometry_fuzz", "fuzz/gpgeometry/corpus/gpgeometry_fuzz"},
    {"SeedsInTheFolderCorpus", "headerfile_fuzz", "fuzz/headerfile/corpus"},
    {"NoSuchTarget", "no_such_fuzz", ""},
};

class FuzzSeedsTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(FuzzSeedsTest, TheScriptFindsTheSeeds) {
    const SeedCase& c = GetParam();
    const auto folders = SeedFolders({c.target});
    // The count tells "no answer" apart from an empty answer, which NoSuchTarget expects.
    ASSERT_EQ(folders.count(c.target), 1u) << "fuzz_seeds did not answer";
    EXPECT_EQ(folders.at(c.target), c.folder);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzSeedsTest, ::testing::ValuesIn(kSeeds),
                         [](const auto& fall) { return std::string(fall.param.name); });

// A tree of its own: a declared target whose folder holds no seed file gets none, also when
// its folder has an empty corpus folder.
TEST(FuzzSeeds, ATargetWithoutSeedFilesGetsNone) {
    std::string pattern = qz::test::TempPattern("qz-fuzz-seeds-");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root(pattern);
    fs::create_directories(root / "fuzz" / "bare" / "corpus");
    // The target's folder holds only an empty corpus folder, so the expected answer is "" rather
    // than that folder.
    std::ofstream(root / "fuzz" / "bare" / "CMakeLists.txt") << "qz_fuzzer(bare_fuzz\n  SOURCES Bare.cpp)\n";
    const auto folders = SeedFolders({"bare_fuzz"}, root);
    // The tree is removed before the assertions, so a failing ASSERT does not leave it behind.
    fs::remove_all(root);
    ASSERT_EQ(folders.count("bare_fuzz"), 1u) << "fuzz_seeds did not answer";
    EXPECT_EQ(folders.at("bare_fuzz"), "");
}

TEST(FuzzSeeds, EverySeedFileFeedsADeclaredTarget) {
    std::set<std::string> used;
    for (const auto& [target, folder] : SeedFolders(DeclaredTargets()))
        if (!folder.empty()) used.insert(folder);
    const fs::path root(QZ_SOURCE_DIR);
    int seeds = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "fuzz")) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        // Only files under a "/corpus/" folder count as seeds: fuzz/headerfile/corpus/x counts,
        // fuzz/blob/CMakeLists.txt does not.
        if (relative.find("/corpus/") == std::string::npos) continue;
        ++seeds;
        // The seed's own parent folder must equal a folder that some target is handed. A file one
        // level deeper has a longer parent and fails.
        const std::string folder = entry.path().parent_path().lexically_relative(root).generic_string();
        EXPECT_EQ(used.count(folder), 1u) << relative << " feeds no fuzz target";
    }
    // This fails the test when no seed was checked at all, for example when fuzz/ holds no corpus
    // folder.
    EXPECT_GT(seeds, 0);
}

} // namespace
} // namespace qz::test
