#include "foundation/formation/Bildung.h"

#include "foundation/geom/WinkelDrehen.h"
#include "foundation/index/BoxRaster.h"
#include "foundation/stores/StrukturEintraege.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <vector>

namespace qz {

namespace {

// Codes of a ring walk; 0 while the walk can go on.
constexpr int32_t cWeiter = 0;

Punkt PunktVon(const TVektorArray& Netz, int32_t Index) {
    const TPunktArrayPunkt p = Netz.PunktArray()->GetPunkt(Index);
    return {p.Rechts, p.Hoch};
}

// The network's result list as a vector (the list itself is overwritten by the next search).
void Ergebnisse(const TVektorArray& Netz, std::vector<int32_t>& Liste) {
    Liste.clear();
    for (int32_t pos = 1; pos <= Netz.ErgebnisAnzahl(); ++pos) Liste.push_back(Netz.GetErgebnisItem(pos));
}

int32_t AndererPunkt(const TVektorArrayVektor& v, int32_t Pkt) {
    return v.Pkt1 == Pkt ? v.Pkt2 : v.Pkt1;
}

double Winkel0bis360(double w) {
    w = std::fmod(w, 360.0);
    return w < 0.0 ? w + 360.0 : w;
}

void ErweitereBox(TPolyArrayPoly& Poly, Punkt p) {
    Poly.RechtsMin = std::min(Poly.RechtsMin, p.Rechts);
    Poly.HochMin = std::min(Poly.HochMin, p.Hoch);
    Poly.RechtsMax = std::max(Poly.RechtsMax, p.Rechts);
    Poly.HochMax = std::max(Poly.HochMax, p.Hoch);
}

// Traces the rings of one pass. A walk keeps the face being traced on its right; the
// backward extension of a ring that could not be closed mirrors every choice.
class RingVerfolgung {
public:
    RingVerfolgung(TVektorArray& Netz, TPolyArray& Polys) : FNetz(Netz), FPolys(Polys) {}

    void VerfolgeAlle() {
        // A ring is numbered as the part it becomes, so that Links and Rechts name parts.
        int32_t start = 1;
        for (;;) {
            while (start <= FNetz.ArrayGr() && FNetz.GetVektor(start).StrukturFlag <= 0) ++start;
            if (start > FNetz.ArrayGr()) return;
            VerfolgeRing(start, FPolys.ArrayGr() + 1);
        }
    }

private:
    struct Schritt {
        int32_t Code = cWeiter;
        int32_t Vektor = 0;
        int32_t Punkt = 0;      // the point the step leads to
        int32_t BogenIndex = 0; // arc of the step in the ring's direction of travel
    };

    // The segment to follow at Akt after arriving from Vor along Ankunft. Vorwaerts turns counter-clockwise
    // from the way back, the backward extension clockwise. NurOffene restricts a junction to segments with an
    // open side.
    int32_t SucheNaechstenRingVektor(int32_t Akt, int32_t Vor, int32_t Ankunft, bool Vorwaerts,
                                     bool NurOffene, int32_t& Code) {
        FNetz.SucheOderStruktur(Akt);
        Ergebnisse(FNetz, FAmPunkt);
        Code = cWeiter;
        if (FAmPunkt.empty()) {
            Code = cRingOffen;
            return 0;
        }
        if (FAmPunkt.size() == 1) {
            Code = FAmPunkt[0] == Ankunft ? cRingSackgasse : cRingOffen;
            return 0;
        }
        if (FAmPunkt.size() == 2) return FAmPunkt[0] == Ankunft ? FAmPunkt[1] : FAmPunkt[0];
        const Punkt akt = PunktVon(FNetz, Akt);
        const double zurueck = Richtungswinkel(akt, PunktVon(FNetz, Vor));
        double beste = 400.0;
        int32_t wahl = 0;
        for (const int32_t i : FAmPunkt) {
            if (i == Ankunft) continue;
            const TVektorArrayVektor v = FNetz.GetVektor(i);
            if (NurOffene && v.StrukturFlag <= 0) continue;
            const double weiter = Richtungswinkel(akt, PunktVon(FNetz, AndererPunkt(v, Akt)));
            const double w = Winkel0bis360(Vorwaerts ? weiter - zurueck : zurueck - weiter);
            if (w < beste) {
                beste = w;
                wahl = i;
            }
        }
        if (wahl == 0) Code = cRingOffen;
        return wahl;
    }

