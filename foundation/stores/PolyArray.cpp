/*
 * Implements the area store, in which each record is a ring stored as a run in PunktTab. An outer
 * ring's positive LochIndex names its first hole, each hole names the next as a negative
 * LochIndex, and the chain ends at 0 or kLochEnde. Ring passes work on PunktTab ranges (signed
 * area with arcs, orientation, rotation, vertex removal), while whole-store passes net holes out
 * of areas, attach unassigned holes and merge or sort by UserFlag. Point tests use a winding sum
 * per ring. Window searches start at a position that SucheMinMax sets and then scan the X index
 * lazily, so SucheMinMax must come first.
 */
#include "foundation/stores/PolyArray.h"

#include "foundation/coords/Koordinatensystem.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/stores/StrukturEintraege.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qz {

namespace {

// A malformed hole chain (a cycle) must not hang a walk: no chain is longer than
// the store.
constexpr int32_t kLochEnde = cLetztesLoch;

Punkt AlsPunkt(const TPunktArrayPunkt& p) {
    return {p.Rechts, p.Hoch};
}

void ErweitereBox(TPolyArrayPoly& box, const TPolyArrayPoly& mit) {
    box.RechtsMin = std::min(box.RechtsMin, mit.RechtsMin);
    box.HochMin = std::min(box.HochMin, mit.HochMin);
    box.RechtsMax = std::max(box.RechtsMax, mit.RechtsMax);
    box.HochMax = std::max(box.HochMax, mit.HochMax);
}

// Both ends of each segment lie strictly on opposite sides of the other.
bool KreuzenSich(Punkt a1, Punkt a2, Punkt b1, Punkt b2) {
    // A zero cross product means an endpoint is collinear or touching, which counts as no
    // crossing.
    return Kreuzprodukt(a1, a2, b1) * Kreuzprodukt(a1, a2, b2) < 0.0 &&
           Kreuzprodukt(b1, b2, a1) * Kreuzprodukt(b1, b2, a2) < 0.0;
}

} // namespace

// ElementSize is not used; the record size comes from TPolyArrayPoly. Ringe is true, so boxes
// leave out the closing vertex.
TPolyArray::TPolyArray(int32_t /*ElementSize*/, int32_t BlockSize) : TLaufArray(BlockSize, /*Ringe=*/true) {}

TPolyArray::~TPolyArray() = default;

// f returns false to stop early. The walk also stops at a hole whose LochIndex is not negative or
// is at or below kLochEnde, and after at most FArrayGr holes. Example: LochIndex 7, hole 7 has -9,
// hole 9 has 0: f runs for 7, then 9.
template <class F> void TPolyArray::FuerLoecher(const TPolyArrayPoly& Poly, F f) const {
    if (Poly.LochIndex <= 0) return;
    int32_t loch = Poly.LochIndex;
    for (int32_t schritte = 0; schritte < FArrayGr; ++schritte) {
        const TPolyArrayPoly l = GetPoly(loch);
        if (!f(loch, l)) return;
        if (l.LochIndex >= 0 || l.LochIndex <= kLochEnde) return;
        loch = -l.LochIndex;
    }
}

// --- geometry of one ring -----------------------------------------------------

// Shoelace sum relative to the first vertex (whose own term is then zero), with each
// arc's chord corrected by its circular segment: positive arcs add, negative ones
// subtract, and an arc of more than half a circle brings its centre into the sum.
double TPolyArray::BerechneFlaecheDrehung(int32_t Anfang, int32_t Ende, bool DoKreisbogen) const {
    // An empty range, where Ende is below Anfang, gives an empty span.
    const auto tab = Anfang <= Ende ? FPunktTab.Bereich<TPunktTabEintrag>(Anfang, Ende)
                                    : std::span<const TPunktTabEintrag>{};
    const auto punkte = FPunktArray->DatenArray().AlleSaetze<TPunktArrayPunkt>();
    const TPunktArrayPunkt erster = tab.empty() ? PunktVon(Anfang) : punkte[tab[0].PunktIndex];
    const double x0 = erster.Rechts, y0 = erster.Hoch;
    // The arc path runs only when arcs are wanted, an arc table exists and at least one vertex
    // carries an arc mark.
    const bool mitBoegen =
        DoKreisbogen && FBogenTab &&
        std::any_of(tab.begin(), tab.end(), [](const TPunktTabEintrag& v) { return v.BogenIndex != 0; });
    if (!mitBoegen) {
        // The same sum as below in the same order, without the arc steps.
        double S = 0.0, xVor = 0.0, yVor = 0.0, yVorVor = 0.0;
        for (std::size_t i = 0; i < tab.size(); ++i) {
            const TPunktArrayPunkt& p = punkte[tab[i].PunktIndex];
            const double dx = p.Rechts - x0, dy = p.Hoch - y0;
            // This sums (y_i - y_{i-2}) * x_{i-1}, which is twice the signed area. Example: square
            // (0,0),(1,0),(1,1),(0,1),(0,0) gives 1 + 1 + 0 = 2, so the area is +1. In this order
            // the ring winds counterclockwise on Rechts/Hoch axes, and the sign is positive.
            if (i >= 2) S += (dy - yVorVor) * xVor;
            xVor = dx;
            yVorVor = yVor;
            yVor = dy;
        }
        const double A = std::fabs(S / 2.0);
        return S < 0.0 ? -A : A;
    }
    double S = 0.0, Apos = 0.0, Aneg = 0.0;
    // c starts at 1, so terms begin with the third step, as with i >= 2 above.
    int c = 1;
    double xVor = 0.0, yVor = 0.0, yVorVor = 0.0;
    auto schritt = [&](double dx, double dy) {
        if (c > 2) S += (dy - yVorVor) * xVor;
        xVor = dx;
        yVorVor = yVor;
        yVor = dy;
        ++c;
    };
    for (int32_t k = Anfang; k <= Ende; ++k) {
        const TPunktTabEintrag& v = tab[std::size_t(k - Anfang)];
        const TPunktArrayPunkt& p = punkte[v.PunktIndex];
        const double dx = p.Rechts - x0, dy = p.Hoch - y0;
        schritt(dx, dy);
        const int32_t b = v.BogenIndex;
        if (!DoKreisbogen || b == 0 || !FBogenTab) continue;
        // The loop below skips every further vertex carrying the same mark, so the arc runs from
        // its start vertex to the first vertex after its last mark; h is half that chord.
        const TBogenEintrag bogen = FBogenTab->Item<TBogenEintrag>(std::abs(b));
        while (k + 1 <= Ende && tab[std::size_t(k + 1 - Anfang)].BogenIndex == b) ++k;
        const TPunktArrayPunkt endPunkt = PunktVon(std::min(k + 1, Ende));
        const double h = Abstand({dx, dy}, {endPunkt.Rechts - x0, endPunkt.Hoch - y0}) / 2.0;
        const double r = bogen.Radius;
        // Central angle phi = 2 asin(h/r), capped at pi once the chord reaches the diameter;
        // GreaterThanPi takes the larger arc. For a smaller arc, F is the sector minus the
        // triangle: r = 2, h = 1 gives phi ≈ 1.047, F ≈ 2.094 - 1.732 = 0.362. For a larger arc,
        // the centre enters the sum as an extra vertex.
        double phi = h >= r ? std::numbers::pi : 2.0 * std::asin(h / r);
        if (bogen.GreaterThanPi) phi = 2.0 * std::numbers::pi - phi;
        double F = r * r * phi / 2.0;
        if (phi > std::numbers::pi) schritt(bogen.Rechts - x0, bogen.Hoch - y0);
        if (phi < std::numbers::pi && !GleichEpsilon(h, r)) F -= h * std::sqrt(r * r - h * h);
        // A negative mark means the ring runs the arc backwards, which flips the side its segment
        // falls on.
        int richtung = bogen.Richtung;
        if (b < 0) richtung = -richtung;
        (richtung > 0 ? Apos : Aneg) += F;
    }
    double A = std::fabs(S / 2.0);
    // The arc segments are combined with the chord sum so that the result keeps the sign of the
    // ring's winding.
    if (S < 0.0) return -(A + Aneg - Apos);
    return A - Aneg + Apos;
}

