/*
 * A WKT text or a set of stores can be brought into one flat form so the two can be compared part
 * by part. WktLeser parses WKT by recursive descent, and each member of a multi geometry or
 * collection adds its points, lines and rings to the same GeometrieForm. AusStores collects the
 * same lists from the oriented-point, polyline and area stores. ErwarteGleicheForm then compares
 * the lists in order: each tuple is checked within 1e-9, and missing M values must be missing on
 * both sides.
 */
#pragma once
// A geometry as lists of coordinate tuples per part (points, lines, rings), read from
// WKT text or from the stores, so that what an outside library wrote can be compared
// with what our reader stored, and the other way round. Rings compare equal in either
// direction: writers and readers may turn them.
#include "TestStores.h"
#include "foundation/io/LoaderStruktur.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qz::test {

// X, Y, Z (0 when none), M (NaN when none).
using Tupel = std::array<double, 4>;
using Folge = std::vector<Tupel>;

// Nesting is flattened: collection structure is lost, and holes are just more rings, in the order
// they were read.
struct GeometrieForm {
    std::vector<Tupel> Punkte;
    std::vector<Folge> Linien;
    std::vector<Folge> Ringe;
};

// Any NaN in the M slot counts as "no M". GleichesTupel only asks whether both sides are NaN.
inline constexpr double kOhneM = std::numeric_limits<double>::quiet_NaN();

// Holds only a view of the text, so the text must outlive the reader.
class WktLeser {
public:
    explicit WktLeser(std::string_view text) : t_(text) {}

    // p_ is never reset, so a second call starts at the end of the text and fails on an empty type
    // word.
    GeometrieForm Lies() {
        GeometrieForm f;
        Geometrie(f, false, false);
        return f;
    }

private:
    // The cast to unsigned char keeps bytes above 127 valid arguments for isspace.
    void Leer() {
        while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
    }
    // Returns '\0' at the end of the text, so Erwarte throws there rather than reading past it.
    char Naechstes() {
        Leer();
        return p_ < t_.size() ? t_[p_] : '\0';
    }
    void Erwarte(char c) {
        if (Naechstes() != c)
            throw std::runtime_error("WKT: '" + std::string(1, c) + "' erwartet in " + std::string(t_));
        ++p_;
    }
    std::string Wort() {
        Leer();
        std::string w;
        while (p_ < t_.size() && std::isalpha(static_cast<unsigned char>(t_[p_])))
            w.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(t_[p_++]))));
        return w;
    }
    // Reads numbers up to the next ',' or ')'. At the end of the text stod throws. The count must
    // be 2 plus Z plus M, and M sits after Z when both are present: "1 2 7" with only M gives {1,
    // 2, 0, 7}.
    Tupel Koordinaten(bool z, bool m) {
        std::vector<double> werte;
        while (Naechstes() != ',' && Naechstes() != ')') {
            std::size_t n = 0;
            werte.push_back(std::stod(std::string(t_.substr(p_, 40)), &n));
            p_ += n;
        }
        Tupel k{0.0, 0.0, 0.0, kOhneM};
        if (werte.size() != 2u + z + m)
            throw std::runtime_error("WKT: Anzahl der Koordinaten in " + std::string(t_));
        k[0] = werte[0];
        k[1] = werte[1];
        if (z) k[2] = werte[2];
        if (m) k[3] = werte[z ? 3 : 2];
        return k;
    }
    // Needs at least one tuple. For "()" Koordinaten reads no values and throws on the count.
    Folge Liste(bool z, bool m) {
        Folge f;
        Erwarte('(');
        for (;;) {
            f.push_back(Koordinaten(z, m));
            if (Naechstes() == ')') break;
            Erwarte(',');
        }
        Erwarte(')');
        return f;
    }
    // Every ring, outer or hole, goes flat into f.Ringe.
    void Polygon(GeometrieForm& f, bool z, bool m) {
        Erwarte('(');
        for (;;) {
            f.Ringe.push_back(Liste(z, m));
            if (Naechstes() == ')') break;
            Erwarte(',');
        }
        Erwarte(')');
    }
    template <class F> void Glieder(F glied) {
        Erwarte('(');
        for (;;) {
            glied();
            if (Naechstes() == ')') break;
            Erwarte(',');
        }
        Erwarte(')');
    }
    // The dimension suffix may be joined to the type ("POINTZ") or follow it ("POINT Z"). Members
    // without their own suffix inherit z and m from the enclosing collection.
    void Geometrie(GeometrieForm& f, bool z, bool m) {
        std::string art = Wort();
        for (const char* suffix : {"ZM", "Z", "M"}) {
            const std::string s = suffix;
            // The size check keeps a bare "Z" or "M" from being stripped down to an empty type.
            // Stripping only happens when what remains is a known type.
            if (art.size() > s.size() && art.ends_with(s)) {
                const std::string basis = art.substr(0, art.size() - s.size());
                if (basis == "POINT" || basis == "LINESTRING" || basis == "POLYGON" ||
                    basis == "MULTIPOINT" || basis == "MULTILINESTRING" || basis == "MULTIPOLYGON" ||
                    basis == "GEOMETRYCOLLECTION") {
                    art = basis;
                    z = s.find('Z') != std::string::npos;
                    m = s.find('M') != std::string::npos;
                    break;
                }
            }
        }
        // Peeks at the next word. If it is neither a dimension nor EMPTY, the position goes back,
        // since Wort may have skipped whitespace or read letters.
        const std::size_t merke = p_;
        const std::string suffix = Wort();
        if (suffix == "Z" || suffix == "M" || suffix == "ZM") {
            z = suffix.find('Z') != std::string::npos;
            m = suffix.find('M') != std::string::npos;
        } else if (suffix == "EMPTY") {
            // An empty geometry adds no parts to the form.
            return;
        } else {
            p_ = merke;
        }
        if (art == "POINT") {
            Erwarte('(');
            f.Punkte.push_back(Koordinaten(z, m));
            Erwarte(')');
        } else if (art == "LINESTRING") {
            f.Linien.push_back(Liste(z, m));
        } else if (art == "POLYGON") {
            Polygon(f, z, m);
        } else if (art == "MULTIPOINT") {
            Glieder([&] {
                // Accepts both forms of MULTIPOINT: "((1 2),(3 4))" and "(1 2,3 4)".
                if (Naechstes() == '(') {
                    Erwarte('(');
                    f.Punkte.push_back(Koordinaten(z, m));
                    Erwarte(')');
                } else {
                    f.Punkte.push_back(Koordinaten(z, m));
                }
            });
        } else if (art == "MULTILINESTRING") {
            Glieder([&] { f.Linien.push_back(Liste(z, m)); });
        } else if (art == "MULTIPOLYGON") {
            Glieder([&] { Polygon(f, z, m); });
        } else if (art == "GEOMETRYCOLLECTION") {
            // Members' parts land in the same form as the collection's, which flattens any
            // nesting.
            Glieder([&] { Geometrie(f, z, m); });
        } else {
            throw std::runtime_error("WKT: unbekannte Art " + art);
        }
    }

    std::string_view t_;
    std::size_t p_ = 0;
};

