#pragma once
// GeoPackage files for the database tests: written by ogr2ogr from CSV text the tests make,
// in a fresh folder per test, with helpers that run GDAL's and SQLite's own checks on them.
#include "tests/support/Ogr2OgrFiles.h"
#include "tests/support/Process.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace qz::test {

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a shell command; its standard output and error together.
inline CommandResult RunCommand(const std::string& command) {
    ProcessResult r = RunShell(command);
    return {r.exitCode, std::move(r.output)};
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class GPFolder {
public:
    GPFolder() {
        std::string name = qz::test::TempPattern("qz_gpkg_");
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
        dir_ = std::string(name) + "/";
    }
    ~GPFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    GPFolder(const GPFolder&) = delete;
    GPFolder& operator=(const GPFolder&) = delete;
    const std::string& Dir() const { return dir_; }

    // Writes `csv` and adds it to `gpkg` as layer `layer` through ogr2ogr; WKT column
    // "WKT" becomes the geometry. An empty srs writes a table without geometry. `extra` holds
    // more arguments of ogr2ogr, separated by spaces; `srs` and `extra` may also be quoted for
    // the shell, which then splits them.
    void AddLayer(const std::string& gpkg, const std::string& layer, const std::string& csv,
                  const std::string& srs = "EPSG:31256", const std::string& extra = "") {
        const std::string csvPath = dir_ + "layer" + std::to_string(++layers_) + ".csv";
        std::ofstream(csvPath) << csv;
        std::vector<std::string> args = {"-f", "GPKG", gpkg, csvPath};
        if (std::filesystem::exists(gpkg)) args.push_back("-update");
        args.insert(args.end(), {"-nln", layer});
        if (!srs.empty())
            args.insert(args.end(), {"-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"});
        ProcessResult r;
        if ((srs + extra).find_first_of("'\"\\$`") == std::string::npos) {
            if (!srs.empty()) args.insert(args.end(), {"-a_srs", srs});
            std::istringstream words(extra);
            for (std::string word; words >> word;) args.push_back(word);
            r = WriteWithOgr2Ogr(gpkg, args, {csvPath});
        } else {
            std::string command = "ogr2ogr";
            for (const std::string& arg : args) command += " " + ShellQuote(arg);
            if (!srs.empty()) command += " -a_srs " + srs;
            r = RunShell(command + " " + extra);
        }
        if (r.exitCode != 0) throw std::runtime_error("ogr2ogr failed: " + r.output);
    }

private:
    std::string dir_;
    int layers_ = 0;
};

// PRAGMA integrity_check and SQLite's rtreecheck of every R-tree, through the sqlite3 shell
// (independent of the code under test); "ok" lines only when all is well.
inline std::string SQLiteChecks(const std::string& gpkg) {
    std::string out = RunProcess({"sqlite3", gpkg, "PRAGMA integrity_check"}).output;
    const ProcessResult tables = RunProcess(
        {"sqlite3", gpkg,
         "SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%rtree%'"});
    std::size_t start = 0;
    while (start < tables.output.size()) {
        const std::size_t end = tables.output.find('\n', start);
        const std::string name = tables.output.substr(start, end - start);
        start = end == std::string::npos ? tables.output.size() : end + 1;
        if (name.empty()) continue;
        std::string literal;
        for (char ch : name) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
        out += RunProcess({"sqlite3", gpkg, "SELECT rtreecheck('" + literal + "')"}).output;
    }
    return out;
}

// GDAL's GeoPackage validator; its output, empty when the file passes.
inline CommandResult ValidateGpkg(const std::string& gpkg) {
    for (const char* script : {"/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py",
                               "/usr/share/doc/python3-gdal/examples/validate_gpkg.py"})
        if (std::filesystem::exists(script)) {
            ProcessResult r = RunProcess({"python3", script, gpkg});
            return {r.exitCode, std::move(r.output)};
        }
    return {0, "validate_gpkg.py not found"};
}

} // namespace qz::test