double TPolyArray::BerechneFlaeche(int32_t Anfang, int32_t Ende, bool DoKreisbogen) const {
    return std::fabs(BerechneFlaecheDrehung(Anfang, Ende, DoKreisbogen));
}

// A mark belongs to the segment that starts at its vertex, so after reversing, each mark must move
// to the new start vertex and be negated. Example: marks 5,5,0,0 on A,B,C,A; reversed A,C,B,A
// carry 0,-5,-5,0.
void TPolyArray::AendereDrehrichtung(int32_t Anfang, int32_t Ende, bool HatArc) {
    // A single vertex without arcs needs nothing.
    if (Ende < Anfang || (Ende == Anfang && !HatArc)) return;
    const auto ring = FPunktTab.Bereich<TPunktTabEintrag>(Anfang, Ende);
    std::reverse(ring.begin(), ring.end());
    if (!HatArc) return;
    // Each arc now starts at its former end vertex and runs the other way.
    int32_t uebertrag = 0;
    for (auto v = ring.rbegin(); v != ring.rend(); ++v) {
        const int32_t alt = v->BogenIndex;
        v->BogenIndex = uebertrag;
        uebertrag = -alt;
    }
}

void TPolyArray::SetzePolyRechtsdrehend(int32_t Anfang, int32_t Ende, bool HatArc) {
    // Rings with positive signed area are reversed, arcs counted; a ring with zero area is left as
    // it is.
    if (BerechneFlaecheDrehung(Anfang, Ende, true) > 0.0) AendereDrehrichtung(Anfang, Ende, HatArc);
}

void TPolyArray::SetzePolyLinksdrehend(int32_t Anfang, int32_t Ende, bool HatArc) {
    if (BerechneFlaecheDrehung(Anfang, Ende, true) < 0.0) AendereDrehrichtung(Anfang, Ende, HatArc);
}

double TPolyArray::Umfang(int32_t PolyIndex) const {
    const TPolyArrayPoly poly = GetPoly(PolyIndex);
    double summe = 0.0;
    // Straight segments only, so arcs count as their chords; the closing edge is included because
    // Ende repeats Anfang.
    for (int32_t k = poly.Anfang; k < poly.Ende; ++k)
        summe += Abstand(AlsPunkt(PunktVon(k)), AlsPunkt(PunktVon(k + 1)));
    return summe;
}

// Rotating by the ring's vertex count is no rotation, so Anzahl counts modulo it.
void TPolyArray::DrehePoly(int32_t Index, int32_t Anzahl) {
    TPolyArrayPoly poly = GetPoly(Index);
    const int32_t n = poly.Ende - poly.Anfang;
    // Example: a ring of 4 points (5 records) with Anzahl 6 rotates by 2. Zero, negative and
    // whole-turn counts do nothing.
    if (Anzahl <= 0 || n <= 0 || Anzahl % n == 0) return;
    Anzahl %= n;
    // The rotated ring is appended at the end of PunktTab; the old range stays in the table and is
    // no longer used.
    const int32_t neuAnfang = FPunktTab.NumItems() + 1;
    for (int32_t k = poly.Anfang + Anzahl; k < poly.Ende; ++k) {
        const TPunktTabEintrag v = GetPunktTab(k);
        FPunktTab.Insert(&v);
    }
    for (int32_t k = poly.Anfang; k < poly.Anfang + Anzahl; ++k) {
        const TPunktTabEintrag v = GetPunktTab(k);
        FPunktTab.Insert(&v);
    }
    // The new closing record repeats the new first vertex and is straight. Example: A B C D A
    // rotated by 1 becomes B C D A B.
    TPunktTabEintrag schluss = GetPunktTab(neuAnfang);
    schluss.BogenIndex = 0;
    FPunktTab.Insert(&schluss);
    poly.Anfang = neuAnfang;
    poly.Ende = FPunktTab.NumItems();
    FDatenArray.SetItem(&poly, Index);
}

