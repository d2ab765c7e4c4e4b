/*
 * Builds GeoMedia geometry blobs from the point, polygon and polyline stores through a
 * GeometryBlobWriter. Each writer-form builder appends its type and body to w, and its string twin
 * runs it on a fresh writer through AlsString. Vertex lists come either from a table of point
 * records or from index records into a point store, chosen by whether PunktArray is null.
 * Multi-part values go through MemberList: Collection for ranges, CompositePolygonBlob for rings
 * with arcs, a Boundary for a ring with holes. The group builders find the run sharing a UserFlag
 * and write a single member alone or the run as a collection.
 */
#include "foundation/io/GMGeometrie.h"

#include "foundation/blob/GeometryBlob.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/stores/StrukturEintraege.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"

#include <cstdlib>
#include <stdexcept>

namespace qz {

namespace {

// Without a point store the table holds the point records themselves; with one, each record's
// PunktIndex selects the point in the store.
TPunktArrayPunkt VertexPunkt(const TPunktArray* PunktArray, const TArray& PunktTab, int32_t k) {
    if (!PunktArray) return PunktTab.Item<TPunktArrayPunkt>(k);
    return PunktArray->GetPunkt(PunktTab.Item<TPunktTabEintrag>(k).PunktIndex);
}

// Vertex tables are read record by record in the vertex loops, so the record layout
// is checked once per list rather than once per vertex.
template <class T> void PruefeSatzart(const TArray& Tab) {
    // A table of a different record type would be read at the wrong stride, so a size mismatch
    // raises std::logic_error before any vertex is read.
    if (Tab.ElementSize() != static_cast<int32_t>(sizeof(T)))
        throw std::logic_error("TArray: record type does not match the element size");
}

// A GeometryCollection of the members Glied(w, i) for i in First..Last where Nimm(i).
template <class Glied, class Nimm>
void Collection(GeometryBlobWriter& w, int32_t First, int32_t Last, Glied glied, Nimm nimm) {
    // Members for which nimm is false are left out, so the collection can hold fewer than Last -
    // First + 1 members; each member is written in place through the list.
    w.WriteType(BlobGeometryType::Collection);
    MemberList glieder(w);
    for (int32_t i = First; i <= Last; ++i)
        if (nimm(i)) glieder.Add([&] { glied(w, i); });
    glieder.End();
}

// The last index of the run from Index whose records share Index's UserFlag.
template <class Flag> int32_t RunEnde(int32_t Index, int32_t Anzahl, Flag flag) {
    // Only indices up to Anzahl are asked for, since flag(last + 1) is read just while last <
    // Anzahl. Example: Anzahl 6, flags 7, 7, 7, 2 at indices 3 to 6, Index 3: last goes to 4, then
    // 5, stops at the 2, giving 5.
    const int32_t erster = flag(Index);
    int32_t last = Index;
    while (last < Anzahl && flag(last + 1) == erster) ++last;
    return last;
}

// A ring with an arc is written as a composite polygon, with the arc table passed as a pointer;
// any other ring is a plain polygon over the same vertex range.
void RingZuBlob(GeometryBlobWriter& w, const TPolyArray& PolyArray, const TPolyArrayPoly& poly) {
    if (poly.HatArc)
        return CompositePolygonBlob(w, poly.Anfang, poly.Ende, PolyArray.PunktArray(), PolyArray.BogenTab(),
                                    PolyArray.PunktTab());
    PolygonBlob(w, poly.Anfang, poly.Ende, PolyArray.PunktArray(), PolyArray.PunktTab());
}

void PolylineZuBlob(GeometryBlobWriter& w, const TPolylineArray& PolylineArray, int32_t Index) {
    const TPolylineArrayLinie l = PolylineArray.GetLinie(Index);
    PolylineBlob(w, l.Anfang, l.Ende, PolylineArray.PunktArray(), PolylineArray.PunktTab());
}

// The string form of a builder that appends to a writer.
template <class Schreibe> std::string AlsString(Schreibe schreibe) {
    // A fresh writer for each call, so the returned bytes hold only what schreibe wrote.
    GeometryBlobWriter w;
    schreibe(w);
    return w.Take();
}

} // namespace

// The indices arrive in the order FuerLochKette walks the chain.
std::vector<int32_t> LochKette(const TPolyArray& PolyArray, int32_t Index) {
    std::vector<int32_t> kette;
    FuerLochKette(PolyArray, Index, [&](int32_t loch) { kette.push_back(loch); });
    return kette;
}

// An empty Member adds nothing, so a Count given later to BildeCollectionBlob must count only the
// non-empty members appended.
void HaengeGeometrieAn(std::string& Body, std::string_view Member) {
    if (Member.empty()) return;
    GeometryBlobWriter w;
    w.WriteMember(Member);
    Body += w.Bytes();
}

// Body goes in as raw bytes after the count, so it must already hold each member with its byte
// count, as HaengeGeometrieAn builds it.
std::string BildeCollectionBlob(std::string_view Body, int32_t Count) {
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Collection);
    w.WriteInt32(Count);
    w.WriteBytes(Body);
    return w.Take();
}

