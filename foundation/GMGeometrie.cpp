/*
 * Turns records of point, oriented-point, area and polyline stores into geometry blobs built with
 * GeometryBlobWriter. Each blob starts with its type GUID; collections and boundaries nest other
 * blobs as members preceded by their byte count. The Gruppe functions find the run of records
 * sharing the first one's UserFlag, return the single geometry or a collection, and report the
 * run's end through Last so a caller can go on after it. Area parts link holes through LochIndex:
 * a positive value starts a hole chain, a negative one marks a hole.
 */
#include "foundation/GMGeometrie.h"

#include "foundation/GeometryBlob.h"
#include "foundation/GeometryBlobWriter.h"
#include "foundation/StrukturEintraege.h"
#include "foundation/WinkelDrehen.h"
#include "platform/ole/Bstr.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"

#include <cstdlib>

namespace qz {

namespace {

// With a point store, PunktTab entries give a PunktIndex into it; without one, PunktTab holds the
// point records itself.
TPunktArrayPunkt VertexPunkt(const TPunktArray* PunktArray, const TArray& PunktTab, int32_t k) {
    if (!PunktArray) return PunktTab.Item<TPunktArrayPunkt>(k);
    return PunktArray->GetPunkt(PunktTab.Item<TPunktTabEintrag>(k).PunktIndex);
}

// A GeometryCollection of the blobs Glied(i) for i in First..Last where Nimm(i).
template <class Glied, class Nimm>
std::string Collection(int32_t First, int32_t Last, Glied glied, Nimm nimm) {
    // anzahl counts every index that passes nimm, and it is written as the collection's count.
    std::string body;
    int32_t anzahl = 0;
    for (int32_t i = First; i <= Last; ++i) {
        if (!nimm(i)) continue;
        HaengeGeometrieAn(body, glied(i));
        ++anzahl;
    }
    return BildeCollectionBlob(body, anzahl);
}

// The last index of the run from Index whose records share Index's UserFlag.
template <class Flag>
int32_t RunEnde(int32_t Index, int32_t Anzahl, Flag flag) {
    // Example: flags 7, 7, 7, 2 at indices 1..4, Index 1 and Anzahl 4 give 3; flag is never asked
    // beyond Anzahl.
    const int32_t erster = flag(Index);
    int32_t last = Index;
    while (last < Anzahl && flag(last + 1) == erster) ++last;
    return last;
}

std::string RingBlob(const TPolyArray& PolyArray, const TPolyArrayPoly& poly) {
    // A part with arcs becomes a composite polygon; BogenTab is passed as a pointer, and without
    // it arcs fall back to polylines.
    if (poly.HatArc)
        return CompositePolygonBlob(poly.Anfang, poly.Ende, PolyArray.PunktArray(), PolyArray.BogenTab(),
                                    PolyArray.PunktTab());
    return PolygonBlob(poly.Anfang, poly.Ende, PolyArray.PunktArray(), PolyArray.PunktTab());
}

} // namespace

TextZeichenKodierung TextKodierungFuer(uint8_t Zeichengroesse) {
    if (Zeichengroesse == 2) return {true, false};
    if (Zeichengroesse == 9) return {true, true};
    return {false, false};
}

// Example: part 5 with LochIndex 8, part 8 with -9 and part 9 with 0 give [8, 9]; each later link
// is followed by its absolute value.
std::vector<int32_t> LochKette(const TPolyArray& PolyArray, int32_t Index) {
    std::vector<int32_t> kette;
    int32_t link = PolyArray.GetPoly(Index).LochIndex;
    if (link <= 0) return kette;
    // A link of 0, or one at or below cLetztesLoch, ends the chain after the hole that carries it.
    while (link != 0 && link > cLetztesLoch) {
        // A chain longer than the store has parts must repeat a part, so this check stops a
        // circular chain.
        if (static_cast<int32_t>(kette.size()) >= PolyArray.ArrayGr()) throw Exception(cLochketteFehlerhaft);
        const int32_t loch = std::abs(link);
        kette.push_back(loch);
        link = PolyArray.GetPoly(loch).LochIndex;
        // A positive link inside a chain would start another chain.
        if (link > 0) throw Exception(cLochketteFehlerhaft);
    }
    return kette;
}

void HaengeGeometrieAn(std::string& Body, std::string_view Member) {
    if (Member.empty()) return;
    GeometryBlobWriter w;
    w.WriteMember(Member);
    Body += w.Bytes();
}

// Count is written as given and is not checked against the members in Body.
std::string BildeCollectionBlob(std::string_view Body, int32_t Count) {
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Collection);
    w.WriteInt32(Count);
    w.WriteBytes(Body);
    return w.Take();
}

