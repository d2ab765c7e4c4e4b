#include "foundation/io/BlobLoaderStruktur.h"

#include "foundation/geom/WinkelDrehen.h"
#include "foundation/io/GMGeometrie.h"
#include "foundation/io/Kreisbogen.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/CodePage.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace qz {

namespace {

// The kind of a collection by the kinds of its members: the multi kind of one kind (of
// lines and curves, of areas and curve polygons), else a geometry collection.
int32_t SammlungsArt(uint32_t Arten) {
    const auto nur = [Arten](std::initializer_list<int32_t> kinds) {
        uint32_t maske = 0;
        for (int32_t k : kinds) maske |= 1u << k;
        return Arten != 0 && (Arten & ~maske) == 0;
    };
    using namespace GliedArt;
    if (nur({Point})) return MultiPoint;
    if (nur({LineString})) return MultiLineString;
    if (nur({LineString, CircularString, CompoundCurve})) return MultiCurve;
    if (nur({Polygon})) return MultiPolygon;
    if (nur({Polygon, CurvePolygon})) return MultiSurface;
    return GeometryCollection;
}

bool IstLinear(BlobGeometryType typ) {
    return typ == BlobGeometryType::Line || typ == BlobGeometryType::Polyline ||
           typ == BlobGeometryType::Arc || typ == BlobGeometryType::CompositePolyline;
}

std::u16string Utf16Le(std::string_view bytes) {
    std::u16string s(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char16_t>(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    return s;
}

// The little-endian double stored at b.
double LadeDouble(const char* b) {
    uint64_t bits;
    std::memcpy(&bits, b, sizeof bits);
    if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
    return std::bit_cast<double>(bits);
}

} // namespace

void TBlobLoaderStruktur::LoadPSafeArray(SAFEARRAY* GeometryBlob, int32_t UserFlag) {
    FUserFlag = UserFlag;
    BeginneStruktur();
    const SafeArrayBytes bytes(GeometryBlob);
    GeometryBlobReader r(bytes.Bytes());
    ReadGeometry(r);
}

void TBlobLoaderStruktur::LoadPGeomBuffer(std::string_view Geometry, uint32_t Offset, int32_t UserFlag) {
    FUserFlag = UserFlag;
    BeginneStruktur();
    GeometryBlobReader r(Geometry, Offset);
    ReadGeometry(r);
}

void TBlobLoaderStruktur::ReadGeometry(GeometryBlobReader& r) {
    const BlobGeometryType typ = r.ReadType();
    if (IstLinear(typ) && !FCanLine) throw EGeometryBlob(kUngueltigerGeometrietyp);
    ReadBody(typ, r);
}

void TBlobLoaderStruktur::FlaechenGlied(int32_t Art) {
    if (!FImTeil && FPolyArray) FuegeGliedHinzu(Art, FPolyArray->ArrayGr());
}

void TBlobLoaderStruktur::LinienGlied(int32_t Art) {
    if (!FImTeil && FPolylineArray) FuegeGliedHinzu(Art, FPolylineArray->ArrayGr());
}

void TBlobLoaderStruktur::PunktGlied(int32_t Index) {
    if (!FImTeil && FPunktArray) FuegeGliedHinzu(GliedArt::Point, Index < 0 ? -Index : Index);
}

void TBlobLoaderStruktur::ReadBody(BlobGeometryType typ, GeometryBlobReader& r) {
    switch (typ) {
    case BlobGeometryType::Polygon:
        BeginPoly();
        ReadPunktliste(r);
        EndPoly();
        FlaechenGlied(GliedArt::Polygon);
        return;
    case BlobGeometryType::Rectangle:
        ReadRectangle(r);
        FlaechenGlied(GliedArt::Polygon);
        return;
    case BlobGeometryType::CompositePolygon: {
        BeginPoly();
        {
            FlagWiederherstellen composite(FIsComposite, true);
            FlagWiederherstellen linien(FCanLine, true);
            ReadCompositeGlieder(r);
        }
        EndPoly();
        FlaechenGlied(FPoly.HatArc ? GliedArt::CurvePolygon : GliedArt::Polygon);
        return;
    }
    case BlobGeometryType::Boundary: ReadBoundary(r); return;
    case BlobGeometryType::Collection:
        OeffneSammlung(GliedArt::GeometryCollection);
        ReadGlieder(r);
        SchliesseSammlung(SammlungsArt(ArtenDerGlieder()));
        return;
    case BlobGeometryType::Raster: ReadRaster(r); return;
    case BlobGeometryType::Line:
        ReadLine(r);
        LinienGlied(GliedArt::LineString);
        return;
    case BlobGeometryType::Polyline:
        BeginPolyline();
        ReadPunktliste(r);
        EndPolyline();
        LinienGlied(GliedArt::LineString);
        return;
    // An arc kept as its chord (below the arc tolerance) is a line, as the blob will be
    // written again: its kind follows what was kept, as an area's does.
    case BlobGeometryType::Arc:
        ReadArc(r);
        LinienGlied(FPoly.HatArc ? GliedArt::CircularString : GliedArt::LineString);
        return;
    case BlobGeometryType::CompositePolyline: {
        BeginPolyline();
        bool nurBoegen;
        {
            FlagWiederherstellen composite(FIsComposite, true);
            nurBoegen = ReadCompositeGlieder(r);
        }
        EndPolyline();
        // Arcs all kept as their chords are a line, as for a single arc.
        LinienGlied(!nurBoegen     ? GliedArt::CompoundCurve
                    : FPoly.HatArc ? GliedArt::CircularString
                                   : GliedArt::LineString);
        return;
    }
    case BlobGeometryType::Point: ReadPoint(r); return;
    case BlobGeometryType::OrientedPoint: ReadOrientedPoint(r); return;
    case BlobGeometryType::TextPoint: ReadTextPoint(r); return;
    }
    throw EGeometryBlob(kUngueltigerGeometrietyp);
}

// The list's bytes are taken as one block, which ReadCount has checked, and decoded
// in place.
void TBlobLoaderStruktur::ReadPunktliste(GeometryBlobReader& r) {
    const int32_t n = r.ReadCount(kXYZBytes);
    const char* b = r.ReadBytes(static_cast<std::size_t>(n) * kXYZBytes).data();
    PunktFolge folge(*this, n);
    for (int32_t i = 0; i < n; ++i, b += kXYZBytes)
        folge.Vertex(LadeDouble(b), LadeDouble(b + 8), LadeDouble(b + 16), 0.0);
}

// Members of a collection; each becomes its own part with the same UserFlag. A member
// of byte count 0 holds nothing.
void TBlobLoaderStruktur::ReadGlieder(GeometryBlobReader& r) {
    const int32_t n = r.ReadCount(4);
    for (int32_t i = 0; i < n; ++i) {
        GeometryBlobReader glied = r.ReadMember();
        if (!glied.AtEnd()) ReadGeometry(glied);
    }
}

// Members joined end to end into the part begun by the caller. Only lines, polylines
// and arcs continue a part: any other member would start a part of its own in the
// middle of this one. True when every member was an arc.
bool TBlobLoaderStruktur::ReadCompositeGlieder(GeometryBlobReader& r) {
    FSegmentZaehler = 1;
    bool nurBoegen = true;
    const int32_t n = r.ReadCount(4);
    for (int32_t i = 0; i < n; ++i) {
        GeometryBlobReader glied = r.ReadMember();
        if (glied.AtEnd()) continue;
        const BlobGeometryType typ = glied.ReadType();
        if (typ != BlobGeometryType::Line && typ != BlobGeometryType::Polyline &&
            typ != BlobGeometryType::Arc)
            throw EGeometryBlob(kUngueltigerGeometrietyp);
        nurBoegen = nurBoegen && typ == BlobGeometryType::Arc;
        ReadBody(typ, glied);
        ++FSegmentZaehler;
    }
    return nurBoegen;
}

// One area: its exterior and its holes are rings of it, no geometries of their own.
void TBlobLoaderStruktur::ReadBoundary(GeometryBlobReader& r) {
    const int32_t teileVorher = FPolyArray ? FPolyArray->ArrayGr() : 0;
    {
        FlagWiederherstellen teil(FImTeil, true);
        GeometryBlobReader aussen = r.ReadMember();
        if (!aussen.AtEnd()) ReadGeometry(aussen);
        GeometryBlobReader loecher = r.ReadMember();
        if (!loecher.AtEnd() && FCanHole) {
            // Holes chain to the ring read last: without an exterior ring they would join
            // whatever part came before this geometry.
            if (FPolyArray && FPolyArray->ArrayGr() == teileVorher)
                throw EGeometryBlob(kUngueltigerGeometrietyp);
            loecher.Skip(kGuidBytes); // the holes collection's GUID, not checked
            const int32_t n = loecher.ReadCount(4);
            FlagWiederherstellen loch(FIsHole, true);
            for (int32_t i = 0; i < n; ++i) {
                GeometryBlobReader glied = loecher.ReadMember();
                if (!glied.AtEnd()) ReadGeometry(glied);
            }
        }
    }
    if (!FPolyArray || FPolyArray->ArrayGr() == teileVorher) return;
    bool boegen = false;
    for (int32_t i = teileVorher + 1; i <= FPolyArray->ArrayGr(); ++i)
        boegen = boegen || FPolyArray->GetPoly(i).HatArc;
    if (!FImTeil) FuegeGliedHinzu(boegen ? GliedArt::CurvePolygon : GliedArt::Polygon, teileVorher + 1);
}

void TBlobLoaderStruktur::ReadRectangle(GeometryBlobReader& r) {
    const XYZ o = r.ReadXYZ();
    const double breite = r.ReadDouble();
    const double hoehe = r.ReadDouble();
    const double drehung = r.ReadDouble();
    r.Skip(3 * 8);
    const Punkt ursprung{o.X, o.Y};
    const Punkt ecken[] = {
        ursprung,
        ursprung + DreheVektor({breite, 0.0}, Grad(drehung)),
        ursprung + DreheVektor({breite, hoehe}, Grad(drehung)),
        ursprung + DreheVektor({0.0, hoehe}, Grad(drehung)),
        ursprung,
    };
    BeginPoly();
    PunktFolge folge(*this, int32_t(std::size(ecken)));
    for (const Punkt& e : ecken) folge.Vertex(e.Rechts, e.Hoch, o.Z, 0.0);
    EndPoly();
}

void TBlobLoaderStruktur::ReadRaster(GeometryBlobReader& r) {
    TRasterEintrag eintrag;
    for (double& m : eintrag.Matrix) m = r.ReadDouble();
    BeginPoly();
    int32_t erster = 0;
    for (int i = 0; i < 4; ++i) {
        XYZ e = r.ReadXYZ();
        const int32_t p = std::abs(InsertPunkt(e.X, e.Y, e.Z, 0.0));
        if (i == 0) {
            erster = p;
            InitPolyMBR(e.X, e.Y);
        }
        InsertPunktTab(p, 0, 0.0);
    }
    // The ring is closed by repeating the first vertex record, not by inserting the
    // first corner again: no point has a use to take back.
    InsertPunktTab(erster, 0, 0.0);
    FLetzterPunkt = 0;
    EndPoly();
    const int32_t zeichen = r.ReadCount(2);
    const std::string dateiname =
        ole::Utf16ToUtf8(Utf16Le(r.ReadBytes(2 * static_cast<std::size_t>(zeichen))));
    eintrag.PolyIndex = FPolyArray ? FPolyArray->ArrayGr() : 0;
    eintrag.UserFlag = FUserFlag;
    InsertRaster(eintrag, dateiname);
    FlaechenGlied(GliedArt::Polygon);
}

// Six doubles, or seven from producers that write one more after the end point: the
// seventh is taken only when the bytes are there, so both forms read alike.
void TBlobLoaderStruktur::ReadLine(GeometryBlobReader& r) {
    BeginPolyline();
    PunktFolge folge(*this, 2);
    const XYZ anfang = r.ReadXYZ();
    const XYZ ende = r.ReadXYZ();
    if (r.Remaining() >= 8) r.Skip(8);
    folge.Vertex(anfang.X, anfang.Y, anfang.Z, 0.0);
    folge.Vertex(ende.X, ende.Y, ende.Z, 0.0);
    EndPolyline();
}

void TBlobLoaderStruktur::ReadArc(GeometryBlobReader& r) {
    const XYZ anfang = r.ReadXYZ();
    const XYZ ende = r.ReadXYZ();
    const XYZ normale = r.ReadXYZ();
    const double radius = r.ReadDouble();
    TBogenEintrag bogen;
    bogen.Richtung = normale.Z >= 0.0 ? 1 : -1;
    bogen.GreaterThanPi = radius > 0.0;
    bogen.Radius = std::fabs(radius);
    // The snap tolerance lets a radius a little short of half the chord still make a half
    // circle. Where the radius reaches the chord's ends, the centre is the circle's own: an
    // arc near a half circle made a half circle would move its middle by up to
    // sqrt(radius * tolerance), a decimetre on a circle of 100 m.
    const bool kreis = 2.0 * bogen.Radius >= Abstand({anfang.X, anfang.Y}, {ende.X, ende.Y});
    const double toleranz = kreis || !FPunktArray ? 0.0 : FPunktArray->SnapToleranz();
    const BogenMittelpunkt mitte = BerechneBogenPunkt(
        {{anfang.X, anfang.Y}, {ende.X, ende.Y}, bogen.Radius, bogen.GreaterThanPi, bogen.Richtung},
        toleranz);
    if (mitte.Ergebnis == 0 || !Darstellbar(mitte.Mittelpunkt, bogen.Radius)) {
        // No circle of that radius passes through both ends (or none a double holds): the
        // chord is all that is known of the arc.
        bogen.Radius = 0.0;
    } else {
        bogen.Rechts = mitte.Mittelpunkt.Rechts;
        bogen.Hoch = mitte.Mittelpunkt.Hoch;
    }
    // The ends keep their heights: a line read with Z keeps them for its arcs too.
    InsertBogen(bogen, anfang.X, anfang.Y, ende.X, ende.Y, anfang.Z, 0.0, ende.Z, 0.0);
}

void TBlobLoaderStruktur::ReadPoint(GeometryBlobReader& r) {
    XYZ p = r.ReadXYZ();
    const int32_t index = InsertPunkt(p.X, p.Y, p.Z, 0.0);
    InsertOrientedPoint({std::abs(index), FUserFlag, 0.0});
    PunktGlied(index);
}

void TBlobLoaderStruktur::ReadOrientedPoint(GeometryBlobReader& r) {
    XYZ p = r.ReadXYZ();
    const XYZ o = r.ReadXYZ();
    const int32_t index = InsertPunkt(p.X, p.Y, p.Z, 0.0);
    InsertOrientedPoint({std::abs(index), FUserFlag, Richtungswinkel({0.0, 0.0}, {o.X, o.Y})});
    PunktGlied(index);
}

void TBlobLoaderStruktur::ReadTextPoint(GeometryBlobReader& r) {
    XYZ p = r.ReadXYZ();
    const int32_t index = InsertPunkt(p.X, p.Y, p.Z, 0.0);
    TTextEintrag eintrag;
    eintrag.PunktIndex = std::abs(index);
    eintrag.UserFlag = FUserFlag;
    eintrag.Rechts = p.X;
    eintrag.Hoch = p.Y;
    eintrag.Rotation = r.ReadDouble();
    r.Skip(3 * 8);
    for (uint8_t& f : eintrag.Format) f = r.ReadByte();
    const std::string text = ReadText(r, eintrag.Format[2]);
    InsertText(eintrag, text);
    PunktGlied(index);
}

std::string TBlobLoaderStruktur::ReadText(GeometryBlobReader& r, uint8_t Zeichengroesse) {
    if (r.AtEnd()) return {};
    const TextZeichenKodierung kodierung = TextKodierungFuer(Zeichengroesse);
    const std::size_t einheit = kodierung.LaengeInZeichen ? 2 : 1;
    const auto n = static_cast<std::size_t>(r.ReadCount(einheit));
    const std::string_view bytes = r.ReadBytes(n * einheit);
    return kodierung.Utf16 ? ole::Utf16ToUtf8(Utf16Le(bytes)) : rtl::AnsiToUtf8(bytes);
}

} // namespace qz