// ---- single geometries ----

void PointBlob(GeometryBlobWriter& w, double X, double Y, double Z) {
    w.WriteType(BlobGeometryType::Point);
    w.WriteXYZ(X, Y, Z);
}

std::string PointBlob(double X, double Y, double Z) {
    return AlsString([&](GeometryBlobWriter& w) { PointBlob(w, X, Y, Z); });
}

void OrientedPointBlob(GeometryBlobWriter& w, double X, double Y, double Z, double Rotation) {
    // Rotation in degrees turns the unit vector (1, 0), so 0 gives (1, 0) and 90 gives about (0,
    // 1).
    const Vektor o = DreheVektor({1.0, 0.0}, Grad(Rotation));
    w.WriteType(BlobGeometryType::OrientedPoint);
    w.WriteXYZ(X, Y, Z);
    // A quarter turn of (1, 0) gives (-0.0, 1); the blob carries a plain 0.
    w.WriteXYZ(o.dX + 0.0, o.dY + 0.0, 0.0);
}

std::string OrientedPointBlob(double X, double Y, double Z, double Rotation) {
    return AlsString([&](GeometryBlobWriter& w) { OrientedPointBlob(w, X, Y, Z, Rotation); });
}

void TextPointBlob(GeometryBlobWriter& w, uint8_t Format1, uint8_t Format2, uint8_t Format3,
                   const std::string& Text, uint8_t Format4, double Rotation, double X, double Y, double Z,
                   FremdeZeichengroesse Fremd) {
    // Layout: origin, rotation, the normal (0, 0, 1), the four format bytes, then the text length
    // and the text.
    w.WriteType(BlobGeometryType::TextPoint);
    w.WriteXYZ(X, Y, Z);
    w.WriteDouble(Rotation);
    w.WriteXYZ(0.0, 0.0, 1.0);
    for (uint8_t f : {Format1, Format2, Format3, Format4}) w.WriteByte(f);
    // With OhneText, an unknown character size writes a length of 0 and no text; under the default
    // Als8Bit an unknown size goes on to TextKodierungFuer.
    if (Fremd == FremdeZeichengroesse::OhneText && !IstBekannteZeichengroesse(Format3))
        return w.WriteInt32(0);
    const TextZeichenKodierung kodierung = TextKodierungFuer(Format3);
    if (kodierung.Utf16) {
        const std::u16string zeichen = ole::Utf8ToUtf16(Text);
        // For "Abc" the units number 3 and the bytes 6: the count is 3 or 6 as LaengeInZeichen
        // says, but 6 bytes are written either way.
        w.WriteCount(kodierung.LaengeInZeichen ? zeichen.size() : 2 * zeichen.size());
        w.Reserve(2 * zeichen.size());
        for (char16_t c : zeichen) {
            // Low byte first for each UTF-16 unit; a character outside the basic plane is two
            // units and so four bytes.
            w.WriteByte(static_cast<uint8_t>(c & 0xFF));
            w.WriteByte(static_cast<uint8_t>(c >> 8));
        }
    } else {
        // The count is the byte length of the converted text, not of the UTF-8 input.
        const std::string ansi = rtl::Utf8ToAnsi(Text);
        w.WriteCount(ansi.size());
        w.WriteBytes(ansi);
    }
}