    // Whether the side of segment Index that keeps the face on the right is still open.
    bool SeiteOffen(int32_t Index, int32_t Akt, bool Vorwaerts) const {
        const TVektorArrayVektor v = FNetz.GetVektor(Index);
        const bool rechteSeite = (v.Pkt1 == Akt) == Vorwaerts;
        return rechteSeite ? (v.StrukturFlag == cBeideSeitenOffen || v.StrukturFlag == cRechteSeiteOffen)
                           : (v.StrukturFlag == cBeideSeitenOffen || v.StrukturFlag == cLinkeSeiteOffen);
    }

    // Takes that side for ring r and leads to the segment's far end.
    Schritt NimmSeite(int32_t Index, int32_t Akt, bool Vorwaerts, int32_t r) {
        Schritt s;
        s.Vektor = Index;
        if (!SeiteOffen(Index, Akt, Vorwaerts)) {
            s.Code = cRingOffen;
            return s;
        }
        TVektorArrayVektor v = FNetz.GetVektor(Index);
        const bool rechteSeite = (v.Pkt1 == Akt) == Vorwaerts;
        if (rechteSeite) {
            v.Rechts = r;
            v.StrukturFlag = v.StrukturFlag == cBeideSeitenOffen ? cLinkeSeiteOffen : cKeineSeiteOffen;
        } else {
            v.Links = r;
            v.StrukturFlag = v.StrukturFlag == cBeideSeitenOffen ? cRechteSeiteOffen : cKeineSeiteOffen;
        }
        FNetz.SetItem(v, Index);
        s.Punkt = AndererPunkt(v, Akt);
        // The ring runs Pkt1 -> Pkt2 exactly when the right side was taken.
        s.BogenIndex = rechteSeite ? v.BogenIndex : -v.BogenIndex;
        if (v.Links == v.Rechts) s.Code = cRingFehlerhaft;
        return s;
    }

    Schritt NaechsterSchritt(int32_t Akt, int32_t Vor, int32_t Ankunft, bool Vorwaerts, int32_t r) {
        Schritt s;
        const int32_t wahl = SucheNaechstenRingVektor(Akt, Vor, Ankunft, Vorwaerts, true, s.Code);
        if (s.Code != cWeiter) return s;
        return NimmSeite(wahl, Akt, Vorwaerts, r);
    }

    void VerfolgeRing(int32_t Start, int32_t r) {
        // The start segment's open side: the right one first.
        TVektorArrayVektor v = FNetz.GetVektor(Start);
        int32_t von, nach, bogen;
        if (v.StrukturFlag == cBeideSeitenOffen || v.StrukturFlag == cRechteSeiteOffen) {
            von = v.Pkt1;
            nach = v.Pkt2;
            bogen = v.BogenIndex;
            v.Rechts = r;
            v.StrukturFlag = v.StrukturFlag == cBeideSeitenOffen ? cLinkeSeiteOffen : cKeineSeiteOffen;
        } else {
            von = v.Pkt2;
            nach = v.Pkt1;
            bogen = -v.BogenIndex;
            v.Links = r;
            v.StrukturFlag = cKeineSeiteOffen;
        }
        FNetz.SetItem(v, Start);

        std::deque<TPunktTabEintrag> ring;
        ring.push_back({von, bogen, 0.0});
        ring.push_back({nach, 0, 0.0});
        int32_t vor = von, akt = nach, ankunft = Start, code = cWeiter;
        for (;;) {
            Schritt s;
            if (akt == von) {
                // Back at the start: go on only through a side that is still open.
                int32_t c = cWeiter;
                const int32_t wahl = SucheNaechstenRingVektor(akt, vor, ankunft, true, false, c);
                if (c != cWeiter || wahl == 0 || !SeiteOffen(wahl, akt, true)) break;
                s = NimmSeite(wahl, akt, true, r);
            } else {
                s = NaechsterSchritt(akt, vor, ankunft, true, r);
            }
            if (s.Code != cWeiter) {
                code = s.Code;
                break;
            }
            ring.back().BogenIndex = s.BogenIndex;
            ring.push_back({s.Punkt, 0, 0.0});
            vor = akt;
            akt = s.Punkt;
            ankunft = s.Vektor;
        }
        if (code != cWeiter) VerlaengereRueckwaerts(ring, Start, r);
        Speichere(ring, code);
    }

    // Extends a ring that could not be closed backwards from its start, until no
    // continuation is found or the point where the forward walk stopped is reached.
    void VerlaengereRueckwaerts(std::deque<TPunktTabEintrag>& Ring, int32_t Start, int32_t r) {
        const int32_t halt = Ring.back().PunktIndex;
        int32_t akt = Ring[0].PunktIndex, vor = Ring[1].PunktIndex, ankunft = Start;
        while (akt != halt) {
            const Schritt s = NaechsterSchritt(akt, vor, ankunft, false, r);
            if (s.Code != cWeiter) return;
            Ring.push_front({s.Punkt, s.BogenIndex, 0.0});
            vor = akt;
            akt = s.Punkt;
            ankunft = s.Vektor;
        }
    }

