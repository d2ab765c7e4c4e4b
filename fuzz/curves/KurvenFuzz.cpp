// Curves, collections and multi-geometries come in WKB and in GeoPackage values of any
// origin. Any bytes must either be read into the stores or raise one of the system's own
// errors, never read past their end; what is written from the stores (as WKB, and through
// a GeoMedia blob back into a GeoPackage value) must read again, and written again must
// give the same kinds and members, and the same coordinates within the precision of its
// largest one (an arc's point between its ends is written as its midpoint, computed anew
// each time), its rings run either way (a ring of no area has no direction the stores
// could keep). This holds for the coordinates of maps, up to 1e12: an arc through points
// farther out (a circle of radius 1e140) is kept only as far as a double keeps it.
//
// The first byte chooses: bit 0 a GeoPackage value (else WKB), bits 1 to 3 the column's
// declared kind, bit 4 Z, bit 5 M, bit 6 Z optional, bit 7 arcs written as vertices.
#include "backends/geopackage/geometry/GPGeometry.h"
#include "foundation/io/WKBLoaderStruktur.h"
#include "foundation/io/WKBWriterStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A WKB geometry as this system writes it (little-endian ISO codes), in parts: each ring
// of an area a part of its own, which may run either way (a ring of no area has no
// direction the stores could keep), and everything else in the parts between them. A
// part holds its kinds and counts in order, and its points.
struct Teil {
    bool Ring = false;
    std::vector<uint32_t> Zahlen;
    std::vector<std::vector<double>> Punkte;
};
using Form = std::vector<Teil>;

class Zerleger {
public:
    explicit Zerleger(std::string_view wkb) : b_(wkb) {}
    // Ring: the geometry is a ring of a curve polygon, or a member of one, in the part
    // begun for the ring.
    bool Geometrie(Form& f, int tiefe = 0, bool Ring = false) {
        if (tiefe > 40) return false;
        uint8_t ordnung;
        uint32_t typ;
        if (!Byte(ordnung) || ordnung != 1 || !Wort(typ)) return false;
        if (!Ring && (f.empty() || f.back().Ring)) f.emplace_back();
        f.back().Zahlen.push_back(typ);
        const uint32_t art = typ % 1000, dim = 2 + (typ / 1000 == 1 || typ / 1000 == 3) + (typ / 1000 >= 2);
        if (art == 1) return Punkte(f.back(), 1, dim);
        uint32_t n;
        if (!Wort(n)) return false;
        f.back().Zahlen.push_back(n);
        if (art == 2 || art == 8) return Punkte(f.back(), n, dim);
        if (art == 3) {
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t k;
                if (!Wort(k)) return false;
                f.push_back({true, {k}, {}});
                if (!Punkte(f.back(), k, dim)) return false;
            }
            return true;
        }
        for (uint32_t i = 0; i < n; ++i) {
            // The rings of a curve polygon are curves of their own.
            if (art == 10) f.push_back({true, {}, {}});
            if (!Geometrie(f, tiefe + 1, art == 10 || Ring)) return false;
        }
        return true;
    }
    bool AmEnde() const { return p_ == b_.size(); }

private:
    bool Byte(uint8_t& v) {
        if (p_ >= b_.size()) return false;
        v = static_cast<uint8_t>(b_[p_++]);
        return true;
    }
    bool Wort(uint32_t& v) {
        if (b_.size() - p_ < 4) return false;
        std::memcpy(&v, b_.data() + p_, 4);
        p_ += 4;
        return true;
    }
    bool Punkte(Teil& t, uint64_t n, uint32_t dim) {
        if (n > (b_.size() - p_) / 8 / dim) return false;
        for (uint64_t i = 0; i < n; ++i) {
            std::vector<double> punkt(dim);
            std::memcpy(punkt.data(), b_.data() + p_, 8 * dim);
            p_ += 8 * dim;
            t.Punkte.push_back(std::move(punkt));
        }
        return true;
    }
    std::string_view b_;
    std::size_t p_ = 0;
};

Form FormVon(std::string_view wkb) {
    Form f;
    Zerleger z(wkb);
    if (!z.Geometrie(f) || !z.AmEnde()) std::abort(); // the writer wrote no WKB of its own form
    return f;
}

constexpr double kKartengroesse = 1e12;

// The geometry's coordinates lie within a map's.
bool AufDerKarte(std::string_view wkb) {
    for (const Teil& t : FormVon(wkb))
        for (const auto& p : t.Punkte)
            for (double d : p)
                if (std::isfinite(d) && std::fabs(d) > kKartengroesse) return false;
    return true;
}

// A compound ring run the other way: its members in the reverse order.
std::vector<uint32_t> Umgekehrt(const std::vector<uint32_t>& zahlen) {
    if (zahlen.size() < 4 || zahlen[0] % 1000 != 9) return zahlen;
    std::vector<uint32_t> r(zahlen.begin(), zahlen.begin() + 2);
    for (std::size_t i = zahlen.size(); i >= 4; i -= 2) r.insert(r.end(), {zahlen[i - 2], zahlen[i - 1]});
    return r;
}

