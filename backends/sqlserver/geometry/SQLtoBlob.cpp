#include "backends/sqlserver/geometry/SQLtoBlob.h"

#include "backends/sqlserver/geometry/SQLGeometryFormat.h"
#include "backends/sqlserver/geometry/SQLGeometryView.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/io/GMGeometrie.h"
#include "foundation/util/StrukturHeader.h"
#include "platform/ole/values/Bstr.h"

#include <cmath>

namespace qz {

namespace {

constexpr int32_t kBitPunkt = 1;
constexpr int32_t kBitLinie = 2;
constexpr int32_t kBitFlaeche = 4;

// What a point is written as, and the side values of an oriented or text point.
struct Punktart {
    bool orientiert = false;
    bool text = false;
    double orientation = 0.0;
    const std::string* textInhalt = nullptr;
    double rotation = 0.0;
    int32_t textFormat = 0;
};

// What a value may grow to as a blob. The view lets every point and figure be read once
// (a composite curve's joints twice), and the densest values grow about fivefold: a ring
// without points is 5 bytes in and 24 out. A text point also carries its text, at most
// two bytes for each of its bytes in UTF-8.
uint64_t BlobGrenze(const SQLGeometryView& g, uint32_t size, const Punktart& art) {
    uint64_t grenze = 8 * uint64_t{size} + 256;
    if (art.text && !art.orientiert)
        grenze += static_cast<uint64_t>(g.NumPoints()) * 2 * art.textInhalt->size();
    return grenze;
}

// One walk over a value: shapes in order, each written by the blob builders. Points are
// read through a cursor that stays inside the figure it was positioned on. The blob is
// measured against its bound after every point list and member, so a value that would
// outgrow it fails before its blob takes much room.
class Umsetzer {
public:
    Umsetzer(const SQLGeometryView& g, GeometryBlobWriter& w, const Punktart& art, uint64_t grenze)
        : FG(g), FW(w), FArt(art), FGrenze(grenze) {}

    int32_t TypBits() const { return FTypBits; }

    void Lauf() {
        if (FG.IstEinzelPunkt()) {
            Positioniere(0, 1);
            PunktGeometrie();
        } else if (FG.IstEinzelSegment()) {
            Positioniere(0, 2);
            Linie(FigurAttribut::Linie, 2, 0);
        } else {
            for (int32_t s = 0; s < FG.NumShapes(); ++s)
                if (FG.ShapeParent(s) == -1) Shape(s, 0);
        }
    }

private:
    void Positioniere(int32_t ersterPunkt, int32_t anzahl) {
        FNaechster = ersterPunkt;
        FEnde = ersterPunkt + anzahl;
    }

    // Attribute and point count of figure f; the cursor stands on its first point.
    std::pair<uint8_t, int32_t> AufFigur(int32_t f) {
        const int32_t anzahl = FG.FigurPunktzahl(f);
        Positioniere(FG.FigurErsterPunkt(f), anzahl);
        return {FG.FigurAttribut(f), anzahl};
    }

    XYZ LiesPunkt() {
        if (FNaechster >= FEnde) throw ESQLGeometry(kFalscheAnzahl);
        return FG.Punkt(FNaechster++);
    }

    uint8_t NaechstesSegment() { return FG.SegmentByte(FSegment++); }

    void PruefeGroesse() const {
        if (FW.Size() > FGrenze) throw ESQLGeometry(kZuGross);
    }

    // A member of `glieder`, `tiefe` levels down; one that writes nothing is left out.
    template <class Inhalt> void Glied(MemberList& glieder, int tiefe, Inhalt&& inhalt) {
        if (tiefe > kMaxBlobTiefe) throw ESQLGeometry(kZuTief);
        glieder.Add(inhalt);
        PruefeGroesse();
    }