    void Speichere(const std::deque<TPunktTabEintrag>& Ring, int32_t Code) {
        TPolyArrayPoly poly;
        poly.Anfang = FPolys.PunktTab().NumItems() + 1;
        for (const TPunktTabEintrag& e : Ring) {
            FPolys.PunktTab().Insert(&e);
            ErweitereBox(poly, PunktVon(FNetz, e.PunktIndex));
            if (e.BogenIndex != 0) poly.HatArc = true;
        }
        poly.Ende = FPolys.PunktTab().NumItems();
        const double flaeche = FPolys.BerechneFlaecheDrehung(poly.Anfang, poly.Ende, false);
        if (Code != cWeiter) {
            poly.LochIndex = Code;
            FPolys.SetFehler(true);
        } else {
            poly.LochIndex = flaeche <= 0.0 ? 0 : cLetztesLoch;
        }
        poly.Flaeche = std::fabs(flaeche);
        poly.MutterIndex = -1;
        poly.UserFlag = -1;
        poly.GeomMod = false;
        FPolys.InsertItem(poly);
    }

    TVektorArray& FNetz;
    TPolyArray& FPolys;
    std::vector<int32_t> FAmPunkt;
};

bool IstArea(int32_t LochIndex) {
    return LochIndex > cRingOffen;
}

// Box, arc flag, orientation and area of a ring from its vertices.
void SchliesseRingAb(TPolyArray& Polys, TPolyArrayPoly& Poly) {
    Poly.HatArc = false;
    for (int32_t k = Poly.Anfang; k <= Poly.Ende; ++k)
        if (Polys.GetPunktTab(k).BogenIndex != 0) Poly.HatArc = true;
    Poly.UserFlag = -1;
    Poly.MutterIndex = -1;
    const double flaeche = Polys.BerechneFlaecheDrehung(Poly.Anfang, Poly.Ende, true);
    Poly.LochIndex = flaeche < 0.0 ? 0 : cLetztesLoch;
    Poly.Flaeche = std::fabs(flaeche);
    Polys.BerechneMBR(Poly.Anfang, Poly.Ende, Poly.RechtsMin, Poly.HochMin, Poly.RechtsMax, Poly.HochMax);
}

// The first pair of vertex positions j < k (k before the closing vertex) with the same point.
bool SucheDoppelpunkt(const TPolyArray& Polys, const TPolyArrayPoly& Poly, int32_t& j, int32_t& k) {
    std::unordered_map<int32_t, int32_t> erstes;
    int32_t bestJ = 0, bestK = 0;
    for (int32_t i = Poly.Anfang; i <= Poly.Ende - 1; ++i) {
        const int32_t p = Polys.GetPunktTab(i).PunktIndex;
        const auto [it, neu] = erstes.emplace(p, i);
        // The smallest j wins; for it, the first repetition.
        if (!neu && it->second <= Poly.Ende - 3 && (bestJ == 0 || it->second < bestJ)) {
            bestJ = it->second;
            bestK = i;
        }
    }
    j = bestJ;
    k = bestK;
    return bestJ != 0;
}

// The segments between the consecutive vertices a .. b - 1 -> a + 1 .. b of PunktTab
// name ring Neu on the side that named ring Alt.
void BenenneSeiten(TVektorArray& Netz, const TPolyArray& Polys, int32_t a, int32_t b, int32_t Alt,
                   int32_t Neu) {
    for (int32_t i = a; i < b; ++i) {
        const int32_t p = Polys.GetPunktTab(i).PunktIndex;
        const int32_t q = Polys.GetPunktTab(i + 1).PunktIndex;
        int32_t index = Netz.SucheUnd(p, q);
        if (index > 0) {
            TVektorArrayVektor v = Netz.GetVektor(index);
            if (v.Rechts == Alt) {
                v.Rechts = Neu;
                Netz.SetItem(v, index);
            }
            continue;
        }
        index = Netz.SucheUnd(q, p);
        if (index > 0) {
            TVektorArrayVektor v = Netz.GetVektor(index);
            if (v.Links == Alt) {
                v.Links = Neu;
                Netz.SetItem(v, index);
            }
        }
    }
}

// The outer rings of the area store by their boxes, for the search of the area that
// holds a point while holes are not yet linked. It answers as the store's own search
// (TPolyArray::Suche without touching holes) would: of the outer rings whose box holds
// the point strictly and whose point test finds it inside, the one with the smallest
// area, and of equal areas the one met first in the store's X index, which is ordered
// by RechtsMax and then by part index. The store's search walks the X index from the
// point's Rechts to its end, which makes a search cost as much as the parts to the
// east of the point; the grid hands out only the boxes at the point.
class FlaechenSuche {
public:
    explicit FlaechenSuche(const TPolyArray& Polys) : FPolys(Polys) {}

