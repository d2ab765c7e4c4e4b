/*
 * Small areas of a first formation are handed to one neighbour each. Verschmelzung walks
 * Vorflaechen in ring order and skips holes. For each small outer ring it takes the border
 * segments from the network's search results, picks the neighbour by weighted border length or by
 * area, relabels the shared segments so both sides name that neighbour, and copies the ring into
 * Verschmolzen. The network is changed in place, so later rings of the same pass see the borders
 * already relabelled. LoeseKettenAuf then redirects every copy's MutterIndex to the end of its
 * merge chain.
 */
#include "commands/topology/intersection/Struktur_Utilities.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qz {

std::optional<double> FlaecheUmfangVerhaeltnis(double Flaeche, double Umfang) {
    // A NaN or non-positive perimeter fails the first test. For example, area 4 with perimeter 8
    // gives 4 / 64 = 0.0625.
    if (!(Umfang > 0.0) || !std::isfinite(Umfang) || !std::isfinite(Flaeche)) return std::nullopt;
    return Flaeche / (Umfang * Umfang);
}

double GewichteteLaenge(int32_t UserFlag, double Laenge, double Faktor) {
    // The flag is widened to 64 bits so that the magnitude of INT32_MIN cannot overflow. Only the
    // last two decimal digits count: UserFlag -4 gives 4 and is weighted, while -12 gives 12 and
    // is not.
    const int64_t n = std::llabs(int64_t{UserFlag}) % 100;
    return n >= 2 && n <= 9 ? Laenge * Faktor : Laenge;
}

bool IstKleineFlaeche(double Flaeche, double Umfang, double GrenzeFlUmf, double GrenzeFl,
                      double GrenzeFlAbs) {
    // Below the absolute limit a ring is small whatever its shape. At or above GrenzeFl, or with a
    // NaN area, it never is. In between it is small only when it has a ratio below GrenzeFlUmf.
    if (Flaeche < GrenzeFlAbs) return true;
    if (!(Flaeche < GrenzeFl)) return false;
    const std::optional<double> verhaeltnis = FlaecheUmfangVerhaeltnis(Flaeche, Umfang);
    return verhaeltnis && *verhaeltnis < GrenzeFlUmf;
}

namespace {

// One merge pass over Vorflaechen; the state of the current area.
class Verschmelzung {
public:
    Verschmelzung(TPolyArray& Vorflaechen, TPolyArray& Verschmolzen, TVektorArray& Netz, double Faktor)
        : FVorflaechen(Vorflaechen), FVerschmolzen(Verschmolzen), FNetz(Netz), FFaktor(Faktor) {}

    void Lauf(uint8_t Mode, double GrenzeFlUmf, double GrenzeFl, double GrenzeFlAbs) {
        // Only the weighted mode keeps Faktor. The other modes count every segment at its plain
        // length.
        if (Mode != cNachbarGewichteteGrenze) FFaktor = 1.0;
        for (int32_t i = 1; i <= FVorflaechen.ArrayGr(); ++i) {
            FAktuell = i;
            FPoly = FVorflaechen.GetPoly(i);
            if (FPoly.LochIndex < 0) continue;
            // The perimeter is measured only when the result can depend on it. At or above
            // GrenzeFl, IstKleineFlaeche decides on the area alone, so 0 is passed.
            const double umfang = FPoly.Flaeche < GrenzeFl ? FVorflaechen.Umfang(i) : 0.0;
            if (!IstKleineFlaeche(FPoly.Flaeche, umfang, GrenzeFlUmf, GrenzeFl, GrenzeFlAbs)) continue;
            // The result list that this call leaves in the network is what both neighbour searches
            // and UebernimmGrenze read, so it must precede them.
            FNetz.SuchePolyVektoren(FAktuell);
            // Mode 2 picks by area. Every other value, including one above 2, picks by border
            // length.
            FNachbar = Mode == cNachbarGroessteFlaeche ? SucheNachbarNachFlaeche() : SucheNachbarNachGrenze();
            // When no ring lies across any border segment, the ring stays as it is and gets no
            // record in Verschmolzen.
            if (FNachbar <= 0) continue;
            UebernimmGrenze();
            MerkeVerschmolzeneFlaeche();
        }
    }

private:
    // For a segment that has the current ring on neither side, this returns Links.
    int32_t AndereSeite(const TVektorArrayVektor& v) const {
        return v.Links == FAktuell ? v.Rechts : v.Links;
    }
    bool IstRing(int32_t q) const { return q > 0 && q <= FVorflaechen.ArrayGr(); }

    // Candidates are the distinct rings across the border. Each one's length sums the result
    // segments naming it on either side, and a hole candidate is then replaced by its mother. For
    // example, a 3 m border of favoured segments with Faktor 2 counts 6 and beats a plain 5 m
    // border. Ties keep the earlier candidate, and a sum of 0 never wins.
    int32_t SucheNachbarNachGrenze() const {
        std::vector<int32_t> kandidaten;
        for (int32_t pos = 1; pos <= FNetz.ErgebnisAnzahl(); ++pos) {
            const int32_t q = AndereSeite(FNetz.GetVektor(FNetz.GetErgebnisItem(pos)));
            if (!IstRing(q) || q == FAktuell) continue;
            bool neu = true;
            for (const int32_t k : kandidaten) neu = neu && k != q;
            if (neu) kandidaten.push_back(q);
        }
        int32_t nachbar = -1;
        double best = 0.0;
        for (int32_t q : kandidaten) {
            double summe = 0.0;
            for (int32_t pos = 1; pos <= FNetz.ErgebnisAnzahl(); ++pos) {
                const int32_t s = FNetz.GetErgebnisItem(pos);
                const TVektorArrayVektor v = FNetz.GetVektor(s);
                if (v.Links == q || v.Rechts == q)
                    summe += GewichteteLaenge(v.UserFlag, FNetz.Laenge(s), FFaktor);
            }
            const TPolyArrayPoly p = FVorflaechen.GetPoly(q);
            if (p.LochIndex < 0) q = p.MutterIndex;
            if (q > 0 && summe > best) {
                best = summe;
                nachbar = q;
            }
        }
        return nachbar;
    }

