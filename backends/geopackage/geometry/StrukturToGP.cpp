/*
 * Writes one geometry of the stores as a GeoPackage value. WriteGeometry resets the buffer and
 * writes the header with placeholder envelope doubles (Kopf). It then writes one of three things:
 * the structure table's geometry (record 1 only), the subclass's record (SchreibeWKB), or the
 * subclass's empty WKB (SchreibeLeer). PatcheEnvelope then overwrites the placeholders with the
 * envelope the WKB writer gathered and widens the A range kept across values. GPZielArt picks the
 * written kind from the column's declared kind. With FDoCollection, the subclasses join records
 * that share a positive UserFlag into one multi-geometry through SchreibeLauf.
 */
#include "backends/geopackage/geometry/StrukturToGP.h"

#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "foundation/io/GMGeometrie.h"

#include <initializer_list>
#include <limits>
#include <string_view>

namespace qz {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The multi kind that holds a geometry of the kind given.
int32_t MultiArtVon(int32_t Art) {
    switch (Art) {
    case GliedArt::Point: return GliedArt::MultiPoint;
    case GliedArt::LineString: return GliedArt::MultiLineString;
    case GliedArt::Polygon: return GliedArt::MultiPolygon;
    case GliedArt::CircularString:
    case GliedArt::CompoundCurve: return GliedArt::MultiCurve;
    case GliedArt::CurvePolygon: return GliedArt::MultiSurface;
    default: return GliedArt::GeometryCollection;
    }
}

bool IstEine(int32_t Art, std::initializer_list<int32_t> Arten) {
    for (int32_t a : Arten)
        if (a == Art) return true;
    return false;
}

// An unset range becomes NaN, so the writer's unset mark never reaches the file.
double OderNaN(double v) {
    return v == cEnvelopeLeer ? kNaN : v;
}

// A min holding cEnvelopeLeer marks the range as unset. For example, starting unset, then 5, then
// 3: first min=max=5, then min=3.
void Erweitere(double v, double& min, double& max) {
    if (min == cEnvelopeLeer) {
        min = max = v;
    } else {
        if (v < min) min = v;
        if (v > max) max = v;
    }
}

} // namespace

int32_t GPZielArt(int32_t SpaltenArt, int32_t Art) {
    using namespace GliedArt;
    const bool linie = IstLinie(Art), flaeche = IstFlaeche(Art);
    switch (SpaltenArt) {
    case Point:
    case LineString:
    case Polygon: return Art;
    case MultiPoint:
    case MultiLineString:
    // This relies on each multi kind being three above its single kind (MultiPoint 4 and Point 1,
    // MultiPolygon 6 and Polygon 3); any other kind passes as it is.
    case MultiPolygon: return Art == SpaltenArt - 3 ? SpaltenArt : Art;
    case CircularString:
    case CompoundCurve: return linie ? SpaltenArt : Art;
    case CurvePolygon: return flaeche ? CurvePolygon : Art;
    case MultiCurve: return linie || IstEine(Art, {MultiLineString, MultiCurve}) ? MultiCurve : Art;
    case MultiSurface: return flaeche || IstEine(Art, {MultiPolygon, MultiSurface}) ? MultiSurface : Art;
    // A multi kind or collection is kept as it is, and a single kind is wrapped in its multi kind,
    // so a LineString becomes a MultiLineString.
    case GeometryCollection: return IstSammlung(Art) ? Art : MultiArtVon(Art);
    default: return Art; // any kind, CURVE and SURFACE take a value of theirs as it is
    }
}

TStrukturToGP::TStrukturToGP() = default;

bool TStrukturToGP::Multi() const {
    return GliedArt::IstSammlung(FSpaltenArt);
}

bool TStrukturToGP::Einzeln() const {
    using namespace GliedArt;
    return IstEine(FSpaltenArt, {Point, LineString, Polygon, CircularString, CompoundCurve, CurvePolygon,
                                 GPSpaltenArt::Curve, GPSpaltenArt::Surface});
}

