#pragma once
// A topology command run whole, as a user waits for it: the benchmark's grids written by
// ogr2ogr into a GeoPackage, the data server and the topology library registered into a
// fresh registry, and `gmhost run` filling in the command's forms from a script. What it
// costs beyond the core is loading the layers through the host and writing the new class.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace qz::bench {

inline std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
        if (ch == '\'')
            out += "'\\''";
        else
            out.push_back(ch);
    }
    return out + "'";
}

// Runs a shell command; false with its output when it fails.
inline bool Shell(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return false;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A closed ring as the WKT of a polygon, every digit kept.
inline std::string PolygonWkt(const std::vector<std::pair<double, double>>& ring) {
    std::string wkt = "POLYGON ((";
    char zahl[64];
    for (std::size_t k = 0; k < ring.size(); ++k) {
        std::snprintf(zahl, sizeof zahl, "%s%.17g %.17g", k ? ", " : "", ring[k].first, ring[k].second);
        wkt += zahl;
    }
    return wkt + "))";
}

class HostRun {
public:
    HostRun() {
        char name[] = "/tmp/qz_hostrun_XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
        std::filesystem::create_directory(dir_ + "/registry");
        ::setenv("QZ_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
        for (const char* library : {QZGDO_LIBRARY, QZ_TOPOLOGY_LIBRARY}) {
            std::string output;
            if (!Shell(std::string(QZ_GMHOST) + " register " + ShellQuote(library), output))
                throw std::runtime_error("gmhost register: " + output);
        }
    }
    ~HostRun() {
        ::unsetenv("QZ_REGISTRY_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    // An area class `name` of the GeoPackage: one record per WKT, numbered in field "nr".
    void AddLayer(const std::string& name, const std::vector<std::string>& wkts) {
        const std::string csv = dir_ + "/" + name + ".csv";
        {
            std::ofstream out(csv);
            out << "nr,WKT\n";
            for (std::size_t k = 0; k < wkts.size(); ++k) out << k + 1 << ",\"" << wkts[k] << "\"\n";
        }
        std::string command = "ogr2ogr -f GPKG " + ShellQuote(Gpkg()) + " " + ShellQuote(csv);
        if (std::filesystem::exists(Gpkg())) command += " -update";
        command += " -nln " + ShellQuote(name) +
                   " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES"
                   " -a_srs EPSG:31256 -nlt POLYGON";
        std::string output;
        if (!Shell(command, output)) throw std::runtime_error("ogr2ogr: " + output);
    }

    // The command run by gmhost over the GeoPackage as connection "Daten"; empty when it
    // succeeded, otherwise its transcript.
    std::string Run(const std::string& progId, const std::string& script) {
        const std::string ws = dir_ + "/ws.txt", sc = dir_ + "/script.txt";
        std::ofstream(ws) << "setting SOFTWARE\\Brendholt\\QZGDO DoDummyCS False\n"
                          << "connection Daten type=QZGDO.GeoPackage location=" << Gpkg() << " mode=1\n";
        std::ofstream(sc) << script;
        std::string output;
        const bool ok = Shell(std::string(QZ_GMHOST) + " run " + progId + " --workspace " + ShellQuote(ws) +
                                  " --script " + ShellQuote(sc),
                              output);
        return ok ? std::string() : output.empty() ? std::string("gmhost failed") : output;
    }

    // One value of a query on the file, through GDAL's SQLite dialect.
    std::string Sql(const std::string& statement) {
        std::string output;
        Shell("ogrinfo -ro -q -dialect SQLite -sql " + ShellQuote(statement) + " " + ShellQuote(Gpkg()),
              output);
        return output;
    }

private:
    std::string Gpkg() const { return dir_ + "/daten.gpkg"; }
    std::string dir_;
};

} // namespace qz::bench