bool TPolyArray::EntferneLeereBoegen(int32_t Anfang, int32_t Ende) {
    bool geaendert = false;
    int32_t laufAnfang = Anfang;
    // Runs of equal marks are tracked from laufAnfang. A non-zero run only one record long is made
    // straight. Example: marks 0,4,0 become 0,0,0. The run that reaches Ende is never checked.
    for (int32_t k = Anfang + 1; k <= Ende; ++k) {
        TPunktTabEintrag start = GetPunktTab(laufAnfang);
        if (GetPunktTab(k).BogenIndex == start.BogenIndex) continue;
        if (k - laufAnfang == 1 && start.BogenIndex != 0) {
            start.BogenIndex = 0;
            FPunktTab.SetItem(&start, laufAnfang);
            geaendert = true;
        }
        laufAnfang = k;
    }
    return geaendert;
}

bool TPolyArray::ReduziereBoegen(int32_t PolyIndex) {
    TPolyArrayPoly poly = GetPoly(PolyIndex);
    // HatArc is recomputed and stored only when a mark changed; otherwise the stored flag is
    // returned.
    if (EntferneLeereBoegen(poly.Anfang, poly.Ende)) {
        poly.HatArc = false;
        for (int32_t k = poly.Anfang; k <= poly.Ende && !poly.HatArc; ++k)
            poly.HatArc = GetPunktTab(k).BogenIndex != 0;
        FDatenArray.SetItem(&poly, PolyIndex);
    }
    return poly.HatArc;
}

// --- whole parts ----------------------------------------------------------------

void TPolyArray::SetzeFlaeche(bool DoKreisbogen) {
    // The first pass must finish before holes are subtracted, because a hole may come after its
    // outer ring. Example: outer ring 100 with holes 10 and 5 ends at 85.
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        TPolyArrayPoly poly = GetPoly(i);
        poly.Flaeche = BerechneFlaeche(poly.Anfang, poly.Ende, DoKreisbogen);
        FDatenArray.SetItem(&poly, i);
    }
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        TPolyArrayPoly poly = GetPoly(i);
        if (poly.LochIndex <= 0) continue;
        FuerLoecher(poly, [&](int32_t, const TPolyArrayPoly& loch) {
            poly.Flaeche -= loch.Flaeche;
            return true;
        });
        FDatenArray.SetItem(&poly, i);
    }
}

void TPolyArray::SetzeFlaecheNurObjekt(int32_t PolyIndex) {
    TPolyArrayPoly poly = GetPoly(PolyIndex);
    poly.Flaeche = BerechneFlaeche(poly.Anfang, poly.Ende, true);
    FDatenArray.SetItem(&poly, PolyIndex);
}

void TPolyArray::BereinigeHoles() {
    // Suche reads the X index, so it must exist.
    if (!FSpatialIndex) BuildSpatialIndex();
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        TPolyArrayPoly loch = GetPoly(i);
        // Only holes with the chain-end mark and no mother yet are placed; the second vertex is
        // tried first, then the first one.
        if (loch.LochIndex != kLochEnde || loch.MutterIndex != -1) continue;
        const TPunktArrayPunkt zweiter = PunktVon(loch.Anfang + 1);
        int32_t m = Suche(zweiter.Rechts, zweiter.Hoch, true);
        if (m == -1) {
            const TPunktArrayPunkt erster = PunktVon(loch.Anfang);
            m = Suche(erster.Rechts, erster.Hoch, true);
        }
        // Both test vertices may lie on the shell (a hole touching it); the midpoints of
        // the hole's edges then decide, so such a hole is not silently left unassigned.
        for (int32_t k = loch.Anfang; m == -1 && k < loch.Ende; ++k) {
            const TPunktArrayPunkt a = PunktVon(k), b = PunktVon(k + 1);
            m = Suche((a.Rechts + b.Rechts) / 2.0, (a.Hoch + b.Hoch) / 2.0, true);
        }
        // No ring contains the hole, so it stays unassigned.
        if (m <= 0) continue;
        loch.MutterIndex = m;
        FDatenArray.SetItem(&loch, i);
        TPolyArrayPoly mutter = GetPoly(m);
        mutter.Flaeche -= loch.Flaeche;
        FDatenArray.SetItem(&mutter, m);
        // Append the hole at the end of the mother's chain.
        int32_t ende = m;
        TPolyArrayPoly rec = mutter;
        // The walk goes to the end of the mother's chain, bounded by FArrayGr steps. A mother
        // without holes (0) gets +i; a last hole marked kLochEnde gets -i. Hole i keeps kLochEnde
        // and now ends the chain.
        for (int32_t schritte = 0; schritte < FArrayGr && rec.LochIndex != 0 && rec.LochIndex > kLochEnde;
             ++schritte) {
            ende = std::abs(rec.LochIndex);
            rec = GetPoly(ende);
        }
        if (rec.LochIndex == kLochEnde)
            rec.LochIndex = -i;
        else if (rec.LochIndex == 0)
            rec.LochIndex = i;
        else
            continue;
        FDatenArray.SetItem(&rec, ende);
    }
    // From here on, WaehleRing takes the first matching ring and SucheToleranz passes Toleranz as
    // MinAbstand.
    FIstBereinigt = true;
}

