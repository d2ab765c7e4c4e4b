#include "backends/geopackage/geometry/StrukturToGP.h"

#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "foundation/blob/GMGeometrie.h"

#include <limits>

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

double OderNaN(double v) {
    return v == cEnvelopeLeer ? kNaN : v;
}

void Erweitere(double v, double& min, double& max) {
    if (min == cEnvelopeLeer) {
        min = max = v;
    } else {
        if (v < min) min = v;
        if (v > max) max = v;
    }
}

} // namespace

TStrukturToGP::TStrukturToGP() = default;

void TStrukturToGP::Kopf(bool Leer) {
    const int code = Leer ? 0 : FWriteZ && FWriteM ? 4 : FWriteZ ? 2 : FWriteM ? 3 : 1;
    WriteByte('G');
    WriteByte('P');
    WriteByte(0);
    WriteByte(static_cast<uint8_t>(GPFlag::LittleEndian | code << 1 | (Leer ? GPFlag::Leer : 0)));
    WriteInteger(FSRID);
    FMBROffset = FOffset;
    for (int i = 0; i < GPEnvelopeDoubles(code); ++i) WriteDouble(cEnvelopeLeer);
}

void TStrukturToGP::PatcheEnvelope() {
    std::size_t pos = FMBROffset;
    for (double v : {FXminE, FXmaxE, FYminE, FYmaxE}) PutDouble(OderNaN(v), pos, true);
    if (FWriteZ)
        for (double v : {FZminE, FZMaxE}) PutDouble(OderNaN(v), pos, true);
    if (FWriteM)
        for (double v : {FMminE, FMmaxE}) PutDouble(OderNaN(v), pos, true);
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
    if (!GliedArt::IstSammlung(erstes.Art)) {
        if (!FMulti) {
            FGeschriebeneArt = AlsArt(erstes.Art);
            WriteGlied(1);
            return;
        }
        FGeschriebeneArt = MultiArtVon(AlsArt(erstes.Art));
        WriteHeader(FGeschriebeneArt);
        WriteInteger(1);
        WriteGlied(1);
        return;
    }
    if (FEinzeln && erstes.Anzahl == 1 && !GliedArt::IstSammlung(GliedEintrag(2).Art)) {
        FGeschriebeneArt = SchreibArt(2);
        WriteGlied(2);
        return;
    }
    FGeschriebeneArt = AlsArt(erstes.Art);
    WriteGlied(1);
}

void TStrukturToGP::WriteGeometry(int32_t Index) {
    TStrukturToWKB::ResetBuf();
    const bool struktur = Index == 1 && HatStruktur();
    FLeer = !struktur && !HatGeometrie();
    FGeschriebeneArt = 0;
    Kopf(FLeer);
    if (FLeer) return SchreibeLeer();
    if (struktur)
        SchreibeStruktur();
    else
        SchreibeWKB(Index);
    PatcheEnvelope();
}

template <class Nimm, class Member>
void TStrukturToGP::SchreibeLauf(int32_t MultiKind, int32_t First, int32_t Last, int32_t Anzahl, Nimm nimm,
                                 Member Single) {
    FGeschriebeneArt = Anzahl == 1 && !FMulti ? MultiKind - 3 : MultiKind;
    if (Anzahl == 1 && !FMulti) return Single(First);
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
    while (FDoCollection && flag > 0 && last < FPunktArray->ArrayGr() &&
           FPunktArray->GetPunkt(last + 1).UserFlag == flag)
        ++last;
    SchreibeLauf(
        4, Index, last, last - Index + 1, [](int32_t) { return true; }, [this](int32_t i) { WritePoint(i); });
}

void TStrukturToGPPoint::SchreibeLeer() {
    WriteHeader(FMulti ? 4 : 1);
    if (FMulti) return WriteInteger(0);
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
    WriteHeader(FMulti ? 5 : 2);
    WriteInteger(0);
}

// ---- areas ----

bool TStrukturToGPPolygon::HatGeometrie() const {
    return FPolyArray && FPolyArray->ArrayGr() > 0;
}

// The run passes over holes: they are written with their outer ring.
void TStrukturToGPPolygon::SchreibeWKB(int32_t Index) {
    SetPolyArray(FPolyArray);
    const auto aussen = [this](int32_t i) { return FPolyArray->GetPoly(i).LochIndex >= 0; };
    int32_t last = Index;
    int32_t anzahl = 1;
    const int32_t flag = FPolyArray->GetPoly(Index).UserFlag;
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
    WriteHeader(FMulti ? 6 : 3);
    WriteInteger(0);
}

} // namespace qz
