#include "foundation/stores/PunktArray.h"

#include "foundation/coords/Koordinatensystem.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/index/PunktRaster.h"
#include "foundation/index/PunktRechtsIndex.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace qz {

// ---------------------------------------------------------------------------
// The search structure of the point store: the X index (TPunktRechtsIndex) and a
// hash grid (TPunktRaster).
//
// Finding the points near a position goes through the grid: walking the X index
// visits every point whose Rechts lies within the tolerance, which on north-south
// data is nearly every point. The grid hands out exactly the points within the
// tolerance box; the X index is consulted only when two of them tie.
//
// Only the grid follows every insertion. Few operations need the X index's order
// (ties, window searches, insertion positions, moves), while placing each new point
// in its chunk would reach into a random chunk of a large index every time; so the
// points appended since the last such operation are brought into the X index by it,
// sorted together.
// ---------------------------------------------------------------------------

namespace {

struct Kandidat {
    int32_t Index;
    double Rechts;
    double Hoch;
    bool Aufwaerts = false; // met by the upward part of the walk
};

} // namespace

class TPunktArray::Suchindex {
public:
    TPunktRaster FRaster;
    std::vector<Kandidat> FKandidaten; // reused by every search

    // The X index with every point of the store.
    const TPunktRechtsIndex& X(const TPunktArray& store) {
        if (FGeordnet < store.FArrayGr) {
            std::vector<TRechtsEintrag> neu;
            neu.reserve(std::size_t(store.FArrayGr - FGeordnet));
            for (int32_t i = FGeordnet + 1; i <= store.FArrayGr; ++i)
                neu.push_back({store.GetPunkt(i).Rechts, i});
            FX.FuegeEin(std::move(neu));
            FGeordnet = store.FArrayGr;
        }
        return FX;
    }
    // Point index moves from Rechts alt to neu. A point not yet in the X index needs
    // nothing: its entry is made from its record when the index is next used.
    void Verschiebe(int32_t index, double alt, double neu) {
        if (index > FGeordnet) return;
        FX.Erase({alt, index});
        FX.Einfuegen({neu, index});
    }
    // Forgets the X index; the next use builds it from the points.
    void LeereX() {
        FX.Clear();
        FGeordnet = 0;
    }

private:
    TPunktRechtsIndex FX;
    int32_t FGeordnet = 0; // points 1 .. FGeordnet are in FX
};

// ---------------------------------------------------------------------------

TPunktArray::TPunktArray(int32_t /*ElementSize*/, int32_t BlockSize, double Toleranz)
    : TStrukturArray(sizeof(TPunktArrayPunkt), BlockSize), FSnapToleranz(Toleranz),
      FRechtsIndexArray(std::make_unique<Suchindex>()) {}

TPunktArray::TPunktArray(int32_t BlockSize, double Toleranz, OhneIndex)
    : TStrukturArray(sizeof(TPunktArrayPunkt), BlockSize), FSnapToleranz(Toleranz) {}

TPunktArray::~TPunktArray() = default;

void TPunktArray::Clear() {
    TStrukturArray::Clear();
    if (FRechtsIndexArray) {
        FRechtsIndexArray->LeereX();
        FRechtsIndexArray->FRaster.Clear();
    }
}

void TPunktArray::SetSnapToleranz(double Toleranz) {
    FSnapToleranz = std::fabs(Toleranz);
}

void TPunktArray::PruefeKoordinaten(const TPunktArrayPunkt& Punkt) {
    if (!std::isfinite(Punkt.Rechts) || !std::isfinite(Punkt.Hoch)) throw Exception(cUngueltigeKoordinate);
}

void TPunktArray::ErweitereBoundingBox(double Rechts, double Hoch) {
    FRechtsMin = std::min(FRechtsMin, Rechts);
    FHochMin = std::min(FHochMin, Hoch);
    FRechtsMax = std::max(FRechtsMax, Rechts);
    FHochMax = std::max(FHochMax, Hoch);
}

int32_t TPunktArray::HaengeAn(const TPunktArrayPunkt& Punkt) {
    FDatenArray.Insert(&Punkt);
    return ++FArrayGr;
}