    int32_t Suche(double Rechts, double Hoch) {
        if (!FGebaut) Baue();
        FKandidaten.clear();
        FTreffer.clear();
        FRaster.Suche({Rechts, Hoch, Rechts, Hoch}, FKandidaten);
        for (const int32_t c : FKandidaten) {
            const TPolyArrayPoly p = FPolys.GetPoly(c);
            if (p.LochIndex >= 0 && p.RechtsMin < Rechts && Rechts < p.RechtsMax && p.HochMin < Hoch &&
                Hoch < p.HochMax)
                FTreffer.push_back({p.Flaeche, p.RechtsMax, c});
        }
        std::sort(FTreffer.begin(), FTreffer.end(), [](const Treffer& a, const Treffer& b) {
            if (a.Flaeche != b.Flaeche) return a.Flaeche < b.Flaeche;
            if (a.RechtsMax != b.RechtsMax) return a.RechtsMax < b.RechtsMax;
            return a.Teil < b.Teil;
        });
        for (const Treffer& t : FTreffer)
            if (FPolys.Innerhalb(Rechts, Hoch, 0.0, t.Teil, false) == cInnerhalb) return t.Teil;
        return -1;
    }

private:
    struct Treffer {
        double Flaeche;
        double RechtsMax;
        int32_t Teil;
    };

    // On the first search: the rings do not change their boxes or kinds while holes
    // look for their areas.
    void Baue() {
        for (int32_t i = 1; i <= FPolys.ArrayGr(); ++i) {
            const TPolyArrayPoly p = FPolys.GetPoly(i);
            if (p.LochIndex >= 0) FRaster.Hinzu(i, {p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax});
        }
        FGebaut = true;
    }

    const TPolyArray& FPolys;
    TBoxRaster FRaster;
    bool FGebaut = false;
    std::vector<int32_t> FKandidaten;
    std::vector<Treffer> FTreffer;
};

// The part a hole belongs to: the smallest outer ring that holds a point of the hole
// strictly inside. The hole's edge midpoints are tried before a vertex because a vertex
// may lie on the outer ring where the hole touches it; when the usual test points all
// lie on the outer ring, every further edge midpoint is tried, so the hole is not left
// without its area.
int32_t SucheMutter(TVektorArray& Netz, TPolyArray& Polys, FlaechenSuche& Suche, const TPolyArrayPoly& Loch) {
    const auto mitte = [&](int32_t k) {
        const Punkt a = PunktVon(Netz, Polys.GetPunktTab(k).PunktIndex);
        const Punkt b = PunktVon(Netz, Polys.GetPunktTab(k + 1).PunktIndex);
        return Punkt{a.Rechts + (b.Rechts - a.Rechts) / 2.0, a.Hoch + (b.Hoch - a.Hoch) / 2.0};
    };
    const double t = Netz.SnapToleranz();
    int32_t kante = Loch.Ende - 1;
    for (int32_t k = Loch.Anfang + 1; k <= Loch.Ende - 1; ++k) {
        const Vektor d = PunktVon(Netz, Polys.GetPunktTab(k + 1).PunktIndex) -
                         PunktVon(Netz, Polys.GetPunktTab(k).PunktIndex);
        if (d.dX / 2.0 > t || d.dY / 2.0 > t) {
            kante = k;
            break;
        }
    }
    Punkt test = mitte(kante);
    int32_t m = Suche.Suche(test.Rechts, test.Hoch);
    if (m != -1) return m;
    if (Loch.Anfang + 2 <= Loch.Ende) {
        test = PunktVon(Netz, Polys.GetPunktTab(Loch.Anfang + 2).PunktIndex);
        m = Suche.Suche(test.Rechts, test.Hoch);
        if (m != -1) return m;
    }
    for (int32_t k = Loch.Anfang; k <= Loch.Ende - 1 && m == -1; ++k) {
        if (k == kante) continue;
        test = mitte(k);
        m = Suche.Suche(test.Rechts, test.Hoch);
    }
    return m;
}

// Appends hole i at the end of the hole chain of area m.
void HaengeLochAn(TPolyArray& Polys, int32_t i, int32_t m) {
    int32_t ende = m;
    TPolyArrayPoly rec = Polys.GetPoly(m);
    for (int32_t schritte = 0;
         schritte < Polys.ArrayGr() && rec.LochIndex != 0 && rec.LochIndex > cLetztesLoch; ++schritte) {
        ende = std::abs(rec.LochIndex);
        rec = Polys.GetPoly(ende);
    }
    if (rec.LochIndex == cLetztesLoch)
        rec.LochIndex = -i;
    else if (rec.LochIndex == 0)
        rec.LochIndex = i;
    else
        return;
    Polys.SetItem(rec, ende);
}

} // namespace

void ResetStruktur(TVektorArray& Netz) {
    for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
        TVektorArrayVektor v = Netz.GetVektor(i);
        v.Links = 0;
        v.Rechts = 0;
        v.StrukturFlag = v.Pkt1 == v.Pkt2 ? cVektorEntfernt : cBeideSeitenOffen;
        Netz.SetItem(v, i);
    }
}

