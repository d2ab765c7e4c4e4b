// Where the objects of the build look for the libraries they need. The dynamic loader reads an
// empty member of a run path, `.` or any other relative one against the folder the program was
// started in: a library put there under the name of one the program needs (libgdal.so.32) would
// be loaded in place of it and run. Every member of every run path of the build is absolute or
// relative to the object itself ($ORIGIN), and gmhost started in a folder that holds such
// libraries loads none of them.
#include "tests/support/BuiltRegistry.h"
#include "tests/support/Ogr2OgrFiles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qz::test::ProcessOptions;
using qz::test::ProcessResult;
using qz::test::RunProcess;

// readelf in the C locale: its words are what the parser below reads.
ProcessResult Readelf(const std::string& object) {
    ProcessOptions options;
    options.mergeErrors = false;
    options.environment = {"LC_ALL=C"};
    return RunProcess({"readelf", "-d", "-W", object}, options);
}

// The members of an object's run paths (RUNPATH and RPATH) as `readelf -d` shows them, each as
// "<tag> <member>"; an empty member as "<tag> " (the one after a last `:` too).
std::vector<std::string> RunPathMembers(const std::string& readelfOutput) {
    static const std::regex entry(R"(\((RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]$)");
    std::vector<std::string> members;
    std::istringstream lines(readelfOutput);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, entry)) continue;
        const std::string value = m[2].str();
        std::string::size_type start = 0;
        while (true) {
            const std::string::size_type colon = value.find(':', start);
            members.push_back(m[1].str() + " " + value.substr(start, colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    return members;
}

// A member the loader reads against the current folder: any that is neither absolute nor
// `$ORIGIN` or below it (empty, `.`, `lib`, `../platform`, `$LIB/qz`).
bool NamesAFolderOfTheCaller(const std::string& member) {
    return !(member.starts_with('/') || member == "$ORIGIN" || member.starts_with("$ORIGIN/"));
}

// The members of an object's run paths that name a folder of the caller, each once as
// "<object>: <tag> member '<member>'"; a failure of readelf as one such line too.
std::vector<std::string> CallersFolderMembers(const std::string& object) {
    const ProcessResult shown = Readelf(object);
    if (shown.exitCode != 0) return {object + ": readelf -d failed: " + shown.error};
    std::vector<std::string> found;
    for (const std::string& tagged : RunPathMembers(shown.output)) {
        const std::string::size_type space = tagged.find(' ');
        const std::string member = tagged.substr(space + 1);
        const std::string line = object + ": " + tagged.substr(0, space) + " member '" + member + "'";
        if (NamesAFolderOfTheCaller(member) && std::find(found.begin(), found.end(), line) == found.end())
            found.push_back(line);
    }
    return found;
}

// An ELF program or shared object (not an object file, an archive or anything else).
bool IsLoadableElf(const fs::path& file) {
    std::array<unsigned char, 18> head{};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    if (head[0] != 0x7f || head[1] != 'E' || head[2] != 'L' || head[3] != 'F') return false;
    // e_type, in the byte order the header names (1: little endian).
    const unsigned low = head[5] == 1 ? head[16] : head[17];
    const unsigned high = head[5] == 1 ? head[17] : head[16];
    const unsigned type = low | high << 8;
    return type == 2 || type == 3; // ET_EXEC, ET_DYN
}

// The ELF programs and shared objects under a folder, by their paths; symbolic links are not
// followed. Other tests make and remove folders of their own in the build folder while this one
// walks it: one gone before it is read is left out, any other failure to read a folder is
// reported in `failures`.
void CollectElfObjects(const fs::path& folder, std::vector<std::string>& objects,
                       std::vector<std::string>& failures) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        if (fs::exists(folder)) failures.push_back(folder.string() + ": " + ec.message());
        return;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            if (fs::exists(folder)) failures.push_back(folder.string() + ": " + ec.message());
            return;
        }
        const fs::file_status status = it->symlink_status(ec);
        if (ec) continue;
        if (fs::is_directory(status)) {
            CollectElfObjects(it->path(), objects, failures);
        } else if (fs::is_regular_file(status) && IsLoadableElf(it->path())) {
            objects.push_back(it->path().string());
        }
    }
}