std::string PointBlob(double X, double Y, double Z) {
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Point);
    w.WriteXYZ({X, Y, Z});
    return w.Take();
}

std::string OrientedPointBlob(double X, double Y, double Z, double Rotation) {
    // The rotation is in degrees, converted by Grad; the unit vector (1, 0) turned by it gives the
    // orientation.
    const Vektor o = DreheVektor({1.0, 0.0}, Grad(Rotation));
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::OrientedPoint);
    w.WriteXYZ({X, Y, Z});
    // A quarter turn of (1, 0) gives (-0.0, 1); the blob carries a plain 0.
    w.WriteXYZ({o.dX + 0.0, o.dY + 0.0, 0.0});
    return w.Take();
}

std::string TextPointBlob(uint8_t Format1, uint8_t Format2, uint8_t Format3, const std::string& Text, uint8_t Format4,
                          double Rotation, double X, double Y) {
    // The layout is type, origin with Z 0, rotation, normal (0, 0, 1), the four format bytes in
    // order 1 to 4, then the length and the text.
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::TextPoint);
    w.WriteXYZ({X, Y, 0.0});
    w.WriteDouble(Rotation);
    w.WriteXYZ({0.0, 0.0, 1.0});
    for (uint8_t f : {Format1, Format2, Format3, Format4}) w.WriteByte(f);
    const TextZeichenKodierung kodierung = TextKodierungFuer(Format3);
    if (kodierung.Utf16) {
        const std::u16string zeichen = ole::Utf8ToUtf16(Text);
        // Example: "Ä" is one UTF-16 unit, giving a count of 1 with size byte 9 and 2 with size
        // byte 2; each unit is written low byte first.
        w.WriteCount(kodierung.LaengeInZeichen ? zeichen.size() : 2 * zeichen.size());
        for (char16_t c : zeichen) {
            w.WriteByte(static_cast<uint8_t>(c & 0xFF));
            w.WriteByte(static_cast<uint8_t>(c >> 8));
        }
    } else {
        // Other size bytes store the text converted to the 8-bit code page, with its byte count.
        const std::string ansi = rtl::Utf8ToAnsi(Text);
        w.WriteCount(ansi.size());
        w.WriteBytes(ansi);
    }
    return w.Take();
}

std::string PunktListeBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& PunktTab) {
    GeometryBlobWriter w;
    // When Last is before First, the count is 0 and the loop writes no vertex; Z is always 0.0,
    // whatever the point's own Z.
    w.WriteInt32(Last >= First ? Last - First + 1 : 0);
    for (int32_t k = First; k <= Last; ++k) {
        const TPunktArrayPunkt p = VertexPunkt(PunktArray, PunktTab, k);
        w.WriteXYZ({p.Rechts, p.Hoch, 0.0});
    }
    return w.Take();
}

std::string PolylineBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& PunktTab) {
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Polyline);
    w.WriteBytes(PunktListeBlob(First, Last, PunktArray, PunktTab));
    return w.Take();
}

std::string PolygonBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& PunktTab) {
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Polygon);
    w.WriteBytes(PunktListeBlob(First, Last, PunktArray, PunktTab));
    return w.Take();
}