void BereinigeBogenLaeufe(TVektorArray& Netz) {
    TArray& bogenTab = Netz.BogenTab();
    if (bogenTab.NumItems() == 0) return;
    std::vector<int32_t> amPunkt;
    // Walks from Pkt along the sections of arc Alt through points of degree two,
    // renumbering them to Neu; returns the far end of the run.
    const auto laufe = [&](int32_t Vektor, int32_t Pkt, int32_t Alt, int32_t Neu) {
        int32_t akt = Vektor;
        for (int32_t schritte = 0; schritte < Netz.ArrayGr(); ++schritte) {
            Netz.SucheOder(Pkt);
            Ergebnisse(Netz, amPunkt);
            if (amPunkt.size() != 2) break;
            const int32_t weiter = amPunkt[0] == akt ? amPunkt[1] : amPunkt[0];
            TVektorArrayVektor w = Netz.GetVektor(weiter);
            if (w.BogenIndex != Alt || weiter == Vektor) break;
            w.BogenIndex = Neu;
            Netz.SetItem(w, weiter);
            akt = weiter;
            Pkt = AndererPunkt(w, Pkt);
        }
        return Pkt;
    };
    for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
        TVektorArrayVektor v = Netz.GetVektor(i);
        const int32_t alt = v.BogenIndex;
        if (alt == 0 || std::abs(alt) > bogenTab.NumItems()) continue;
        TBogenEintrag bogen = bogenTab.Item<TBogenEintrag>(std::abs(alt));
        if (bogen.Reserve != 0) continue;
        const int32_t neu = (bogenTab.NumItems() + 1) * (alt < 0 ? -1 : 1);
        v.BogenIndex = neu;
        Netz.SetItem(v, i);
        const int32_t e1 = laufe(i, v.Pkt1, alt, neu);
        const int32_t e2 = laufe(i, v.Pkt2, alt, neu);
        const double kreuz = Kreuzprodukt({bogen.Rechts, bogen.Hoch}, PunktVon(Netz, e1), PunktVon(Netz, e2));
        bogen.Reserve = 1;
        bogen.GreaterThanPi = (kreuz < 0.0 && bogen.Richtung > 0) || (kreuz > 0.0 && bogen.Richtung < 0);
        bogenTab.Insert(&bogen);
    }
}

void BereinigeFliegendeVektoren(TVektorArray& Netz, int8_t Modus) {
    if ((Modus != cFliegendeEinzeln && Modus != cFliegendeKetten) || !Netz.PunktArray()) return;
    const int32_t punkte = Netz.PunktArray()->ArrayGr();
    int32_t marke = -1;
    const auto entferne = [&](int32_t Index, int32_t Marke) {
        TVektorArrayVektor v = Netz.GetVektor(Index);
        v.StrukturFlag = cVektorEntfernt;
        v.Links = Marke;
        v.Rechts = Marke;
        Netz.SetItem(v, Index);
        return v;
    };
    if (Modus == cFliegendeEinzeln) {
        for (int32_t p = 1; p <= punkte; ++p) {
            Netz.SucheOder(p);
            if (Netz.ErgebnisAnzahl() == 1) entferne(Netz.GetErgebnisItem(1), --marke);
        }
        return;
    }
    for (bool geaendert = true; geaendert;) {
        geaendert = false;
        for (int32_t p = 1; p <= punkte; ++p) {
            Netz.SucheOderStruktur(p);
            if (Netz.ErgebnisAnzahl() != 1) continue;
            --marke;
            geaendert = true;
            int32_t pkt = p;
            for (;;) {
                const TVektorArrayVektor v = entferne(Netz.GetErgebnisItem(1), marke);
                pkt = AndererPunkt(v, pkt);
                Netz.SucheOderStruktur(pkt);
                if (Netz.ErgebnisAnzahl() != 1) break;
            }
        }
    }
}