std::vector<std::string> ReadLines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A fresh folder under the temporary folder, removed with the object.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix) {
        std::string templ = (fs::temp_directory_path() / (prefix + ".XXXXXX")).string();
        if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
    }
    ~TemporaryFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A shared object the C compiler of the build makes from `source`, with the further options
// `options`; what the compiler said when it failed, else empty.
std::string CompileSharedObject(const std::string& source, const std::string& object,
                                const std::vector<std::string>& options) {
    std::vector<std::string> args = {QZ_C_COMPILER, "-shared", "-fPIC", "-o", object, source};
    args.insert(args.end(), options.begin(), options.end());
    const ProcessResult made = RunProcess(args);
    return made.exitCode == 0 ? "" : made.output;
}

// ---- every object of the build

// Each program and shared object of the build folder: the seven libraries, the platform and
// client libraries, gmhost, the test programs, the benchmarks and the fuzz targets, whichever the
// build makes, and any other ELF object that lies there.
TEST(BuildRunPaths, NameNoFolderOfTheCaller) {
    std::vector<std::string> objects;
    std::vector<std::string> failures;
    CollectElfObjects(QZ_BINARY_DIR, objects, failures);
    EXPECT_EQ(Joined(failures), "");

    // The walk found what the build makes for certain (this program among them).
    std::set<std::string> found;
    for (const std::string& object : objects) found.insert(fs::weakly_canonical(object).string());
    std::vector<std::string> expected = ReadLines(QZ_RUN_PATH_OBJECTS);
    expected.push_back(fs::read_symlink("/proc/self/exe").string());
    for (const std::string& object : expected)
        EXPECT_EQ(found.count(fs::weakly_canonical(object).string()), 1u)
            << object << " is not among the objects found";

    std::vector<std::string> refused;
    for (const std::string& object : objects) {
        // One removed by another test since the walk is no longer an object of the build.
        if (!fs::exists(object)) continue;
        for (const std::string& line : CallersFolderMembers(object)) refused.push_back(line);
    }
    EXPECT_EQ(Joined(refused), "") << "each member of a run path is to be absolute, $ORIGIN or below it";
}

// The check above over objects linked with the run paths it is to refuse, as readelf shows
// them: an empty member at the end (what CMake pads a run path with), between others or alone,
// `.`, folders relative to the caller, in RUNPATH and in the older RPATH.
struct LinkedRunPathCase {
    const char* name;
    const char* runPath;
    bool newTags; // RUNPATH, else RPATH
    std::vector<std::string> refused;
};