void TPolyArray::BereinigeCollection() {
    // Holes are skipped. Consecutive outer rings with equal UserFlag form a group whose first ring
    // takes the group's area and box, while the others get area 0. Example: flags 3,3,5 with areas
    // 10,20,7 become 30,0,7.
    int32_t flag = cRingOffen;
    int32_t erster = 0;
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        TPolyArrayPoly poly = GetPoly(i);
        if (poly.LochIndex < 0) continue;
        if (erster == 0 || poly.UserFlag != flag) {
            flag = poly.UserFlag;
            erster = i;
            continue;
        }
        TPolyArrayPoly kopf = GetPoly(erster);
        kopf.Flaeche += poly.Flaeche;
        ErweitereBox(kopf, poly);
        FDatenArray.SetItem(&kopf, erster);
        poly.Flaeche = 0.0;
        FDatenArray.SetItem(&poly, i);
    }
}

// A pass finds the first outer ring i with a later outer ring of smaller UserFlag and
// swaps the two. Rings before i can gain no smaller successor from that swap, so the
// next pass may go on at i instead of starting over, with the same outcome.
void TPolyArray::SortiereNachUserFlag() {
    for (int32_t i = 1; i < FArrayGr; ++i) {
        for (;;) {
            const TPolyArrayPoly a = GetPoly(i);
            if (a.LochIndex < 0) break;
            int32_t j = i + 1;
            for (; j <= FArrayGr; ++j) {
                const TPolyArrayPoly b = GetPoly(j);
                if (b.LochIndex >= 0 && b.UserFlag < a.UserFlag) break;
            }
            if (j > FArrayGr) break;
            TauschePoly(i, j);
        }
    }
    // Rings have changed positions, so the X index is rebuilt over the new order.
    BuildSpatialIndex();
}

// Holes keep their positions, so the chain links stay valid; only the MutterIndex of each moved
// outer ring's holes is set to that ring's new position.
void TPolyArray::TauschePoly(int32_t a, int32_t b) {
    const TPolyArrayPoly pa = GetPoly(a);
    const TPolyArrayPoly pb = GetPoly(b);
    FDatenArray.SetItem(&pb, a);
    FDatenArray.SetItem(&pa, b);
    for (const auto& [poly, index] : {std::pair{pa, b}, std::pair{pb, a}}) {
        const int32_t mutter = index; // clang 14 cannot capture a structured binding
        FuerLoecher(poly, [&](int32_t loch, TPolyArrayPoly l) {
            l.MutterIndex = mutter;
            FDatenArray.SetItem(&l, loch);
            return true;
        });
    }
}

int32_t TPolyArray::Anzahl_Punkte(int32_t Index) const {
    const TPolyArrayPoly poly = GetPoly(Index);
    // Ende - Anfang leaves out the closing record. Example: a square (5 records) with a triangular
    // hole (4 records) gives 4 + 3 = 7.
    int32_t n = poly.Ende - poly.Anfang;
    FuerLoecher(poly, [&](int32_t, const TPolyArrayPoly& loch) {
        n += loch.Ende - loch.Anfang;
        return true;
    });
    return n;
}

int32_t TPolyArray::Anzahl_PunkteUserFlag(int32_t Index) const {
    int32_t n = Anzahl_Punkte(Index);
    const int32_t flag = GetPoly(Index).UserFlag;
    // With a positive flag, the outer rings directly following with the same flag add their
    // points; the first record with another flag ends the group.
    if (flag <= 0) return n;
    for (int32_t j = Index + 1; j <= FArrayGr; ++j) {
        const TPolyArrayPoly poly = GetPoly(j);
        if (poly.UserFlag != flag) break;
        if (poly.LochIndex >= 0) n += Anzahl_Punkte(j);
    }
    return n;
}

int32_t TPolyArray::Anzahl_Elemente(int32_t Index) const {
    // The ring itself plus one per hole in its chain.
    int32_t n = 1;
    FuerLoecher(GetPoly(Index), [&](int32_t, const TPolyArrayPoly&) {
        ++n;
        return true;
    });
    return n;
}

int32_t TPolyArray::Anzahl_ElementeUserFlag(int32_t Index) const {
    const int32_t flag = GetPoly(Index).UserFlag;
    // With a positive flag, this counts the consecutive records from Index that share the flag,
    // whatever their kind.
    if (flag <= 0) return Anzahl_Elemente(Index);
    int32_t n = 1;
    while (Index + n <= FArrayGr && GetPoly(Index + n).UserFlag == flag) ++n;
    return n;
}

// --- vertex removal -----------------------------------------------------------------

void TPolyArray::SetzeGeomMod(int32_t PolyIndex) {
    TPolyArrayPoly poly = GetPoly(PolyIndex);
    poly.GeomMod = true;
    FDatenArray.SetItem(&poly, PolyIndex);
}

void TPolyArray::PunktEntfernen(int32_t PolyIndex, int32_t PktIndex) {
    TPolyArrayPoly poly = GetPoly(PolyIndex);
    // Later records of the ring move down one place. Example: A B C D A with A removed first
    // becomes B C D A, then the closing record becomes B, giving B C D B.
    for (int32_t k = PktIndex; k < poly.Ende; ++k) {
        const TPunktTabEintrag v = GetPunktTab(k + 1);
        FPunktTab.SetItem(&v, k);
    }
    --poly.Ende;
    if (PktIndex == poly.Anfang) {
        TPunktTabEintrag schluss = GetPunktTab(poly.Anfang);
        schluss.BogenIndex = 0;
        FPunktTab.SetItem(&schluss, poly.Ende);
    }
    poly.GeomMod = true;
    FDatenArray.SetItem(&poly, PolyIndex);
    // A hole's mother and neighbouring rings with the same flag are marked changed too.
    if (poly.MutterIndex > 0 && poly.MutterIndex <= FArrayGr) SetzeGeomMod(poly.MutterIndex);
    if (poly.UserFlag >= 0) {
        if (PolyIndex < FArrayGr && GetPoly(PolyIndex + 1).UserFlag == poly.UserFlag)
            SetzeGeomMod(PolyIndex + 1);
        if (PolyIndex > 1 && GetPoly(PolyIndex - 1).UserFlag == poly.UserFlag) SetzeGeomMod(PolyIndex - 1);
    }
}