inline GeometrieForm AusWkt(std::string_view wkt) {
    return WktLeser(wkt).Lies();
}

// Missing M (cKeinM) becomes NaN. Z is taken as stored, and a WKT without Z reads as 0, so a
// stored Z of 0 matches.
inline Tupel AusPunkt(const TPunktArrayPunkt& p) {
    return {p.Rechts, p.Hoch, p.Z, p.M == cKeinM ? kOhneM : p.M};
}

// Points come only from the oriented-point store, through each entry's point index. Lines and
// rings take their vertices from index ranges Anfang to Ende, inclusive, in the point table.
inline GeometrieForm AusStores(const TestStores& s) {
    GeometrieForm f;
    for (int32_t i = 1; i <= s.OrientedPoints.NumItems(); ++i)
        f.Punkte.push_back(
            AusPunkt(s.Punkte.GetPunkt(s.OrientedPoints.Item<TOrientedPointEintrag>(i).PunktIndex)));
    auto folge = [&](const TArray& tab, int32_t anfang, int32_t ende) {
        Folge out;
        for (int32_t k = anfang; k <= ende; ++k)
            out.push_back(AusPunkt(s.Punkte.GetPunkt(tab.Item<TPunktTabEintrag>(k).PunktIndex)));
        return out;
    };
    for (int32_t i = 1; i <= s.Linien.ArrayGr(); ++i) {
        const TPolylineArrayLinie l = s.Linien.GetLinie(i);
        f.Linien.push_back(folge(s.Linien.PunktTab(), l.Anfang, l.Ende));
    }
    for (int32_t i = 1; i <= s.Flaechen.ArrayGr(); ++i) {
        const TPolyArrayPoly p = s.Flaechen.GetPoly(i);
        f.Ringe.push_back(folge(s.Flaechen.PunktTab(), p.Anfang, p.Ende));
    }
    return f;
}

inline bool GleichesTupel(const Tupel& a, const Tupel& b) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::isnan(a[i]) || std::isnan(b[i])) {
            if (std::isnan(a[i]) != std::isnan(b[i])) return false;
        } else if (std::fabs(a[i] - b[i]) > 1e-9) {
            return false;
        }
    }
    return true;
}

// Checks the forward and, if allowed, the reversed order in one pass. Reversal keeps the end
// points, so a ring that starts at another vertex does not match.
inline bool GleicheFolge(const Folge& a, const Folge& b, bool umkehrbar) {
    if (a.size() != b.size()) return false;
    bool vor = true, rueck = umkehrbar;
    for (std::size_t i = 0; i < a.size(); ++i) {
        vor = vor && GleichesTupel(a[i], b[i]);
        rueck = rueck && GleichesTupel(a[i], b[a.size() - 1 - i]);
    }
    return vor || rueck;
}

// Builds the failure message. std::to_string prints six decimals, so values closer than that can
// look alike in the output.
inline std::string Text(const Folge& f) {
    std::string s;
    for (const Tupel& t : f)
        s += "(" + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + " " +
             std::to_string(t[3]) + ")";
    return s;
}

// A failed count ASSERT returns from this function only, skipping that kind's element checks.
// Parts must match in order; lines must also match in direction, rings may be reversed.
inline void ErwarteGleicheForm(const GeometrieForm& ist, const GeometrieForm& soll) {
    ASSERT_EQ(ist.Punkte.size(), soll.Punkte.size());
    for (std::size_t i = 0; i < ist.Punkte.size(); ++i)
        EXPECT_TRUE(GleichesTupel(ist.Punkte[i], soll.Punkte[i]))
            << Text({ist.Punkte[i]}) << Text({soll.Punkte[i]});
    ASSERT_EQ(ist.Linien.size(), soll.Linien.size());
    for (std::size_t i = 0; i < ist.Linien.size(); ++i)
        EXPECT_TRUE(GleicheFolge(ist.Linien[i], soll.Linien[i], false))
            << Text(ist.Linien[i]) << " / " << Text(soll.Linien[i]);
    ASSERT_EQ(ist.Ringe.size(), soll.Ringe.size());
    for (std::size_t i = 0; i < ist.Ringe.size(); ++i)
        EXPECT_TRUE(GleicheFolge(ist.Ringe[i], soll.Ringe[i], true))
            << Text(ist.Ringe[i]) << " / " << Text(soll.Ringe[i]);
}

} // namespace qz::test
