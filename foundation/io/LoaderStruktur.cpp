/*
 * The shared insert path of every format reader. SafeArrayBytes holds a SAFEARRAY's data access
 * open for its lifetime, and TLoaderStruktur turns vertices, rings, polylines, arcs, texts and
 * collections into records in the stores bound by Attach. Each part is framed by BeginPoly/EndPoly
 * or BeginPolyline/EndPolyline, which pick FPunktTab and reset FPoly; points go in through
 * InsertPunkt, vertex records through InsertPunktTab, and segments into the network only when one
 * is attached. Open collections are a stack of GliedTab positions whose member counts and kinds
 * grow as members arrive. InsertBogen densifies arcs within FToleranzBogen and draws on a
 * per-geometry vertex budget that BeginneStruktur resets.
 */
#include "foundation/io/LoaderStruktur.h"

#include "foundation/geom/WinkelDrehen.h"
#include "foundation/network/VektorArray.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qz {

// A null array leaves FPsa null and FBytes empty. FPsa is set only after SafeArrayAccessData
// succeeds, so a throw here never leads to an unaccess of data that was not accessed.
SafeArrayBytes::SafeArrayBytes(SAFEARRAY* psa) {
    if (!psa) return;
    if (SafeArrayGetDim(psa) != 1 || SafeArrayGetElemsize(psa) != 1) throw Exception(cKeinByteArray);
    void* daten = nullptr;
    if (FAILED(SafeArrayAccessData(psa, &daten))) throw Exception(cKeinByteArray);
    FPsa = psa;
    // With an element size of 1, the first bound's element count is the byte count.
    FBytes = std::string_view(static_cast<const char*>(daten), psa->rgsabound[0].cElements);
}

SafeArrayBytes::~SafeArrayBytes() {
    if (FPsa) SafeArrayUnaccessData(FPsa);
}

TLoaderStruktur::TLoaderStruktur() = default;
TLoaderStruktur::~TLoaderStruktur() = default;

// Only pointers are kept. The dynamic_cast gives null when the point store is not an append-only
// store, and InsertPunkt then uses the virtual InsertItem.
void TLoaderStruktur::Attach(TGeometrieSpeicher& Speicher, TVektorArray* VektorArray) {
    FPunktArray = &Speicher.PunktArray;
    FPunkteOhneIndex = dynamic_cast<TPunktArrayohneIndex*>(FPunktArray);
    FPolyArray = &Speicher.PolyArray;
    FPolylineArray = &Speicher.PolylineArray;
    FBogenTab = &Speicher.BogenTab;
    FTextTab = &Speicher.TextTab;
    FOrientedPointTab = &Speicher.OrientedPointTab;
    FRasterTab = &Speicher.RasterTab;
    FGliedTab = &Speicher.GliedTab;
    FVektorArray = VektorArray;
}

void TLoaderStruktur::Load() {
    throw EAbstractError();
}
void TLoaderStruktur::LoadCurrentRecord(int32_t) {
    throw EAbstractError();
}
void TLoaderStruktur::LoadKey(int32_t) {
    throw EAbstractError();
}

// The point at r is already stored, and this use adds one to its counter. With FFoundPointTakesZ,
// a differing Z replaces the stored one. With snap checking, a stored position farther than
// FGrenzePunktGleich from the given one clears structure bit 0 and marks both the store and the
// part as modified. The caller then continues with the stored coordinates.
int32_t TLoaderStruktur::NimmGefundenenPunkt(int32_t r, double& Rechts, double& Hoch, double Z) {
    FPunktArray->ErhoeheZaehler(r, 1);
    TPunktArrayPunkt gefunden = FPunktArray->GetPunkt(r);
    if (FFoundPointTakesZ && gefunden.Z != Z) {
        gefunden.Z = Z;
        FPunktArray->SetItem(gefunden, r);
    }
    if (FCheckPunktSnap && Abstand({gefunden.Rechts, gefunden.Hoch}, {Rechts, Hoch}) > FGrenzePunktGleich) {
        FPunktArray->SetStrukturBit(r, 0);
        FPunktArray->SetDidSnap(true);
        FPoly.GeomMod = true;
    }
    Rechts = gefunden.Rechts;
    Hoch = gefunden.Hoch;
    return r;
}