std::string ArcBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& BogenTab,
                    const TArray& PunktTab) {
    const TPunktArrayPunkt anfang = VertexPunkt(PunktArray, PunktTab, First);
    const TPunktArrayPunkt ende = VertexPunkt(PunktArray, PunktTab, Last);
    // The first vertex's BogenIndex chooses the arc record; its sign tells which way the ring runs
    // along the arc.
    const int32_t bogenIndex = PunktTab.Item<TPunktTabEintrag>(First).BogenIndex;
    const TBogenEintrag bogen = BogenTab.Item<TBogenEintrag>(std::abs(bogenIndex));
    // A ring running along the arc backwards turns the other way round the centre.
    const int richtung = bogenIndex < 0 ? -bogen.Richtung : bogen.Richtung;
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Arc);
    w.WriteXYZ({anfang.Rechts, anfang.Hoch, 0.0});
    w.WriteXYZ({ende.Rechts, ende.Hoch, 0.0});
    w.WriteXYZ({0.0, 0.0, static_cast<double>(richtung)});
    // The radius carries GreaterThanPi in its sign: positive when the arc spans more than pi,
    // negative otherwise.
    w.WriteDouble(bogen.GreaterThanPi ? bogen.Radius : -bogen.Radius);
    return w.Take();
}

std::string CompositePolygonBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray* BogenTab,
                                 const TArray& PunktTab) {
    auto bogenIndex = [&](int32_t k) { return PunktTab.Item<TPunktTabEintrag>(k).BogenIndex; };
    std::string body;
    int32_t anzahl = 0;
    // Runs of equal BogenIndex become members that share their end vertex. Example: First 1, Last
    // 5, BogenIndex 0, 0, 3, 3 gives polyline 1..3, then arc 3..5, so anzahl is 2.
    for (int32_t k = First; k < Last;) {
        const int32_t b = bogenIndex(k);
        int32_t e = k + 1;
        while (e < Last && bogenIndex(e) == b) ++e;
        if (b != 0 && BogenTab)
            HaengeGeometrieAn(body, ArcBlob(k, e, PunktArray, *BogenTab, PunktTab));
        else
            HaengeGeometrieAn(body, PolylineBlob(k, e, PunktArray, PunktTab));
        ++anzahl;
        k = e;
    }
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::CompositePolygon);
    w.WriteInt32(anzahl);
    w.WriteBytes(body);
    return w.Take();
}

std::string PunktZuBlob(const TPunktArray& PunktArray, int32_t Index) {
    const TPunktArrayPunkt p = PunktArray.GetPunkt(Index);
    return PointBlob(p.Rechts, p.Hoch, p.Z);
}

std::string PunktBereichZuBlob(const TPunktArray& PunktArray, int32_t First, int32_t Last) {
    return Collection(
        First, Last, [&](int32_t i) { return PunktZuBlob(PunktArray, i); }, [](int32_t) { return true; });
}

std::string PunktGruppeZuBlob(const TPunktArray& PunktArray, int32_t Index, int32_t& Last) {
    Last = RunEnde(Index, PunktArray.ArrayGr(), [&](int32_t i) { return PunktArray.GetPunkt(i).UserFlag; });
    // A run of one point is returned as a plain point, not wrapped in a collection.
    if (Last == Index) return PunktZuBlob(PunktArray, Index);
    return PunktBereichZuBlob(PunktArray, Index, Last);
}

std::string OrientedPointZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray, int32_t Index) {
    const auto o = OrientedPointTab.Item<TOrientedPointEintrag>(Index);
    const TPunktArrayPunkt p = PunktArray.GetPunkt(o.PunktIndex);
    return OrientedPointBlob(p.Rechts, p.Hoch, p.Z, o.Rotation);
}

