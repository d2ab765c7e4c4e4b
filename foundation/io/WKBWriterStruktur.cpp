/*
 * Writes stored geometries as little-endian WKB into the byte buffer FGeometry, with FOffset as
 * the write position, and tracks the x, y, z and m ranges of every coordinate written. Each public
 * Write…Geometrie call first runs ResetBuf and then writes one value: a point, line or area group,
 * or a structure-table entry with its members. Curves take a two-step path. Zerlege splits a
 * vertex range into straight and arc pieces held in FStuecke, and WriteKurve then picks the WKB
 * kind and writes those pieces. A count that is only known once its members are written is written
 * as 0 first and overwritten later through PutInteger at the remembered position.
 */
#include "foundation/io/WKBWriterStruktur.h"

#include "foundation/geom/WinkelDrehen.h"
#include "foundation/io/Kreisbogen.h"
#include "foundation/io/LoaderStruktur.h"
#include "foundation/stores/LochKette.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qz {

namespace {

// Platz grows the buffer by at least this many bytes at once, so a run of small writes does not
// resize it each time.
constexpr std::size_t kWachstum = 16384;
constexpr const char* kKeinSpeicher = "Dem WKB-Writer ist der Speicher nicht zugeordnet!";
// A structure entry of no kind the writer knows.
constexpr const char* cWKBUngueltigeArt = "ungültiger Geometrietyp";

// Returns the store unchanged, so a caller can check it and dereference it in one expression; a
// store that is not attached raises an exception.
template <class T> T* Pruefe(T* store) {
    if (!store) throw Exception(kKeinSpeicher);
    return store;
}

// Stores v little-endian at p.
template <class U> void Speichere(char* p, U v) {
    // A big-endian host stores the bytes one by one, lowest first; on a little-endian host the
    // copy already has that order. Example: 0x01020304 becomes the bytes 04 03 02 01.
    if constexpr (std::endian::native == std::endian::big)
        for (std::size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<char>(v >> (8 * i));
    else
        std::memcpy(p, &v, sizeof v);
}

// cEnvelopeLeer in min marks an empty range, and the first value sets both bounds. After that min
// <= max holds, so one value moves at most one bound: with min = max = 5, a value of 3 sets min,
// and a later 7 sets max.
void Erweitere(double wert, double& min, double& max) {
    if (min == cEnvelopeLeer) {
        min = max = wert;
    } else if (wert < min) {
        min = wert;
    } else if (wert > max) {
        max = wert;
    }
}

} // namespace

// Defaults that a fresh writer starts with: holes are written, and the field names are GEOMETRY
// and GDO_GID.
TStrukturToWKB::TStrukturToWKB() {
    FSRID = -1;
    FWriteHoles = true;
    FGeomFieldName = "GEOMETRY";
    FKeyFieldName = "GDO_GID";
}

// Rewinds the write position and empties all eight ranges, so the first coordinate of the next
// geometry sets them. FMaxLength and the buffer are left as they are, so the capacity already
// allocated is reused.
void TStrukturToWKB::ResetBuf() {
    FOffset = 0;
    FGeomArea = 0.0;
    FGeomLength = 0.0;
    FXminE = FXmaxE = FYminE = FYmaxE = cEnvelopeLeer;
    FZminE = FZMaxE = FMminE = FMmaxE = cEnvelopeLeer;
}

// A caller that needs WriteGeometry must use a class that overrides it; this version always raises
// EAbstractError.
void TStrukturToWKB::WriteGeometry(int32_t) {
    throw EAbstractError();
}

// Makes room for n bytes at FOffset without moving FOffset. Growth is max(FMaxLength + 16384,
// FOffset + n): with an empty buffer and n = 21 it becomes 16384 bytes. A resize can move the
// data, so a pointer from an earlier call is no longer valid after this one.
char* TStrukturToWKB::Platz(std::size_t n) {
    if (FOffset + n > FMaxLength) {
        FMaxLength = std::max(FMaxLength + kWachstum, FOffset + n);
        FGeometry.resize(FMaxLength);
    }
    return FGeometry.data() + FOffset;
}

// Same as Platz, but also moves the write position past the n bytes.
char* TStrukturToWKB::Reserve(std::size_t n) {
    char* p = Platz(n);
    FOffset += n;
    return p;
}

void TStrukturToWKB::WriteByte(uint8_t Value) {
    *Reserve(1) = static_cast<char>(Value);
}

void TStrukturToWKB::WriteInteger(int32_t Value) {
    Speichere(Reserve(4), static_cast<uint32_t>(Value));
}

void TStrukturToWKB::WriteDouble(double Value) {
    Speichere(Reserve(8), std::bit_cast<uint64_t>(Value));
}

// Gives a position inside bytes already written, for patching them. The test is written as n >
// FOffset - Pos so that it cannot overflow. With Advance false, Pos stays where it is.
char* TStrukturToWKB::Stelle(std::size_t n, std::size_t& Pos, bool Advance) {
    if (Pos > FOffset || n > FOffset - Pos) throw Exception(cWKBPositionUngueltig);
    char* p = FGeometry.data() + Pos;
    if (Advance) Pos += n;
    return p;
}

void TStrukturToWKB::PutByte(uint8_t Value, std::size_t& Pos, bool Advance) {
    *Stelle(1, Pos, Advance) = static_cast<char>(Value);
}

void TStrukturToWKB::PutInteger(int32_t Value, std::size_t& Pos, bool Advance) {
    Speichere(Stelle(4, Pos, Advance), static_cast<uint32_t>(Value));
}

void TStrukturToWKB::PutDouble(double Value, std::size_t& Pos, bool Advance) {
    Speichere(Stelle(8, Pos, Advance), std::bit_cast<uint64_t>(Value));
}

// An empty variant stands for nothing written.
ole::Variant TStrukturToWKB::GetBufAsVariant() const {
    if (FOffset == 0) return {};
    return ole::Variant::FromBytes(FGeometry.data(), FOffset);
}

std::vector<uint8_t> TStrukturToWKB::GetBufAsBytes() const {
    const std::string_view buf = GetBuf();
    return std::vector<uint8_t>(buf.begin(), buf.end());
}

// Byte 1 declares little-endian order, the order Speichere writes in. The type code is in ISO
// form: a polygon (3) with both Z and M becomes 3003. No SRID or flag bits are written.
void TStrukturToWKB::WriteHeader(int32_t Kind) {
    WriteByte(1);
    WriteInteger(Kind + (FWriteZ ? 1000 : 0) + (FWriteM ? 2000 : 0));
}

// SchreibeKoordinate returns the end of what it wrote, and the write position moves there, so 16,
// 24 or 32 bytes are used depending on FWriteZ and FWriteM.
void TStrukturToWKB::WriteKoordinate(double X, double Y, double Z, double M) {
    char* p = Platz(KoordinatenBytes());
    FOffset = static_cast<std::size_t>(SchreibeKoordinate(p, X, Y, Z, M) - FGeometry.data());
}

// Extends the ranges, then writes X and Y, then Z if FWriteZ, then M if FWriteM, and returns the
// byte after them. A point without a measure (cKeinM) gets a quiet NaN as M and is left out of the
// M range.
char* TStrukturToWKB::SchreibeKoordinate(char* p, double X, double Y, double Z, double M) {
    if (FXminE == cEnvelopeLeer) {
        FXminE = FXmaxE = X;
        FYminE = FYmaxE = Y;
    } else {
        if (X < FXminE)
            FXminE = X;
        else if (X > FXmaxE)
            FXmaxE = X;
        if (Y < FYminE)
            FYminE = Y;
        else if (Y > FYmaxE)
            FYmaxE = Y;
    }
    Speichere(p, std::bit_cast<uint64_t>(X));
    Speichere(p + 8, std::bit_cast<uint64_t>(Y));
    p += 16;
    if (FWriteZ) {
        Erweitere(Z, FZminE, FZMaxE);
        Speichere(p, std::bit_cast<uint64_t>(Z));
        p += 8;
    }
    if (FWriteM) {
        if (M == cKeinM) {
            M = std::numeric_limits<double>::quiet_NaN();
        } else {
            Erweitere(M, FMminE, FMmaxE);
        }
        Speichere(p, std::bit_cast<uint64_t>(M));
        p += 8;
    }
    return p;
}

// The vertices run as one block: room for all of them first, then each written in
// place. The offset moves past them once all are written, so a vertex that cannot be
// read leaves nothing half written.
void TStrukturToWKB::WriteVertices(int32_t Von, int32_t Bis) {
    // When Von > Bis the vertices run backwards, which is how polygon rings are written. The count
    // is inclusive: Von 5 and Bis 2 give 4 vertices, 5, 4, 3 and 2.
    const int32_t schritt = Von <= Bis ? 1 : -1;
    const std::size_t n = static_cast<std::size_t>(std::abs(Bis - Von)) + 1;
    // LeseItem copies one table element into v, so the element size must be the record's size.
    if (FPunktTab->ElementSize() != static_cast<int32_t>(sizeof(TPunktTabEintrag)))
        throw std::logic_error("TArray: record type does not match the element size");
    // Room for every vertex is reserved once. Each SchreibeKoordinate call then returns where the
    // next vertex starts.
    char* p = Platz(n * KoordinatenBytes());
    TPunktTabEintrag v;
    // The loop breaks only after Bis is written, so Von == Bis writes exactly one vertex.
    for (int32_t k = Von;; k += schritt) {
        FPunktTab->LeseItem(&v, k);
        const TPunktArrayPunkt q = FPunktArray->GetPunkt(v.PunktIndex);
        p = SchreibeKoordinate(p, q.Rechts, q.Hoch, q.Z, q.M);
        if (k == Bis) break;
    }
    FOffset = static_cast<std::size_t>(p - FGeometry.data());
}

void TStrukturToWKB::WritePoint(int32_t Index) {
    const TPunktArrayPunkt p = Pruefe(FPunktArray)->GetPunkt(Index);
    WriteHeader(1);
    WriteKoordinate(p.Rechts, p.Hoch, p.Z, p.M);
}

void TStrukturToWKB::WriteLineString(int32_t Index) {
    const TPolylineArrayLinie l = Pruefe(FPolylineArray)->GetLinie(Index);
    WriteHeader(2);
    // A line whose Ende lies before its Anfang is written with a count of 0 and no vertices.
    WriteInteger(l.Ende >= l.Anfang ? l.Ende - l.Anfang + 1 : 0);
    if (l.Ende >= l.Anfang) WriteVertices(l.Anfang, l.Ende);
}

// Each ring is written from Ende down to Anfang, the reverse of its stored order. The outer ring
// (Index) comes first, then each index FuerLochKette hands over.
void TStrukturToWKB::WritePolygon(int32_t Index) {
    const TPolyArray& flaechen = *Pruefe(FPolyArray);
    const auto ring = [&](int32_t r) {
        const TPolyArrayPoly p = flaechen.GetPoly(r);
        WriteInteger(p.Ende >= p.Anfang ? p.Ende - p.Anfang + 1 : 0);
        if (p.Ende >= p.Anfang) WriteVertices(p.Ende, p.Anfang);
    };
    WriteHeader(3);
    // The ring count is known once the hole chain has been walked.
    std::size_t anzahlPos = FOffset;
    WriteInteger(0);
    ring(Index);
    int32_t anzahl = 1;
    FuerLochKette(flaechen, Index, [&](int32_t loch) {
        ring(loch);
        ++anzahl;
    });
    PutInteger(anzahl, anzahlPos, false);
}

// Points that follow one another and share a positive UserFlag form one MULTIPOINT, each member
// with its own point header. ArrayGr is taken as the highest index. Example: flags 7, 7, 7, 2 at
// indices 4 to 7 give last = 6 and a MULTIPOINT of 3. A flag of 0 or less always gives a single
// point.
void TStrukturToWKB::WritePunktGruppe(int32_t Index) {
    const TPunktArray& punkte = *Pruefe(FPunktArray);
    const int32_t flag = punkte.GetPunkt(Index).UserFlag;
    int32_t last = Index;
    while (flag > 0 && last < punkte.ArrayGr() && punkte.GetPunkt(last + 1).UserFlag == flag) ++last;
    if (last == Index) return WritePoint(Index);
    WriteHeader(4);
    WriteInteger(last - Index + 1);
    for (int32_t i = Index; i <= last; ++i) WritePoint(i);
}

// Lines are grouped the same way as points, into a MULTILINESTRING.
void TStrukturToWKB::WritePolylineGruppe(int32_t Index) {
    const TPolylineArray& linien = *Pruefe(FPolylineArray);
    SetPolylineArray(FPolylineArray);
    const int32_t flag = linien.GetLinie(Index).UserFlag;
    int32_t last = Index;
    while (flag > 0 && last < linien.ArrayGr() && linien.GetLinie(last + 1).UserFlag == flag) ++last;
    if (last == Index) return WriteLineString(Index);
    WriteHeader(5);
    WriteInteger(last - Index + 1);
    for (int32_t i = Index; i <= last; ++i) WriteLineString(i);
}

// Areas after Index that have a negative LochIndex are passed over without ending the group. The
// first other area with another flag ends it, and each area collected is written as a polygon with
// its holes.
void TStrukturToWKB::WritePolyGruppe(int32_t Index) {
    const TPolyArray& flaechen = *Pruefe(FPolyArray);
    SetPolyArray(FPolyArray);
    const int32_t flag = flaechen.GetPoly(Index).UserFlag;
    std::vector<int32_t> aussen{Index};
    for (int32_t i = Index + 1; flag > 0 && i <= flaechen.ArrayGr(); ++i) {
        const TPolyArrayPoly p = flaechen.GetPoly(i);
        if (p.LochIndex < 0) continue;
        if (p.UserFlag != flag) break;
        aussen.push_back(i);
    }
    if (aussen.size() == 1) return WritePolygon(Index);
    WriteHeader(6);
    WriteInteger(static_cast<int32_t>(aussen.size()));
    for (int32_t i : aussen) WritePolygon(i);
}

// ---- the structure

TGliedEintrag TStrukturToWKB::GliedEintrag(int32_t Glied) const {
    // Reads exactly one entry of the structure table; a table that is not attached raises an
    // exception.
    return Pruefe(FGliedTab)->Bereich<TGliedEintrag>(Glied, Glied)[0];
}

// With FBogenAufl set, every curve kind is written as its straight counterpart (CompoundCurve as
// LineString, CurvePolygon as Polygon, MultiSurface as MultiPolygon); otherwise the kind stays as
// stored.
int32_t TStrukturToWKB::AlsArt(int32_t Art) const {
    if (!FBogenAufl) return Art;
    switch (Art) {
    case GliedArt::CircularString:
    case GliedArt::CompoundCurve: return GliedArt::LineString;
    case GliedArt::CurvePolygon: return GliedArt::Polygon;
    case GliedArt::MultiCurve: return GliedArt::MultiLineString;
    case GliedArt::MultiSurface: return GliedArt::MultiPolygon;
    default: return Art;
    }
}

void TStrukturToWKB::WriteStrukturGeometrie(int32_t Glied) {
    ResetBuf();
    WriteGlied(Glied);
}

// A collection entry is followed in the table by its members, depth first. The return value is the
// entry after everything consumed, so nested collections move on correctly. Example: a collection
// at 5 with Anzahl 2, whose members are a multi at 6 (members 7 and 8) and an entry at 9, returns
// 10.
int32_t TStrukturToWKB::WriteGlied(int32_t Glied) {
    const TGliedEintrag g = GliedEintrag(Glied);
    const int32_t art = AlsArt(g.Art);
    if (GliedArt::IstSammlung(g.Art)) {
        WriteHeader(art);
        WriteInteger(g.Anzahl);
        int32_t naechstes = Glied + 1;
        for (int32_t i = 0; i < g.Anzahl; ++i) naechstes = WriteGlied(naechstes);
        return naechstes;
    }
    switch (art) {
    case GliedArt::Point: WritePoint(g.Index); break;
    case GliedArt::LineString:
        SetPolylineArray(Pruefe(FPolylineArray));
        WriteLineString(g.Index);
        break;
    case GliedArt::CircularString:
    case GliedArt::CompoundCurve:
        // ZerlegeLinie fills FStuecke. WriteKurve may write a CompoundCurve instead of a
        // CircularString when the pieces cannot form one.
        ZerlegeLinie(g.Index);
        WriteKurve(art);
        break;
    case GliedArt::Polygon:
        SetPolyArray(Pruefe(FPolyArray));
        WritePolygon(g.Index);
        break;
    case GliedArt::CurvePolygon: WriteKurvenpolygon(g.Index); break;
    default: throw Exception(cWKBUngueltigeArt);
    }
    return Glied + 1;
}

// Writes the entry as kind Art. A single entry under a collection kind is wrapped with a count of
// 1. A collection keeps its member count, and its members are written as their own kinds. A line
// becomes a curve only if it forms a valid circular string when CircularString is asked for, and
// an area becomes a CurvePolygon; any other pairing raises cWKBUngueltigeArt.
int32_t TStrukturToWKB::WriteGliedAls(int32_t Glied, int32_t Art) {
    const TGliedEintrag g = GliedEintrag(Glied);
    const int32_t eigene = AlsArt(g.Art);
    if (Art == eigene) return WriteGlied(Glied);
    if (GliedArt::IstSammlung(Art)) {
        WriteHeader(Art);
        if (!GliedArt::IstSammlung(eigene)) {
            WriteInteger(1);
            return WriteGlied(Glied);
        }
        WriteInteger(g.Anzahl);
        int32_t naechstes = Glied + 1;
        for (int32_t i = 0; i < g.Anzahl; ++i) naechstes = WriteGlied(naechstes);
        return naechstes;
    }
    if ((Art == GliedArt::CompoundCurve || Art == GliedArt::CircularString) && GliedArt::IstLinie(eigene)) {
        ZerlegeLinie(g.Index);
        if (Art == GliedArt::CircularString && !FStuecke.empty() && !IstKreisbogenFolge(0, FStuecke.size()))
            throw Exception(cWKBUngueltigeArt);
        WriteKurve(Art);
        return Glied + 1;
    }
    if (Art == GliedArt::CurvePolygon && GliedArt::IstFlaeche(eigene)) {
        WriteKurvenpolygon(g.Index);
        return Glied + 1;
    }
    throw Exception(cWKBUngueltigeArt);
}

// Leaves FStuecke filled with the line's pieces, so a later WriteKurve can use them.
bool TStrukturToWKB::IstKreisbogenKurve(int32_t Glied) {
    const TGliedEintrag g = GliedEintrag(Glied);
    if (!GliedArt::IstLinie(AlsArt(g.Art))) return false;
    ZerlegeLinie(g.Index);
    return !FStuecke.empty() && IstKreisbogenFolge(0, FStuecke.size());
}

void TStrukturToWKB::ZerlegeLinie(int32_t Index) {
    SetPolylineArray(Pruefe(FPolylineArray));
    const TPolylineArrayLinie l = FPolylineArray->GetLinie(Index);
    Zerlege(l.Anfang, l.Ende, false);
}

// Rings are split backwards, so each runs as WritePolygon writes it. WriteKurve(0) picks each
// ring's own kind, and the count is patched at the end.
void TStrukturToWKB::WriteKurvenpolygon(int32_t Index) {
    const TPolyArray& flaechen = *Pruefe(FPolyArray);
    SetPolyArray(FPolyArray);
    WriteHeader(GliedArt::CurvePolygon);
    std::size_t anzahlPos = FOffset;
    WriteInteger(0);
    int32_t anzahl = 0;
    // Rings as WritePolygon writes them: in the reverse of their stored order.
    const auto ring = [&](int32_t r) {
        const TPolyArrayPoly p = flaechen.GetPoly(r);
        Zerlege(p.Anfang, p.Ende, true);
        WriteKurve(0);
        ++anzahl;
    };
    ring(Index);
    FuerLochKette(flaechen, Index, ring);
    PutInteger(anzahl, anzahlPos, false);
}

// Splits vertices Anfang..Ende into pieces. A straight piece is a run of vertices with BogenIndex
// 0 (or any vertex when there is no arc table). An arc piece is a run sharing one arc index, and
// neighbouring pieces share their boundary vertex. Example: indices 0, 0, 4, 4, 0 on vertices 1 to
// 5 give straight 1→3 and arc 3→5. Anfang == Ende gives no pieces.
void TStrukturToWKB::Zerlege(int32_t Anfang, int32_t Ende, bool Rueckwaerts) {
    FStuecke.clear();
    const auto vertex = [&](int32_t k) { return FPunktTab->Item<TPunktTabEintrag>(k); };
    for (int32_t k = Anfang; k < Ende;) {
        const int32_t d = vertex(k).BogenIndex;
        Stueck s;
        s.Von = k;
        if (d == 0 || !FBogenTab) {
            int32_t e = k + 1;
            while (e < Ende && (vertex(e).BogenIndex == 0 || !FBogenTab)) ++e;
            s.Bis = e;
        } else {
            // The vertices in between carry the same arc index; the arc ends at the first
            // vertex with another.
            int32_t e = k + 1;
            while (e < Ende && vertex(e).BogenIndex == d) ++e;
            s.Bis = e;
            s.Bogen = true;
            s.Eintrag = FBogenTab->Item<TBogenEintrag>(d < 0 ? -d : d);
            // The record's sense is the arc's in the direction of a positive index.
            s.Richtung = d > 0 ? s.Eintrag.Richtung : -s.Eintrag.Richtung;
            // A record with sense 0 takes its sense from the sign of the arc index.
            if (s.Richtung == 0) s.Richtung = d > 0 ? 1 : -1;
        }
        FStuecke.push_back(s);
        k = s.Bis;
    }
    // Reversing swaps each piece's ends and negates its sense, so the arcs keep their shape while
    // being run the other way.
    if (!Rueckwaerts) return;
    std::reverse(FStuecke.begin(), FStuecke.end());
    for (Stueck& s : FStuecke) {
        std::swap(s.Von, s.Bis);
        s.Richtung = -s.Richtung;
    }
}

// A straight piece goes into a circular string only where each of its triples of vertices
// names no circle to a reader (two coincide, or all three lie on one line): a polyline whose
// arcs were too small to keep would otherwise come back as arcs through its corners.
bool TStrukturToWKB::IstKreisbogenFolge(std::size_t Von, std::size_t Bis) const {
    // A straight piece must span an even number of steps so that its vertices form whole triples,
    // and no triple may define a circle. Example: three vertices on one line pass, while a
    // two-vertex piece (one step) fails.
    for (std::size_t i = Von; i < Bis; ++i) {
        const Stueck& s = FStuecke[i];
        if (s.Bogen) continue;
        if (std::abs(s.Bis - s.Von) % 2 != 0) return false;
        const int32_t schritt = s.Von <= s.Bis ? 1 : -1;
        TBogenEintrag kreis;
        for (int32_t k = s.Von; k != s.Bis; k += 2 * schritt)
            if (BogenDurchDreiPunkte(VertexPunkt(k), VertexPunkt(k + schritt), VertexPunkt(k + 2 * schritt),
                                     kreis))
                return false;
    }
    return true;
}

Punkt TStrukturToWKB::VertexPunkt(int32_t Vertex) const {
    const TPunktArrayPunkt q = FPunktArray->GetPunkt(FPunktTab->Item<TPunktTabEintrag>(Vertex).PunktIndex);
    return {q.Rechts, q.Hoch};
}

void TStrukturToWKB::WriteVertex(int32_t Vertex) {
    const TPunktArrayPunkt q = FPunktArray->GetPunkt(FPunktTab->Item<TPunktTabEintrag>(Vertex).PunktIndex);
    WriteKoordinate(q.Rechts, q.Hoch, q.Z, q.M);
}

// The midpoint takes the mean height and measure of the arc's ends: the point the arc was
// read with is not kept.
void TStrukturToWKB::WriteBogenMitte(const Stueck& Bogen) {
    // The midpoint is computed from the arc record, its sense and its ends. Z is the mean of the
    // ends' Z, and M is the mean only if both ends have one.
    const TPunktArrayPunkt a = FPunktArray->GetPunkt(FPunktTab->Item<TPunktTabEintrag>(Bogen.Von).PunktIndex);
    const TPunktArrayPunkt e = FPunktArray->GetPunkt(FPunktTab->Item<TPunktTabEintrag>(Bogen.Bis).PunktIndex);
    const Punkt mitte = BogenMitte(Bogen.Eintrag, Bogen.Richtung, {a.Rechts, a.Hoch}, {e.Rechts, e.Hoch});
    const double m = a.M == cKeinM || e.M == cKeinM ? cKeinM : a.M + (e.M - a.M) / 2.0;
    WriteKoordinate(mitte.Rechts, mitte.Hoch, a.Z + (e.Z - a.Z) / 2.0, m);
    ErweitereUmBogen(Bogen);
}

// Adds to the x/y ranges the points where the arc crosses a quarter direction strictly between its
// ends; the ends themselves come in through WriteVertex. The end angle is raised by 360 when it is
// not past the start, which is why the list of quarters runs to 630. Example: start 350 and end 10
// become 350 and 370, so 360 lies between them.
void TStrukturToWKB::ErweitereUmBogen(const Stueck& Bogen) {
    const TPunktArrayPunkt a = FPunktArray->GetPunkt(FPunktTab->Item<TPunktTabEintrag>(Bogen.Von).PunktIndex);
    const TPunktArrayPunkt e = FPunktArray->GetPunkt(FPunktTab->Item<TPunktTabEintrag>(Bogen.Bis).PunktIndex);
    const Punkt mitte{Bogen.Eintrag.Rechts, Bogen.Eintrag.Hoch};
    // The sweep counter-clockwise from `von` to `bis`: an arc run clockwise is swept from its end.
    double von = Richtungswinkel(mitte, {a.Rechts, a.Hoch});
    double bis = Richtungswinkel(mitte, {e.Rechts, e.Hoch});
    if (Bogen.Richtung < 0) std::swap(von, bis);
    if (bis <= von) bis += 360.0;
    for (double q : {0.0, 90.0, 180.0, 270.0, 360.0, 450.0, 540.0, 630.0}) {
        if (q <= von || q >= bis) continue;
        const Punkt p = mitte + PolarOffsetWinkel(Grad(q), Bogen.Eintrag.Radius);
        if (p.Rechts < FXminE) FXminE = p.Rechts;
        if (p.Rechts > FXmaxE) FXmaxE = p.Rechts;
        if (p.Hoch < FYminE) FYminE = p.Hoch;
        if (p.Hoch > FYmaxE) FYmaxE = p.Hoch;
    }
}

// Called twice, first with Zaehlen to get the count that must come before the points, then to
// write them. Both passes take the same branches, so the count matches. The start vertex is
// written once; a straight piece then adds each vertex after its start, and an arc adds its
// midpoint and end. Example: straight 1→3 followed by an arc 3→5 gives 1 + 2 + 2 = 5 points.
int32_t TStrukturToWKB::WriteStueckPunkte(std::size_t Von, std::size_t Bis, bool Zaehlen) {
    int32_t n = 0;
    const auto punkt = [&](auto schreibe) {
        ++n;
        if (!Zaehlen) schreibe();
    };
    punkt([&] { WriteVertex(FStuecke[Von].Von); });
    for (std::size_t i = Von; i < Bis; ++i) {
        const Stueck& s = FStuecke[i];
        if (!s.Bogen) {
            const int32_t schritt = s.Von <= s.Bis ? 1 : -1;
            for (int32_t k = s.Von + schritt;; k += schritt) {
                punkt([&] { WriteVertex(k); });
                if (k == s.Bis) break;
            }
            continue;
        }
        // Two half circles that close the circle: its start, the point opposite, the start.
        if (i + 1 < Bis && FStuecke[i + 1].Bogen) {
            const Stueck& t = FStuecke[i + 1];
            if (VertexPunkt(t.Bis) == VertexPunkt(s.Von) &&
                SindVollkreis(s.Eintrag, s.Richtung, t.Eintrag, t.Richtung, VertexPunkt(s.Von),
                              VertexPunkt(s.Bis))) {
                punkt([&] {
                    WriteVertex(s.Bis);
                    ErweitereUmBogen(s);
                });
                punkt([&] {
                    WriteVertex(t.Bis);
                    ErweitereUmBogen(t);
                });
                ++i;
                continue;
            }
        }
        punkt([&] { WriteBogenMitte(s); });
        punkt([&] { WriteVertex(s.Bis); });
    }
    return n;
}

// Art 0 picks the kind. With no arcs it is LineString; with only arcs that form valid triples it
// is CircularString; otherwise CompoundCurve. A requested CircularString that cannot hold the
// pieces, or a LineString that has arcs, also becomes CompoundCurve. Without pieces, only the
// header and a count of 0 are written.
void TStrukturToWKB::WriteKurve(int32_t Art) {
    bool boegen = false, geraden = false;
    for (const Stueck& s : FStuecke) (s.Bogen ? boegen : geraden) = true;
    const bool kreisbogen = !FStuecke.empty() && IstKreisbogenFolge(0, FStuecke.size());
    if (Art == 0)
        Art = !boegen                  ? GliedArt::LineString
              : !geraden && kreisbogen ? GliedArt::CircularString
                                       : GliedArt::CompoundCurve;
    if (Art == GliedArt::CircularString && !FStuecke.empty() && !kreisbogen) Art = GliedArt::CompoundCurve;
    if (Art == GliedArt::LineString && boegen) Art = GliedArt::CompoundCurve;
    WriteHeader(Art);
    if (FStuecke.empty()) return WriteInteger(0);
    if (Art != GliedArt::CompoundCurve) {
        WriteInteger(WriteStueckPunkte(0, FStuecke.size(), true));
        WriteStueckPunkte(0, FStuecke.size(), false);
        return;
    }
    // A compound curve: each run of straight lines a line string, each run of arcs a
    // circular string.
    int32_t glieder = 0;
    for (std::size_t i = 0; i < FStuecke.size(); ++i)
        if (i == 0 || FStuecke[i].Bogen != FStuecke[i - 1].Bogen) ++glieder;
    WriteInteger(glieder);
    for (std::size_t i = 0; i < FStuecke.size();) {
        std::size_t j = i + 1;
        while (j < FStuecke.size() && FStuecke[j].Bogen == FStuecke[i].Bogen) ++j;
        WriteHeader(FStuecke[i].Bogen ? GliedArt::CircularString : GliedArt::LineString);
        WriteInteger(WriteStueckPunkte(i, j, true));
        WriteStueckPunkte(i, j, false);
        i = j;
    }
}

// Each of the three entry points resets the buffer and ranges and then writes the group that
// starts at Index.
void TStrukturToWKB::WritePunktGeometrie(int32_t Index) {
    ResetBuf();
    WritePunktGruppe(Index);
}

void TStrukturToWKB::WritePolylineGeometrie(int32_t Index) {
    ResetBuf();
    WritePolylineGruppe(Index);
}

void TStrukturToWKB::WritePolyGeometrie(int32_t Index) {
    ResetBuf();
    WritePolyGruppe(Index);
}

} // namespace qz
