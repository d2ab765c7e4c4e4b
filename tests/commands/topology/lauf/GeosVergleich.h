#pragma once
// Input for an intersection and its answer from GEOS: two parcel grids (B shifted half a
// cell, inner nodes jittered, some parcels with a hole) and a line layer, all kept more
// than ten tolerances apart, so snapping changes nothing and GEOS's faces are the answer.
// Vergleiche reads an intersection's output (areas "flaechen", lines "linien") with
// SpatiaLite and lists every way it differs from what GEOS makes of the same input.
#include <geos_c.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qz::test::geosvergleich {

inline constexpr double kZelle = 10.0;
// The run's tolerance; the side points of the lines lie 1.05 tolerances beside them.
inline constexpr double kToleranz = 0.01;

struct Objekt {
    std::string wkt;
    std::string name;
};

struct Eingabe {
    std::vector<Objekt> a, b, w; // parcels "NAME", zones "ZONE", paths "WEG"
};

inline std::string Zahl(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// n x n parcels of one grid; every seventh parcel gets a hole a quarter cell from its
// corner, clear of both grids' edges (each within a tenth of a cell of its line).
inline std::vector<Objekt> Gitter(int n, double versatz, unsigned saat, const char* praefix) {
    std::mt19937 rng(saat);
    std::uniform_real_distribution<double> zitter(-kZelle / 10, kZelle / 10);
    std::vector<std::pair<double, double>> knoten;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const bool rand = i == 0 || j == 0 || i == n || j == n;
            knoten.emplace_back(versatz + kZelle * i + (rand ? 0.0 : zitter(rng)),
                                versatz + kZelle * j + (rand ? 0.0 : zitter(rng)));
        }
    const auto k = [&](int i, int j) { return knoten[std::size_t(j * (n + 1) + i)]; };
    const auto p = [](std::pair<double, double> q) { return Zahl(q.first) + " " + Zahl(q.second); };
    std::vector<Objekt> r;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            std::string wkt = "POLYGON((" + p(k(i, j)) + "," + p(k(i + 1, j)) + "," + p(k(i + 1, j + 1)) +
                              "," + p(k(i, j + 1)) + "," + p(k(i, j)) + ")";
            if ((j * n + i) % 7 == 3) {
                const double x0 = versatz + kZelle * i + 2.5, y0 = versatz + kZelle * j + 2.5;
                wkt += ",(" + Zahl(x0) + " " + Zahl(y0) + "," + Zahl(x0) + " " + Zahl(y0 + 1) + "," +
                       Zahl(x0 + 1) + " " + Zahl(y0 + 1) + "," + Zahl(x0 + 1) + " " + Zahl(y0) + "," +
                       Zahl(x0) + " " + Zahl(y0) + ")";
            }
            r.push_back({wkt + ")", praefix + std::to_string(r.size() + 1)});
        }
    return r;
}

// Paths across the grids a seventh of a cell above every third row of A, bent once.
inline std::vector<Objekt> Wege(int n) {
    std::vector<Objekt> r;
    for (int j = 0; j < n; j += 3) {
        const double y = kZelle * j + 1.5;
        r.push_back({"LINESTRING(-3 " + Zahl(y) + "," + Zahl(kZelle * n / 2) + " " + Zahl(y + 0.25) + "," +
                         Zahl(kZelle * n + 8) + " " + Zahl(y) + ")",
                     "w" + std::to_string(r.size() + 1)});
    }
    return r;
}

inline Eingabe Erzeuge(int n) {
    return {Gitter(n, 0.0, 1214u, "a"), Gitter(n, kZelle / 2, 4121u, "b"), Wege(n)};
}

// The CSV ogr2ogr reads: a WKT column and the name field.
inline std::string Csv(const std::vector<Objekt>& objekte, const std::string& feld) {
    std::string csv = "WKT," + feld + "\n";
    for (const Objekt& o : objekte) csv += "\"" + o.wkt + "\"," + o.name + "\n";
    return csv;
}

class Geos {
public:
    Geos() : h_(GEOS_init_r()) {
        reader_ = GEOSWKTReader_create_r(h_);
        wkb_ = GEOSWKBReader_create_r(h_);
    }
    ~Geos() {
        GEOSWKTReader_destroy_r(h_, reader_);
        GEOSWKBReader_destroy_r(h_, wkb_);
        GEOS_finish_r(h_);
    }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    struct Del {
        GEOSContextHandle_t h;
        void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(h, g); }
    };
    using G = std::unique_ptr<GEOSGeometry, Del>;

    G Own(GEOSGeometry* g) const {
        if (!g) throw std::runtime_error("GEOS failed");
        return G(g, Del{h_});
    }
    G Wkt(const std::string& t) const { return Own(GEOSWKTReader_read_r(h_, reader_, t.c_str())); }
    G Wkb(const std::string& b) const {
        return Own(
            GEOSWKBReader_read_r(h_, wkb_, reinterpret_cast<const unsigned char*>(b.data()), b.size()));
    }
    double Flaeche(const GEOSGeometry* g) const {
        double a = 0;
        GEOSArea_r(h_, g, &a);
        return a;
    }
    GEOSContextHandle_t H() const { return h_; }