std::string TextPointBlob(uint8_t Format1, uint8_t Format2, uint8_t Format3, const std::string& Text,
                          uint8_t Format4, double Rotation, double X, double Y) {
    return AlsString([&](GeometryBlobWriter& w) {
        TextPointBlob(w, Format1, Format2, Format3, Text, Format4, Rotation, X, Y);
    });
}

void PunktListeBlob(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
                    const TArray& PunktTab) {
    // An empty range, Last below First, writes a count of 0 and no vertices.
    if (Last < First) return w.WriteInt32(0);
    if (!PunktArray) {
        // The table holds point records themselves here; every vertex gets Z 0.0.
        PruefeSatzart<TPunktArrayPunkt>(PunktTab);
        const auto punkte = PunktTab.Bereich<TPunktArrayPunkt>(First, Last);
        return PunktListeBlob(w, punkte.size(), [&](std::size_t i) {
            return XYZ{punkte[i].Rechts, punkte[i].Hoch, 0.0};
        });
    }
    PruefeSatzart<TPunktTabEintrag>(PunktTab);
    // Each index record looks up its point directly among all records of the store's data array,
    // by PunktIndex.
    const auto punkte = PunktArray->DatenArray().AlleSaetze<TPunktArrayPunkt>();
    const auto tab = PunktTab.Bereich<TPunktTabEintrag>(First, Last);
    PunktListeBlob(w, tab.size(), [&](std::size_t i) {
        const TPunktArrayPunkt& p = punkte[tab[i].PunktIndex];
        return XYZ{p.Rechts, p.Hoch, 0.0};
    });
}

std::string PunktListeBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray,
                           const TArray& PunktTab) {
    return AlsString([&](GeometryBlobWriter& w) { PunktListeBlob(w, First, Last, PunktArray, PunktTab); });
}

namespace {

// A polyline or polygon: the type, then the vertex list.
void PunktListeMitTyp(GeometryBlobWriter& w, BlobGeometryType Typ, int32_t First, int32_t Last,
                      const TPunktArray* PunktArray, const TArray& PunktTab) {
    // The type GUID must come before the vertex list, which PunktListeBlob writes with its own
    // count.
    w.WriteType(Typ);
    PunktListeBlob(w, First, Last, PunktArray, PunktTab);
}

} // namespace

void PolylineBlob(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
                  const TArray& PunktTab) {
    PunktListeMitTyp(w, BlobGeometryType::Polyline, First, Last, PunktArray, PunktTab);
}

std::string PolylineBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& PunktTab) {
    return AlsString([&](GeometryBlobWriter& w) { PolylineBlob(w, First, Last, PunktArray, PunktTab); });
}

void PolygonBlob(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
                 const TArray& PunktTab) {
    PunktListeMitTyp(w, BlobGeometryType::Polygon, First, Last, PunktArray, PunktTab);
}

std::string PolygonBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& PunktTab) {
    return AlsString([&](GeometryBlobWriter& w) { PolygonBlob(w, First, Last, PunktArray, PunktTab); });
}