    // The first figure of the shape after s that has one, or NumFigures: where the
    // figures of s end. Empty shapes in between own no figures, so they are passed over.
    int32_t FigurenEnde(int32_t s) {
        if (!(FSuchAb <= s + 1 && s + 1 <= FSuchTreffer)) {
            FSuchAb = s + 1;
            FSuchTreffer = FSuchAb;
            while (FSuchTreffer < FG.NumShapes() && FG.ShapeErsteFigur(FSuchTreffer) < 0) ++FSuchTreffer;
        }
        return FSuchTreffer < FG.NumShapes() ? FG.ShapeErsteFigur(FSuchTreffer) : FG.NumFigures();
    }

    void Shape(int32_t s, int tiefe) {
        const int32_t f = FG.ShapeErsteFigur(s);
        const uint8_t typ = FG.ShapeTyp(s);
        if (typ == ShapeTyp::CircularString) throw ESQLGeometry(kCircularStringNichtUnterstuetzt);
        if (typ == ShapeTyp::FullGlobe) throw ESQLGeometry(kFullGlobeNichtUnterstuetzt);
        if (f < 0) return;
        const int32_t figuren = FigurenEnde(s) - f;
        const auto [attribut, punkte] = AufFigur(f);
        switch (typ) {
        case ShapeTyp::Point: PunktGeometrie(); break;
        case ShapeTyp::LineString:
        case ShapeTyp::CompoundCurve: Linie(attribut, punkte, tiefe); break;
        case ShapeTyp::Polygon:
        case ShapeTyp::CurvePolygon:
            if (figuren < 2)
                Ring(attribut, punkte, tiefe);
            else
                PolygonMitLoechern(f, figuren, tiefe);
            break;
        case ShapeTyp::MultiPoint:
        case ShapeTyp::MultiLineString:
        case ShapeTyp::MultiPolygon:
        case ShapeTyp::GeometryCollection: Sammlung(s, tiefe); break;
        default: break;
        }
    }

    void PunktGeometrie() {
        FTypBits |= kBitPunkt;
        const XYZ p = LiesPunkt();
        if (FArt.orientiert) {
            OrientedPointBlob(FW, p.X, p.Y, p.Z, FArt.orientation);
        } else if (FArt.text) {
            const auto format = static_cast<uint32_t>(FArt.textFormat);
            const auto byte = [format](int i) { return static_cast<uint8_t>(format >> (8 * i)); };
            TextPointBlob(FW, byte(0), byte(1), byte(2), *FArt.textInhalt, byte(3), FArt.rotation, p.X, p.Y,
                          p.Z, FremdeZeichengroesse::OhneText);
        } else {
            PointBlob(FW, p.X, p.Y, p.Z);
        }
        PruefeGroesse();
    }

    void Punktfolge(BlobGeometryType typ, int32_t anzahl) {
        FW.WriteType(typ);
        PunktListeBlob(FW, static_cast<std::size_t>(anzahl), [this](std::size_t) { return LiesPunkt(); });
        PruefeGroesse();
    }

    void Linie(uint8_t attribut, int32_t punkte, int tiefe) {
        FTypBits |= kBitLinie;
        if (attribut == FigurAttribut::Zusammengesetzt)
            Zusammengesetzt(BlobGeometryType::CompositePolyline, punkte, tiefe);
        else
            Punktfolge(BlobGeometryType::Polyline, punkte);
    }

    void Ring(uint8_t attribut, int32_t punkte, int tiefe) {
        FTypBits |= kBitFlaeche;
        if (attribut == FigurAttribut::Zusammengesetzt)
            Zusammengesetzt(BlobGeometryType::CompositePolygon, punkte, tiefe);
        else
            Punktfolge(BlobGeometryType::Polygon, punkte);
    }

    void RingAusFigur(int32_t f, int tiefe) {
        const auto [attribut, punkte] = AufFigur(f);
        Ring(attribut, punkte, tiefe);
    }

