#pragma once
// `gmhost read FILE.gpkg CLASS [--where FILTER] [--bbox XMIN YMIN XMAX YMAX] [--fid N]
// [--limit N] [--format text|csv]`: every record of a feature class read through GDO, its
// geometry as ISO WKT. csv writes what `ogr2ogr -f CSV -lco GEOMETRY=AS_WKT` writes for the
// layer; --fid and --limit are ogr2ogr's -fid and -limit: the record whose key (GDAL's
// feature id) is N, and at most N records. The text output shows names through ShownName.
#include <optional>
#include <string>
#include <vector>

namespace qz::gmhost {

struct ReadOptions {
    std::string file;
    std::string featureClass;
    std::string where;                       // the attribute filter, as a GeoMedia user types it
    std::optional<std::vector<double>> bbox; // xmin ymin xmax ymax
    std::optional<long long> fid;            // the key of the one record read
    std::optional<long long> limit;          // at most so many records
    bool csv = false;
};

// The options of the command line after "read"; nullopt, with Why set, when they are wrong.
std::optional<ReadOptions> ParseReadArguments(const std::vector<std::string>& args, std::string& why);

// Exit code 0 read, 1 a failure (reported on standard error), 2 a wrong command line.
int RunRead(const std::vector<std::string>& args);

} // namespace qz::gmhost
