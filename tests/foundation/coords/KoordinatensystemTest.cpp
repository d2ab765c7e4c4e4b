/*
 * Checks the Austrian plane conversions against PROJ. SetUpTestSuite builds one grid of points
 * across Austria for the whole suite: WGS 84 positions carried to MGI, then into every EPSG system
 * listed for each of our codes, after checking that the Ferro and Greenwich definitions of a zone
 * agree. The tests compare GeographischZuEbene, EbeneZuGeographisch and TransformiereKoordinate
 * with these values to two millimetres, using Gauss-Krüger only near its central meridian. Further
 * tests pin the Lambert origin, the easting offsets, rounding between zones, and the
 * halfway-to-even rounding of RundeAufStellen.
 */
#include "foundation/coords/Koordinatensystem.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qz {
namespace {

// Factor from degrees to radians.
constexpr double kGrad = M_PI / 180.0;
constexpr double kFerro = 17.0 + 40.0 / 60.0; // Ferro lies 17°40' west of Greenwich
// Tolerance in metres.
constexpr double kZweiMillimeter = 0.002;

// The Austrian systems by EPSG code, as the codes of our conversions describe them.
// The Ferro-based and the Greenwich-based definitions of a zone give the same plane.
const std::map<int, std::vector<int>> kEpsgZuCode = {
    {28, {31251, 31254}}, {31, {31252, 31255}}, {34, {31253, 31256}}, {128, {31257}},
    {131, {31258}},       {134, {31259}},       {47, {31287}},
};

// Owns one PROJ context and destroys it when it goes out of scope.
struct ProjKontext {
    PJ_CONTEXT* ctx = proj_context_create();
    ~ProjKontext() { proj_context_destroy(ctx); }
};

// One PROJ operation with longitude/latitude and easting/northing axis order.
class ProjUmrechnung {
public:
    // If PROJ cannot build the operation, pj_ stays null; callers check gueltig before using the
    // object.
    ProjUmrechnung(PJ_CONTEXT* ctx, const std::string& von, const std::string& nach) {
        PJ* roh = proj_create_crs_to_crs(ctx, von.c_str(), nach.c_str(), nullptr);
        if (roh) {
            pj_ = proj_normalize_for_visualization(ctx, roh);
            proj_destroy(roh);
        }
    }
    ~ProjUmrechnung() { proj_destroy(pj_); }
    ProjUmrechnung(const ProjUmrechnung&) = delete;
    ProjUmrechnung& operator=(const ProjUmrechnung&) = delete;
    bool gueltig() const { return pj_ != nullptr; }
    // Only valid when gueltig() is true; height and time are passed as zero.
    Punkt operator()(double x, double y) const {
        const PJ_COORD c = proj_trans(pj_, PJ_FWD, proj_coord(x, y, 0, 0));
        return {c.xy.x, c.xy.y};
    }

private:
    PJ* pj_ = nullptr;
};

// A grid of points across Austria, given in WGS 84 and carried onto MGI by PROJ; for each
// point its coordinates in every one of our systems according to PROJ.
struct Gitterpunkt {
    double laengeGreenwich;    // MGI, degrees
    double breite;             // MGI, degrees
    // Keyed by our code, filled from the first EPSG code in its list.
    std::map<int, Punkt> eben; // by our code
};

class KoordinatensystemGegenProj : public testing::Test {
protected:
    // The grid runs 9.5° to 17.25° in 0.25° steps (32 values) and 46.4° to 49.0° in 0.2° steps (14
    // values, the 49.01 bound keeps 49.0 despite float drift), so 448 points. An ASSERT here ends
    // the setup early.
    static void SetUpTestSuite() {
        ProjKontext k;
        ProjUmrechnung wgsZuMgi(k.ctx, "EPSG:4326", "EPSG:4312");
        ASSERT_TRUE(wgsZuMgi.gueltig());
        std::map<int, std::unique_ptr<ProjUmrechnung>> ebenen;
        for (const auto& [code, epsgs] : kEpsgZuCode)
            for (int epsg : epsgs) {
                auto u = std::make_unique<ProjUmrechnung>(k.ctx, "EPSG:4312", "EPSG:" + std::to_string(epsg));
                ASSERT_TRUE(u->gueltig()) << epsg;
                ebenen[epsg] = std::move(u);
            }
        gitter_ = new std::vector<Gitterpunkt>;
        for (double lon = 9.5; lon <= 17.25; lon += 0.25)
            for (double lat = 46.4; lat <= 49.01; lat += 0.2) {
                const Punkt mgi = wgsZuMgi(lon, lat);
                Gitterpunkt g{mgi.Rechts, mgi.Hoch, {}};
                for (const auto& [code, epsgs] : kEpsgZuCode) {
                    const Punkt erster = (*ebenen[epsgs.front()])(g.laengeGreenwich, g.breite);
                    for (int epsg : epsgs) {
                        const Punkt p = (*ebenen[epsg])(g.laengeGreenwich, g.breite);
                        // The Ferro and Greenwich definitions of a zone must give the same plane
                        // to a micrometre.
                        ASSERT_NEAR(p.Rechts, erster.Rechts, 1e-6) << epsg;
                        ASSERT_NEAR(p.Hoch, erster.Hoch, 1e-6) << epsg;
                    }
                    g.eben[code] = erster;
                }
                gitter_->push_back(g);
            }
    }
    static void TearDownTestSuite() { delete gitter_; }