void TrenneRingeAnDoppelpunkten(TVektorArray& Netz) {
    TPolyArray& polys = *Netz.PolyArray();
    TArray& punktTab = polys.PunktTab();
    for (int32_t i = 1; i <= polys.ArrayGr(); ++i) {
        TPolyArrayPoly poly = polys.GetPoly(i);
        if (!IstArea(poly.LochIndex)) continue;
        int32_t j = 0, k = 0;
        while (SucheDoppelpunkt(polys, poly, j, k)) {
            // The rest of the ring, without the loop j..k, becomes a new ring.
            TPolyArrayPoly neu;
            neu.Anfang = punktTab.NumItems() + 1;
            const int32_t bogenK = polys.GetPunktTab(k).BogenIndex;
            for (int32_t n = poly.Anfang; n <= j; ++n) {
                TPunktTabEintrag e = polys.GetPunktTab(n);
                if (n == j) e.BogenIndex = bogenK;
                punktTab.Insert(&e);
            }
            for (int32_t n = k + 1; n <= poly.Ende; ++n) {
                const TPunktTabEintrag e = polys.GetPunktTab(n);
                punktTab.Insert(&e);
            }
            neu.Ende = punktTab.NumItems();
            SchliesseRingAb(polys, neu);
            neu.GeomMod = false;
            polys.InsertItem(neu);
            BenenneSeiten(Netz, polys, neu.Anfang, neu.Ende, i, polys.ArrayGr());

            TPunktTabEintrag e = polys.GetPunktTab(k);
            e.BogenIndex = 0;
            punktTab.SetItem(&e, k);
            poly.Anfang = j;
            poly.Ende = k;
            SchliesseRingAb(polys, poly);
            polys.SetItem(poly, i);
        }
    }
}

void PruefeRingeAufSchnittpunkt(TVektorArray& Netz) {
    TPolyArray& polys = *Netz.PolyArray();
    for (int32_t i = 1; i <= polys.ArrayGr(); ++i) {
        TPolyArrayPoly poly = polys.GetPoly(i);
        double x = 0.0, y = 0.0;
        if (!IstArea(poly.LochIndex) || !polys.InnererSchnittpunkt(i, x, y)) continue;
        poly.LochIndex = cRingFehlerhaft;
        polys.SetItem(poly, i);
        polys.SetFehler(true);
    }
}

void NachbearbeitePolygone(TVektorArray& Netz, bool OpenGIS, bool PruefeAufSchnittPunkt) {
    TPolyArray& polys = *Netz.PolyArray();
    if (OpenGIS) TrenneRingeAnDoppelpunkten(Netz);
    if (PruefeAufSchnittPunkt) PruefeRingeAufSchnittpunkt(Netz);
    polys.BuildSpatialIndex();

    for (int32_t i = 1; i <= polys.ArrayGr(); ++i) {
        const TPolyArrayPoly poly = polys.GetPoly(i);
        if (!IstArea(poly.LochIndex) || !poly.HatArc) continue;
        const int32_t bogen = polys.GetPunktTab(poly.Anfang).BogenIndex;
        if (bogen != 0) {
            // An arc run must not wrap round the start of the ring.
            const int32_t letzter = polys.GetPunktTab(poly.Ende - 1).BogenIndex;
            int32_t anzahl = 0;
            while (poly.Anfang + anzahl < poly.Ende - 1 &&
                   polys.GetPunktTab(poly.Anfang + anzahl).BogenIndex == letzter)
                ++anzahl;
            polys.DrehePoly(i, anzahl);
        }
        polys.SetzeFlaecheNurObjekt(i);
    }

    FlaechenSuche suche(polys);
    for (int32_t i = 1; i <= polys.ArrayGr(); ++i) {
        TPolyArrayPoly loch = polys.GetPoly(i);
        if (loch.LochIndex != cLetztesLoch || loch.MutterIndex != -1) continue;
        loch.MutterIndex = SucheMutter(Netz, polys, suche, loch);
        polys.SetItem(loch, i);
    }
    for (int32_t i = 1; i <= polys.ArrayGr(); ++i) {
        const TPolyArrayPoly loch = polys.GetPoly(i);
        if (loch.LochIndex > 0 || loch.LochIndex < cLetztesLoch || loch.MutterIndex <= 0) continue;
        TPolyArrayPoly mutter = polys.GetPoly(loch.MutterIndex);
        mutter.Flaeche -= loch.Flaeche;
        polys.SetItem(mutter, loch.MutterIndex);
        HaengeLochAn(polys, i, loch.MutterIndex);
    }
    polys.SetIstBereinigt(true);
}