void PrintTo(const LinkedRunPathCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkedRunPath : public ::testing::TestWithParam<LinkedRunPathCase> {};

TEST_P(LinkedRunPath, IsRefusedByEachMemberThatNamesAFolderOfTheCaller) {
    const LinkedRunPathCase& c = GetParam();
    TemporaryFolder folder("qzrunpath");
    ASSERT_NE(folder.path(), "");
    const std::string source = folder.path() + "/object.c";
    std::ofstream(source) << "int qz_run_path_object(void) { return 0; }\n";
    const std::string object = folder.path() + "/object.so";
    ASSERT_EQ(CompileSharedObject(source, object,
                                  {std::string("-Wl,-rpath,") + c.runPath,
                                   c.newTags ? "-Wl,--enable-new-dtags" : "-Wl,--disable-new-dtags"}),
              "");

    std::vector<std::string> expected;
    for (const std::string& member : c.refused)
        expected.push_back(object + ": " + (c.newTags ? "RUNPATH" : "RPATH") + " member '" + member + "'");
    EXPECT_EQ(Joined(CallersFolderMembers(object)), Joined(expected));
}

const LinkedRunPathCase kLinkedRunPaths[] = {
    {"PaddedLikeCMake", "$ORIGIN/../../platform:::", true, {""}},
    {"EmptyBetween", "$ORIGIN/../lib::/usr/lib", true, {""}},
    {"EmptyFirst", ":$ORIGIN", true, {""}},
    {"Dot", ".:$ORIGIN/..", true, {"."}},
    {"RelativeFolders", "lib:../platform:./lib", true, {"lib", "../platform", "./lib"}},
    {"OtherLoaderToken", "$LIB/qz:$ORIGINAL", true, {"$LIB/qz", "$ORIGINAL"}},
    {"OlderRpath", "$ORIGIN/..:", false, {""}},
    {"AbsoluteAndOrigin",
     "$ORIGIN:$ORIGIN/../lib/x86_64-linux-gnu:/usr/lib:$ORIGIN/../../platform/////",
     true,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LinkedRunPath, ::testing::ValuesIn(kLinkedRunPaths),
                         [](const auto& c) { return std::string(c.param.name); });

// ---- gmhost started in a folder holding libraries named like its own

// Each marker library takes the name (file and SONAME) of a library gmhost, the platform library
// or the data server needs and, when loaded, appends that name to the file "loaded" of the
// suite's folder; everything else it forwards to the real library (an auxiliary filter), so that
// a program that loads it runs on as it would.
constexpr const char* kMarkerSource = R"(#include <fcntl.h>
#include <string.h>
#include <unistd.h>
__attribute__((constructor)) static void qz_marker_loaded(void) {
    int fd = open(QZ_MARKER_FILE, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        if (write(fd, QZ_MARKER_NAME "\n", strlen(QZ_MARKER_NAME "\n")) < 0) {}
        close(fd);
    }
}
)";

class CurrentFolderLibraries : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string templ = (fs::temp_directory_path() / "qzcurrentfolder.XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        markers_ = dir_ + "/markers";
        fs::create_directories(markers_);
        fs::create_directories(dir_ + "/registry");
        ASSERT_EQ(qz::test::RegisterWithGmHost(QZ_GMHOST, dir_ + "/registry", {QZGDO_LIBRARY}), "");

        const std::string csv = dir_ + "/orte.csv";
        std::ofstream(csv) << "WKT,name\n\"POINT (1 2)\",Ort\n";
        const ProcessResult gpkg =
            qz::test::WriteWithOgr2Ogr(dir_ + "/orte.gpkg",
                                       {"-f", "GPKG", dir_ + "/orte.gpkg", csv, "-nln", "orte", "-oo",
                                        "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"},
                                       {csv});
        ASSERT_EQ(gpkg.exitCode, 0) << gpkg.output;

        // The libraries the three objects need, where the loader finds them for a program of the
        // build started elsewhere (ldd); not those of the build folder, nor the C library,
        // which each marker needs itself.
        std::map<std::string, std::string> found;
        for (const std::string& object : {std::string(QZ_GMHOST), std::string(QZGDO_LIBRARY)}) {
            const ProcessResult listed = RunProcess({"ldd", object}, Outside());
            ASSERT_EQ(listed.exitCode, 0) << listed.output;
            static const std::regex line(R"(^\s*(\S+) => (/\S+) \(0x)");
            std::istringstream lines(listed.output);
            std::string text;
            while (std::getline(lines, text)) {
                std::smatch m;
                if (std::regex_search(text, m, line)) found[m[1].str()] = m[2].str();
            }
        }
        const std::vector<std::string> needing = {QZ_GMHOST, QZ_PLATFORM_LIBRARY, QZGDO_LIBRARY};
        for (const std::string& object : needing) {
            const ProcessResult shown = Readelf(object);
            ASSERT_EQ(shown.exitCode, 0) << shown.error;
            static const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[(.*)\])");
            std::istringstream lines(shown.output);
            std::string text;
            while (std::getline(lines, text)) {
                std::smatch m;
                if (!std::regex_search(text, m, needed)) continue;
                const std::string name = m[1].str();
                const auto real = found.find(name);
                if (real == found.end() || name == "libc.so.6" || real->second.starts_with(QZ_BINARY_DIR "/"))
                    continue;
                if (object == QZ_GMHOST) gmhostNeeds_.insert(name);
                libraries_[name] = real->second;
            }
        }
        ASSERT_FALSE(gmhostNeeds_.empty()) << "gmhost needs no library from outside the build folder";

        const std::string source = dir_ + "/marker.c";
        std::ofstream(source) << kMarkerSource;
        for (const auto& [name, real] : libraries_) {
            ASSERT_EQ(CompileSharedObject(source, markers_ + "/" + name,
                                          {"-Wl,-soname," + name, "-Wl,--auxiliary=" + real,
                                           "-DQZ_MARKER_NAME=\"" + name + "\"",
                                           "-DQZ_MARKER_FILE=\"" + dir_ + "/loaded\""}),
                      "")
                << name;
        }
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // A program run by the test finds its libraries by its run paths alone (the library path
    // `libraryPath`, none of the caller's), and the suite's registry.
    static ProcessOptions Outside(const std::string& libraryPath = "") {
        ProcessOptions options;
        options.mergeErrors = false;
        options.environment = {"LD_LIBRARY_PATH=" + libraryPath, "QZ_REGISTRY_DIR=" + dir_ + "/registry"};
        return options;
    }

    // gmhost with `args`, in `folder`, the markers' file emptied first.
    static ProcessResult RunGmHost(const std::vector<std::string>& args, const std::string& folder,
                                   const std::string& libraryPath = "") {
        std::error_code ec;
        fs::remove(dir_ + "/loaded", ec);
        ProcessOptions options = Outside(libraryPath);
        options.directory = folder;
        std::vector<std::string> command = {QZ_GMHOST};
        command.insert(command.end(), args.begin(), args.end());
        return RunProcess(command, options);
    }

    // The names the markers are planted under.
    static std::set<std::string> Planted() {
        std::set<std::string> names;
        for (const auto& entry : libraries_) names.insert(entry.first);
        return names;
    }

    // The names of the markers the last run loaded.
    static std::set<std::string> Loaded() {
        const std::vector<std::string> lines = ReadLines(dir_ + "/loaded");
        return {lines.begin(), lines.end()};
    }

    static std::string dir_;
    static std::string markers_;
    static std::map<std::string, std::string> libraries_; // planted name -> the real library
    static std::set<std::string> gmhostNeeds_;
};