// The vertex-table target is summed in 64 bits and clamped. For example, 2,147,483,000 records
// plus 1000 gives 2,147,483,647 rather than a negative size.
void TLoaderStruktur::ReserviereVertices(int32_t Anzahl) {
    if (FPunktArray) FPunktArray->Reserviere(Anzahl);
    if (FPunktTab)
        FPunktTab->Reserviere(int32_t(
            std::min<int64_t>(int64_t(FPunktTab->NumItems()) + Anzahl, std::numeric_limits<int32_t>::max())));
}

void TLoaderStruktur::InsertGeraden(const XYZM* Punkte, int32_t Anzahl) {
    PunktFolge folge(*this, Anzahl);
    for (int32_t i = 0; i < Anzahl; ++i) folge.Vertex(Punkte[i].X, Punkte[i].Y, Punkte[i].Z, Punkte[i].M);
}

void TLoaderStruktur::InsertSegment(int32_t Pkt1, int32_t Pkt2, int32_t BogenIndex) {
    if (!FVektorArray) return;
    TVektorArrayVektor vektor;
    vektor.Pkt1 = Pkt1;
    vektor.Pkt2 = Pkt2;
    vektor.BogenIndex = BogenIndex;
    vektor.Links = 0;
    vektor.Rechts = 0;
    vektor.StrukturFlag = 0;
    vektor.Zaehler = 1;
    vektor.UserFlag = FUserFlag;
    // Mode 0 appends the segment. Any other mode is narrowed to int8 for VektorEinbauen.
    if (FVektorEinfuegeArt == 0)
        FVektorArray->InsertVektor(vektor);
    else
        FVektorArray->VektorEinbauen(vektor, static_cast<int8_t>(FVektorEinfuegeArt));
}

void TLoaderStruktur::ErhoeheSegmentZaehler(int32_t Index) {
    if (!FVektorArray) return;
    TVektorArrayVektor vektor = FVektorArray->GetVektor(Index);
    // The counter saturates at 255, and the record is written back even at the cap.
    if (vektor.Zaehler < 255) ++vektor.Zaehler;
    FVektorArray->SetItem(vektor, Index);
}

void TLoaderStruktur::ZaehleOderFuegeSegmentEin(int32_t Von, int32_t Nach, int32_t BogenIndex) {
    if (!FVektorArray) return;
    // A result below 1 means not found. The reverse direction is tried as well, so A->B and B->A
    // share one segment.
    int32_t s = FVektorArray->SucheUnd(Von, Nach);
    if (s < 1) s = FVektorArray->SucheUnd(Nach, Von);
    if (s >= 1)
        ErhoeheSegmentZaehler(s);
    else
        InsertSegment(Von, Nach, BogenIndex);
}

void TLoaderStruktur::BeginPolyline() {
    // Inside a composite, the composite's FPoly and vertex table carry on, and no new part is
    // started.
    if (FIsComposite) return;
    FPunktTab = FPolylineArray ? &FPolylineArray->PunktTab() : nullptr;
    FPoly = TPolyArrayPoly{};
    // Anfang is the 1-based index the next vertex record will get.
    FPoly.Anfang = (FPunktTab ? FPunktTab->NumItems() : 0) + 1;
    FPoly.LochIndex = cLinieInCollection;
}

void TLoaderStruktur::EndPolyline() {
    // Ende is the last vertex record, so an empty part ends at Anfang - 1. For a composite member
    // only Ende moves, and nothing is inserted.
    FPoly.Ende = FPunktTab ? FPunktTab->NumItems() : 0;
    if (!FIsComposite) InsertPolyline();
}