// Grid cells of four times the tolerance: a snap query meets 1.5 x 1.5 cells on
// average (each an uncached memory access on large stores), while a cell still holds
// only a few dozen points that lie farther apart than the tolerance. With tolerance 0
// only exact matches count, which one cell answers whatever its size.
void TPunktArray::BaueIndexNeu() {
    Suchindex& s = *FRechtsIndexArray;
    double zelle = 4.0 * FSnapToleranz;
    if (FSnapToleranz > 0.0 && !std::isfinite(zelle)) zelle = std::numeric_limits<double>::max();
    if (!(zelle > 0.0)) {
        // Exact matches only: any cell size answers them; a billionth of the
        // coordinates' magnitude keeps cells small in metres and in degrees alike.
        const double betrag = FArrayGr > 0 ? std::max({std::fabs(FRechtsMax), std::fabs(FHochMax),
                                                       std::fabs(FRechtsMin), std::fabs(FHochMin)})
                                           : 1.0;
        zelle = std::max(betrag, 1.0) * 0x1p-30;
    }
    s.FRaster.Beginne(zelle, std::size_t(FArrayGr));
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        const TPunktArrayPunkt p = GetPunkt(i);
        s.FRaster.Hinzu(i, p.Rechts, p.Hoch);
    }
    s.LeereX();
}

namespace {

double Entfernung(const Kandidat& k, double Rechts, double Hoch) {
    return std::sqrt((k.Rechts - Rechts) * (k.Rechts - Rechts) + (k.Hoch - Hoch) * (k.Hoch - Hoch));
}

// True when the walk order cannot change the winner: at most one exact match, no
// other point at distance 0, and, without an exact match, one nearest point only.
bool Eindeutig(const std::vector<Kandidat>& kandidaten, double Rechts, double Hoch, double t) {
    int exakt = 0;
    int amNaechsten = 0;
    double best = std::numeric_limits<double>::infinity();
    for (const Kandidat& k : kandidaten) {
        if (k.Rechts == Rechts && k.Hoch == Hoch) {
            ++exakt;
            continue;
        }
        const double d = Entfernung(k, Rechts, Hoch);
        if (d == 0.0) return false;
        if (d > t) continue;
        if (d < best) {
            best = d;
            amNaechsten = 1;
        } else if (d == best) {
            ++amNaechsten;
        }
    }
    return exakt == 1 || (exakt == 0 && amNaechsten <= 1);
}

// The first position of the X index whose key is within t of Rechts, found by the
// bisection of the record arrays' tolerance search (first, last, then halves); 0
// when none is. Decides where the snap walk starts.
int32_t Bisektion(const TPunktRechtsIndex& x, double Rechts, double t) {
    const int32_t n = x.Count();
    auto vergleich = [&](int32_t pos) {
        const double key = x.At(pos).Rechts;
        if (std::fabs(key - Rechts) <= t) return 0;
        return key < Rechts ? -1 : 1;
    };
    if (n == 0 || vergleich(1) > 0) return 0;
    if (vergleich(1) == 0) return 1;
    if (n == 1) return 0;
    const int c = vergleich(n);
    if (c == 0) return n;
    if (c < 0 || n == 2) return 0;
    int32_t a = 1, b = n;
    while (b - a > 1) {
        const int32_t m = a + (b - a) / 2;
        const int v = vergleich(m);
        if (v == 0) return m;
        (v < 0 ? a : b) = m;
    }
    return 0;
}

// Sorts the candidates into the order in which the walk over the X index meets
// them: from the bisection hit p downwards, then from p + 1 upwards.
void OrdneWieWalk(std::vector<Kandidat>& kandidaten, const TPunktRechtsIndex& x, double Rechts, double t) {
    const int32_t p = Bisektion(x, Rechts, t);
    const TRechtsEintrag start = p > 0 ? x.At(p) : TRechtsEintrag{Rechts, 0};
    for (Kandidat& k : kandidaten) k.Aufwaerts = start < TRechtsEintrag{k.Rechts, k.Index};
    std::sort(kandidaten.begin(), kandidaten.end(), [](const Kandidat& a, const Kandidat& b) {
        if (a.Aufwaerts != b.Aufwaerts) return b.Aufwaerts;
        const TRechtsEintrag ea{a.Rechts, a.Index}, eb{b.Rechts, b.Index};
        return a.Aufwaerts ? ea < eb : eb < ea;
    });
}

} // namespace

// The snap rule. Of the stored points within the tolerance box (|dR| <= t and
// |dH| <= t), a point at exactly the position wins; otherwise the nearest one at a
// distance of at most t. Ties go to the point met first when the X index (sorted by
// Rechts, then point index) is walked down from the bisection hit p and then up from
// p + 1. Only when candidates tie is that walk order worked out; the scan below then
// runs the walk itself over the candidates.
int32_t TPunktArray::Suche(double Rechts, double Hoch) {
    const int32_t hit = SucheTreffer(Rechts, Hoch);
    if (hit > 0) return hit;
    return FRechtsIndexArray ? -(FRechtsIndexArray->X(*this).Rang({Rechts, FArrayGr + 1}) + 1) : -1;
}