    // Gauss-Krüger agrees with the transverse Mercator projection to the millimetre only
    // near its central meridian; the Lambert cone holds everywhere.
    static bool NaheMeridian(const Gitterpunkt& g, int code) {
        if (code == Koordinatencode::Lambert) return true;
        // Zone code % 100 is the central meridian in degrees east of Ferro; code 28 at Greenwich
        // 10.0° gives |10 + 17.667 - 28| = 0.333, so the point counts as near.
        return std::fabs(g.laengeGreenwich + kFerro - code % 100) <= 1.5;
    }

    static std::vector<Gitterpunkt>* gitter_;
};
std::vector<Gitterpunkt>* KoordinatensystemGegenProj::gitter_ = nullptr;

TEST_F(KoordinatensystemGegenProj, PlaneToGeographicAndBackAgreeWithProj) {
    int verglichen = 0;
    for (const Gitterpunkt& g : *gitter_)
        for (const auto& [code, soll] : g.eben) {
            if (!NaheMeridian(g, code)) continue;
            SCOPED_TRACE(testing::Message()
                         << "code " << code << " at " << g.laengeGreenwich << ", " << g.breite);
            // The Lambert code is passed as it is; any other code passes its zone, the last two
            // digits, so 128 becomes 28.
            const int zone = code == Koordinatencode::Lambert ? code : code % 100;
            // Latitude first, then longitude east of Ferro, both in radians.
            const Geographisch geo{g.breite * kGrad, (g.laengeGreenwich + kFerro) * kGrad};
            const Punkt eben = GeographischZuEbene(zone, geo);
            // GeographischZuEbene gives the easting without offset; the code's offset is added
            // before comparing.
            EXPECT_NEAR(eben.Rechts + GetRechtswertOffset(code), soll.Rechts, kZweiMillimeter);
            EXPECT_NEAR(eben.Hoch, soll.Hoch, kZweiMillimeter);

            const Geographisch zurueck =
                EbeneZuGeographisch(zone, soll.Rechts - GetRechtswertOffset(code), soll.Hoch);
            // Angle errors become metres on a sphere of 6378 km radius, longitude scaled by the
            // cosine of latitude.
            const double meterProRad = 6378000.0;
            EXPECT_NEAR(zurueck.Breite * meterProRad, geo.Breite * meterProRad, kZweiMillimeter);
            EXPECT_NEAR(zurueck.Laenge * meterProRad * std::cos(geo.Breite),
                        geo.Laenge * meterProRad * std::cos(geo.Breite), kZweiMillimeter);
            ++verglichen;
        }
    // More than 1000 comparisons shows the meridian filter did not skip nearly everything.
    EXPECT_GT(verglichen, 1000);
}

TEST_F(KoordinatensystemGegenProj, EveryPairOfSystemsAgreesWithProjNearTheMeridians) {
    int verglichen = 0;
    for (const Gitterpunkt& g : *gitter_)
        for (const auto& [quelle, von] : g.eben)
            for (const auto& [ziel, soll] : g.eben) {
                if (quelle == ziel || !NaheMeridian(g, quelle) || !NaheMeridian(g, ziel)) continue;
                SCOPED_TRACE(testing::Message()
                             << quelle << " -> " << ziel << " at " << g.laengeGreenwich << ", " << g.breite);
                double r = von.Rechts, h = von.Hoch;
                TransformiereKoordinate(r, h, {.Quelle = quelle, .Ziel = ziel, .Nachkommastellen = 6});
                EXPECT_NEAR(r, soll.Rechts, kZweiMillimeter);
                EXPECT_NEAR(h, soll.Hoch, kZweiMillimeter);

                // And back again, within what the series of the zone conversion allow.
                TransformiereKoordinate(r, h, {.Quelle = ziel, .Ziel = quelle, .Nachkommastellen = 6});
                EXPECT_NEAR(r, von.Rechts, kZweiMillimeter);
                EXPECT_NEAR(h, von.Hoch, kZweiMillimeter);
                ++verglichen;
            }
    EXPECT_GT(verglichen, 1000);
}

TEST(Koordinatensystem, LambertOriginIsExactly400000) {
    // 47.5° N and 31° east of Ferro, which is 13°20' east of Greenwich, map exactly to
    // 400000/400000.
    const Punkt ursprung = GeographischZuEbene(Koordinatencode::Lambert, {47.5 * kGrad, 31 * kGrad});
    EXPECT_EQ(ursprung.Rechts, 400000.0);
    EXPECT_EQ(ursprung.Hoch, 400000.0);

    ProjKontext k;
    ProjUmrechnung lambert(k.ctx, "EPSG:4312", "EPSG:31287");
    ASSERT_TRUE(lambert.gueltig());
    const Punkt proj = lambert(31 - kFerro, 47.5);
    EXPECT_NEAR(proj.Rechts, 400000.0, kZweiMillimeter);
    EXPECT_NEAR(proj.Hoch, 400000.0, kZweiMillimeter);

    // The origin seen from the central meridian of zone 31.
    const Punkt gk = GeographischZuEbene(Koordinatencode::GK31, {47.5 * kGrad, 31 * kGrad});
    double r = gk.Rechts, h = gk.Hoch;
    TransformiereKoordinate(r, h, {.Quelle = 31, .Ziel = 47, .Nachkommastellen = 3});
    EXPECT_NEAR(r, 400000.0, 0.001);
    EXPECT_NEAR(h, 400000.0, 0.001);

    // And from the Lambert system back onto the meridian.
    r = 400000.0;
    h = 400000.0;
    TransformiereKoordinate(r, h, {.Quelle = 47, .Ziel = 131, .Nachkommastellen = 3});
    // Zone 131 adds 450000 to the easting, and the origin lies on zone 31's meridian, so the
    // easting is 0 + 450000.
    EXPECT_NEAR(r, 450000.0, 0.001);
    EXPECT_NEAR(h, gk.Hoch, 0.001);
}

TEST(Koordinatensystem, OffsetsAndRoundingFollowTheCodes) {
    struct Fall {
        const char* name;
        Umrechnung u;
        double rechts, hoch;
        double sollRechts, sollHoch;
    };
    // Within one zone only the offset changes and nothing is rounded: 31 to 131 adds 450000, 134
    // to 34 takes off 750000, and 128 to 28 leaves 0.125 even with 2 decimals asked for.
    const std::vector<Fall> faelle = {
        {"same code: untouched, not rounded", {131, 131, 0}, 12345.6789, 234567.891, 12345.6789, 234567.891},
        {"same zone: only the offset", {31, 131, 0}, 12345.6789, 234567.891, 462345.6789, 234567.891},
        {"offset off", {134, 34, 0}, 812345.75, 234567.891, 62345.75, 234567.891},
        {"offset only", {128, 28, 2}, 150000.125, 1.0, 0.125, 1.0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        double r = f.rechts, h = f.hoch;
        TransformiereKoordinate(r, h, f.u);
        EXPECT_EQ(r, f.sollRechts);
        EXPECT_EQ(h, f.sollHoch);
    }

    // Between zones the result is rounded to the decimals asked for.
    for (int stellen : {0, 1, 3}) {
        // The point lies 80000 m east of zone 28's meridian, about 3° west of zone 31's, so its
        // new easting is below -100000.
        double r = 230000.123456, h = 5250000.654321 - 5000000.0;
        TransformiereKoordinate(r, h, {.Quelle = 128, .Ziel = 31, .Nachkommastellen = stellen});
        const double faktor = std::pow(10.0, stellen);
        EXPECT_EQ(r * faktor, std::nearbyint(r * faktor)) << stellen;
        EXPECT_EQ(h * faktor, std::nearbyint(h * faktor)) << stellen;
        EXPECT_LT(r, -100000.0); // west of zone 31's meridian
    }
}

TEST(Koordinatensystem, CentralMeridianStaysOnIt) {
    for (double hoch : {-200000.0, 0.0, 333333.3}) {
        // An easting of 0 in zone 31 must give exactly 31° east of Ferro and return to an easting
        // of exactly 0.
        const Geographisch geo = EbeneZuGeographisch(Koordinatencode::GK31, 0.0, hoch);
        EXPECT_DOUBLE_EQ(geo.Laenge, 31 * kGrad);
        const Punkt zurueck = GeographischZuEbene(Koordinatencode::GK31, geo);
        EXPECT_EQ(zurueck.Rechts, 0.0);
        EXPECT_NEAR(zurueck.Hoch, hoch, kZweiMillimeter);
    }
}

TEST(Koordinatensystem, RundeAufStellenGoesHalfwayToEven) {
    struct Fall {
        double wert;
        int stellen;
        double soll;
    };
    // Exact binary halves go to the even neighbour (2.5 to 2, 0.125 to 0.12, 0.375 to 0.38); 1e20
    // and digit counts of 40 or 255 leave the value unchanged.
    const std::vector<Fall> faelle = {
        {2.5, 0, 2},      {3.5, 0, 4},         {-2.5, 0, -2},           {0.125, 2, 0.12},
        {0.375, 2, 0.38}, {1.23456, 3, 1.235}, {-1.23449, 3, -1.234},   {7.0, 0, 7},
        {1e20, 3, 1e20},  {0.1, 40, 0.1},      {123.456, 255, 123.456},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(RundeAufStellen(f.wert, f.stellen), f.soll) << f.wert << " " << f.stellen;
}

} // namespace
} // namespace qz