void TLoaderStruktur::InsertPolyline() {
    if (!FPolylineArray) return;
    TPolylineArrayLinie linie;
    linie.Anfang = FPoly.Anfang;
    linie.Ende = FPoly.Ende;
    linie.Links = -1;
    linie.Rechts = -1;
    linie.RechtsMin = FPoly.RechtsMin;
    linie.HochMin = FPoly.HochMin;
    linie.RechtsMax = FPoly.RechtsMax;
    linie.HochMax = FPoly.HochMax;
    linie.HatArc = FPoly.HatArc;
    linie.GeomMod = FPoly.GeomMod;
    linie.UserFlag = FUserFlag;
    // The length is computed only when the polyline store has a point store to measure with.
    if (FPolylineArray->PunktArray())
        linie.Laenge = FPolylineArray->BerechneSegmentLaenge(linie.Anfang, linie.Ende);
    FPolylineArray->InsertItem(linie);
}

void TLoaderStruktur::BeginPoly() {
    // The reset lets EndPoly decrement a counter only when this ring inserted a point.
    FLetzterPunkt = -1;
    // A hole joins the chain of the part read last: that is its outer ring, or the
    // hole before it in the same chain.
    const bool loch = FIsHole && FPolyArray && FPolyArray->ArrayGr() > 0;
    int32_t mutter = -1;
    if (loch) {
        const int32_t n = FPolyArray->ArrayGr();
        TPolyArrayPoly letzter = FPolyArray->GetPoly(n);
        // Suppose the outer ring is at 5 and its first hole becomes ring 6: ring 5 gets LochIndex
        // 6, and the hole gets mother 5 and cLetztesLoch. A second hole at 7 finds ring 6 at the
        // chain's end: ring 6 gets -7, and hole 7 takes ring 6's mother, 5.
        if (letzter.LochIndex == cLetztesLoch) {
            letzter.LochIndex = -(n + 1);
            mutter = letzter.MutterIndex;
        } else {
            letzter.LochIndex = n + 1;
            mutter = n;
        }
        FPolyArray->SetItem(letzter, n);
    }
    FPunktTab = FPolyArray ? &FPolyArray->PunktTab() : nullptr;
    FPoly = TPolyArrayPoly{};
    FPoly.Anfang = (FPunktTab ? FPunktTab->NumItems() : 0) + 1;
    FPoly.LochIndex = loch ? cLetztesLoch : 0;
    FPoly.MutterIndex = mutter;
}

void TLoaderStruktur::EndPoly() {
    FPoly.Ende = FPunktTab ? FPunktTab->NumItems() : 0;
    InsertPoly();
    // The closing vertex repeats the first point, which is used once by the ring.
    if (FPunktArray && FLetzterPunkt > 0) FPunktArray->ErhoeheZaehler(FLetzterPunkt, -1);
}

void TLoaderStruktur::InsertPoly() {
    if (!FPolyArray) return;
    FPoly.UserFlag = FUserFlag;
    double d = 0.0;
    // The area is computed only with both point stores present and a non-empty ring. With
    // FCheckHole, a positive signed area marks the ring as a hole, overriding what BeginPoly set.
    // Flaeche keeps the magnitude.
    if (FPunktArray && FPolyArray->PunktArray() && FPoly.Anfang <= FPoly.Ende) {
        d = FPolyArray->BerechneFlaecheDrehung(FPoly.Anfang, FPoly.Ende, true);
        if (FCheckHole && d > 0.0) FPoly.LochIndex = cLetztesLoch;
        FPoly.Flaeche = std::fabs(d);
    }
    FPolyArray->InsertItem(FPoly);
    // A hole is inserted first, then its area is taken off its mother's, so an outer ring holds
    // its net area.
    if (FPoly.MutterIndex > 0) {
        TPolyArrayPoly mutter = FPolyArray->GetPoly(FPoly.MutterIndex);
        mutter.Flaeche -= FPoly.Flaeche;
        FPolyArray->SetItem(mutter, FPoly.MutterIndex);
    }
    // Outer rings are kept clockwise (negative signed area), holes counter-clockwise.
    if (FCheckHole || !FCheckDrehung) return;
    // A d of 0, which is degenerate or not computed, is never reversed.
    const bool istLoch = FPoly.LochIndex < 0;
    if ((istLoch && d < 0.0) || (!istLoch && d > 0.0))
        FPolyArray->AendereDrehrichtung(FPoly.Anfang, FPoly.Ende, FPoly.HatArc);
}