// A ring keeps at least four vertex records (three points and the closing one).
int32_t TPolyArray::EntfernePunkteOhneKnick(int32_t Index, double MaxKnick) {
    int32_t anzahl = 0;
    for (;;) {
        // The ring is re-read on each round, because each removal shifts its vertices.
        const TPolyArrayPoly poly = GetPoly(Index);
        if (poly.Ende - poly.Anfang <= 3) return anzahl;
        // The first vertex's predecessor is Ende - 1, since Ende repeats it. A vertex whose
        // distance from the line through its neighbours is at most MaxKnick is removed, one per
        // round, until none is left or three points remain.
        Punkt p1 = AlsPunkt(PunktVon(poly.Ende - 1));
        Punkt p2 = AlsPunkt(PunktVon(poly.Anfang));
        int32_t gefunden = 0;
        for (int32_t j = poly.Anfang; j < poly.Ende && gefunden == 0; ++j) {
            const Punkt p3 = AlsPunkt(PunktVon(j + 1));
            if (AbstandPunktLinie(p2, p1, p3) <= MaxKnick) gefunden = j;
            p1 = p2;
            p2 = p3;
        }
        if (gefunden == 0) return anzahl;
        ++anzahl;
        PunktEntfernen(Index, gefunden);
    }
}

int32_t TPolyArray::EntfernePunkteMitStrukturBit(int32_t PolyIndex) {
    int32_t anzahl = 0;
    for (;;) {
        const TPolyArrayPoly poly = GetPoly(PolyIndex);
        if (poly.Ende - poly.Anfang <= 3) return anzahl;
        int32_t gefunden = 0;
        for (int32_t j = poly.Anfang; j < poly.Ende && gefunden == 0; ++j)
            if (IstBitGesetzt(PunktVon(j).StrukturBits, 4)) gefunden = j;
        if (gefunden == 0) return anzahl;
        ++anzahl;
        PunktEntfernen(PolyIndex, gefunden);
    }
}

int32_t TPolyArray::EntfernePunkteOhneKnickStruktur() {
    int32_t summe = 0;
    for (int32_t i = 1; i <= FArrayGr; ++i)
        if (GetPoly(i).LochIndex >= kLochEnde) summe += EntfernePunkteMitStrukturBit(i);
    return summe;
}

// --- point queries ------------------------------------------------------------------

// Winding sum of the direction angles seen from the test point, with an early
// answer when the point is within MinAbstand of a vertex or of an edge it faces.
int32_t TPolyArray::PruefeRing(double Rechts, double Hoch, double MinAbstand, int32_t PolyIndex,
                               int32_t& PartIndex, int32_t& PktIndex) const {
    // Each edge step adds the change in direction angle from the test point, folded into -180 to
    // 180. Example: 350 to 10 gives +20, and 10 to 350 gives -20. A full turn means inside.
    const TPolyArrayPoly poly = GetPoly(PolyIndex);
    const Punkt t{Rechts, Hoch};
    Punkt p = AlsPunkt(PunktVon(poly.Anfang));
    double w = Richtungswinkel(t, p);
    double summe = 0.0;
    for (int32_t i = poly.Anfang + 1; i <= poly.Ende; ++i) {
        const Punkt q = AlsPunkt(PunktVon(i));
        // A vertex within MinAbstand puts the point on the boundary, reported as the positive
        // vertex index. The first vertex is tested as the closing one.
        if (Abstand(t, q) <= MinAbstand) {
            PktIndex = i;
            PartIndex = PolyIndex;
            return cAufRand;
        }
        const double w2 = Richtungswinkel(t, q);
        double d;
        if (w2 >= w) {
            d = w2 - w;
            if (d > 180.0) d = -(w + 360.0 - w2);
        } else {
            d = w2 + 360.0 - w;
            if (d > 180.0) d = w2 - w;
        }
        summe += d;
        // A step above 90 degrees means the point faces the edge; an edge within MinAbstand is
        // reported as the negative index of its end vertex.
        if (std::fabs(d) > 90.0 && AbstandPunktLinie(t, p, q) <= MinAbstand) {
            PktIndex = -i;
            PartIndex = PolyIndex;
            return cAufRand;
        }
        p = q;
        w = w2;
    }
    // The rounded sum is 0 outside and about ±360 inside.
    return std::lround(summe) == 0 ? cAusserhalb : cInnerhalb;
}

int32_t TPolyArray::InnerhalbPruefen(double Rechts, double Hoch, double MinAbstand, int32_t PolyIndex,
                                     bool CanTouchHole, int32_t& PartIndex, int32_t& PktIndex) const {
    // A zero distance would miss points lying exactly on an edge, so Epsilon is used instead.
    if (MinAbstand == 0.0) MinAbstand = Epsilon;
    const int32_t aussen = PruefeRing(Rechts, Hoch, MinAbstand, PolyIndex, PartIndex, PktIndex);
    const TPolyArrayPoly poly = GetPoly(PolyIndex);
    // A point inside a hole is outside the area; on a hole's boundary it counts as on the boundary
    // unless CanTouchHole keeps it inside. The first hole that decides ends the walk, and
    // PartIndex and PktIndex then name that hole.
    if (aussen != cInnerhalb || poly.LochIndex <= 0) return aussen;
    int32_t ergebnis = cInnerhalb;
    FuerLoecher(poly, [&](int32_t loch, const TPolyArrayPoly&) {
        const int32_t r = PruefeRing(Rechts, Hoch, MinAbstand, loch, PartIndex, PktIndex);
        if (r == cInnerhalb)
            ergebnis = cAusserhalb;
        else if (r == cAufRand && !CanTouchHole)
            ergebnis = cAufRand;
        return ergebnis == cInnerhalb;
    });
    return ergebnis;
}

int32_t TPolyArray::Innerhalb(double Rechts, double Hoch, double MinAbstand, int32_t PolyIndex,
                              bool CanTouchHole) const {
    int32_t part = 0, pkt = 0;
    return InnerhalbPruefen(Rechts, Hoch, MinAbstand, PolyIndex, CanTouchHole, part, pkt);
}

