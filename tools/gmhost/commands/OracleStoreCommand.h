#pragma once
// `gmhost oracle-store FILE.gpkg HOST [--srid N] [--relational] [--replace]`: a stand-in Oracle store on
// HOST (a server folder under QZ_SERVER_DIR) built from the feature classes of a GeoPackage
// as GeoMedia would build one: every class made through the Oracle object-model data
// server's CreateTableDef and GTableDefs.Append, every record copied with AddNew. The store
// is then opened again through the Oracle MDSYS data server, which lists its tables and
// prints every record of the classes copied.
//
// With --relational the store is one of Oracle's older relational model instead: GeoMedia's
// metadata tables under quoted mixed-case names, a feature table keyed by GDO_GID (from the
// one sequence GEOMEDIA_SEQ) with its MER columns, and the geometries as rows of
// <class>_SDOGEOM written by the data server's own row writer; the tile component's MSGIS
// row names the MER columns. The relational data server then lists and prints it.
#include <optional>
#include <string>
#include <vector>

namespace qz::gmhost {

struct OracleStoreOptions {
    std::string file;
    std::string host;
    int srid = 0;         // the SRID of new geometry columns; 0 for none
    bool replace = false; // an existing store of the host is replaced
    bool relational = false;
};

// The options of the command line after "oracle-store"; nullopt, with Why set, when they
// are wrong.
std::optional<OracleStoreOptions> ParseOracleStoreArguments(const std::vector<std::string>& args,
                                                            std::string& why);

// Exit code 0 built and printed, 1 a failure (reported on standard error), 2 a wrong command line.
int RunOracleStore(const std::vector<std::string>& args);

} // namespace qz::gmhost