void BildePolygonRinge(TVektorArray& Netz, TPolyArray* PolyArray, const TPolygonOptionen& Optionen) {
    if (!PolyArray) return;
    Netz.SetPolyArray(PolyArray);
    PolyArray->SetSpatialIndex(false);
    if (Optionen.ResetFlag) ResetStruktur(Netz);
    if (Optionen.BereinigeBogen) BereinigeBogenLaeufe(Netz);
    BereinigeFliegendeVektoren(Netz, Optionen.BereinigeFliegende);
    PolyArray->SetIstBereinigt(false);
    PolyArray->SetFehler(false);
    PolyArray->SetPunktArray(Netz.PunktArray());
    PolyArray->SetBogenTab(&Netz.BogenTab());
    RingVerfolgung(Netz, *PolyArray).VerfolgeAlle();
    NachbearbeitePolygone(Netz, Optionen.OpenGIS, Optionen.PruefeAufSchnittPunkt);
}

namespace {

// While it lives the network traces into an area store of its own; the network's
// area store is given back when it ends, also by an exception, so the network is
// never left with a store that no longer exists.
class Vorlauf {
public:
    explicit Vorlauf(TVektorArray& netz) : FNetz(netz), FVorher(netz.PolyArray()) {}
    ~Vorlauf() { FNetz.SetPolyArray(FVorher); }
    Vorlauf(const Vorlauf&) = delete;
    Vorlauf& operator=(const Vorlauf&) = delete;

    TPolyArray& Flaechen() { return FFlaechen; }

private:
    TVektorArray& FNetz;
    TPolyArray* FVorher;
    TPolyArray FFlaechen{int32_t(sizeof(TPolyArrayPoly)), 1000};
};

} // namespace

void BildePolygon(TVektorArray& Netz, TPolyArray* PolyArray, const TPolygonOptionen& Optionen) {
    if (!Optionen.BereinigeKreuzung) {
        BildePolygonRinge(Netz, PolyArray, Optionen);
        return;
    }
    if (!PolyArray) return;
    // A tracing finds the segments with one face on both sides, which are dropped. A
    // ring ends at the first such segment it meets, so in a chain of bridged islands
    // one tracing may leave a bridge with two rings beside it: the tracing is repeated
    // until it drops nothing more.
    for (bool erster = true, entfernt = true; entfernt; erster = false) {
        Vorlauf vorlauf(Netz);
        TPolygonOptionen v = Optionen;
        v.ResetFlag = erster;
        v.BereinigeBogen = true;
        v.OpenGIS = true;
        v.BereinigeFliegende = erster ? Optionen.BereinigeFliegende : cFliegendeKetten;
        BildePolygonRinge(Netz, &vorlauf.Flaechen(), v);
        entfernt = false;
        for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
            TVektorArrayVektor s = Netz.GetVektor(i);
            if (s.StrukturFlag < 0) continue;
            const bool trenntNichts = s.Links == s.Rechts || s.Pkt1 == s.Pkt2;
            entfernt = entfernt || trenntNichts;
            s.StrukturFlag = trenntNichts ? cVektorEntfernt : cBeideSeitenOffen;
            s.Links = 0;
            s.Rechts = 0;
            Netz.SetItem(s, i);
        }
    }
    TPolygonOptionen letzter = Optionen;
    letzter.ResetFlag = false;
    letzter.BereinigeBogen = true;
    letzter.OpenGIS = true;
    letzter.BereinigeFliegende = cFliegendeKetten;
    BildePolygonRinge(Netz, PolyArray, letzter);
}

void BereinigeLinksRechts(TVektorArray& Netz) {
    TPolyArray* polys = Netz.PolyArray();
    if (!polys) return;
    const auto besitzer = [&](int32_t Ring) {
        if (Ring <= 0 || Ring > polys->ArrayGr()) return Ring;
        const TPolyArrayPoly p = polys->GetPoly(Ring);
        if (p.MutterIndex > 0) return p.MutterIndex;
        return p.LochIndex == cLetztesLoch ? 0 : Ring;
    };
    for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
        TVektorArrayVektor v = Netz.GetVektor(i);
        if (v.StrukturFlag < 0) continue;
        const int32_t links = besitzer(v.Links), rechts = besitzer(v.Rechts);
        if (links == v.Links && rechts == v.Rechts) continue;
        v.Links = links;
        v.Rechts = rechts;
        Netz.SetItem(v, i);
    }
}