// The envelope holds X and Y, with Z the Z range, with M alone the M range. With Z and M it
// holds the Z range only, as GDAL writes it: GDAL's validator takes the top bit of the XYZM
// code for the empty flag.
void TStrukturToGP::Kopf(bool Leer) {
    // Z wins over M when both are written, giving 2 rather than the XYZM code 4; an empty value
    // gets no envelope.
    const int code = Leer ? 0 : FWriteZ ? 2 : FWriteM ? 3 : 1;
    FEnvelopeCode = code;
    WriteByte('G');
    WriteByte('P');
    WriteByte(0);
    // Bit 0 is the byte order, the envelope code sits shifted into bits 1 to 3, and the empty flag
    // is added on top.
    WriteByte(static_cast<uint8_t>(GPFlag::LittleEndian | code << 1 | (Leer ? GPFlag::Leer : 0)));
    WriteInteger(FSRID);
    FMBROffset = FOffset;
    // These are placeholders that PatcheEnvelope overwrites; FMBROffset and FWKBOffset record
    // where the envelope and the WKB start.
    for (int i = 0; i < GPEnvelopeDoubles(code); ++i) WriteDouble(cEnvelopeLeer);
    FWKBOffset = FOffset;
}

int32_t TStrukturToGP::ArtImPuffer() const {
    const std::string_view wkb = GetBuf().substr(FWKBOffset);
    // A buffer too short to hold the type word gives 0.
    if (wkb.size() < 5) return 0;
    uint32_t typ = 0;
    // Bytes 1 to 4 after the byte-order mark are read as little-endian, and % 1000 strips the ISO
    // Z/M thousands, so 1002 and 3002 both give 2.
    for (int i = 4; i >= 1; --i) typ = typ << 8 | static_cast<uint8_t>(wkb[std::size_t(i)]);
    return static_cast<int32_t>(typ % 1000);
}

void TStrukturToGP::PatcheEnvelope() {
    std::size_t pos = FMBROffset;
    for (double v : {FXminE, FXmaxE, FYminE, FYmaxE}) PutDouble(OderNaN(v), pos, true);
    // This is only reached after a geometry has been written, so the code is 1, 2 or 3 and matches
    // the number of placeholders Kopf wrote.
    if (FEnvelopeCode == 2)
        for (double v : {FZminE, FZMaxE}) PutDouble(OderNaN(v), pos, true);
    if (FEnvelopeCode == 3)
        for (double v : {FMminE, FMmaxE}) PutDouble(OderNaN(v), pos, true);
    // The A range gathers over every geometry this writer writes, and one whose envelope stayed
    // unset leaves it as it is.
    if (FXminE != cEnvelopeLeer) {
        Erweitere(FXminE, FXminA, FXmaxA);
        Erweitere(FXmaxE, FXminA, FXmaxA);
        Erweitere(FYminE, FYminA, FYmaxA);
        Erweitere(FYmaxE, FYminA, FYmaxA);
    }
}

bool TStrukturToGP::HatStruktur() const {
    return FGliedTab && StrukturHatTeil(*FGliedTab);
}

void TStrukturToGP::SchreibeStruktur() {
    const TGliedEintrag erstes = GliedEintrag(1);
    // A column of one kind takes the only member of a multi-geometry or collection.
    const int32_t glied = Einzeln() && GliedArt::IstSammlung(erstes.Art) && erstes.Anzahl == 1 &&
                                  !GliedArt::IstSammlung(GliedEintrag(2).Art)
                              ? 2
                              : 1;
    const int32_t art = SchreibArt(glied);
    int32_t ziel = GPZielArt(FSpaltenArt, art);
    // A line that bends between two points makes no circular string: as it is.
    if (ziel == GliedArt::CircularString && art != ziel && !IstKreisbogenKurve(glied)) ziel = art;
    WriteGliedAls(glied, ziel);
}

void TStrukturToGP::WriteGeometry(int32_t Index) {
    TStrukturToWKB::ResetBuf();
    // The structure table is used only for record 1; other records come from the subclass's array.
    const bool struktur = Index == 1 && HatStruktur();
    FLeer = !struktur && !HatGeometrie();
    FGeschriebeneArt = 0;
    Kopf(FLeer);
    // Returning here skips PatcheEnvelope, so the A range and FGeschriebeneArt stay as they were
    // for an empty value.
    if (FLeer) return SchreibeLeer();
    if (struktur)
        SchreibeStruktur();
    else
        SchreibeWKB(Index);
    // As written: a curve may have turned out a compound curve, a value its own kind.
    FGeschriebeneArt = ArtImPuffer();
    PatcheEnvelope();
}

void TStrukturToGP::WriteLeer(int32_t Art) {
    TStrukturToWKB::ResetBuf();
    FLeer = true;
    FGeschriebeneArt = 0;
    Kopf(true);
    WriteHeader(Art);
    // Every kind but a point writes an empty WKB as a count of 0; a point has no count, so each
    // coordinate is NaN, which gives four NaNs with Z and M.
    if (Art != GliedArt::Point) return WriteInteger(0);
    const int n = 2 + (FWriteZ ? 1 : 0) + (FWriteM ? 1 : 0);
    for (int i = 0; i < n; ++i) WriteDouble(kNaN);
}

