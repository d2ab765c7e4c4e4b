/*
 * Serialises the loader's point, polyline and polygon stores into SQL Server's geometry format.
 * Each WriteGeometry calls Reset, picks the run of records that make one geometry and chooses
 * version 1 or 2. It then either writes a compact form straight into FGeometry, or fills the
 * point, Z, M, figure, shape and segment lists through the Schreibe methods and serialises them in
 * SchreibeAllgemein. FCurParent nests shapes: a multi or collection shape sets it while its
 * children are opened and restores it afterwards. FPunktTab and FBogenTab must point at the store
 * being written before Figur reads vertices.
 */
#include "backends/sqlserver/geometry/SQLWriterStruktur.h"

#include "backends/sqlserver/geometry/SQLGeometryFormat.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/io/GMGeometrie.h"
#include "foundation/io/LoaderStruktur.h"

#include <bit>
#include <cstdlib>
#include <limits>

namespace qz {

namespace {

// The buffer grows by at least this many bytes at a time, so a series of values seldom reallocates
// it.
constexpr std::size_t kWachstum = 16384;

// A point without M (cKeinM) is written as SQL Server's missing value, NaN.
double MWert(double m) {
    return m == cKeinM ? std::numeric_limits<double>::quiet_NaN() : m;
}

} // namespace

TStrukturToSQL::TStrukturToSQL() {
    FSRID = -1;
    FGeomFieldName = "GEOMETRY";
    FKeyFieldName = "GDO_GID";
}

void TStrukturToSQL::WriteGeometry(int32_t) {
    throw EAbstractError();
}

ole::Variant TStrukturToSQL::GetBufAsVariant() const {
    // FOffset is the length of the current value; the buffer may be longer from an earlier value,
    // so only FOffset bytes are returned.
    if (FOffset == 0) return ole::Variant::Null();
    return ole::Variant::FromBytes(FGeometry.data(), FOffset);
}

void TStrukturToSQL::Reset() {
    // FVersion back to 1 and FCurParent to -1 (top level), so each value starts without shapes
    // above it.
    FOffset = 0;
    FVersion = 1;
    FCurParent = -1;
    FGeomArea = 0.0;
    FGeomLength = 0.0;
    FRasterFile.clear();
    FOrientation = 0.0;
    FText.clear();
    FRotation = 0.0;
    FText_Format = 0;
    FHatOrientation = false;
    FHatText = false;
    FXY.clear();
    FZ.clear();
    FM.clear();
    FFiguren.clear();
    FShapes.clear();
    FSegmente.clear();
}

bool TStrukturToSQL::AllesLeer() const {
    return (!FPunktArray || FPunktArray->ArrayGr() == 0) &&
           (!FPolylineArray || FPolylineArray->ArrayGr() == 0) && (!FPolyArray || FPolyArray->ArrayGr() == 0);
}

// ---- runs ----

std::vector<int32_t> TStrukturToSQL::LaufOrientedPoints(int32_t Index) const {
    std::vector<int32_t> lauf{Index};
    const int32_t flag = FOrientedPointTab->Item<TOrientedPointEintrag>(Index).UserFlag;
    // Records from Index + 1 up to NumItems inclusive are compared; the run ends at the first
    // different flag, and a flag of 0 or less or DoCollection off leaves Index alone. E.g. flags
    // 5, 5, 7 from Index give a run of two.
    for (int32_t i = Index + 1; FDoCollection && flag > 0 && i <= FOrientedPointTab->NumItems(); ++i) {
        if (FOrientedPointTab->Item<TOrientedPointEintrag>(i).UserFlag != flag) break;
        lauf.push_back(i);
    }
    return lauf;
}

std::vector<int32_t> TStrukturToSQL::LaufTexte(int32_t Index) const {
    std::vector<int32_t> lauf{Index};
    const int32_t flag = FTextTab->Item<TTextEintrag>(Index).UserFlag;
    for (int32_t i = Index + 1; FDoCollection && flag > 0 && i <= FTextTab->NumItems(); ++i) {
        if (FTextTab->Item<TTextEintrag>(i).UserFlag != flag) break;
        lauf.push_back(i);
    }
    return lauf;
}

std::vector<int32_t> TStrukturToSQL::LaufPolylines(int32_t Index) const {
    std::vector<int32_t> lauf{Index};
    const int32_t flag = FPolylineArray->GetLinie(Index).UserFlag;
    for (int32_t i = Index + 1; FDoCollection && flag > 0 && i <= FPolylineArray->ArrayGr(); ++i) {
        if (FPolylineArray->GetLinie(i).UserFlag != flag) break;
        lauf.push_back(i);
    }
    return lauf;
}

std::vector<int32_t> TStrukturToSQL::LaufPolygone(int32_t Index) const {
    std::vector<int32_t> lauf{Index};
    const int32_t flag = FPolyArray->GetPoly(Index).UserFlag;
    for (int32_t i = Index + 1; FDoCollection && flag > 0 && i <= FPolyArray->ArrayGr(); ++i) {
        const TPolyArrayPoly p = FPolyArray->GetPoly(i);
        // Holes (LochIndex < 0) between outer rings are passed over without ending the run; each
        // outer ring brings its holes through LochKette.
        if (p.LochIndex < 0) continue;
        if (p.UserFlag != flag) break;
        lauf.push_back(i);
    }
    return lauf;
}

void TStrukturToSQL::WaehleVersion(const std::vector<int32_t>& polylines,
                                   const std::vector<int32_t>& polygone) {
    FVersion = 1;
    // With densified arcs the value stays version 1; otherwise one arc in any polyline, ring or
    // hole of the runs makes it version 2.
    if (FBogenAufl) return;
    for (int32_t i : polylines)
        if (FPolylineArray->GetLinie(i).HatArc) FVersion = 2;
    for (int32_t i : polygone) {
        if (FPolyArray->GetPoly(i).HatArc) FVersion = 2;
        for (int32_t loch : LochKette(*FPolyArray, i))
            if (FPolyArray->GetPoly(loch).HatArc) FVersion = 2;
    }
}

// ---- lists ----

void TStrukturToSQL::Punkt(double X, double Y, double Z, double M) {
    FXY.push_back(X);
    FXY.push_back(Y);
    // Z and M get an entry per point only when they are written, so their lengths are the point
    // count or zero, as SchreibeAllgemein relies on.
    if (FWriteZ) FZ.push_back(Z);
    if (FWriteM) FM.push_back(MWert(M));
}

int32_t TStrukturToSQL::Shape(uint8_t Typ) {
    // The shape's first figure is the index the next figure will take; a multi shape opened here
    // therefore points at its first child's figure.
    FShapes.push_back({FCurParent, static_cast<int32_t>(FFiguren.size()), Typ});
    return static_cast<int32_t>(FShapes.size()) - 1;
}

void TStrukturToSQL::Figur(uint8_t Attribut, int32_t Anfang, int32_t Ende, bool Rueckwaerts, bool Segmente) {
    // First point of the figure is the current point count, two doubles per point.
    FFiguren.push_back({Attribut, static_cast<int32_t>(FXY.size() / 2)});
    const auto vertex = [&](int32_t k) { return FPunktTab->Item<TPunktTabEintrag>(k); };
    const auto punkt = [&](int32_t k) { return FPunktArray->GetPunkt(vertex(k).PunktIndex); };
    const auto schreibe = [&](int32_t k) {
        const TPunktArrayPunkt p = punkt(k);
        Punkt(p.Rechts, p.Hoch, p.Z, vertex(k).M);
    };
    // Without segment codes, vertices are copied as stored, both ends inclusive, from Ende down to
    // Anfang when Rueckwaerts.
    if (!Segmente) {
        if (Rueckwaerts)
            for (int32_t k = Ende; k >= Anfang; --k) schreibe(k);
        else
            for (int32_t k = Anfang; k <= Ende; ++k) schreibe(k);
        return;
    }
    // Codes of the next line and the next arc: the first segment of a run of lines or
    // arcs is marked (2, 3), the ones that continue it are not (0, 1).
    uint8_t naechsteLinie = Segment::ErsteLinie;
    uint8_t naechsterBogen = Segment::ErsterBogen;
    const int32_t schritt = Rueckwaerts ? -1 : 1;
    int32_t k = Rueckwaerts ? Ende : Anfang;
    const int32_t letzter = Rueckwaerts ? Anfang : Ende;
    for (;;) {
        schreibe(k);
        if (k == letzter) break;
        // The arc index of the segment from k to its neighbour: stored at the segment's
        // start in store order.
        const int32_t d = vertex(Rueckwaerts ? k - 1 : k).BogenIndex;
        // Arc index 0, or a store without an arc table, gives a straight segment; after a line the
        // next arc starts a new arc run.
        if (d == 0 || !FBogenTab) {
            FSegmente.push_back(naechsteLinie);
            naechsteLinie = Segment::Linie;
            naechsterBogen = Segment::ErsterBogen;
            k += schritt;
            continue;
        }
        FSegmente.push_back(naechsterBogen);
        naechsteLinie = Segment::ErsteLinie;
        naechsterBogen = Segment::Bogen;
        // The arc's far end: the vertices in between carry the same arc index.
        int32_t e = k + schritt;
        // Forward from k = 3 with vertex 4 carrying d and vertex 5 not, e goes 4 then 5, so the
        // arc runs from vertex 3 to vertex 5 (when Ende exceeds 5).
        if (Rueckwaerts)
            while (e > Anfang && vertex(e - 1).BogenIndex == d) --e;
        else
            while (e < Ende && vertex(e).BogenIndex == d) ++e;
        const TBogenEintrag bogen = FBogenTab->Item<TBogenEintrag>(std::abs(d));
        // Richtung belongs to the arc in the direction of positive indexes.
        const bool mitRichtung = Rueckwaerts ? d < 0 : d > 0;
        // The stored direction is negated when the arc is walked against it.
        const int richtung = mitRichtung ? bogen.Richtung : -bogen.Richtung;
        const TPunktArrayPunkt a = punkt(k);
        const TPunktArrayPunkt b = punkt(e);
        // Only one inner point of the arc is written: BerechneWinkelhalbierende computes it from
        // the ends a and b, the arc record's point and the direction.
        const qz::Punkt mitte = BerechneWinkelhalbierende(
            richtung, Winkel{{a.Rechts, a.Hoch}, {b.Rechts, b.Hoch}, {bogen.Rechts, bogen.Hoch}});
        // The inner point takes b's Z and the far vertex's M.
        Punkt(mitte.Rechts, mitte.Hoch, b.Z, vertex(e).M);
        // Continuing at e writes e as the start of the next segment, so arc ends are written once.
        k = e;
    }
}

void TStrukturToSQL::SchreibeOrientedPoints(const std::vector<int32_t>& lauf) {
    if (lauf.empty()) return;
    const int32_t parent = FCurParent;
    // A run of several points opens a MultiPoint as parent of each point; a single point stays
    // under the current parent.
    if (lauf.size() > 1) FCurParent = Shape(ShapeTyp::MultiPoint);
    for (int32_t i : lauf) {
        const auto op = FOrientedPointTab->Item<TOrientedPointEintrag>(i);
        Shape(ShapeTyp::Point);
        // With several points the last point's rotation is the one left in FOrientation.
        FOrientation = op.Rotation;
        FHatOrientation = true;
        // Each point gets its own one-point figure.
        FFiguren.push_back({FigurAttribut::Linie, static_cast<int32_t>(FXY.size() / 2)});
        const TPunktArrayPunkt p = FPunktArray->GetPunkt(op.PunktIndex);
        Punkt(p.Rechts, p.Hoch, p.Z, p.M);
    }
    FCurParent = parent;
}

void TStrukturToSQL::SchreibePolylines(const std::vector<int32_t>& lauf) {
    if (lauf.empty()) return;
    // Figur reads vertices and arcs of the polyline store from here on.
    FPunktTab = &FPolylineArray->PunktTab();
    FBogenTab = FPolylineArray->BogenTab();
    const int32_t parent = FCurParent;
    if (lauf.size() > 1) FCurParent = Shape(ShapeTyp::MultiLineString);
    for (int32_t i : lauf) {
        const TPolylineArrayLinie l = FPolylineArray->GetLinie(i);
        // A line keeps its arcs only in a version-2 value without densifying; it then becomes a
        // compound curve whose figure carries segment codes.
        const bool boegen = MitBoegen(l.HatArc);
        Shape(boegen ? ShapeTyp::CompoundCurve : ShapeTyp::LineString);
        FGeomLength += l.Laenge;
        Figur(boegen ? FigurAttribut::Zusammengesetzt : FigurAttribut::Linie, l.Anfang, l.Ende, false,
              boegen);
    }
    FCurParent = parent;
}

void TStrukturToSQL::SchreibePolygone(const std::vector<int32_t>& lauf) {
    if (lauf.empty()) return;
    FPunktTab = &FPolyArray->PunktTab();
    FBogenTab = FPolyArray->BogenTab();
    const int32_t parent = FCurParent;
    if (lauf.size() > 1) FCurParent = Shape(ShapeTyp::MultiPolygon);
    for (int32_t i : lauf) {
        // Rings of one polygon: the outer ring first, then the holes LochKette yields.
        std::vector<int32_t> ringe{i};
        for (int32_t loch : LochKette(*FPolyArray, i)) ringe.push_back(loch);
        // A curve in any ring, holes included, makes the polygon a curve polygon.
        bool kurve = false;
        for (int32_t r : ringe) kurve = kurve || MitBoegen(FPolyArray->GetPoly(r).HatArc);
        Shape(kurve ? ShapeTyp::CurvePolygon : ShapeTyp::Polygon);
        // Only the outer ring's area is added to FGeomArea.
        FGeomArea += FPolyArray->GetPoly(i).Flaeche;
        for (int32_t r : ringe) {
            const TPolyArrayPoly p = FPolyArray->GetPoly(r);
            const bool boegen = MitBoegen(p.HatArc);
            uint8_t attribut;
            // Version 1 marks rings as outer or inner; version 2 marks each ring as line or
            // compound by whether it keeps arcs.
            if (FVersion == 1)
                attribut = r == i ? FigurAttribut::AeussererRing : FigurAttribut::InnererRing;
            else
                attribut = boegen ? FigurAttribut::Zusammengesetzt : FigurAttribut::Linie;
            // Rings are written from their last vertex down to their first.
            Figur(attribut, p.Anfang, p.Ende, true, boegen);
        }
    }
    FCurParent = parent;
}

// ---- output ----

void TStrukturToSQL::Platz(std::size_t n) {
    // E.g. FOffset 16380 in a 16384-byte buffer needing 8 bytes: 16388 exceeds the size, and the
    // larger of 32768 and 16388 is taken.
    if (FOffset + n > FGeometry.size()) FGeometry.resize(std::max(FGeometry.size() + kWachstum, FOffset + n));
}

void TStrukturToSQL::Byte(uint8_t v) {
    Platz(1);
    FGeometry[FOffset++] = static_cast<char>(v);
}

void TStrukturToSQL::Int32(int32_t v) {
    Platz(4);
    for (int i = 0; i < 4; ++i) FGeometry[FOffset++] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

void TStrukturToSQL::Double(double v) {
    // bit_cast gives the IEEE pattern, written low byte first like Int32.
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    Platz(8);
    for (int i = 0; i < 8; ++i) FGeometry[FOffset++] = static_cast<char>(bits >> (8 * i));
}

void TStrukturToSQL::Kopf(uint8_t Eigenschaften) {
    // Rewinding FOffset makes each value overwrite the buffer from the start; the Z and M bits
    // come from FWriteZ and FWriteM.
    FOffset = 0;
    Int32(FSRID);
    Byte(FVersion);
    Byte(static_cast<uint8_t>(Eigenschaften | (FWriteZ ? Eigenschaft::HatZ : 0) |
                              (FWriteM ? Eigenschaft::HatM : 0)));
}

void TStrukturToSQL::SchreibeAllgemein() {
    // A version-2 value never gets the valid bit; version 1 gets it only when IstGueltigeGeometrie
    // accepts the lists.
    const bool gueltig = FVersion == 1 && IstGueltigeGeometrie(FXY, FFiguren, FShapes);
    Kopf(gueltig ? Eigenschaft::Gueltig : 0);
    const std::size_t punkte = FXY.size() / 2;
    // Reserves the whole general form at once: four bytes per count, eight per coordinate, five
    // per figure (attribute, first point), nine per shape (parent, first figure, type), one per
    // segment code.
    Platz(4 + 8 * (FXY.size() + FZ.size() + FM.size()) + 4 + 5 * FFiguren.size() + 4 + 9 * FShapes.size() +
          4 + FSegmente.size());
    Int32(static_cast<int32_t>(punkte));
    for (double v : FXY) Double(v);
    for (double v : FZ) Double(v);
    for (double v : FM) Double(v);
    Int32(static_cast<int32_t>(FFiguren.size()));
    for (const SQLFigur& f : FFiguren) {
        Byte(f.Attribut);
        Int32(f.ErsterPunkt);
    }
    Int32(static_cast<int32_t>(FShapes.size()));
    for (const SQLShape& s : FShapes) {
        Int32(s.Parent);
        Int32(s.ErsteFigur);
        Byte(s.Typ);
    }
    // The segment count and codes exist only in version 2.
    if (FVersion == 2) {
        Int32(static_cast<int32_t>(FSegmente.size()));
        for (uint8_t s : FSegmente) Byte(s);
    }
}

void TStrukturToSQL::SchreibeLeer(uint8_t Typ) {
    // Empty shape: no points, no figures and one shape with parent -1, first figure -1 and Typ.
    FVersion = 1;
    Kopf(Eigenschaft::Gueltig);
    Int32(0);
    Int32(0);
    Int32(1);
    Int32(-1);
    Int32(-1);
    Byte(Typ);
}

void TStrukturToSQL::SchreibeEinzelpunkt(int32_t PunktIndex) {
    const TPunktArrayPunkt p = FPunktArray->GetPunkt(PunktIndex);
    // The single-point form has no counts: X, Y, then Z and M when written.
    Kopf(Eigenschaft::EinzelPunkt | Eigenschaft::Gueltig);
    Double(p.Rechts);
    Double(p.Hoch);
    if (FWriteZ) Double(p.Z);
    if (FWriteM) Double(MWert(p.M));
}

void TStrukturToSQL::SchreibeEinzelsegment(int32_t Index) {
    const TPolylineArrayLinie l = FPolylineArray->GetLinie(Index);
    // FPunktTab must already point at the polyline store; the polyline writer sets it first.
    const TPunktTabEintrag v1 = FPunktTab->Item<TPunktTabEintrag>(l.Anfang);
    const TPunktTabEintrag v2 = FPunktTab->Item<TPunktTabEintrag>(l.Ende);
    const TPunktArrayPunkt a = FPunktArray->GetPunkt(v1.PunktIndex);
    const TPunktArrayPunkt b = FPunktArray->GetPunkt(v2.PunktIndex);
    // A segment is valid when its ends differ.
    const bool gueltig = a.Rechts != b.Rechts || a.Hoch != b.Hoch;
    Kopf(Eigenschaft::EinzelSegment | (gueltig ? Eigenschaft::Gueltig : 0));
    Double(a.Rechts);
    Double(a.Hoch);
    Double(b.Rechts);
    Double(b.Hoch);
    if (FWriteZ) {
        Double(a.Z);
        Double(b.Z);
    }
    if (FWriteM) {
        Double(MWert(v1.M));
        Double(MWert(v2.M));
    }
    // The single segment's length is taken from the line record; the general form adds up lengths
    // instead.
    FGeomLength = l.Laenge;
}

// ---- the kinds ----

void TStrukturToSQLOrientedPoint::WriteGeometry(int32_t Index) {
    Reset();
    // Without oriented points an entirely empty load writes an empty point; data in another store
    // does not fit this writer and raises cGeometriePasstNicht.
    if (!FOrientedPointTab || FOrientedPointTab->NumItems() == 0) {
        if (AllesLeer()) return SchreibeLeer(ShapeTyp::Point);
        throw Exception(cGeometriePasstNicht);
    }
    const std::vector<int32_t> lauf = LaufOrientedPoints(Index);
    // A run of several points needs the general form; a single point uses the single-point form.
    if (lauf.size() > 1) {
        SchreibeOrientedPoints(lauf);
        return SchreibeAllgemein();
    }
    const auto op = FOrientedPointTab->Item<TOrientedPointEintrag>(Index);
    FOrientation = op.Rotation;
    FHatOrientation = true;
    SchreibeEinzelpunkt(op.PunktIndex);
}

void TStrukturToSQLTextPoint::WriteGeometry(int32_t Index) {
    Reset();
    if (!FTextTab || FTextTab->NumItems() == 0) {
        if (AllesLeer()) return SchreibeLeer(ShapeTyp::Point);
        throw Exception(cGeometriePasstNicht);
    }
    TTextEintrag t;
    FTextTab->GetItem(&t, FText, Index);
    FRotation = t.Rotation;
    FText_Format = PackeTextFormat(t.Format[0], t.Format[1], t.Format[2], t.Format[3]);
    FHatText = true;
    SchreibeEinzelpunkt(t.PunktIndex);
}

void TStrukturToSQLPolyline::WriteGeometry(int32_t Index) {
    Reset();
    if (!FPolylineArray || FPolylineArray->ArrayGr() == 0) {
        if (AllesLeer()) return SchreibeLeer(ShapeTyp::LineString);
        throw Exception(cGeometriePasstNicht);
    }
    FPunktTab = &FPolylineArray->PunktTab();
    const std::vector<int32_t> lauf = LaufPolylines(Index);
    WaehleVersion(lauf, {});
    const TPolylineArrayLinie l = FPolylineArray->GetLinie(Index);
    // Only a single version-1 line of exactly two vertices uses the single-segment form: e.g.
    // Anfang 10, Ende 11 gives 11 - 10 + 1 = 2.
    if (lauf.size() == 1 && FVersion == 1 && l.Ende - l.Anfang + 1 == 2) return SchreibeEinzelsegment(Index);
    SchreibePolylines(lauf);
    SchreibeAllgemein();
}

void TStrukturToSQLPolygon::WriteGeometry(int32_t Index) {
    Reset();
    if (!FPolyArray || FPolyArray->ArrayGr() == 0) {
        if (AllesLeer()) return SchreibeLeer(ShapeTyp::Polygon);
        throw Exception(cGeometriePasstNicht);
    }
    const std::vector<int32_t> lauf = LaufPolygone(Index);
    WaehleVersion({}, lauf);
    SchreibePolygone(lauf);
    SchreibeAllgemein();
}

void TStrukturToSQLRaster::WriteGeometry(int32_t Index) {
    TStrukturToSQLPolygon::WriteGeometry(Index);
    // After the polygon is written, FRasterFile gets the image of raster record 1; the polygon
    // write's Reset has cleared it first.
    if (FRasterTab && FRasterTab->NumItems() > 0) {
        TRasterEintrag r;
        FRasterTab->GetItem(&r, FRasterFile, 1);
    }
}

void TStrukturToSQLAny::WriteGeometry(int32_t Index) {
    Reset();
    const bool punkte = FOrientedPointTab && FOrientedPointTab->NumItems() > 0;
    const bool linien = FPolylineArray && FPolylineArray->ArrayGr() > 0;
    const bool flaechen = FPolyArray && FPolyArray->ArrayGr() > 0;
    // Counts the stores that hold data; the same Index starts a run in each of them.
    const int arten = int(punkte) + int(linien) + int(flaechen);
    if (arten == 0) {
        if (AllesLeer()) return SchreibeLeer(ShapeTyp::GeometryCollection);
        throw Exception(cGeometriePasstNicht);
    }
    const std::vector<int32_t> op = punkte ? LaufOrientedPoints(Index) : std::vector<int32_t>{};
    const std::vector<int32_t> pl = linien ? LaufPolylines(Index) : std::vector<int32_t>{};
    const std::vector<int32_t> pg = flaechen ? LaufPolygone(Index) : std::vector<int32_t>{};
    WaehleVersion(pl, pg);
    // Two or three kinds go under one GeometryCollection shape; a single kind stays at the top
    // level.
    if (arten >= 2) FCurParent = Shape(ShapeTyp::GeometryCollection);
    SchreibeOrientedPoints(op);
    SchreibePolylines(pl);
    SchreibePolygone(pg);
    SchreibeAllgemein();
}

} // namespace qz