void BereinigePolygoneInInseln(TVektorArray& Netz, TPolyArray& PolyArray) {
    TPolyArray* eigene = Netz.PolyArray();
    if (!eigene) return;
    const auto istLochMitFlaeche = [&](int32_t Ring) {
        return Ring <= eigene->ArrayGr() && eigene->GetPoly(Ring).MutterIndex > 0;
    };
    const auto markiere = [&](int32_t Ring) {
        if (Ring > PolyArray.ArrayGr()) return;
        TPolyArrayPoly p = PolyArray.GetPoly(Ring);
        p.LochIndex = cFlaecheInLoch;
        PolyArray.SetItem(p, Ring);
    };
    for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
        const TVektorArrayVektor v = Netz.GetVektor(i);
        if (v.StrukturFlag < 0 || v.Links <= 0 || v.Rechts <= 0) continue;
        if (istLochMitFlaeche(v.Links)) markiere(v.Rechts);
        if (istLochMitFlaeche(v.Rechts)) markiere(v.Links);
    }
}

void BildePolyline(TVektorArray& Netz, TPolylineArray& PolylineArray, bool UserFlag, bool LinksRechts,
                   bool ResetFlag) {
    if (ResetFlag) ResetStruktur(Netz);
    PolylineArray.SetPunktArray(Netz.PunktArray());
    PolylineArray.SetBogenTab(&Netz.BogenTab());
    std::vector<int32_t> amPunkt;

    for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
        TVektorArrayVektor start = Netz.GetVektor(i);
        if (start.StrukturFlag <= 0) continue;
        TPolylineArrayLinie linie;
        linie.UserFlag = UserFlag ? start.UserFlag : -1;
        linie.Links = LinksRechts ? start.Links : -1;
        linie.Rechts = LinksRechts ? start.Rechts : -1;
        linie.RechtsMin = start.RechtsMin;
        linie.HochMin = start.HochMin;
        linie.RechtsMax = start.RechtsMax;
        linie.HochMax = start.HochMax;
        start.StrukturFlag = cKeineSeiteOffen;
        Netz.SetItem(start, i);

        // The unused segment that continues the line at Pkt, 0 at a junction, a free end
        // or where the tag or the pair of areas changes. It is marked used.
        const auto weiter = [&](int32_t Pkt) {
            Netz.SucheOderStruktur(Pkt);
            Ergebnisse(Netz, amPunkt);
            if (amPunkt.size() != 2) return 0;
            for (const int32_t k : amPunkt) {
                TVektorArrayVektor v = Netz.GetVektor(k);
                if (v.StrukturFlag <= 0) continue;
                if (UserFlag) {
                    if (v.UserFlag != linie.UserFlag) continue;
                } else if (LinksRechts) {
                    const bool gleich = (v.Links == linie.Links && v.Rechts == linie.Rechts) ||
                                        (v.Links == linie.Rechts && v.Rechts == linie.Links);
                    if (!gleich) continue;
                }
                v.StrukturFlag = cKeineSeiteOffen;
                Netz.SetItem(v, k);
                return k;
            }
            return 0;
        };

        std::deque<TPunktTabEintrag> punkte;
        for (int32_t pkt = start.Pkt1, k; (k = weiter(pkt)) != 0;) {
            const TVektorArrayVektor v = Netz.GetVektor(k);
            const int32_t fern = AndererPunkt(v, pkt);
            punkte.push_front({fern, v.Pkt2 == pkt ? v.BogenIndex : -v.BogenIndex, 0.0});
            pkt = fern;
        }
        punkte.push_back({start.Pkt1, start.BogenIndex, 0.0});
        int32_t pkt = start.Pkt2;
        for (int32_t k; (k = weiter(pkt)) != 0;) {
            const TVektorArrayVektor v = Netz.GetVektor(k);
            punkte.push_back({pkt, v.Pkt2 == pkt ? -v.BogenIndex : v.BogenIndex, 0.0});
            pkt = AndererPunkt(v, pkt);
        }
        punkte.push_back({pkt, 0, 0.0});

        linie.Anfang = PolylineArray.PunktTab().NumItems() + 1;
        for (const TPunktTabEintrag& e : punkte) {
            PolylineArray.PunktTab().Insert(&e);
            const Punkt p = PunktVon(Netz, e.PunktIndex);
            linie.RechtsMin = std::min(linie.RechtsMin, p.Rechts);
            linie.HochMin = std::min(linie.HochMin, p.Hoch);
            linie.RechtsMax = std::max(linie.RechtsMax, p.Rechts);
            linie.HochMax = std::max(linie.HochMax, p.Hoch);
            if (e.BogenIndex != 0) linie.HatArc = true;
        }
        linie.Ende = PolylineArray.PunktTab().NumItems();
        linie.Laenge = PolylineArray.BerechneSegmentLaenge(linie.Anfang, linie.Ende);
        PolylineArray.InsertItem(linie);
    }
}

} // namespace qz
