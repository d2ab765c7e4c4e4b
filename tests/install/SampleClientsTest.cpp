// The sample clients over the demo's GeoPackage, which ogr2ogr writes: the demo's editor (a
// host-side tool) and the outside clients, which see only the installed interface. Output that
// does not reach its reader is a failure each reports; what the outside editor writes, GDAL
// reads; the classes and geometries the outside reader lists, with every setting of the data
// server at its default, are GDAL's.
#include "tests/support/BuiltRegistry.h"
#include "tests/support/Process.h"
#include "tests/support/Unprivileged.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qz::test::ProcessOptions;
using qz::test::ProcessResult;
using qz::test::RunProcess;
using qz::test::RunShell;
using qz::test::ShellQuote;

class SampleClients : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string templ = (fs::temp_directory_path() / "qzsampleclients.XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        fs::create_directories(dir_ + "/registry");
        ASSERT_EQ(qz::test::RegisterWithGmHost(QZ_GMHOST, dir_ + "/registry", {QZGDO_LIBRARY}), "");
        const ProcessResult made =
            RunProcess({std::string(QZ_SOURCE_DIR) + "/scripts/make-demo-gpkg.sh", dir_ + "/demo.gpkg"});
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    static void TearDownTestSuite() {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // A copy of the demo's GeoPackage for one case.
    static std::string FreshFile(const std::string& name) {
        const std::string file = dir_ + "/" + name + ".gpkg";
        fs::copy_file(dir_ + "/demo.gpkg", file, fs::copy_options::overwrite_existing);
        return file;
    }

    // The program with its arguments and a redirection, standard output and error apart.
    static ProcessResult Run(const std::vector<std::string>& args, const std::string& redirection = "") {
        ProcessOptions options;
        options.mergeErrors = false;
        options.environment = {"QZ_REGISTRY_DIR=" + dir_ + "/registry"};
        std::string command;
        for (const std::string& a : args) command += ShellQuote(a) + " ";
        return RunShell(command + redirection, options);
    }

    static std::string dir_;
};

std::string SampleClients::dir_;

struct LostOutputCase {
    const char* name;
    const char* program;
    std::vector<std::string> arguments; // after the file
};

void PrintTo(const LostOutputCase& c, std::ostream* os) {
    *os << c.name;
}

class LostOutput : public SampleClients, public ::testing::WithParamInterface<LostOutputCase> {};

TEST_P(LostOutput, IsAFailureTheClientReports) {
    const LostOutputCase& c = GetParam();
    std::vector<std::string> args = {c.program, FreshFile(c.name)};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    const std::string name = fs::path(c.program).filename().string();

    const ProcessResult written = Run(args);
    ASSERT_EQ(written.exitCode, 0) << written.error;
    ASSERT_NE(written.output, "");

    args[1] = FreshFile(std::string(c.name) + "-full");
    const ProcessResult lost = Run(args, ">/dev/full");
    EXPECT_EQ(lost.exitCode, 1) << lost.error;
    EXPECT_EQ(lost.error, name + ": the output could not be written: No space left on device\n");
}

const LostOutputCase kLostOutput[] = {
    {"DemoEdit", QZ_DEMO_EDIT, {}},
    {"ClientEdit", QZ_CLIENT_EDIT, {"parcels", "parcel_no", "101/2", "land_use", "Wohngebiet"}},
    {"ClientRead", QZ_CLIENT_READ, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LostOutput, ::testing::ValuesIn(kLostOutput),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(SampleClients, WhatTheOutsideClientWritesGdalReads) {
    const std::string file = FreshFile("outside");
    const ProcessResult edit =
        Run({QZ_CLIENT_EDIT, file, "parcels", "parcel_no", "101/2", "land_use", "Wohngebiet"});
    ASSERT_EQ(edit.exitCode, 0) << edit.error;
    EXPECT_EQ(edit.output.rfind("parcels parcel_no = 101/2: land_use was ", 0), 0u) << edit.output;
    EXPECT_NE(edit.output.find(", is Wohngebiet\n"), std::string::npos) << edit.output;

    const ProcessResult gdal =
        RunProcess({"ogr2ogr", "-f", "CSV", "/vsistdout/", file, "parcels", "-where", "parcel_no = '101/2'"});
    ASSERT_EQ(gdal.exitCode, 0) << gdal.output;
    EXPECT_NE(gdal.output.find("\n101/2,"), std::string::npos) << gdal.output;
    EXPECT_NE(gdal.output.find(",Wohngebiet\n"), std::string::npos) << gdal.output;
}

// A file the editor cannot write where it lies (the file or its folder read-only, as on a
// read-only mount) is opened to be read, and the edit is refused saying the database is
// read-only and why; no byte of the file changes. Root writes anything: the editor runs as an
// unprivileged user then.
TEST_F(SampleClients, AnEditOfAFileThatCannotBeWrittenIsRefusedAsReadOnly) {
    // The data server writes its default settings into the registry on its first run.
    ASSERT_EQ(Run({QZ_CLIENT_READ, FreshFile("settings")}).exitCode, 0);
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    ::chmod(dir_.c_str(), 0755);
    const struct {
        const char* name;
        mode_t file, folder;
        const char* cause; // what the refusal names
    } cases[] = {
        {"read_only_file", 0444, 0755, "Datenbank ist Read-Only geöffnet! (die Datei ist schreibgeschützt)"},
        {"read_only_folder", 0644, 0555,
         // as another user than the file's owner (root's case) the file itself is read-only
         ::geteuid() == 0 ? "Datenbank ist Read-Only geöffnet! (die Datei ist schreibgeschützt)"
                          : "Datenbank ist Read-Only geöffnet! (ihr Ordner ist schreibgeschützt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir_ + "/" + c.name;
        fs::create_directories(folder);
        const std::string file = folder + "/demo.gpkg";
        fs::copy_file(dir_ + "/demo.gpkg", file, fs::copy_options::overwrite_existing);
        const std::string before = qz::test::RunProcess({"sha256sum", file}).output.substr(0, 64);
        ::chmod(file.c_str(), c.file);
        ::chmod(folder.c_str(), c.folder);
        // A temporary folder the editor may write: TMPDIR may be root's alone.
        const std::string tmp = dir_ + "/tmp-unprivileged";
        fs::create_directories(tmp);
        ::chmod(tmp.c_str(), 0777);
        std::vector<std::string> args = {"env", "TMPDIR=" + tmp};
        const std::vector<std::string> unprivileged = qz::test::AsUnprivilegedUser();
        args.insert(args.end(), unprivileged.begin(), unprivileged.end());
        args.insert(args.end(), {QZ_CLIENT_EDIT, file, "parcels", "parcel_no", "101/2", "land_use", "x"});
        const ProcessResult edit = Run(args);
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(edit.exitCode, 1) << edit.output << edit.error;
        EXPECT_NE(edit.error.find(c.cause), std::string::npos) << edit.error;
        EXPECT_EQ(edit.error.find("readonly database"), std::string::npos) << edit.error;
        EXPECT_EQ(qz::test::RunProcess({"sha256sum", file}).output.substr(0, 64), before);
        for (const char* side : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(file + side)) << side;
    }
}

// The geometry column of what ogr2ogr writes as CSV for the layer (its first, quoted), a line a
// record.
std::string GdalWkt(const std::string& file, const std::string& layer) {
    const ProcessResult csv =
        RunProcess({"ogr2ogr", "-f", "CSV", "/vsistdout/", file, layer, "-lco", "GEOMETRY=AS_WKT"});
    EXPECT_EQ(csv.exitCode, 0) << csv.output;
    std::string out;
    std::istringstream lines(csv.output);
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line)) {
        out += line.substr(1, line.find('"', 1) - 1) + "\n";
    }
    return out;
}

TEST_F(SampleClients, TheOutsideReaderListsTheClassesWithGdalsGeometries) {
    const std::string file = FreshFile("read");
    const ProcessResult read = Run({QZ_CLIENT_READ, file});
    ASSERT_EQ(read.exitCode, 0) << read.error;
    EXPECT_EQ(read.error, "");

    std::string classes;
    std::map<std::string, std::string> wkt; // of each class, a line a record
    std::istringstream lines(read.output);
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) != 0) {
            classes += line + "\n";
            current = line.substr(0, line.find(':'));
        } else {
            wkt[current] += line.substr(line.find(": ") + 2) + "\n";
        }
    }
    // Only the file's classes: none of the metadata tables the data server serves beside them.
    EXPECT_EQ(classes, "buildings: geometry geom, key fid\n"
                       "owners: no geometry, key fid\n"
                       "parcels: geometry geom, key fid\n"
                       "paths: geometry geom, key fid\n"
                       "survey_points: geometry geom, key fid\n");
    // The demo's rings run as the geometry stores keep them: the text is GDAL's to the letter.
    for (const char* layer : {"buildings", "parcels", "paths", "survey_points"})
        EXPECT_EQ(wkt[layer], GdalWkt(file, layer)) << layer;
}