    // A hole is replaced by its mother ring, and the mother's area is compared. Because best
    // starts at -1, even an area of 0 can win. Ties keep the first segment's ring.
    int32_t SucheNachbarNachFlaeche() const {
        int32_t nachbar = -1;
        double best = -1.0;
        for (int32_t pos = 1; pos <= FNetz.ErgebnisAnzahl(); ++pos) {
            int32_t q = AndereSeite(FNetz.GetVektor(FNetz.GetErgebnisItem(pos)));
            if (!IstRing(q)) continue;
            TPolyArrayPoly p = FVorflaechen.GetPoly(q);
            if (p.LochIndex < 0) {
                q = IstRing(p.MutterIndex) ? p.MutterIndex : -1;
                if (q > 0) p = FVorflaechen.GetPoly(q);
            }
            if (q > 0 && p.Flaeche > best) {
                best = p.Flaeche;
                nachbar = q;
            }
        }
        return nachbar;
    }

    // Only segments lying exactly between the current ring and the chosen neighbour are
    // relabelled. Borders to other rings keep their sides.
    void UebernimmGrenze() {
        for (int32_t pos = 1; pos <= FNetz.ErgebnisAnzahl(); ++pos) {
            const int32_t s = FNetz.GetErgebnisItem(pos);
            TVektorArrayVektor v = FNetz.GetVektor(s);
            if ((v.Links == FAktuell && v.Rechts == FNachbar) ||
                (v.Rechts == FAktuell && v.Links == FNachbar)) {
                v.Links = FNachbar;
                v.Rechts = FNachbar;
                FNetz.SetItem(v, s);
            }
        }
    }

    void MerkeVerschmolzeneFlaeche() {
        TPolyArrayPoly kopie = FPoly;
        // The ring's points are appended to Verschmolzen's own point table, so the copy's
        // Anfang..Ende range addresses those new entries.
        kopie.Anfang = FVerschmolzen.PunktTab().NumItems() + 1;
        for (int32_t k = FPoly.Anfang; k <= FPoly.Ende; ++k) {
            const TPunktTabEintrag e = FVorflaechen.GetPunktTab(k);
            FVerschmolzen.PunktTab().Insert(&e);
        }
        kopie.Ende = FVerschmolzen.PunktTab().NumItems();
        // UserFlag holds the merged ring's index in Vorflaechen and MutterIndex its receiver.
        // LoeseKettenAuf and SucheAttributPunkt read these two fields.
        kopie.UserFlag = FAktuell;
        kopie.MutterIndex = FNachbar;
        FVerschmolzen.InsertItem(kopie);
    }

    TPolyArray& FVorflaechen;
    TPolyArray& FVerschmolzen;
    TVektorArray& FNetz;
    double FFaktor;
    int32_t FAktuell = 0;
    int32_t FNachbar = -1;
    TPolyArrayPoly FPoly;
};

} // namespace

void KleineFlaechenZuNachbar(uint8_t Mode, TPolyArray& Vorflaechen, TPolyArray& Verschmolzen,
                             TVektorArray& Netz, double GrenzeFlUmf, double GrenzeFl, double GrenzeFlAbs,
                             double Faktor) {
    Verschmelzung(Vorflaechen, Verschmolzen, Netz, Faktor).Lauf(Mode, GrenzeFlUmf, GrenzeFl, GrenzeFlAbs);
    // Chains can only be resolved once the pass has written every record.
    LoeseKettenAuf(Verschmolzen);
}

// Every merged area ends at the area its chain of merges ends at, whatever order the records
// have. Areas are merged in ring order, so an area merged into one with a lower number finds
// that one's record before its own; followed only to later records, it would keep pointing at
// an area that is gone, and the result area would take that area's attributes instead of those
// of the area that survived, depending on how the rings happen to be numbered.
void LoeseKettenAuf(TPolyArray& Verschmolzen) {
    std::unordered_map<int32_t, int32_t> ziel; // merged ring -> the ring it was merged into
    for (int32_t i = 1; i <= Verschmolzen.ArrayGr(); ++i) {
        const TPolyArrayPoly p = Verschmolzen.GetPoly(i);
        // Records are keyed by UserFlag. With duplicate keys, emplace keeps the first record's
        // target.
        ziel.emplace(p.UserFlag, p.MutterIndex);
    }
    for (int32_t i = 1; i <= Verschmolzen.ArrayGr(); ++i) {
        TPolyArrayPoly p = Verschmolzen.GetPoly(i);
        std::unordered_set<int32_t> gesehen{p.UserFlag};
        int32_t m = p.MutterIndex;
        // The walk follows receiver links while the receiver was itself merged. For example, with
        // 5 into 3 and 3 into 7, where 7 was not merged, record 5 ends at 7. With a cycle of 5
        // into 3 and 3 into 5, it stops at 3, before returning to 5.
        for (auto it = ziel.find(m); it != ziel.end() && !gesehen.contains(it->second); it = ziel.find(m)) {
            gesehen.insert(m);
            m = it->second;
        }
        // Records whose chain did not move are not written back.
        if (m == p.MutterIndex) continue;
        p.MutterIndex = m;
        Verschmolzen.SetItem(p, i);
    }
}

} // namespace qz