void ArcBlob(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
             const TArray& BogenTab, const TArray& PunktTab) {
    // The end points come from vertices First and Last, but the arc data only from First's record:
    // the absolute BogenIndex picks the arc and its sign the direction. Example: BogenIndex -2,
    // Richtung 1, Radius 5, GreaterThanPi false gives direction -1 and radius -5.
    const TPunktArrayPunkt anfang = VertexPunkt(PunktArray, PunktTab, First);
    const TPunktArrayPunkt ende = VertexPunkt(PunktArray, PunktTab, Last);
    const int32_t bogenIndex = PunktTab.Item<TPunktTabEintrag>(First).BogenIndex;
    const TBogenEintrag bogen = BogenTab.Item<TBogenEintrag>(std::abs(bogenIndex));
    // A ring running along the arc backwards turns the other way round the centre.
    const int richtung = bogenIndex < 0 ? -bogen.Richtung : bogen.Richtung;
    ArcBlob(w, {anfang.Rechts, anfang.Hoch, 0.0}, {ende.Rechts, ende.Hoch, 0.0},
            static_cast<double>(richtung), bogen.GreaterThanPi ? bogen.Radius : -bogen.Radius);
}

void ArcBlob(GeometryBlobWriter& w, const XYZ& Anfang, const XYZ& Ende, double Richtung, double Radius) {
    w.WriteType(BlobGeometryType::Arc);
    w.WriteXYZ(Anfang);
    w.WriteXYZ(Ende);
    // The normal carries the direction as its k component.
    w.WriteXYZ(0.0, 0.0, Richtung);
    w.WriteDouble(Radius);
}

std::string ArcBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& BogenTab,
                    const TArray& PunktTab) {
    return AlsString([&](GeometryBlobWriter& w) { ArcBlob(w, First, Last, PunktArray, BogenTab, PunktTab); });
}

void CompositePolygonBlob(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
                          const TArray* BogenTab, const TArray& PunktTab) {
    // The ring is split into runs of consecutive vertices sharing a BogenIndex; each member runs
    // from its first vertex to the first one after the run, so neighbouring members share an end
    // vertex. Example: First 1, Last 5, BogenIndex 0, 0, 3, 0, 0: polyline 1 to 3, arc 3 to 4,
    // polyline 4 to 5. Last's own BogenIndex is never read.
    auto bogenIndex = [&](int32_t k) { return PunktTab.Item<TPunktTabEintrag>(k).BogenIndex; };
    w.WriteType(BlobGeometryType::CompositePolygon);
    MemberList glieder(w);
    for (int32_t k = First; k < Last;) {
        const int32_t b = bogenIndex(k);
        int32_t e = k + 1;
        while (e < Last && bogenIndex(e) == b) ++e;
        glieder.Add([&] {
            // A run with a nonzero BogenIndex but no arc table is written as a straight polyline.
            if (b != 0 && BogenTab)
                ArcBlob(w, k, e, PunktArray, *BogenTab, PunktTab);
            else
                PolylineBlob(w, k, e, PunktArray, PunktTab);
        });
        k = e;
    }
    glieder.End();
}

std::string CompositePolygonBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray,
                                 const TArray* BogenTab, const TArray& PunktTab) {
    return AlsString(
        [&](GeometryBlobWriter& w) { CompositePolygonBlob(w, First, Last, PunktArray, BogenTab, PunktTab); });
}

// ---- points ----

void PunktZuBlob(GeometryBlobWriter& w, const TPunktArray& PunktArray, int32_t Index) {
    // Points keep the store's own Z, unlike the vertices of lines and rings.
    const TPunktArrayPunkt p = PunktArray.GetPunkt(Index);
    PointBlob(w, p.Rechts, p.Hoch, p.Z);
}

std::string PunktZuBlob(const TPunktArray& PunktArray, int32_t Index) {
    return AlsString([&](GeometryBlobWriter& w) { PunktZuBlob(w, PunktArray, Index); });
}

void PunktBereichZuBlob(GeometryBlobWriter& w, const TPunktArray& PunktArray, int32_t First, int32_t Last) {
    Collection(
        w, First, Last, [&](GeometryBlobWriter& g, int32_t i) { PunktZuBlob(g, PunktArray, i); },
        [](int32_t) { return true; });
}

std::string PunktBereichZuBlob(const TPunktArray& PunktArray, int32_t First, int32_t Last) {
    return AlsString([&](GeometryBlobWriter& w) { PunktBereichZuBlob(w, PunktArray, First, Last); });
}