// The stored point the position snaps to, 0 when none.
int32_t TPunktArray::SucheTreffer(double Rechts, double Hoch) {
    if (!FRechtsIndexArray || FArrayGr == 0 || !std::isfinite(Rechts) || !std::isfinite(Hoch)) return 0;
    Suchindex& s = *FRechtsIndexArray;
    const double t = FSnapToleranz;
    // A tolerance that grew past the cells, or shrank far below them, gets a new grid.
    if (!s.FRaster.Gebaut() || (t > 0.0 && (s.FRaster.Zelle() < t || s.FRaster.Zelle() > 64.0 * t)))
        BaueIndexNeu();

    std::vector<Kandidat>& kandidaten = s.FKandidaten;
    kandidaten.clear();
    s.FRaster.ImBereich(
        Rechts, Hoch, t, [this](int32_t i) { return GetPunkt(i); },
        [&](int32_t i, const TPunktArrayPunkt& p) {
            kandidaten.push_back({i, p.Rechts, p.Hoch});
        });
    if (kandidaten.empty()) return 0;

    if (kandidaten.size() > 1 && !Eindeutig(kandidaten, Rechts, Hoch, t))
        OrdneWieWalk(kandidaten, s.X(*this), Rechts, t);

    // The walk: downwards first; the upward part only while nothing at distance 0 was
    // met, except with tolerance 0, whose exact search always looks both ways.
    double best = 2.0 * t;
    int32_t hit = 0;
    for (std::size_t phase = 0; phase < 2; ++phase) {
        if (phase == 1 && t > 0.0 && !(best > 0.0)) break;
        for (const Kandidat& k : kandidaten) {
            if (k.Aufwaerts != (phase == 1)) continue;
            if (k.Rechts == Rechts && k.Hoch == Hoch) {
                best = 0.0;
                hit = k.Index;
                phase = 2;
                break;
            }
            const double d = Entfernung(k, Rechts, Hoch);
            if (d <= t && d < best) {
                best = d;
                hit = k.Index;
            }
        }
    }
    if (hit == 0 || best > t) return 0;
    if (best > 0.0) FDidSnap = true;
    return hit;
}

void TPunktArray::NimmInIndexAuf(int32_t Index, double Rechts, double Hoch) {
    if (!FRechtsIndexArray) return;
    if (!FRechtsIndexArray->FRaster.Gebaut()) {
        BaueIndexNeu();
        return;
    }
    FRechtsIndexArray->FRaster.Hinzu(Index, Rechts, Hoch);
}

int32_t TPunktArray::InsertItem(const TPunktArrayPunkt& Punkt) {
    PruefeKoordinaten(Punkt);
    if (FArrayGr == 0) LeereBoundingBox();
    ErweitereBoundingBox(Punkt.Rechts, Punkt.Hoch);
    const int32_t r = SucheTreffer(Punkt.Rechts, Punkt.Hoch);
    if (r > 0) return r;
    const int32_t index = HaengeAn(Punkt);
    NimmInIndexAuf(index, Punkt.Rechts, Punkt.Hoch);
    return -index;
}

int32_t TPunktArray::InsertRechtsHoch(double Rechts, double Hoch) {
    TPunktArrayPunkt punkt;
    punkt.Rechts = Rechts;
    punkt.Hoch = Hoch;
    return InsertItem(punkt);
}

void TPunktArray::Reserviere(int32_t Weitere) {
    const int64_t anzahl = int64_t(FArrayGr) + Weitere;
    FDatenArray.Reserviere(int32_t(std::min<int64_t>(anzahl, std::numeric_limits<int32_t>::max())));
}

void TPunktArray::SucheBereich(double RechtsMin, double HochMin, double RechtsMax, double HochMax) {
    LoescheErgebnisArray();
    if (!FRechtsIndexArray) return;
    const double t = FSnapToleranz;
    const double bis = RechtsMax + t;
    FRechtsIndexArray->X(*this).Ab({RechtsMin - t, std::numeric_limits<int32_t>::min()},
                                   [&](const TRechtsEintrag& e) {
                                       if (e.Rechts > bis) return false;
                                       const double hoch = GetPunkt(e.Index).Hoch;
                                       if (HochMin - t <= hoch && hoch <= HochMax + t)
                                           InsertErgebnisItem(e.Index);
                                       return true;
                                   });
}