bool TPolyArray::IstAufLinie(double Rechts, double Hoch, double MinAbstand, int32_t PolyIndex,
                             int32_t& PartIndex, int32_t& PktIndex) const {
    return InnerhalbPruefen(Rechts, Hoch, MinAbstand, PolyIndex, true, PartIndex, PktIndex) == cAufRand;
}

// --- window search --------------------------------------------------------------------

void TPolyArray::SucheMinMax(double Rechts, double Hoch, double Toleranz) {
    // Records with RechtsMax below x minus the tolerance cannot contain x, so the scan starts at
    // that key. A result at or below 0 is taken as the negated start position. An exact hit backs
    // up over equal keys, so every record with exactly that key is scanned.
    LoescheErgebnisArray();
    const double key = Toleranz > 0.0 ? Rechts - Toleranz : Rechts;
    const int32_t r = FRechtsIndexArray.SucheDouble(key, false, 0.0);
    if (r <= 0) {
        SuchPos = -r;
    } else {
        int32_t p = r;
        while (p >= 1 && FRechtsIndexArray.Item<TDoubleIndexRecord>(p).Key == key) --p;
        SuchPos = std::max(p, 1);
    }
    SuchRechts = Rechts;
    SuchHoch = Hoch;
    SuchToleranz = Toleranz;
}

int32_t TPolyArray::ScanneErgebnis(int32_t pos, bool NichtAussen) {
    const double x = SuchRechts, y = SuchHoch, t = SuchToleranz;
    // Results persist between calls, so asking for a later position continues the scan from
    // SuchPos. A position beyond all matches returns 0.
    while (ErgebnisAnzahl() < pos && SuchPos <= FRechtsIndexArray.NumItems()) {
        const int32_t index = FRechtsIndexArray.Item<TDoubleIndexRecord>(SuchPos).Index;
        ++SuchPos;
        const TPolyArrayPoly p = GetPoly(index);
        bool aufnehmen;
        // NichtAussen accepts any record whose closed box holds the point. Otherwise only records
        // with LochIndex above cRingOffen are accepted, when the point is strictly inside their
        // box or inside the box widened by the tolerance.
        if (NichtAussen) {
            aufnehmen = p.RechtsMin <= x && x <= p.RechtsMax && p.HochMin <= y && y <= p.HochMax;
        } else {
            const bool flaeche = p.LochIndex > cRingOffen;
            aufnehmen = flaeche && ((p.RechtsMin < x && x < p.RechtsMax && p.HochMin < y && y < p.HochMax) ||
                                    (t > 0.0 && p.RechtsMin - t < x && x < p.RechtsMax + t &&
                                     p.HochMin - t < y && y < p.HochMax + t));
        }
        if (aufnehmen) InsertErgebnisItem(index);
    }
    return ErgebnisAnzahl() >= pos ? TStrukturArray::GetErgebnisItem(pos) : 0;
}

// The scan is lazy: it runs only as far as the results asked for.
int32_t TPolyArray::GetErgebnisItem(int32_t pos) const {
    // The lazy scan advances SuchPos and fills the result list, so the const entry point casts
    // const away.
    return const_cast<TPolyArray*>(this)->ScanneErgebnis(pos, false);
}

int32_t TPolyArray::GetErgebnisItemNichtAussen(int32_t pos) {
    return ScanneErgebnis(pos, true);
}

// The outer ring among the window's results that Trifft accepts: once holes are linked
// the first one (its holes exclude the point), before that the smallest one, so that of
// nested rings the innermost wins.
template <class Trifft> int32_t TPolyArray::WaehleRing(bool NichtAussen, Trifft trifft) {
    int32_t best = -1;
    double bestFlaeche = 0.0;
    for (int32_t pos = 1;; ++pos) {
        const int32_t c = NichtAussen ? GetErgebnisItemNichtAussen(pos) : GetErgebnisItem(pos);
        if (c == 0) return best;
        const TPolyArrayPoly poly = GetPoly(c);
        // Holes linked into a chain are never chosen themselves.
        if (poly.LochIndex < 0) continue;
        if (FIstBereinigt) {
            if (trifft(c)) return c;
        } else if ((best == -1 || poly.Flaeche < bestFlaeche) && trifft(c)) {
            best = c;
            bestFlaeche = poly.Flaeche;
        }
    }
}

int32_t TPolyArray::Suche(double Rechts, double Hoch, bool CanTouchHole) {
    SucheMinMax(Rechts, Hoch, 0.0);
    // -1 when no outer ring contains the point.
    return WaehleRing(false,
                      [&](int32_t c) { return Innerhalb(Rechts, Hoch, 0.0, c, CanTouchHole) == cInnerhalb; });
}

int32_t TPolyArray::SucheNichtAussen(double Rechts, double Hoch) {
    SucheMinMax(Rechts, Hoch, 0.0);
    // The closed-box scan and the on-boundary answer both count as a match.
    return WaehleRing(true, [&](int32_t c) { return Innerhalb(Rechts, Hoch, 0.0, c, false) != cAusserhalb; });
}

int32_t TPolyArray::SucheToleranz(double Rechts, double Hoch, double Toleranz) {
    SucheMinMax(Rechts, Hoch, Toleranz);
    // After cleanup, a point within Toleranz of an edge counts as on the boundary, not inside;
    // before it, MinAbstand 0 becomes Epsilon.
    const double minAbstand = FIstBereinigt ? Toleranz : 0.0;
    return WaehleRing(false,
                      [&](int32_t c) { return Innerhalb(Rechts, Hoch, minAbstand, c, false) == cInnerhalb; });
}