void PunktGruppeZuBlob(GeometryBlobWriter& w, const TPunktArray& PunktArray, int32_t Index, int32_t& Last) {
    // Last is set before writing, so the caller learns the run's end even for a run of one, which
    // is written as a single point rather than a collection.
    Last = RunEnde(Index, PunktArray.ArrayGr(), [&](int32_t i) { return PunktArray.GetPunkt(i).UserFlag; });
    if (Last == Index) return PunktZuBlob(w, PunktArray, Index);
    PunktBereichZuBlob(w, PunktArray, Index, Last);
}

std::string PunktGruppeZuBlob(const TPunktArray& PunktArray, int32_t Index, int32_t& Last) {
    return AlsString([&](GeometryBlobWriter& w) { PunktGruppeZuBlob(w, PunktArray, Index, Last); });
}

void OrientedPointZuBlob(GeometryBlobWriter& w, const TArray& OrientedPointTab, const TPunktArray& PunktArray,
                         int32_t Index) {
    // The Rotation from the table record and the position from the store point are paired through
    // its PunktIndex.
    const auto o = OrientedPointTab.Item<TOrientedPointEintrag>(Index);
    const TPunktArrayPunkt p = PunktArray.GetPunkt(o.PunktIndex);
    OrientedPointBlob(w, p.Rechts, p.Hoch, p.Z, o.Rotation);
}

std::string OrientedPointZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray,
                                int32_t Index) {
    return AlsString(
        [&](GeometryBlobWriter& w) { OrientedPointZuBlob(w, OrientedPointTab, PunktArray, Index); });
}

void OrientedPointBereichZuBlob(GeometryBlobWriter& w, const TArray& OrientedPointTab,
                                const TPunktArray& PunktArray, int32_t First, int32_t Last) {
    Collection(
        w, First, Last,
        [&](GeometryBlobWriter& g, int32_t i) { OrientedPointZuBlob(g, OrientedPointTab, PunktArray, i); },
        [](int32_t) { return true; });
}

std::string OrientedPointBereichZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray,
                                       int32_t First, int32_t Last) {
    return AlsString([&](GeometryBlobWriter& w) {
        OrientedPointBereichZuBlob(w, OrientedPointTab, PunktArray, First, Last);
    });
}

void OrientedPointGruppeZuBlob(GeometryBlobWriter& w, const TArray& OrientedPointTab,
                               const TPunktArray& PunktArray, int32_t Index, int32_t& Last) {
    // The run is over the table's record count, with flags from the oriented-point records, not
    // from their store points.
    Last = RunEnde(Index, OrientedPointTab.NumItems(),
                   [&](int32_t i) { return OrientedPointTab.Item<TOrientedPointEintrag>(i).UserFlag; });
    if (Last == Index) return OrientedPointZuBlob(w, OrientedPointTab, PunktArray, Index);
    OrientedPointBereichZuBlob(w, OrientedPointTab, PunktArray, Index, Last);
}

std::string OrientedPointGruppeZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray,
                                      int32_t Index, int32_t& Last) {
    return AlsString([&](GeometryBlobWriter& w) {
        OrientedPointGruppeZuBlob(w, OrientedPointTab, PunktArray, Index, Last);
    });
}

// ---- areas ----

void PolyZuBlob(GeometryBlobWriter& w, const TPolyArray& PolyArray, int32_t Index) {
    const TPolyArrayPoly poly = PolyArray.GetPoly(Index);
    // A positive link is the first hole of a chain; anything else leaves the ring alone.
    if (poly.LochIndex <= 0) return RingZuBlob(w, PolyArray, poly);
    // The outer ring is the boundary's exterior; each index of its hole chain, in chain order, is
    // added as a hole ring, arcs included.
    w.WriteType(BlobGeometryType::Boundary);
    WriteBoundaryMembers(
        w, [&] { RingZuBlob(w, PolyArray, poly); },
        [&](MemberList& loecher) {
            FuerLochKette(PolyArray, Index, [&](int32_t loch) {
                loecher.Add([&] { RingZuBlob(w, PolyArray, PolyArray.GetPoly(loch)); });
            });
        });
}