template <class Nimm, class Member>
void TStrukturToGP::SchreibeLauf(int32_t MultiKind, int32_t First, int32_t Last, int32_t Anzahl, Nimm nimm,
                                 Member Single) {
    // A single member in a column that is not multi-only is written bare, without a multi header.
    if (Anzahl == 1 && !Multi()) return Single(First);
    WriteHeader(MultiKind);
    WriteInteger(Anzahl);
    for (int32_t i = First; i <= Last; ++i)
        if (i == First || nimm(i)) Single(i);
}

// ---- points ----

bool TStrukturToGPPoint::HatGeometrie() const {
    return FPunktArray && FPunktArray->ArrayGr() > 0;
}

void TStrukturToGPPoint::SchreibeWKB(int32_t Index) {
    int32_t last = Index;
    const int32_t flag = FPunktArray->GetPunkt(Index).UserFlag;
    // The run grows while the next record carries the same positive flag, and stops at the last
    // record.
    while (FDoCollection && flag > 0 && last < FPunktArray->ArrayGr() &&
           FPunktArray->GetPunkt(last + 1).UserFlag == flag)
        ++last;
    SchreibeLauf(
        4, Index, last, last - Index + 1, [](int32_t) { return true; }, [this](int32_t i) { WritePoint(i); });
}

void TStrukturToGPPoint::SchreibeLeer() {
    WriteHeader(Multi() ? 4 : 1);
    if (Multi()) return WriteInteger(0);
    const int n = 2 + (FWriteZ ? 1 : 0) + (FWriteM ? 1 : 0);
    for (int i = 0; i < n; ++i) WriteDouble(kNaN);
}

// ---- polylines ----

bool TStrukturToGPPolyline::HatGeometrie() const {
    return FPolylineArray && FPolylineArray->ArrayGr() > 0;
}

void TStrukturToGPPolyline::SchreibeWKB(int32_t Index) {
    SetPolylineArray(FPolylineArray);
    int32_t last = Index;
    const int32_t flag = FPolylineArray->GetLinie(Index).UserFlag;
    while (FDoCollection && flag > 0 && last < FPolylineArray->ArrayGr() &&
           FPolylineArray->GetLinie(last + 1).UserFlag == flag)
        ++last;
    SchreibeLauf(
        5, Index, last, last - Index + 1, [](int32_t) { return true; },
        [this](int32_t i) { WriteLineString(i); });
}

void TStrukturToGPPolyline::SchreibeLeer() {
    using namespace GliedArt;
    WriteHeader(IstEine(FSpaltenArt, {CircularString, CompoundCurve, MultiLineString, MultiCurve})
                    ? FSpaltenArt
                : Multi() ? MultiLineString
                          : LineString);
    WriteInteger(0);
}

// ---- areas ----

bool TStrukturToGPPolygon::HatGeometrie() const {
    return FPolyArray && FPolyArray->ArrayGr() > 0;
}

// The run passes over holes: they are written with their outer ring.
void TStrukturToGPPolygon::SchreibeWKB(int32_t Index) {
    SetPolyArray(FPolyArray);
    // A record with LochIndex >= 0 is an outer ring; holes have a negative LochIndex.
    const auto aussen = [this](int32_t i) { return FPolyArray->GetPoly(i).LochIndex >= 0; };
    int32_t last = Index;
    int32_t anzahl = 1;
    const int32_t flag = FPolyArray->GetPoly(Index).UserFlag;
    // Holes are skipped without ending the run, and an outer ring with another flag ends it. For
    // example, records 3 (outer, flag 7), 4 (hole), 5 (outer, 7) and 6 (outer, 8) give last=5 and
    // anzahl=2.
    for (int32_t i = Index + 1; FDoCollection && flag > 0 && i <= FPolyArray->ArrayGr(); ++i) {
        const TPolyArrayPoly p = FPolyArray->GetPoly(i);
        if (p.LochIndex < 0) continue;
        if (p.UserFlag != flag) break;
        last = i;
        ++anzahl;
    }
    SchreibeLauf(6, Index, last, anzahl, aussen, [this](int32_t i) { WritePolygon(i); });
}

void TStrukturToGPPolygon::SchreibeLeer() {
    using namespace GliedArt;
    WriteHeader(IstEine(FSpaltenArt, {CurvePolygon, MultiPolygon, MultiSurface}) ? FSpaltenArt
                : Multi()                                                        ? MultiPolygon
                                                                                 : Polygon);
    WriteInteger(0);
}

} // namespace qz