std::string CurrentFolderLibraries::dir_;
std::string CurrentFolderLibraries::markers_;
std::map<std::string, std::string> CurrentFolderLibraries::libraries_;
std::set<std::string> CurrentFolderLibraries::gmhostNeeds_;

std::string Listed(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
}

// The markers are loaded where the loader looks for libraries (a library path names their
// folder), and gmhost runs as ever: a run that loads none of them below says its folder was
// not searched, not that they cannot load.
TEST_F(CurrentFolderLibraries, LoadFromAFolderTheLoaderSearches) {
    const ProcessResult run = RunGmHost({"--version"}, dir_, markers_);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.output, std::string("gmhost ") + QZ_VERSION_STRING + "\n");
    std::set<std::string> missing;
    const std::set<std::string> loaded = Loaded();
    std::set_difference(gmhostNeeds_.begin(), gmhostNeeds_.end(), loaded.begin(), loaded.end(),
                        std::inserter(missing, missing.end()));
    EXPECT_EQ(Listed(missing), "") << "not loaded from the library path, which holds a marker for each of "
                                   << Listed(Planted());
}

struct CurrentFolderRunCase {
    const char* name;
    std::vector<std::string> args;
    const char* outputHas;
};

void PrintTo(const CurrentFolderRunCase& c, std::ostream* os) {
    *os << c.name;
}

class CurrentFolderRun : public CurrentFolderLibraries,
                         public ::testing::WithParamInterface<CurrentFolderRunCase> {};

TEST_P(CurrentFolderRun, LoadsNoLibraryOfTheFolder) {
    const CurrentFolderRunCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg == "<file>" ? dir_ + "/orte.gpkg" : arg);
    const ProcessResult run = RunGmHost(args, markers_);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_NE(run.output.find(c.outputHas), std::string::npos) << run.output;
    EXPECT_EQ(Listed(Loaded()), "") << "loaded from the folder gmhost was started in";
}

const CurrentFolderRunCase kCurrentFolderRuns[] = {
    {"Version", {"--version"}, "gmhost "},
    {"InfoThroughTheDataServer", {"info", "<file>"}, "orte"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CurrentFolderRun, ::testing::ValuesIn(kCurrentFolderRuns),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