void TLoaderStruktur::ZaehleGlied(int32_t Art) {
    FLetzteGliedArt = Art;
    if (FOffeneSammlungen.empty()) return;
    OffeneSammlung& offen = FOffeneSammlungen.back();
    // Only kinds 0..31 have a bit; other kinds are counted but add no bit.
    offen.Arten |= Art >= 0 && Art < 32 ? 1u << Art : 0u;
    TGliedEintrag sammlung = FGliedTab->Item<TGliedEintrag>(offen.Position);
    ++sammlung.Anzahl;
    FGliedTab->SchreibeItem(&sammlung, offen.Position);
}

void TLoaderStruktur::OeffneSammlung(int32_t Art) {
    if (!FGliedTab || FIsComposite) return;
    // The new collection is counted in the enclosing one before it is appended, so ZaehleGlied
    // still sees the enclosing collection on top of the stack. The position pushed is NumItems
    // after appending, which is the new entry's index.
    ZaehleGlied(Art);
    FGliedTab->Anhaengen(TGliedEintrag{Art, 0, 0, FUserFlag});
    FOffeneSammlungen.push_back({FGliedTab->NumItems(), 0});
}

void TLoaderStruktur::SchliesseSammlung(int32_t Art) {
    if (!FGliedTab || FIsComposite || FOffeneSammlungen.empty()) return;
    const int32_t position = FOffeneSammlungen.back().Position;
    FOffeneSammlungen.pop_back();
    TGliedEintrag sammlung = FGliedTab->Item<TGliedEintrag>(position);
    // The kind known at closing replaces the one the collection was opened with.
    sammlung.Art = Art;
    FGliedTab->SchreibeItem(&sammlung, position);
    FLetzteGliedArt = Art;
    // The kind the member was counted with in the collection around it.
    if (!FOffeneSammlungen.empty()) FOffeneSammlungen.back().Arten |= Art >= 0 && Art < 32 ? 1u << Art : 0u;
}

void TLoaderStruktur::InsertText(const TTextEintrag& Eintrag, const std::string& Text) {
    if (FTextTab) FTextTab->Insert(&Eintrag, Text);
}

void TLoaderStruktur::InsertRaster(const TRasterEintrag& Eintrag, const std::string& Dateiname) {
    if (FRasterTab) FRasterTab->Insert(&Eintrag, Dateiname);
}

void TLoaderStruktur::InsertOrientedPoint(const TOrientedPointEintrag& Eintrag) {
    if (FOrientedPointTab) FOrientedPointTab->Insert(&Eintrag);
    // The point also goes into the segment network, with the loader's insertion mode.
    if (FVektorArray)
        FVektorArray->PunktEinbauen(Eintrag.PunktIndex, static_cast<int8_t>(FVektorEinfuegeArt));
}

