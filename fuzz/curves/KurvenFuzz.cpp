// Curves, collections and multi-geometries come in WKB and in GeoPackage values of any
// origin. Any bytes must either be read into the stores or raise one of the system's own
// errors, never read past their end; what is written from the stores (as WKB, and through
// a GeoMedia blob back into a GeoPackage value) must read again, and written twice more
// must give the same kinds and members, and the same coordinates within the precision of
// its largest one (an arc's point between its ends is written as its midpoint, computed
// anew each time). Twice: a ring of no area has no direction the stores could keep, and
// turns with every write. This holds for the coordinates of maps, up to 1e12: an arc
// through points farther out (a circle of radius 1e140) is kept only as far as a double
// keeps it.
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

// A WKB geometry as this system writes it (little-endian ISO codes): its kinds and
// counts in order, and its coordinates.
struct Form {
    std::vector<uint32_t> Zahlen;
    std::vector<double> Koordinaten;
};

class Zerleger {
public:
    explicit Zerleger(std::string_view wkb) : b_(wkb) {}
    bool Geometrie(Form& f, int tiefe = 0) {
        if (tiefe > 40) return false;
        uint8_t ordnung;
        uint32_t typ;
        if (!Byte(ordnung) || ordnung != 1 || !Wort(typ)) return false;
        f.Zahlen.push_back(typ);
        const uint32_t art = typ % 1000, dim = 2 + (typ / 1000 == 1 || typ / 1000 == 3) + (typ / 1000 >= 2);
        if (art == 1) return Koordinaten(f, dim);
        uint32_t n;
        if (!Wort(n)) return false;
        f.Zahlen.push_back(n);
        if (art == 2 || art == 8) return Koordinaten(f, n * dim);
        if (art == 3) {
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t k;
                if (!Wort(k)) return false;
                f.Zahlen.push_back(k);
                if (!Koordinaten(f, k * dim)) return false;
            }
            return true;
        }
        for (uint32_t i = 0; i < n; ++i)
            if (!Geometrie(f, tiefe + 1)) return false;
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
    bool Koordinaten(Form& f, uint64_t n) {
        if (n > (b_.size() - p_) / 8) return false;
        for (uint64_t i = 0; i < n; ++i, p_ += 8) {
            double d;
            std::memcpy(&d, b_.data() + p_, 8);
            f.Koordinaten.push_back(d);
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
    for (double d : FormVon(wkb).Koordinaten)
        if (std::isfinite(d) && std::fabs(d) > kKartengroesse) return false;
    return true;
}

void ErwarteGleich(std::string_view a, std::string_view b) {
    const Form fa = FormVon(a), fb = FormVon(b);
    if (fa.Zahlen != fb.Zahlen || fa.Koordinaten.size() != fb.Koordinaten.size()) std::abort();
    double groesste = 1.0;
    for (double d : fa.Koordinaten)
        if (std::isfinite(d)) groesste = std::max(groesste, std::fabs(d));
    for (std::size_t i = 0; i < fa.Koordinaten.size(); ++i) {
        const double x = fa.Koordinaten[i], y = fb.Koordinaten[i];
        if (std::isnan(x) && std::isnan(y)) continue;
        if (x == y) continue;
        if (!(std::fabs(x - y) <= 1e-6 * groesste)) std::abort();
    }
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
    if (AufDerKarte(erste)) ErwarteGleich(erste, dritte);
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
    if (AufDerKarte(wkb(erste))) ErwarteGleich(wkb(erste), wkb(dritte));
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