void TPunktArray::SetItem(const TPunktArrayPunkt& Punkt, int32_t Index) {
    PruefeKoordinaten(Punkt);
    const TPunktArrayPunkt alt = GetPunkt(Index);
    if (FRechtsIndexArray && FRechtsIndexArray->FRaster.Gebaut()) {
        if (alt.Rechts != Punkt.Rechts) FRechtsIndexArray->Verschiebe(Index, alt.Rechts, Punkt.Rechts);
        if (alt.Rechts != Punkt.Rechts || alt.Hoch != Punkt.Hoch) {
            FRechtsIndexArray->FRaster.Entferne(Index, alt.Rechts, alt.Hoch);
            FRechtsIndexArray->FRaster.Hinzu(Index, Punkt.Rechts, Punkt.Hoch);
        }
    }
    ErweitereBoundingBox(Punkt.Rechts, Punkt.Hoch);
    FDatenArray.SetItem(&Punkt, Index);
}

void TPunktArray::DeleteItem(int32_t Index) {
    GetPunkt(Index); // raises for an index outside the store
    TStrukturArray::DeleteItem(Index);
    // Every later point changed its index, so the index is rebuilt rather than patched.
    if (FRechtsIndexArray && FRechtsIndexArray->FRaster.Gebaut()) BaueIndexNeu();
}

// Neither changes a coordinate, so the indexes stay as they are: the record is changed
// where it lies.
void TPunktArray::SetStrukturBit(int32_t Index, int Bit) {
    TPunktArrayPunkt& p = FDatenArray.Bereich<TPunktArrayPunkt>(Index, Index)[0];
    p.StrukturBits = SetzeBit(p.StrukturBits, Bit);
}

void TPunktArray::ErhoeheZaehler(int32_t Index, int32_t Wert) {
    TPunktArrayPunkt& p = FDatenArray.Bereich<TPunktArrayPunkt>(Index, Index)[0];
    const int64_t neu = int64_t(p.Zaehler) + Wert;
    p.Zaehler = uint32_t(std::clamp<int64_t>(neu, 0, std::numeric_limits<uint32_t>::max()));
}

int32_t TPunktArray::Anzahl_ElementeUserFlag(int32_t Index) const {
    const int32_t flag = GetPunkt(Index).UserFlag;
    if (flag <= 0) return 1;
    int32_t n = 1;
    while (Index + n <= FArrayGr && GetPunkt(Index + n).UserFlag == flag) ++n;
    return n;
}

void TPunktArray::BerechneZMBounds(double& ZMin, double& ZMax, double& MMin, double& MMax) const {
    ZMin = ZMax = MMin = MMax = 0.0;
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        const TPunktArrayPunkt p = GetPunkt(i);
        if (i == 1) {
            ZMin = ZMax = p.Z;
            MMin = MMax = p.M;
            continue;
        }
        ZMin = std::min(ZMin, p.Z);
        ZMax = std::max(ZMax, p.Z);
        MMin = std::min(MMin, p.M);
        MMax = std::max(MMax, p.M);
    }
}

void TPunktArray::Transform(int32_t Ursprung, int32_t Ziel, uint8_t Komma, bool /*SpatialIndex*/) {
    if (Ursprung == FTransformationUrsprung && Ziel == FTransformationZiel) return;
    // All points are converted and checked before any is stored, so a conversion
    // that fails leaves the store as it was.
    std::vector<TPunktArrayPunkt> punkte;
    punkte.reserve(std::size_t(FArrayGr));
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        TPunktArrayPunkt p = GetPunkt(i);
        TransformiereKoordinate(p.Rechts, p.Hoch, Umrechnung{Ursprung, Ziel, Komma});
        PruefeKoordinaten(p);
        punkte.push_back(p);
    }
    // The box follows the converted points: converting its corners would not give
    // the box of the converted points.
    LeereBoundingBox();
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        const TPunktArrayPunkt& p = punkte[std::size_t(i - 1)];
        ErweitereBoundingBox(p.Rechts, p.Hoch);
        FDatenArray.SetItem(&p, i);
    }
    if (FRechtsIndexArray && FRechtsIndexArray->FRaster.Gebaut()) BaueIndexNeu();
    FTransformationUrsprung = Ursprung;
    FTransformationZiel = Ziel;
}

std::vector<TDoubleIndexRecord> TPunktArray::RechtsIndex() const {
    std::vector<TDoubleIndexRecord> result;
    if (!FRechtsIndexArray) return result;
    const TPunktRechtsIndex& x = FRechtsIndexArray->X(*this);
    result.reserve(std::size_t(x.Count()));
    x.FuerAlle([&](const TRechtsEintrag& e) { result.push_back({e.Index, e.Rechts, 0}); });
    return result;
}

TPunktArrayohneIndex::TPunktArrayohneIndex(int32_t /*ElementSize*/, int32_t BlockSize, double Toleranz)
    : TPunktArray(BlockSize, Toleranz, OhneIndex{}) {}

} // namespace qz