void TLoaderStruktur::InsertBogen(TBogenEintrag& Bogen, double Rechts1, double Hoch1, double Rechts2,
                                  double Hoch2, double Z1, double M1, double Z2, double M2,
                                  double MindestRadius) {
    BeginPolyline();
    int32_t bogenIndex = 0;
    // The arc gets a record only when its ends differ and its radius exceeds the minimum.
    // bogenIndex is then the new record's index. Otherwise it stays 0, which means a chord with no
    // record.
    if ((Rechts1 != Rechts2 || Hoch1 != Hoch2) &&
        Bogen.Radius > (MindestRadius < 0.0 ? FToleranzBogen : MindestRadius)) {
        Bogen.Reserve = 0;
        if (FBogenTab) {
            FBogenTab->Insert(&Bogen);
            bogenIndex = FBogenTab->NumItems();
        }
    }

    // The end point goes in here so that a2 below is measured to its stored, possibly snapped
    // position. r2 and h2 are copies, which leaves Rechts2 and Hoch2 intact for the final insert.
    const int32_t p = std::abs(InsertPunkt(Rechts1, Hoch1, Z1, M1));
    double r2 = Rechts2, h2 = Hoch2;
    InsertPunkt(r2, h2, Z2, M2);
    // The first vertex record carries the arc index, as does a continued composite's last record,
    // so the arc starts at that vertex.
    if (!SetztCompositeFort()) {
        InitPolyMBR(Rechts1, Hoch1);
        InsertPunktTab(p, bogenIndex, M1);
    } else if (FPunktTab && FPunktTab->NumItems() > 0) {
        // The arc continues from the previous member's end vertex.
        const int32_t letzter = FPunktTab->NumItems();
        TPunktTabEintrag eintrag = FPunktTab->Item<TPunktTabEintrag>(letzter);
        eintrag.BogenIndex = bogenIndex;
        FPunktTab->SetItem(&eintrag, letzter);
    }

    const Punkt mitte{Bogen.Rechts, Bogen.Hoch};
    double a1 = Richtungswinkel(mitte, {Rechts1, Hoch1});
    double a2 = Richtungswinkel(mitte, {r2, h2});
    // The step is 2 arccos(1 - t / 2 / r), computed as 4 arcsin(sqrt(t / 4 / r)), which
    // stays exact where 1 - t / 2 / r rounds to 1 (a radius far beyond the tolerance, as
    // of a nearly straight arc): the arccos form gives a step of 0 there, and an arc of
    // the most vertices for what is all but its chord. A radius below a quarter of the
    // tolerance leaves no step angle (NaN): the chord is then closer to the arc than the
    // tolerance and needs no vertices in between.
    const double schritt = 4.0 * RadToGrad(std::asin(std::sqrt(FToleranzBogen / 4.0 / Bogen.Radius)));
    double sweep;
    const int richtung = Bogen.Richtung >= 0 ? 1 : -1;
    // For example, counter-clockwise from 350 to 10 turns a2 into 370 and gives a sweep of 20.
    // Clockwise from 10 to 350 turns a1 into 370, also giving 20.
    if (richtung > 0) {
        if (a1 > a2) a2 += 360.0;
        sweep = a2 - a1;
    } else {
        if (a1 < a2) a1 += 360.0;
        sweep = a1 - a2;
    }
    // A circle larger than any map (a radius of 1e12) gets no vertices between the ends of
    // its arcs: the arc keeps its record, but a chain of vertices reaching out that far
    // would fill the point store's grid beyond the coordinates it can tell apart, and every
    // point inserted after them would search them all.
    const int32_t m = std::isnan(schritt) || !(Bogen.Radius <= kGroessterBogenRadius)
                          ? 0
                          : std::min(AnzahlBogenZwischenpunkte(sweep, schritt), FBogenZwischenpunkteFrei);
    FBogenZwischenpunkteFrei -= m;
    // delta is signed by the direction. For example, a sweep of 90 with m = 2 gives steps of 30
    // degrees.
    const double delta = sweep / double(m + 1) * richtung;

    int32_t vorher = p;
    for (int32_t k = 1; k <= m; ++k) {
        a1 += delta;
        const Punkt q = mitte + PolarOffsetWinkel(Grad(a1), Bogen.Radius);
        double qr = q.Rechts, qh = q.Hoch;
        const int32_t qi = std::abs(InsertPunkt(qr, qh, Z1, M1));
        // A point that snaps onto the one before adds no vertex record and no segment. Interior
        // records carry the arc index.
        if (qi != vorher) {
            ZaehleOderFuegeSegmentEin(vorher, qi, bogenIndex);
            InsertPunktTab(qi, bogenIndex, M1);
        }
        vorher = qi;
    }
    r2 = Rechts2;
    h2 = Hoch2;
    const int32_t pEnde = std::abs(InsertPunkt(r2, h2, Z2, M2));
    // The end's vertex record gets arc index 0: the arc ends there.
    if (pEnde != vorher) {
        ZaehleOderFuegeSegmentEin(vorher, pEnde, bogenIndex);
        InsertPunktTab(pEnde, 0, M2);
    }
    // HatArc is set only when the arc got a record.
    if (bogenIndex != 0) FPoly.HatArc = true;
    EndPolyline();
}

} // namespace qz