private:
    GEOSContextHandle_t h_;
    GEOSWKTReader* reader_;
    GEOSWKBReader* wkb_;
};

// Rows of a query, every column as text or blob bytes ("" for NULL), SpatiaLite loaded.
inline std::vector<std::vector<std::string>> Zeilen(const std::string& datei, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(datei.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("sqlite3_open");
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    sqlite3_load_extension(db, "mod_spatialite", nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        const std::string fehler = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(fehler);
    }
    std::vector<std::vector<std::string>> r;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> z;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const void* p = sqlite3_column_blob(st, c);
            z.emplace_back(p ? static_cast<const char*>(p) : "", std::size_t(sqlite3_column_bytes(st, c)));
        }
        r.push_back(std::move(z));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

inline bool Nah(double a, double b, double rel = 1e-9) {
    return std::fabs(a - b) <= rel * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

// Every difference between the output in Datei and GEOS's answer for E; empty when none.
inline std::vector<std::string> Vergleiche(const Eingabe& e, const std::string& datei) {
    Geos g;
    GEOSContextHandle_t h = g.H();
    std::vector<std::string> fehler;
    std::vector<Geos::G> a, b, w;
    for (const Objekt& o : e.a) a.push_back(g.Wkt(o.wkt));
    for (const Objekt& o : e.b) b.push_back(g.Wkt(o.wkt));
    for (const Objekt& o : e.w) w.push_back(g.Wkt(o.wkt));

    // GEOS's faces: every boundary and line noded and polygonized.
    std::vector<GEOSGeometry*> linien;
    for (auto* liste : {&a, &b})
        for (const Geos::G& p : *liste) linien.push_back(GEOSBoundary_r(h, p.get()));
    for (const Geos::G& l : w) linien.push_back(GEOSGeom_clone_r(h, l.get()));
    Geos::G alle = g.Own(
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, linien.data(), unsigned(linien.size())));
    Geos::G genetzt = g.Own(GEOSNode_r(h, alle.get()));
    const GEOSGeometry* eins = genetzt.get();
    Geos::G flaechenGeos = g.Own(GEOSPolygonize_r(h, &eins, 1));
    const int anzahlGeos = GEOSGetNumGeometries_r(h, flaechenGeos.get());
    const double gesamtGeos = g.Flaeche(flaechenGeos.get());

    // Which input polygon of a layer contains a point: its name, "" for none.
    const auto finde = [&](const std::vector<Geos::G>& layer, const std::vector<Objekt>& objekte,
                           const GEOSGeometry* punkt) {
        for (std::size_t i = 0; i < layer.size(); ++i)
            if (GEOSContains_r(h, layer[i].get(), punkt) == 1) return objekte[i].name;
        return std::string();
    };

    const auto flaechen = Zeilen(datei, "SELECT ID, coalesce(NAME, ''), coalesce(ZONE, ''), ERROR_CODE, "
                                        "AsBinary(GeomFromGPB(GEOMETRY)) FROM flaechen");
    if (int(flaechen.size()) != anzahlGeos)
        fehler.push_back("faces: " + std::to_string(flaechen.size()) + " GEOS " + std::to_string(anzahlGeos));
    double gesamt = 0;
    std::map<std::pair<std::string, std::string>, double> proPaar;
    std::vector<std::pair<Geos::G, std::string>> flaechenGeom; // with their IDs
    for (const auto& z : flaechen) {
        Geos::G f = g.Wkb(z[4]);
        gesamt += g.Flaeche(f.get());
        if (z[3] != "0") fehler.push_back("face " + z[0] + ": ERROR_CODE " + z[3]);
        Geos::G punkt = g.Own(GEOSPointOnSurface_r(h, f.get()));
        const std::string na = finde(a, e.a, punkt.get()), nb = finde(b, e.b, punkt.get());
        if (na != z[1] || nb != z[2])
            fehler.push_back("face " + z[0] + " carries " + z[1] + "/" + z[2] + ", lies in " + na + "/" + nb);
        proPaar[{z[1], z[2]}] += g.Flaeche(f.get());
        flaechenGeom.emplace_back(std::move(f), z[0]);
    }
    if (!Nah(gesamt, gesamtGeos))
        fehler.push_back("total area " + Zahl(gesamt) + " GEOS " + Zahl(gesamtGeos));

    // Per pair the faces carrying both are their intersection; a alone is a less all of B.
    std::vector<GEOSGeometry*> bKopien;
    for (const Geos::G& p : b) bKopien.push_back(GEOSGeom_clone_r(h, p.get()));
    Geos::G bAlle =
        g.Own(GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, bKopien.data(), unsigned(bKopien.size())));
    Geos::G bVereint = g.Own(GEOSUnaryUnion_r(h, bAlle.get()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            if (GEOSIntersects_r(h, a[i].get(), b[j].get()) != 1) continue;
            Geos::G schnitt = g.Own(GEOSIntersection_r(h, a[i].get(), b[j].get()));
            const double soll = g.Flaeche(schnitt.get());
            const auto it = proPaar.find({e.a[i].name, e.b[j].name});
            const double ist = it == proPaar.end() ? 0.0 : it->second;
            if (!Nah(ist, soll))
                fehler.push_back("pair " + e.a[i].name + "/" + e.b[j].name + ": " + Zahl(ist) + " GEOS " +
                                 Zahl(soll));
        }
        Geos::G rest = g.Own(GEOSDifference_r(h, a[i].get(), bVereint.get()));
        const double soll = g.Flaeche(rest.get());
        const auto it = proPaar.find({e.a[i].name, ""});
        const double ist = it == proPaar.end() ? 0.0 : it->second;
        if (!Nah(ist, soll)) fehler.push_back(e.a[i].name + " alone: " + Zahl(ist) + " GEOS " + Zahl(soll));
    }

    // Lines: the sides beside the first segment's midpoint, and the path under each line.
    const auto linienZeilen = Zeilen(
        datei,
        "SELECT ID, coalesce(L_ID, ''), coalesce(R_ID, ''), coalesce(L_NAME, ''), coalesce(R_NAME, ''), "
        "coalesce(L_ZONE, ''), coalesce(R_ZONE, ''), coalesce(WEG, ''), "
        "AsBinary(GeomFromGPB(GEOMETRY)) FROM linien");
    for (const auto& z : linienZeilen) {
        Geos::G l = g.Wkb(z[8]);
        const GEOSGeometry* teil = GEOSGetGeometryN_r(h, l.get(), 0);
        const GEOSCoordSequence* folge = GEOSGeom_getCoordSeq_r(h, teil);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        GEOSCoordSeq_getXY_r(h, folge, 0, &x1, &y1);
        GEOSCoordSeq_getXY_r(h, folge, 1, &x2, &y2);
        const double laenge = std::hypot(x2 - x1, y2 - y1), d = 1.05 * kToleranz;
        const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2, nx = -(y2 - y1) / laenge * d,
                     ny = (x2 - x1) / laenge * d;
        Geos::G links = g.Own(GEOSGeom_createPointFromXY_r(h, mx + nx, my + ny));
        Geos::G rechts = g.Own(GEOSGeom_createPointFromXY_r(h, mx - nx, my - ny));
        const auto id = [&](const GEOSGeometry* p) {
            for (const auto& [f, fid] : flaechenGeom)
                if (GEOSContains_r(h, f.get(), p) == 1) return fid;
            return std::string();
        };
        const std::string soll = finde(a, e.a, links.get()) + "/" + finde(a, e.a, rechts.get()) + " " +
                                 finde(b, e.b, links.get()) + "/" + finde(b, e.b, rechts.get()) + " " +
                                 id(links.get()) + "/" + id(rechts.get());
        const std::string ist = z[3] + "/" + z[4] + " " + z[5] + "/" + z[6] + " " + z[1] + "/" + z[2];
        if (ist != soll) fehler.push_back("line " + z[0] + " sides " + ist + ", GEOS " + soll);
        std::string weg;
        for (std::size_t i = 0; i < w.size() && weg.empty(); ++i) {
            // On the path: every point of the line within the tolerance of it.
            Geos::G puffer = g.Own(GEOSBuffer_r(h, w[i].get(), kToleranz, 4));
            if (GEOSCovers_r(h, puffer.get(), l.get()) == 1) weg = e.w[i].name;
        }
        if (weg != z[7])
            fehler.push_back("line " + z[0] + " carries path '" + z[7] + "', lies on '" + weg + "'");
    }
    return fehler;
}

} // namespace qz::test::geosvergleich