void ErwarteGleich(std::string_view a, std::string_view b) {
    const Form fa = FormVon(a), fb = FormVon(b);
    if (fa.size() != fb.size()) std::abort();
    double groesste = 1.0;
    for (const Teil& t : fa)
        for (const auto& p : t.Punkte)
            for (double d : p)
                if (std::isfinite(d)) groesste = std::max(groesste, std::fabs(d));
    const auto gleich = [groesste](double x, double y) {
        return (std::isnan(x) && std::isnan(y)) || x == y || std::fabs(x - y) <= 1e-6 * groesste;
    };
    const auto gleicheTeile = [&](const Teil& x, const Teil& y, bool umgekehrt) {
        if ((umgekehrt ? Umgekehrt(y.Zahlen) : y.Zahlen) != x.Zahlen || x.Punkte.size() != y.Punkte.size())
            return false;
        for (std::size_t i = 0; i < x.Punkte.size(); ++i) {
            const auto& p = x.Punkte[i];
            const auto& q = y.Punkte[umgekehrt ? y.Punkte.size() - 1 - i : i];
            if (p.size() != q.size()) return false;
            for (std::size_t k = 0; k < p.size(); ++k)
                if (!gleich(p[k], q[k])) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < fa.size(); ++i)
        if (!gleicheTeile(fa[i], fb[i], false) && !(fa[i].Ring && gleicheTeile(fa[i], fb[i], true)))
            std::abort();
}

// WKB through the stores and back, three times.
void WkbRunde(std::string_view wkb, uint8_t schalter) {
    qz::TGeometrieSpeicher speicher;
    qz::TWKBLoaderStruktur loader;
    loader.Attach(speicher);
    loader.SetCanLine(true);
    loader.SetToleranzBogen(0.01);
    qz::TStrukturToWKB writer;
    writer.Attach(speicher);
    writer.SetBogenAufl(schalter & 0x80);
    const auto runde = [&](std::string_view wert) {
        speicher.Clear();
        loader.LoadPGeomBuffer(wert, 0, 1);
        if (!qz::StrukturHatTeil(speicher.GliedTab)) return std::string();
        writer.SetWriteZ(loader.WertHatZ());
        writer.SetWriteM(loader.WertHatM());
        writer.WriteStrukturGeometrie(1);
        return writer.GetBufAsString();
    };
    std::string erste;
    try {
        erste = runde(wkb);
    } catch (const qz::Exception&) {
        return;
    }
    if (erste.empty()) return;
    std::string zweite, dritte;
    try {
        zweite = runde(erste);
        dritte = runde(zweite);
    } catch (const qz::Exception&) {
        std::abort(); // we wrote WKB we cannot read
    }
    if (!AufDerKarte(erste)) return;
    ErwarteGleich(erste, zweite);
    ErwarteGleich(erste, dritte);
}

// A GeoPackage value into a blob and back into a value, three times.
void GPRunde(std::string_view wert, uint8_t schalter) {
    namespace T = qz::GDOGeometryType;
    static const struct {
        int32_t typ;
        const char* name;
    } kSpalten[] = {{T::AnySpatial, "GEOMETRY"},   {T::AnySpatial, "GEOMETRYCOLLECTION"},
                    {T::Areal, "MULTIPOLYGON"},    {T::Linear, "LINESTRING"},
                    {T::Point, "MULTIPOINT"},      {T::AnySpatial, "CURVEPOLYGON"},
                    {T::AnySpatial, "MULTICURVE"}, {T::GraphicsText, "POINT"}};
    const auto& spalte = kSpalten[(schalter >> 1) & 7];
    qz::TGPGeometry g;
    g.Spalte.GeomType = spalte.typ;
    g.Spalte.WriteZ = schalter & 0x10;
    g.Spalte.WriteM = schalter & 0x20;
    g.ZOptional = schalter & 0x40;
    g.GeometryTypeName = spalte.name;
    std::string blob, erste;
    try {
        blob = g.GPZuBlob(wert, nullptr);
        if (blob.empty()) return;
        erste = g.BlobZuGP(blob, nullptr);
    } catch (const qz::Exception&) {
        return; // unreadable, or a value this column cannot store
    }
    std::string zweite, dritte;
    try {
        zweite = g.BlobZuGP(g.GPZuBlob(erste, nullptr), nullptr);
        dritte = g.BlobZuGP(g.GPZuBlob(zweite, nullptr), nullptr);
    } catch (const qz::Exception&) {
        std::abort(); // we wrote a value we cannot read, or cannot store again
    }
    for (const std::string* w : {&zweite, &dritte})
        if (w->size() < 8 || w->substr(0, 8) != erste.substr(0, 8)) std::abort();
    if (uint8_t(erste[3]) & 0x10) return; // written empty: no WKB to compare
    const std::size_t kopf = 8 + 8 * std::size_t(qz::GPEnvelopeDoubles((uint8_t(erste[3]) >> 1) & 7));
    const auto wkb = [kopf](const std::string& w) { return std::string_view(w).substr(kopf); };
    if (!AufDerKarte(wkb(erste))) return;
    ErwarteGleich(wkb(erste), wkb(zweite));
    ErwarteGleich(wkb(erste), wkb(dritte));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t schalter = data[0];
    const std::string_view wert(reinterpret_cast<const char*>(data + 1), size - 1);
    if (schalter & 1)
        GPRunde(wert, schalter);
    else
        WkbRunde(wert, schalter);
    return 0;
}