    // Figures f .. f + n - 1: the exterior ring and the holes. Version 1 marks them by
    // their attributes, version 2 puts the exterior first. A version-1 polygon without
    // an exterior ring keeps an empty exterior member.
    void PolygonMitLoechern(int32_t f, int32_t n, int tiefe) {
        const bool v2 = FG.IstVersion2();
        int32_t aussen = -1;
        for (int32_t k = f; k < f + n && aussen < 0; ++k)
            if (v2 || FG.FigurAttribut(k) == FigurAttribut::AeussererRing) aussen = k;
        if (tiefe + 1 > kMaxBlobTiefe) throw ESQLGeometry(kZuTief);
        FW.WriteType(BlobGeometryType::Boundary);
        WriteBoundaryMembers(
            FW,
            [&] {
                if (aussen >= 0) RingAusFigur(aussen, tiefe + 1);
            },
            [&](MemberList& loecher) {
                for (int32_t k = v2 ? f + 1 : f; k < f + n; ++k)
                    if (v2 || FG.FigurAttribut(k) == FigurAttribut::InnererRing)
                        Glied(loecher, tiefe + 2, [&] { RingAusFigur(k, tiefe + 2); });
            });
    }

    // The members of shape s are the shapes that name it as parent. Shapes come parent
    // first, so they follow s, and the first shape with a parent before s is past them.
    void Sammlung(int32_t s, int tiefe) {
        FW.WriteType(BlobGeometryType::Collection);
        MemberList glieder(FW);
        for (int32_t k = s + 1; k < FG.NumShapes(); ++k) {
            const int32_t parent = FG.ShapeParent(k);
            if (parent < s) break;
            if (parent == s) Glied(glieder, tiefe + 1, [&] { Shape(k, tiefe + 1); });
        }
        glieder.End();
    }

    // A composite curve over `punkte` points, its pieces told by the segment list: a run
    // of lines becomes one polyline, each arc an arc. A piece starts where the one before
    // ended, as the value stores that point once.
    void Zusammengesetzt(BlobGeometryType typ, int32_t punkte, int tiefe) {
        FW.WriteType(typ);
        MemberList glieder(FW);
        FImVerbund = false;
        int32_t k = 1;
        uint8_t s = k < punkte ? NaechstesSegment() : Segment::Linie;
        while (k < punkte) {
            if (s == Segment::Bogen || s == Segment::ErsterBogen) {
                Glied(glieder, tiefe + 1, [&] { SchreibeBogen(); });
                k += 2;
                if (k < punkte) s = NaechstesSegment();
            } else if (s == Segment::ErsteLinie) {
                int32_t j = k;
                while (j + 1 < punkte) {
                    s = NaechstesSegment();
                    if (s != Segment::Linie) break;
                    ++j;
                }
                Glied(glieder, tiefe + 1, [&] { SchreibePolylinie(j - k + 2); });
                k = j + 1;
            } else {
                throw ESQLGeometry(kFalscheSegmentnummer);
            }
            FImVerbund = true;
        }
        FImVerbund = false;
        glieder.End();
    }

    XYZ Anfangspunkt() { return FImVerbund ? FLetzter : LiesPunkt(); }

    void SchreibePolylinie(int32_t anzahl) {
        FW.WriteType(BlobGeometryType::Polyline);
        PunktListeBlob(FW, static_cast<std::size_t>(anzahl), [this](std::size_t i) {
            FLetzter = i == 0 ? Anfangspunkt() : LiesPunkt();
            return FLetzter;
        });
    }

    // The arc through start, middle and end point: its normal tells the sense (-1
    // clockwise), its radius is positive when it sweeps more than a half circle.
    void SchreibeBogen() {
        const XYZ a = Anfangspunkt();
        const XYZ m = LiesPunkt();
        const XYZ e = LiesPunkt();
        FLetzter = e;
        const qz::Punkt s{a.X, a.Y};
        const qz::Punkt mitte{m.X, m.Y};
        const qz::Punkt ende{e.X, e.Y};
        const Kreis kreis = Kreismittelpunkt(s, mitte, ende);
        double radius = -kreis.Radius;
        double normale;
        if (LiegtRechts(s, mitte, ende)) {
            normale = -1.0;
            if (LiegtRechts(s, kreis.Mittelpunkt, ende)) radius = std::fabs(radius);
        } else {
            normale = 1.0;
            if (!LiegtRechts(s, kreis.Mittelpunkt, ende)) radius = std::fabs(radius);
        }
        ArcBlob(FW, a, e, normale, radius);
    }