int32_t TPolyArray::SucheMitFehler(double Rechts, double Hoch, bool CanTouchHole) {
    // Works only after BereinigeHoles; before that it always returns -1.
    if (!FIstBereinigt) return -1;
    SucheMinMax(Rechts, Hoch, 0.0);
    for (int32_t pos = 1;; ++pos) {
        const int32_t c = GetErgebnisItem(pos);
        if (c == 0) return -1;
        const int32_t loch = GetPoly(c).LochIndex;
        // A ring counts when its LochIndex is not negative or is at or below cRingOffen.
        if ((loch >= 0 || loch <= cRingOffen) && Innerhalb(Rechts, Hoch, 0.0, c, CanTouchHole) == cInnerhalb)
            return c;
    }
}

// --- interior points --------------------------------------------------------------------

bool TPolyArray::FindeZentrum(int32_t PolyIndex, double MinAbstand, double& ZentrumRechts,
                              double& ZentrumHoch, const TFuncCheckPoint& FuncCheckPoint,
                              double Offset) const {
    // In raster mode the grid search is used and FuncCheckPoint and Offset are not used.
    if (FZentrumSuche == TZentrumSuche::Raster)
        return FindeZentrumGitter(PolyIndex, MinAbstand, ZentrumRechts, ZentrumHoch);
    try {
        const TPolyArrayPoly poly = GetPoly(PolyIndex);
        const double s = Offset * 1.2;
        const Vektor verschiebungen[] = {{s, -s}, {-s, s}, {s, s}, {-s, -s},
                                         {0, s},  {0, -s}, {s, 0}, {-s, 0}};
        // The candidate is written to the outputs before testing, so after false they hold the
        // last point tried.
        auto nimm = [&](Punkt c) {
            ZentrumRechts = c.Rechts;
            ZentrumHoch = c.Hoch;
            return Innerhalb(c.Rechts, c.Hoch, MinAbstand, PolyIndex, false) == cInnerhalb;
        };
        for (int32_t i = poly.Anfang + 1; i <= poly.Ende; ++i) {
            const Punkt p = AlsPunkt(PunktVon(i - 1));
            const Punkt q = AlsPunkt(PunktVon(i));
            const Vektor halb{(q.Rechts - p.Rechts) / 2.0, (q.Hoch - p.Hoch) / 2.0};
            // The candidate is each edge's midpoint pushed 1.1 MinAbstand perpendicular to the
            // edge, by rotating half the edge vector 270 degrees.
            const Vektor normale = SkaliereVektor(DreheVektor(halb, Grad(270.0)), 1.1 * MinAbstand);
            const Punkt c = p + halb + normale;
            if (!nimm(c)) continue;
            // Without a checker, the first inside candidate wins; otherwise the eight points
            // shifted by 1.2 Offset must pass both tests.
            if (!FuncCheckPoint || FuncCheckPoint(c.Rechts, c.Hoch)) return true;
            for (const Vektor& v : verschiebungen)
                if (nimm(c + v) && FuncCheckPoint(ZentrumRechts, ZentrumHoch)) return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool TPolyArray::FindeZentrumOptimal(int32_t PolyIndex, int32_t MaxTeiler, double MinAbstand,
                                     double& ZentrumRechts, double& ZentrumHoch,
                                     const TFuncCheckPoint& FuncCheckPoint, double Offset) const {
    try {
        // Example: MinAbstand 2 rejects any ring with area below 12; otherwise the grids start at
        // n = 2.
        if (6.0 * MinAbstand > GetPoly(PolyIndex).Flaeche) return false;
        return FindeZentrumRaster(PolyIndex, 2, MaxTeiler, MinAbstand, ZentrumRechts, ZentrumHoch,
                                  FuncCheckPoint, Offset);
    } catch (...) {
        return false;
    }
}

// Grids of n x n cells over the ring's box, n = 2, 4, ... while n <= 50; the inner grid
// nodes are tried row by row, so n = 2 tries the box's centre first. The first node
// inside the ring at MinAbstand is the answer.
bool TPolyArray::FindeZentrumGitter(int32_t PolyIndex, double MinAbstand, double& ZentrumRechts,
                                    double& ZentrumHoch) const {
    try {
        const TPolyArrayPoly poly = GetPoly(PolyIndex);
        const double breite = poly.RechtsMax - poly.RechtsMin;
        const double hoehe = poly.HochMax - poly.HochMin;
        // An empty, flat or non-finite box would give zero or invalid steps.
        if (!(breite > 0.0) || !(hoehe > 0.0) || !std::isfinite(breite) || !std::isfinite(hoehe))
            return false;
        // n = 2 gives one node, the box centre; n = 4 gives 9 nodes; at most 25 grids are tried.
        for (int32_t n = 2; n <= 50; n += 2) {
            const double sx = breite / n;
            const double sy = hoehe / n;
            for (int32_t i = 1; i < n; ++i) {
                const double x = poly.RechtsMin + sx * i;
                for (int32_t k = 1; k < n; ++k) {
                    const double y = poly.HochMin + sy * k;
                    ZentrumRechts = x;
                    ZentrumHoch = y;
                    if (Innerhalb(x, y, MinAbstand, PolyIndex, false) == cInnerhalb) return true;
                }
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

// Grids of n x n cells over the ring's box, n = 2, 3, ... up to 50; then one last
// attempt at the step MinAbstand. That step is widened so that neither axis has more
// than kMaxLinien grid lines: at MinAbstand a large ring would mean billions of
// point-in-ring tests.
bool TPolyArray::FindeZentrumRaster(int32_t PolyIndex, int32_t n, int32_t MaxTeiler, double MinAbstand,
                                    double& ZentrumRechts, double& ZentrumHoch,
                                    const TFuncCheckPoint& FuncCheckPoint, double Offset) const {
    constexpr double kMaxLinien = 256.0;
    const TPolyArrayPoly poly = GetPoly(PolyIndex);
    const double breite = poly.RechtsMax - poly.RechtsMin;
    const double hoehe = poly.HochMax - poly.HochMin;
    auto innen = [&](double x, double y) {
        return Innerhalb(x, y, MinAbstand, PolyIndex, false) == cInnerhalb;
    };
    auto treffer = [&](double x, double y) {
        ZentrumRechts = x;
        ZentrumHoch = y;
        return true;
    };
    const Vektor verschiebungen[] = {{0, Offset}, {0, -Offset}, {Offset, 0}, {-Offset, 0}};
    for (;; ++n) {
        double sx = breite / n;
        double sy = hoehe / n;
        // This stops when n passes a positive MaxTeiler or a cell, measured before any widening,
        // is narrower than MinAbstand.
        if ((MaxTeiler > 0 && n > MaxTeiler) || sx < MinAbstand || sy < MinAbstand) return false;
        const bool letzter = n > 50;
        if (letzter) {
            // Example: a width of 10000 and MinAbstand 1 give a step of max(1, 39.06) = 39.06,
            // about 256 lines.
            sx = std::max(MinAbstand, breite / kMaxLinien);
            sy = std::max(MinAbstand, hoehe / kMaxLinien);
        }
        if (!(sx > 0.0) || !(sy > 0.0)) return false;
        // Nodes start one step plus MinAbstand in from the lower-left corner and stay below the
        // upper box edges.
        for (double x = poly.RechtsMin + sx + MinAbstand; x < poly.RechtsMax; x += sx) {
            for (double y = poly.HochMin + sy + MinAbstand; y < poly.HochMax; y += sy) {
                if (!innen(x, y)) continue;
                if (!FuncCheckPoint || FuncCheckPoint(x, y)) return treffer(x, y);
                // Only a node the checker rejected is shifted by Offset along the four axis
                // directions.
                for (const Vektor& v : verschiebungen)
                    if (innen(x + v.dX, y + v.dY) && FuncCheckPoint(x + v.dX, y + v.dY))
                        return treffer(x + v.dX, y + v.dY);
            }
        }
        if (letzter) return false;
    }
}

// --- crossings --------------------------------------------------------------------------

bool TPolyArray::SucheRingSchnittpunkt(int32_t Anfang, int32_t Ende, double Rechts1, double Hoch1,
                                       double Rechts2, double Hoch2, double& Rechts, double& Hoch,
                                       double& Beste) const {
    // Only proper crossings of the segment p1 to p2 with an edge count. Beste carries the nearest
    // distance across calls, and a hit overwrites Rechts and Hoch only when it is closer to p1.
    const Punkt p1{Rechts1, Hoch1}, p2{Rechts2, Hoch2};
    bool gefunden = false;
    for (int32_t k = Anfang; k < Ende; ++k) {
        const Punkt a = AlsPunkt(PunktVon(k));
        const Punkt b = AlsPunkt(PunktVon(k + 1));
        if (!KreuzenSich(p1, p2, a, b)) continue;
        const Schnitt s = Schnittpunkt({p1, p2 - p1}, {a, b - a});
        if (!s.Gefunden) continue;
        const double d = Abstand(p1, s.Ort);
        if (d < Beste) {
            Beste = d;
            Rechts = s.Ort.Rechts;
            Hoch = s.Ort.Hoch;
            gefunden = true;
        }
    }
    return gefunden;
}

bool TPolyArray::SucheSchnittpunkt(int32_t PolyIndex, double Rechts1, double Hoch1, double Rechts2,
                                   double Hoch2, double& Rechts, double& Hoch) const {
    // Any real crossing is closer than this start value; the shell and holes share it, so the
    // nearest crossing overall wins.
    double beste = 999999999999.99;
    const TPolyArrayPoly poly = GetPoly(PolyIndex);
    bool gefunden =
        SucheRingSchnittpunkt(poly.Anfang, poly.Ende, Rechts1, Hoch1, Rechts2, Hoch2, Rechts, Hoch, beste);
    FuerLoecher(poly, [&](int32_t, const TPolyArrayPoly& loch) {
        gefunden |= SucheRingSchnittpunkt(loch.Anfang, loch.Ende, Rechts1, Hoch1, Rechts2, Hoch2, Rechts,
                                          Hoch, beste);
        return true;
    });
    return gefunden;
}

bool TPolyArray::InnererSchnittpunkt(int32_t PolyIndex, double& Rechts, double& Hoch) const {
    const TPolyArrayPoly poly = GetPoly(PolyIndex);
    // Adjacent edges are skipped (j from i + 2), and so are pairs sharing a point index, which
    // also covers the first and closing edges. The first proper crossing is returned; touching
    // edges do not count.
    for (int32_t i = poly.Anfang; i <= poly.Ende - 3; ++i) {
        const TPunktTabEintrag a1 = GetPunktTab(i), a2 = GetPunktTab(i + 1);
        for (int32_t j = i + 2; j <= poly.Ende - 1; ++j) {
            const TPunktTabEintrag b1 = GetPunktTab(j), b2 = GetPunktTab(j + 1);
            if (a1.PunktIndex == b1.PunktIndex || a1.PunktIndex == b2.PunktIndex ||
                a2.PunktIndex == b1.PunktIndex || a2.PunktIndex == b2.PunktIndex)
                continue;
            const Punkt pa1 = AlsPunkt(FPunktArray->GetPunkt(a1.PunktIndex));
            const Punkt pa2 = AlsPunkt(FPunktArray->GetPunkt(a2.PunktIndex));
            const Punkt pb1 = AlsPunkt(FPunktArray->GetPunkt(b1.PunktIndex));
            const Punkt pb2 = AlsPunkt(FPunktArray->GetPunkt(b2.PunktIndex));
            if (!KreuzenSich(pa1, pa2, pb1, pb2)) continue;
            const Schnitt s = Schnittpunkt({pa1, pa2 - pa1}, {pb1, pb2 - pb1});
            if (!s.Gefunden) continue;
            Rechts = s.Ort.Rechts;
            Hoch = s.Ort.Hoch;
            return true;
        }
    }
    return false;
}

} // namespace qz
