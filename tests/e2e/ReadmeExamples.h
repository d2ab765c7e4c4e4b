#pragma once
// The README's example command lines, each example as the README gives it: the lines a user
// runs from the checkout after `make demo`, with the registry it filled.
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace qz::test {

struct ReadmeExample {
    const char* name;
    // What the README leaves to the user before its lines (a file of one's own, a password in
    // the environment); no line of the README.
    const char* setup;
    // The README's lines as it prints them, each found there.
    const char* lines;
    // A text the output holds once they ran: they did what the README says.
    const char* shows;
};

// The main job over the demo's file, its Oracle stores, and the SQL Server connection page.
inline constexpr ReadmeExample kMainJobExamples[] = {
    {"InfoAndRead", "cp build/demo.gpkg my.gpkg",
     "build/tools/gmhost/gmhost info my.gpkg\n"
     "build/tools/gmhost/gmhost read my.gpkg parcels\n"
     "build/tools/gmhost/gmhost read my.gpkg parcels --where \"area > 1000\" --format csv\n"
     "build/tools/gmhost/gmhost read my.gpkg parcels --bbox 1000 340000 1200 340100",
     "  parcel_no (Memo) = 101/1\n"},
    {"OracleStores", "",
     "QZ_SERVER_DIR=build/demo-servers build/tools/gmhost/gmhost oracle-store build/demo.gpkg demo-ora "
     "--srid 31256 --replace\n"
     "QZ_SERVER_DIR=build/demo-servers build/tools/gmhost/gmhost oracle-store build/demo.gpkg demo-rel "
     "--relational --replace",
     "Relational store on demo-rel (user DEMO), as the relational data server lists it:\n"},
    {"Connect", "",
     "QZ_SERVER_DIR=build/samples/servers QZ_SQLSERVER_PASSWORD=Demo-Stand-In-1 build/tools/gmhost/gmhost "
     "connect \"QZ SQLServer\" --answers samples/sqlserver-connect.txt --open",
     "Opened: yes\n"},
};

// The temporal-product commands over the demo's file, and the parcel search.
inline constexpr ReadmeExample kOrvadaAndMapExamples[] = {
    {"ZeigeDifferenz", "",
     "build/tools/gmhost/gmhost run GMOrvada.OVGM_ZeigeDifferenz --workspace "
     "samples/zeigedifferenz/workspace.txt "
     "--script samples/zeigedifferenz/script.txt",
     "draw POINT (1000 340000)"},
    {"HoleAuswahl", "",
     "build/tools/gmhost/gmhost run GMOrvada.OVGM_HoleAuswahl --workspace samples/holeauswahl/workspace.txt "
     "--script samples/holeauswahl/script.txt",
     "form wähle Tabelle/Verknüpfungsfeld -> OK\n"},
    {"ParcelSearch", "",
     "build/tools/gmhost/gmhost run QZVEROdove.GMVEROdove --workspace samples/parcelsearch/workspace.txt "
     "--script samples/parcelsearch/script.txt",
     "form Stand der dargestellten Widmungsdaten"},
};

// The topology commands over the files their lines write.
inline constexpr ReadmeExample kTopologyExamples[] = {
    {"BuildLines", "",
     "rm -f build/buildlines.gpkg\n"
     "ogr2ogr -f GPKG build/buildlines.gpkg samples/buildlines/flaechen.csv -nln flaechen -nlt POLYGON \\\n"
     "    -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:31256\n"
     "ogr2ogr -f GPKG -update build/buildlines.gpkg samples/buildlines/wege.csv -nln wege -nlt LINESTRING "
     "\\\n"
     "    -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:31256\n"
     "build/tools/gmhost/gmhost run QZGMVevaDevev.QZGMBuildLines \\\n"
     "    --workspace samples/buildlines/workspace.txt --script samples/buildlines/script.txt",
     "form Linien erzeugen V 5.2 -> "},
    {"ReducePoints", "",
     "rm -f build/buildlines.gpkg\n"
     "ogr2ogr -f GPKG build/buildlines.gpkg samples/buildlines/flaechen.csv -nln flaechen -nlt POLYGON \\\n"
     "    -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:31256\n"
     "ogr2ogr -f GPKG -update build/buildlines.gpkg samples/buildlines/wege.csv -nln wege -nlt LINESTRING "
     "\\\n"
     "    -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:31256\n"
     "build/tools/gmhost/gmhost run QZGMVevaDevev.QZGMReducePoints \\\n"
     "    --workspace samples/buildlines/workspace.txt --script samples/buildlines/reduce.txt",
     "Es wurden 3 Punkte entfernt!"},
    {"CaptureDifferences", "",
     "mkdir -p build/capturedifferences\n"
     "for f in quelle ziel; do ogr2ogr -f GPKG build/capturedifferences/$f.gpkg "
     "samples/capturedifferences/$f.csv \\\n"
     "    -nln parzellen -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES -a_srs "
     "EPSG:31256; done\n"
     "build/tools/gmhost/gmhost run QZGMVevaDevev.QZGMCaptureDifferences \\\n"
     "    --workspace samples/capturedifferences/workspace.txt --script "
     "samples/capturedifferences/script.txt",
     "message Bearbeitung abgeschlossen! [Meldung] -> OK\n"},
    {"Intersection", "",
     "samples/intersection/make-gpkg.sh build/intersection.gpkg\n"
     "build/tools/gmhost/gmhost run QZGMVevaDevev.QZGMBuildIntersections --workspace "
     "samples/intersection/workspace.txt --script samples/intersection/script.txt\n"
     "build/tools/gmhost/gmhost read build/intersection.gpkg flaechen",
     "Bearbeitung abgeschlossen"},
};

inline void PrintTo(const ReadmeExample& e, std::ostream* os) {
    *os << e.name;
}

// The example of that name; nullptr when there is none.
inline const ReadmeExample* FindReadmeExample(std::string_view name) {
    for (std::span<const ReadmeExample> group : {std::span<const ReadmeExample>(kMainJobExamples),
                                                 std::span<const ReadmeExample>(kOrvadaAndMapExamples),
                                                 std::span<const ReadmeExample>(kTopologyExamples)})
        for (const ReadmeExample& e : group)
            if (name == e.name) return &e;
    return nullptr;
}

} // namespace qz::test