std::string PolyZuBlob(const TPolyArray& PolyArray, int32_t Index) {
    return AlsString([&](GeometryBlobWriter& w) { PolyZuBlob(w, PolyArray, Index); });
}

void PolyBereichZuBlob(GeometryBlobWriter& w, const TPolyArray& PolyArray, int32_t First, int32_t Last) {
    // Parts with a negative LochIndex are not members of their own; each member writes only the
    // holes its own chain reaches.
    Collection(
        w, First, Last, [&](GeometryBlobWriter& g, int32_t i) { PolyZuBlob(g, PolyArray, i); },
        [&](int32_t i) { return PolyArray.GetPoly(i).LochIndex >= 0; });
}

std::string PolyBereichZuBlob(const TPolyArray& PolyArray, int32_t First, int32_t Last) {
    return AlsString([&](GeometryBlobWriter& w) { PolyBereichZuBlob(w, PolyArray, First, Last); });
}

void PolyGruppeZuBlob(GeometryBlobWriter& w, const TPolyArray& PolyArray, int32_t Index, int32_t& Last) {
    const int32_t flag = PolyArray.GetPoly(Index).UserFlag;
    // Counts the outer rings, parts with LochIndex 0 or above, in the run.
    int32_t aussen = 1;
    Last = Index;
    for (int32_t i = Index + 1; i <= PolyArray.ArrayGr(); ++i) {
        const TPolyArrayPoly p = PolyArray.GetPoly(i);
        if (p.LochIndex >= 0) {
            // Only outer rings end the run; parts with a negative LochIndex extend Last whatever
            // their flag. Example: parts 4 to 8 with LochIndex 1, -1, 0, -1, 0 and flags A, -, A,
            // -, B from Index 4: two outer rings, Last 7, a collection of 4 to 7.
            if (p.UserFlag != flag) break;
            ++aussen;
        }
        Last = i;
    }
    // With one outer ring the group is that ring alone, though Last may still reach past its
    // trailing holes.
    if (aussen == 1) return PolyZuBlob(w, PolyArray, Index);
    PolyBereichZuBlob(w, PolyArray, Index, Last);
}

std::string PolyGruppeZuBlob(const TPolyArray& PolyArray, int32_t Index, int32_t& Last) {
    return AlsString([&](GeometryBlobWriter& w) { PolyGruppeZuBlob(w, PolyArray, Index, Last); });
}

// ---- polylines ----

void PolylineBereichZuBlob(GeometryBlobWriter& w, const TPolylineArray& PolylineArray, int32_t First,
                           int32_t Last) {
    Collection(
        w, First, Last, [&](GeometryBlobWriter& g, int32_t i) { PolylineZuBlob(g, PolylineArray, i); },
        [](int32_t) { return true; });
}

std::string PolylineBereichZuBlob(const TPolylineArray& PolylineArray, int32_t First, int32_t Last) {
    return AlsString([&](GeometryBlobWriter& w) { PolylineBereichZuBlob(w, PolylineArray, First, Last); });
}

void PolylineGruppeZuBlob(GeometryBlobWriter& w, const TPolylineArray& PolylineArray, int32_t Index,
                          int32_t& Last) {
    // Same run rule as for points, with the flags of the polyline records.
    Last = RunEnde(Index, PolylineArray.ArrayGr(),
                   [&](int32_t i) { return PolylineArray.GetLinie(i).UserFlag; });
    if (Last == Index) return PolylineZuBlob(w, PolylineArray, Index);
    PolylineBereichZuBlob(w, PolylineArray, Index, Last);
}

std::string PolylineGruppeZuBlob(const TPolylineArray& PolylineArray, int32_t Index, int32_t& Last) {
    return AlsString([&](GeometryBlobWriter& w) { PolylineGruppeZuBlob(w, PolylineArray, Index, Last); });
}

} // namespace qz