    const SQLGeometryView& FG;
    GeometryBlobWriter& FW;
    const Punktart& FArt;
    const uint64_t FGrenze;
    int32_t FTypBits = 0;
    int32_t FNaechster = 0;
    int32_t FEnde = 0;
    int32_t FSegment = 0;
    bool FImVerbund = false;
    XYZ FLetzter;
    int32_t FSuchAb = 1;
    int32_t FSuchTreffer = 0;
};

// Runs at the end of every load, however it ends.
template <class F> struct AmEnde {
    F f;
    ~AmEnde() { f(); }
};
template <class F> AmEnde(F) -> AmEnde<F>;

} // namespace

void TSQLtoBlob::ResetSideValues() {
    FOrientation = 0.0;
    FText.clear();
    FRotation = 0.0;
    FTextFormat = 0;
}

int32_t TSQLtoBlob::GeomType() const {
    int32_t typ = 7;
    if (FTypBits == kBitPunkt) typ = 4;
    if (FTypBits == kBitLinie) typ = 5;
    if (FTypBits == kBitFlaeche) typ = 6;
    return typ + (FHasZ ? 1000 : 0) + (FHasM ? 2000 : 0);
}

void TSQLtoBlob::Uebergib(int32_t& outOffset) {
    FPuffer.Bytes(FBlob.Bytes().data(), FBlob.Size());
    outOffset = FPuffer.Offset();
}

void TSQLtoBlob::LoadPGeomBuffer(const void* geometry, uint32_t inOffset, uint32_t size, int32_t& outOffset,
                                 int32_t& maxLength) {
    AmEnde ende{[&] {
        ResetSideValues();
        maxLength = FPuffer.Groesse();
    }};
    FSrid = 0;
    FHasZ = FHasM = false;
    FTypBits = 0;
    if (!geometry) throw ESQLGeometry(kUnvollstaendig);
    const SQLGeometryView g(static_cast<const uint8_t*>(geometry) + inOffset, size);
    FSrid = g.SRID();
    FHasZ = g.HasZ();
    FHasM = g.HasM();
    FPuffer.Beginne(outOffset);
    const Punktart art{FDoOPoint, FDoTPoint, FOrientation, &FText, FRotation, FTextFormat};
    FBlob.Clear();
    Umsetzer umsetzer(g, FBlob, art, BlobGrenze(g, size, art));
    try {
        umsetzer.Lauf();
    } catch (...) {
        FTypBits = umsetzer.TypBits();
        throw;
    }
    FTypBits = umsetzer.TypBits();
    Uebergib(outOffset);
}

void TSQLtoBlob::LoadRasterFile(std::string_view rasterFileName, double xMin, double yMin, double xMax,
                                double yMax, int32_t& outOffset, int32_t& maxLength) {
    AmEnde ende{[&] { maxLength = FPuffer.Groesse(); }};
    RasterBody raster;
    LeseWorldFileZuBild(rasterFileName, raster.Matrix);
    raster.Ecken = {XYZ{xMin, yMin, 0.0}, XYZ{xMax, yMin, 0.0}, XYZ{xMax, yMax, 0.0}, XYZ{xMin, yMax, 0.0}};
    raster.Dateiname = ole::Utf8ToUtf16(rasterFileName);
    FPuffer.Beginne(outOffset);
    FBlob.Clear();
    WriteGeometry(FBlob, {raster});
    Uebergib(outOffset);
}

} // namespace qz