// A geometry the data server cannot read (a TIN, a polyhedral surface: GeoMedia's geometry
// model has no kind for them) costs the outside reader that value alone, as it costs gmhost read:
// the record is listed with Null, a warning on standard error names the class, the record, the
// field and the reason, and the records after it are read. Both end with the same status.
TEST_F(SampleClients, TheOutsideReaderReadsOnPastAGeometryItCannotReadAsGmhostDoes) {
    const std::string csv = dir_ + "/surfaces.csv";
    const std::string file = dir_ + "/surfaces.gpkg";
    std::ofstream(csv) << "WKT,name\n"
                          "\"POINT (1000 340000)\",a\n"
                          "\"TIN Z (((0 0 0,0 1 0,1 1 0,0 0 0)))\",b\n"
                          "\"POINT (1010 340010)\",c\n"
                          "\"POLYHEDRALSURFACE Z (((0 0 0,0 1 0,1 1 0,0 0 0)))\",d\n"
                          "\"LINESTRING (1000 340000,1010 340010)\",e\n";
    fs::remove(file);
    const ProcessResult made =
        RunProcess({"ogr2ogr", "-f", "GPKG", file, csv, "-nln", "surfaces", "-nlt", "GEOMETRY", "-oo",
                    "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-a_srs", "EPSG:31256"});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    const ProcessResult gmhost = Run({QZ_GMHOST, "read", file, "surfaces"});
    const ProcessResult read = Run({QZ_CLIENT_READ, file});
    EXPECT_EQ(read.exitCode, gmhost.exitCode) << read.error << gmhost.error;
    EXPECT_EQ(read.exitCode, 0) << read.error;
    EXPECT_EQ(read.output, "surfaces: geometry geom, key fid\n"
                           "  fid 1: POINT (1000 340000)\n"
                           "  fid 2: Null\n"
                           "  fid 3: POINT (1010 340010)\n"
                           "  fid 4: Null\n"
                           "  fid 5: LINESTRING (1000 340000,1010 340010)\n");
    // A warning a record, as gmhost gives one: its reason is the data server's.
    std::istringstream warnings(read.error);
    std::vector<std::string> lines;
    for (std::string line; std::getline(warnings, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << read.error;
    EXPECT_EQ(lines[0].rfind("client-read: warning: surfaces fid 2, field geom: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("client-read: warning: surfaces fid 4, field geom: ", 0), 0u) << lines[1];
    for (const std::string& line : lines) {
        EXPECT_THAT(line, ::testing::EndsWith("; read as Null"));
        // The reason gmhost gives for the same value.
        const std::string why = line.substr(line.find(", field geom: ") + 14);
        EXPECT_NE(gmhost.error.find(why), std::string::npos) << why << "\n" << gmhost.error;
    }
}

} // namespace
