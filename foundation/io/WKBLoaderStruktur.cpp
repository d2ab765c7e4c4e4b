#include "foundation/io/WKBLoaderStruktur.h"

#include "foundation/io/Kreisbogen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qz {

namespace {

// The depth of the geometry being read, one more inside each member.
class Tiefe {
public:
    explicit Tiefe(int& tiefe) : FTiefe(tiefe) {
        if (++FTiefe > kMaxWKBTiefe) {
            --FTiefe;
            throw EWKBGeometrie(cWKBZuTief);
        }
    }
    ~Tiefe() { --FTiefe; }
    Tiefe(const Tiefe&) = delete;
    Tiefe& operator=(const Tiefe&) = delete;

private:
    int& FTiefe;
};

// The double stored at b, in the value's byte order.
double LadeDouble(const uint8_t* b, bool tauschen) {
    uint64_t bits;
    std::memcpy(&bits, b, sizeof bits);
    if (tauschen != (std::endian::native == std::endian::big)) bits = __builtin_bswap64(bits);
    return std::bit_cast<double>(bits);
}

// The kinds a geometry may hold as its members, each as bit 1 << kind.
constexpr uint32_t Bit(int32_t Art) {
    return 1u << Art;
}
constexpr uint32_t kJedeArt = ~0u;
constexpr uint32_t kKurven =
    Bit(GliedArt::LineString) | Bit(GliedArt::CircularString) | Bit(GliedArt::CompoundCurve);
constexpr uint32_t kFlaechen = Bit(GliedArt::Polygon) | Bit(GliedArt::CurvePolygon);

constexpr int32_t kPolyhedralSurface = 15;
constexpr int32_t kTin = 16;
constexpr int32_t kTriangle = 17;

// Equal within the rounding a writer may have left between two copies of one point.
bool GleicherPunkt(double a, double b) {
    return a == b || std::fabs(a - b) <= 1e-14 * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

TWKBTypeWord DecodeWKBTypeWord(uint32_t Word) {
    TWKBTypeWord w;
    w.Z = (Word & cWKBFlagZ) != 0;
    w.M = (Word & cWKBFlagM) != 0;
    w.SRID = (Word & cWKBFlagSRID) != 0;
    w.Box = (Word & cWKBFlagBox) != 0;
    const uint32_t iso = Word & 0x0FFFFFFFu;
    w.Known = !w.Box && iso < 4000;
    if (iso >= 3000)
        w.Z = w.M = true;
    else if (iso >= 2000)
        w.M = true;
    else if (iso > 1000)
        w.Z = true;
    w.Kind = static_cast<int32_t>(iso % 1000);
    return w;
}

std::string WKBTypNichtUnterstuetzt(int32_t Art) {
    const char* name = Art == kPolyhedralSurface ? "POLYHEDRALSURFACE"
                       : Art == kTin             ? "TIN"
                       : Art == kTriangle        ? "TRIANGLE"
                                                 : nullptr;
    if (!name) return cWKBUngueltigerTyp;
    return std::string("Geometrietyp ") + name + " wird nicht unterstützt";
}

void TWKBLoaderStruktur::Beginne(std::string_view Geometry, std::size_t Offset, int32_t UserFlag) {
    FUserFlag = UserFlag;
    FGeometry = Geometry;
    FOffset = Offset;
    FTiefe = 0;
    FWertHatZ = false;
    FWertHatM = false;
    BeginneStruktur();
}

void TWKBLoaderStruktur::LoadPGeomBuffer(std::string_view Geometry, uint32_t Offset, int32_t UserFlag) {
    if (Offset > Geometry.size()) throw EWKBGeometrie(cWKBUnvollstaendig);
    Beginne(Geometry, Offset, UserFlag);
    LoadGeometry();
}

void TWKBLoaderStruktur::LoadPSafeArray(SAFEARRAY* GeometryBlob, int32_t UserFlag) {
    const SafeArrayBytes bytes(GeometryBlob);
    Beginne(bytes.Bytes(), 0, UserFlag);
    try {
        LoadGeometry();
    } catch (...) {
        FGeometry = {};
        throw;
    }
    FGeometry = {}; // the array's bytes are gone once it is released
}

void TWKBLoaderStruktur::LoadGeometry() {
    ReadGeometry();
}

const uint8_t* TWKBLoaderStruktur::Take(std::size_t n) {
    if (n > FGeometry.size() - FOffset) throw EWKBGeometrie(cWKBUnvollstaendig);
    const auto* p = reinterpret_cast<const uint8_t*>(FGeometry.data()) + FOffset;
    FOffset += n;
    return p;
}

void TWKBLoaderStruktur::Skip(std::size_t n) {
    Take(n);
}

uint8_t TWKBLoaderStruktur::ReadByte() {
    return *Take(1);
}

uint32_t TWKBLoaderStruktur::ReadWord() {
    const uint8_t* b = Take(4);
    if (FChangeByteOrder)
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[0]);
}

int32_t TWKBLoaderStruktur::ReadInteger() {
    return static_cast<int32_t>(ReadWord());
}

double TWKBLoaderStruktur::ReadDouble() {
    return LadeDouble(Take(8), FChangeByteOrder);
}

int32_t TWKBLoaderStruktur::ReadCount(std::size_t MindestBytes) {
    const int32_t n = ReadInteger();
    if (n < 0) throw EWKBGeometrie(cWKBUngueltigeAnzahl);
    if (static_cast<std::size_t>(n) > (FGeometry.size() - FOffset) / MindestBytes)
        throw EWKBGeometrie(cWKBUnvollstaendig);
    return n;
}

void TWKBLoaderStruktur::ReadPunkt(double& X, double& Y, double& Z, double& M) {
    X = ReadDouble();
    Y = ReadDouble();
    Z = FHasZ ? ReadDouble() : 0.0;
    M = FHasM ? ReadDouble() : cKeinM;
}

void TWKBLoaderStruktur::PruefeAnschluss(double X, double Y) const {
    if (!FPunktArray || !FPunktTab || FPunktTab->NumItems() == 0) return;
    const TPunktTabEintrag letzter = FPunktTab->Item<TPunktTabEintrag>(FPunktTab->NumItems());
    const TPunktArrayPunkt p = FPunktArray->GetPunkt(letzter.PunktIndex);
    if (!GleicherPunkt(p.Rechts, X) || !GleicherPunkt(p.Hoch, Y))
        throw EWKBGeometrie(cWKBNichtZusammenhaengend);
}

// The list's bytes are taken as one block, which ReadCount has checked, and decoded
// in place.
void TWKBLoaderStruktur::ReadPunktliste() {
    const std::size_t groesse = PunktBytes();
    const int32_t n = ReadCount(groesse);
    const uint8_t* b = Take(static_cast<std::size_t>(n) * groesse);
    const bool tauschen = FChangeByteOrder;
    const std::size_t mPos = FHasZ ? 24 : 16;
    if (n > 0 && SetztCompositeFort()) PruefeAnschluss(LadeDouble(b, tauschen), LadeDouble(b + 8, tauschen));
    PunktFolge folge(*this, n);
    for (int32_t i = 0; i < n; ++i, b += groesse) {
        const double z = FHasZ ? LadeDouble(b + 16, tauschen) : 0.0;
        const double m = FHasM ? LadeDouble(b + mPos, tauschen) : cKeinM;
        folge.Vertex(LadeDouble(b, tauschen), LadeDouble(b + 8, tauschen), z, m);
    }
}

// Start, a point on the arc and its end, the end starting the next arc: every arc keeps
// its record, however small its radius. Three points on a line (or two the same) are
// the straight lines between them. A closed arc (start and end the same) is the full
// circle through the point between, which lies opposite the start; it is kept as two
// half circles, counter-clockwise as the circle is drawn.
void TWKBLoaderStruktur::ReadBoegen() {
    const std::size_t groesse = PunktBytes();
    const int32_t n = ReadCount(groesse);
    if (n == 0) return;
    if (n < 3 || n % 2 == 0) throw EWKBGeometrie(cWKBUngueltigeAnzahl);
    const uint8_t* b = Take(static_cast<std::size_t>(n) * groesse);
    const bool tauschen = FChangeByteOrder;
    const std::size_t mPos = FHasZ ? 24 : 16;
    struct P {
        double x, y, z, m;
        Punkt xy() const { return {x, y}; }
    };
    const auto punkt = [&](int32_t i) {
        const uint8_t* q = b + static_cast<std::size_t>(i) * groesse;
        return P{LadeDouble(q, tauschen), LadeDouble(q + 8, tauschen),
                 FHasZ ? LadeDouble(q + 16, tauschen) : 0.0, FHasM ? LadeDouble(q + mPos, tauschen) : cKeinM};
    };
    if (SetztCompositeFort()) {
        const P erster = punkt(0);
        PruefeAnschluss(erster.x, erster.y);
    }
    ReserviereVertices(n);
    for (int32_t i = 0; i + 2 < n; i += 2) {
        const P a = punkt(i), m = punkt(i + 1), e = punkt(i + 2);
        TBogenEintrag bogen;
        if (a.xy() == e.xy() && VollkreisDurch(a.xy(), m.xy(), bogen)) {
            TBogenEintrag zweiter = bogen;
            InsertBogen(bogen, a.x, a.y, m.x, m.y, a.z, a.m, m.z, m.m, 0.0);
            ++FSegmentZaehler;
            InsertBogen(zweiter, m.x, m.y, e.x, e.y, m.z, m.m, e.z, e.m, 0.0);
        } else if (BogenDurchDreiPunkte(a.xy(), m.xy(), e.xy(), bogen)) {
            InsertBogen(bogen, a.x, a.y, e.x, e.y, a.z, a.m, e.z, e.m, 0.0);
        } else {
            const XYZM gerade[] = {{a.x, a.y, a.z, a.m}, {m.x, m.y, m.z, m.m}, {e.x, e.y, e.z, e.m}};
            InsertGeraden(gerade, 3);
        }
        ++FSegmentZaehler;
    }
}

void TWKBLoaderStruktur::UeberspringeRing(bool Kurve) {
    if (!Kurve) {
        const int32_t n = ReadCount(PunktBytes());
        return Skip(static_cast<std::size_t>(n) * PunktBytes());
    }
    const Tiefe tiefe(FTiefe);
    // The header as ReadKopf reads it, without what a ring read over does not need.
    FChangeByteOrder = ReadByte() == 0;
    const TWKBTypeWord word = DecodeWKBTypeWord(ReadWord());
    const int32_t art = word.Kind;
    if (!word.Known || art < GliedArt::Point || art > GliedArt::MultiSurface || !(kKurven & Bit(art)))
        throw EWKBGeometrie(cWKBUngueltigerTyp);
    FHasZ = word.Z;
    FHasM = word.M;
    if (word.SRID) Skip(4);
    if (art != GliedArt::CompoundCurve) return UeberspringeRing(false);
    const int32_t n = ReadCount(9);
    for (int32_t i = 0; i < n; ++i) UeberspringeRing(true);
}

void TWKBLoaderStruktur::ReadKurvenGlieder(int32_t Anzahl, uint32_t Erlaubt) {
    FSegmentZaehler = 1;
    for (int32_t i = 0; i < Anzahl; ++i) {
        ReadGlied(Erlaubt);
        ++FSegmentZaehler;
    }
}

void TWKBLoaderStruktur::ReadGeometry() {
    ReadGlied(kJedeArt);
}

int32_t TWKBLoaderStruktur::ReadGlied(uint32_t Erlaubt) {
    const Tiefe tiefe(FTiefe);
    FChangeByteOrder = ReadByte() == 0;
    const TWKBTypeWord word = DecodeWKBTypeWord(ReadWord());
    FHasZ = word.Z;
    FHasM = word.M;
    // The SRID belongs to the whole geometry: extended WKB gives it in the outermost
    // header only, and a member without it does not take it away.
    if (FTiefe == 1 || word.SRID) FHasSRID = word.SRID;
    FHasBox = word.Box;
    if (!word.Known) throw EWKBGeometrie(cWKBUngueltigerTyp);
    FWertHatZ |= FHasZ;
    FWertHatM |= FHasM;
    if (word.SRID) FSRID = ReadInteger();
    const int32_t art = word.Kind;
    if (art < GliedArt::Point || art > GliedArt::MultiSurface || !(Erlaubt & Bit(art))) {
        if (art >= kPolyhedralSurface && art <= kTriangle) throw EWKBGeometrie(WKBTypNichtUnterstuetzt(art));
        throw EWKBGeometrie(cWKBUngueltigerTyp);
    }

    switch (art) {
    case GliedArt::Point: {
        double x, y, z, m;
        ReadPunkt(x, y, z, m);
        // POINT EMPTY is written with NaN coordinates: there is no point to store.
        if (std::isnan(x) && std::isnan(y)) return art;
        const int32_t p = std::abs(InsertPunkt(x, y, z, m));
        InsertOrientedPoint({p, FUserFlag, 0.0});
        if (FPunktArray) FuegeGliedHinzu(art, p);
        return art;
    }
    case GliedArt::LineString:
        if (FIsComposite) {
            ReadPunktliste();
            return art;
        }
        BeginPolyline();
        ReadPunktliste();
        EndPolyline();
        if (FPolylineArray) FuegeGliedHinzu(art, FPolylineArray->ArrayGr());
        return art;
    case GliedArt::CircularString:
    case GliedArt::CompoundCurve: {
        const auto lies = [&] {
            if (art == GliedArt::CircularString) return ReadBoegen();
            ReadKurvenGlieder(ReadCount(9), Bit(GliedArt::LineString) | Bit(GliedArt::CircularString));
        };
        if (FIsComposite) {
            lies();
            return art;
        }
        BeginPolyline();
        {
            FlagWiederherstellen composite(FIsComposite, true);
            FSegmentZaehler = 1;
            lies();
        }
        EndPolyline();
        if (FPolylineArray) FuegeGliedHinzu(art, FPolylineArray->ArrayGr());
        return art;
    }
    case GliedArt::Polygon:
    case GliedArt::CurvePolygon: {
        const bool kurven = art == GliedArt::CurvePolygon;
        const int32_t ringe = ReadCount(kurven ? 9 : 4);
        const int32_t erster = FPolyArray ? FPolyArray->ArrayGr() + 1 : 0;
        for (int32_t r = 0; r < ringe; ++r) {
            // A ring not wanted is read over: what follows stays in step.
            if (r > 0 && !FCanHole) {
                UeberspringeRing(kurven);
                continue;
            }
            FlagWiederherstellen loch(FIsHole, r > 0);
            BeginPoly();
            if (kurven) {
                FlagWiederherstellen composite(FIsComposite, true);
                FSegmentZaehler = 1;
                ReadGlied(kKurven);
            } else {
                ReadPunktliste();
            }
            EndPoly();
        }
        if (FPolyArray && ringe > 0) FuegeGliedHinzu(art, erster);
        return art;
    }
    default: {
        // The multi kinds and the collection: count complete geometries follow.
        const uint32_t glieder = art == GliedArt::MultiPoint        ? Bit(GliedArt::Point)
                                 : art == GliedArt::MultiLineString ? Bit(GliedArt::LineString)
                                 : art == GliedArt::MultiPolygon    ? Bit(GliedArt::Polygon)
                                 : art == GliedArt::MultiCurve      ? kKurven
                                 : art == GliedArt::MultiSurface    ? kFlaechen
                                                                    : kJedeArt;
        // Byte order, type word and a count: the least any member takes.
        const int32_t n = ReadCount(9);
        OeffneSammlung(art);
        for (int32_t i = 0; i < n; ++i) ReadGlied(glieder);
        SchliesseSammlung(art);
        return art;
    }
    }
}

} // namespace qz