std::string OrientedPointBereichZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray, int32_t First,
                                       int32_t Last) {
    return Collection(
        First, Last, [&](int32_t i) { return OrientedPointZuBlob(OrientedPointTab, PunktArray, i); },
        [](int32_t) { return true; });
}

std::string OrientedPointGruppeZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray, int32_t Index,
                                      int32_t& Last) {
    Last = RunEnde(Index, OrientedPointTab.NumItems(),
                   [&](int32_t i) { return OrientedPointTab.Item<TOrientedPointEintrag>(i).UserFlag; });
    if (Last == Index) return OrientedPointZuBlob(OrientedPointTab, PunktArray, Index);
    return OrientedPointBereichZuBlob(OrientedPointTab, PunktArray, Index, Last);
}

std::string PolyZuBlob(const TPolyArray& PolyArray, int32_t Index) {
    const TPolyArrayPoly poly = PolyArray.GetPoly(Index);
    // With holes, the result is a Boundary: the outer ring as a member, then a collection of the
    // hole rings as a second member.
    std::string aussen = RingBlob(PolyArray, poly);
    const std::vector<int32_t> loecher = LochKette(PolyArray, Index);
    if (loecher.empty()) return aussen;
    std::string body;
    for (int32_t loch : loecher) HaengeGeometrieAn(body, RingBlob(PolyArray, PolyArray.GetPoly(loch)));
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Boundary);
    w.WriteMember(aussen);
    w.WriteMember(BildeCollectionBlob(body, static_cast<int32_t>(loecher.size())));
    return w.Take();
}

std::string PolyBereichZuBlob(const TPolyArray& PolyArray, int32_t First, int32_t Last) {
    return Collection(
        First, Last, [&](int32_t i) { return PolyZuBlob(PolyArray, i); },
        [&](int32_t i) { return PolyArray.GetPoly(i).LochIndex >= 0; });
}

std::string PolyGruppeZuBlob(const TPolyArray& PolyArray, int32_t Index, int32_t& Last) {
    const int32_t flag = PolyArray.GetPoly(Index).UserFlag;
    int32_t aussen = 1;
    Last = Index;
    // Holes always extend Last, and only an outer ring with another flag stops the walk. Example:
    // parts 1 outer flag 4, 2 hole, 3 outer flag 4, 4 hole, 5 outer flag 6, with Index 1, give
    // aussen 2 and Last 4.
    for (int32_t i = Index + 1; i <= PolyArray.ArrayGr(); ++i) {
        const TPolyArrayPoly p = PolyArray.GetPoly(i);
        if (p.LochIndex >= 0) {
            if (p.UserFlag != flag) break;
            ++aussen;
        }
        Last = i;
    }
    if (aussen == 1) return PolyZuBlob(PolyArray, Index);
    return PolyBereichZuBlob(PolyArray, Index, Last);
}

std::string PolylineBereichZuBlob(const TPolylineArray& PolylineArray, int32_t First, int32_t Last) {
    return Collection(
        First, Last,
        [&](int32_t i) {
            const TPolylineArrayLinie l = PolylineArray.GetLinie(i);
            return PolylineBlob(l.Anfang, l.Ende, PolylineArray.PunktArray(), PolylineArray.PunktTab());
        },
        [](int32_t) { return true; });
}

std::string PolylineGruppeZuBlob(const TPolylineArray& PolylineArray, int32_t Index, int32_t& Last) {
    Last = RunEnde(Index, PolylineArray.ArrayGr(), [&](int32_t i) { return PolylineArray.GetLinie(i).UserFlag; });
    // A run of one line is returned as a plain polyline.
    if (Last == Index) {
        const TPolylineArrayLinie l = PolylineArray.GetLinie(Index);
        return PolylineBlob(l.Anfang, l.Ende, PolylineArray.PunktArray(), PolylineArray.PunktTab());
    }
    return PolylineBereichZuBlob(PolylineArray, Index, Last);
}

} // namespace qz
