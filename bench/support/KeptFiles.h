// Data files a bench makes the first time it runs and keeps in the build folder, so that
// later runs measure the same file without the cost of making it. QZ_BINARY_DIR is the
// build folder, defined by the bench that includes this.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace qz::bench {

inline const std::string& Folder() {
    static const std::string folder = [] {
        const std::string dir = std::string(QZ_BINARY_DIR) + "/bench-data";
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return folder;
}

inline void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The kept file of this name; made the first time by `make` under a temporary name of this
// process and renamed when done, so that a run broken off never leaves half a file to be
// kept, and two runs making it at once each make their own (the later rename replaces the
// same content).
inline std::string KeptFile(const std::string& name, const std::function<void(const std::string&)>& make) {
    const std::string path = Folder() + "/" + name;
    if (std::filesystem::exists(path)) return path;
    const std::string tmp = path + "." + std::to_string(::getpid()) + ".tmp";
    std::filesystem::remove(tmp);
    make(tmp);
    std::filesystem::rename(tmp, path);
    return path;
}

// A kept GeoPackage of one layer in EPSG:31256, made by ogr2ogr from a CSV whose column WKT
// holds the geometries and whose other columns become fields of the types they hold. `rows`
// writes the CSV's header and rows.
inline std::string KeptGeoPackage(const std::string& name, const std::string& layer,
                                  const std::string& geometryType,
                                  const std::function<void(std::ostream&)>& rows) {
    return KeptFile(name + ".gpkg", [&](const std::string& tmp) {
        const std::string csv = tmp + ".csv";
        {
            std::ofstream out(csv);
            rows(out);
        }
        Run("ogr2ogr -q -f GPKG '" + tmp + "' '" + csv + "' -nln " + layer + " -nlt " + geometryType +
            " -a_srs EPSG:31256 -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo "
            "AUTODETECT_TYPE=YES");
        std::filesystem::remove(csv);
    });
}

} // namespace qz::bench
