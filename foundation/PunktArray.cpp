#include "foundation/PunktArray.h"

#include "foundation/Koordinatensystem.h"
#include "foundation/WinkelDrehen.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qz {

// ---------------------------------------------------------------------------
// The search structure of the point store.
//
// The X index is the set of (Rechts, point index) pairs in ascending order. It is
// kept in sorted chunks so that an insertion moves at most one chunk, and any
// position can still be read for the bisection that decides ties (below).
//
// Finding the points near a position goes through a hash grid instead: walking the
// X index visits every point whose Rechts lies within the tolerance, which on
// north-south data is nearly every point. The grid hands out exactly the points
// within the tolerance box; the X index is consulted only when two of them tie.
// ---------------------------------------------------------------------------

namespace {

struct XEintrag {
    double Rechts;
    int32_t Index;
};

bool operator<(const XEintrag& a, const XEintrag& b)
{
    return a.Rechts < b.Rechts || (a.Rechts == b.Rechts && a.Index < b.Index);
}

// Ordered set of XEintrag in chunks of at most kMaxChunk entries. Chunks stay where
// they were made; a directory of chunk numbers gives their order, with the last entry
// of every chunk beside it. An insertion moves at most one chunk's entries, a split
// only plain directory entries.
class XIndex {
public:
    void Clear()
    {
        chunks_.clear();
        ordnung_.clear();
        letzte_.clear();
        count_ = 0;
        startsValid_ = false;
    }

    int32_t Count() const { return count_; }

    void Insert(const XEintrag& e)
    {
        if (ordnung_.empty())
            NeuerChunk(0, e);
        const std::size_t c = ChunkFor(e);
        auto& chunk = Chunk(c);
        chunk.insert(std::upper_bound(chunk.begin(), chunk.end(), e), e);
        letzte_[c] = chunk.back();
        ++count_;
        startsValid_ = false;
        if (chunk.size() <= kMaxChunk)
            return;
        std::vector<XEintrag> rest(chunk.begin() + kMaxChunk / 2, chunk.end());
        chunk.resize(kMaxChunk / 2);
        letzte_[c] = chunk.back();
        chunks_[NeuerChunk(c + 1, rest.back())] = std::move(rest);
    }

    bool Erase(const XEintrag& e)
    {
        if (ordnung_.empty())
            return false;
        const std::size_t c = ChunkFor(e);
        auto& chunk = Chunk(c);
        auto it = std::lower_bound(chunk.begin(), chunk.end(), e);
        if (it == chunk.end() || it->Index != e.Index || it->Rechts != e.Rechts)
            return false;
        chunk.erase(it);
        if (!chunk.empty()) {
            letzte_[c] = chunk.back();
        } else if (ordnung_.size() > 1) {
            ordnung_.erase(ordnung_.begin() + std::ptrdiff_t(c));
            letzte_.erase(letzte_.begin() + std::ptrdiff_t(c));
        }
        --count_;
        startsValid_ = false;
        return true;
    }

    // Entry at position pos, 1 <= pos <= Count().
    const XEintrag& At(int32_t pos) const
    {
        ErneuereStarts();
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos - 1);
        const std::size_t c = std::size_t(it - starts_.begin()) - 1;
        return Chunk(c)[std::size_t(pos - 1 - starts_[c])];
    }

    // Number of entries before e (so e would take position Rang(e) + 1).
    int32_t Rang(const XEintrag& e) const
    {
        if (ordnung_.empty())
            return 0;
        ErneuereStarts();
        const std::size_t c = ChunkFor(e);
        const auto& chunk = Chunk(c);
        return starts_[c] + int32_t(std::lower_bound(chunk.begin(), chunk.end(), e) - chunk.begin());
    }

    // Calls f for each entry from the first one not before e, in order, while f returns true.
    template <class F>
    void Ab(const XEintrag& e, F f) const
    {
        if (ordnung_.empty())
            return;
        const std::size_t first = ChunkFor(e);
        for (std::size_t c = first; c < ordnung_.size(); ++c) {
            const auto& chunk = Chunk(c);
            auto it = c == first ? std::lower_bound(chunk.begin(), chunk.end(), e) : chunk.begin();
            for (; it != chunk.end(); ++it)
                if (!f(*it))
                    return;
        }
    }

    template <class F>
    void FuerAlle(F f) const
    {
        for (std::size_t c = 0; c < ordnung_.size(); ++c)
            for (const auto& e : Chunk(c))
                f(e);
    }

    // Rebuilds from entries in any order.
    void Baue(std::vector<XEintrag> entries)
    {
        std::sort(entries.begin(), entries.end());
        Clear();
        for (std::size_t i = 0; i < entries.size(); i += kMaxChunk / 2) {
            const std::size_t end = std::min(entries.size(), i + kMaxChunk / 2);
            chunks_[NeuerChunk(ordnung_.size(), entries[end - 1])].assign(entries.begin() + std::ptrdiff_t(i),
                                                                          entries.begin() + std::ptrdiff_t(end));
        }
        count_ = int32_t(entries.size());
    }

private:
    static constexpr std::size_t kMaxChunk = 128;

    std::vector<XEintrag>& Chunk(std::size_t c) { return chunks_[std::size_t(ordnung_[c])]; }
    const std::vector<XEintrag>& Chunk(std::size_t c) const { return chunks_[std::size_t(ordnung_[c])]; }

    // Adds an empty chunk at directory position c; returns its number.
    std::size_t NeuerChunk(std::size_t c, const XEintrag& letzter)
    {
        chunks_.emplace_back();
        ordnung_.insert(ordnung_.begin() + std::ptrdiff_t(c), int32_t(chunks_.size() - 1));
        letzte_.insert(letzte_.begin() + std::ptrdiff_t(c), letzter);
        return chunks_.size() - 1;
    }

    // The chunk that holds e or would receive it: the first whose last entry is not
    // before e, else the last one.
    std::size_t ChunkFor(const XEintrag& e) const
    {
        const auto it = std::lower_bound(letzte_.begin(), letzte_.end(), e);
        return it == letzte_.end() ? letzte_.size() - 1 : std::size_t(it - letzte_.begin());
    }

    void ErneuereStarts() const
    {
        if (startsValid_)
            return;
        starts_.resize(ordnung_.size());
        int32_t s = 0;
        for (std::size_t c = 0; c < ordnung_.size(); ++c) {
            starts_[c] = s;
            s += int32_t(Chunk(c).size());
        }
        startsValid_ = true;
    }

    std::vector<std::vector<XEintrag>> chunks_; // in the order they were made
    std::vector<int32_t> ordnung_;             // chunk numbers in key order
    std::vector<XEintrag> letzte_;             // last entry of each chunk, in key order
    int32_t count_ = 0;
    mutable std::vector<int32_t> starts_;
    mutable bool startsValid_ = false;
};

// Hash grid of the points: each occupied cell heads a chain through the nodes, and a
// node keeps its point's coordinates, so a query reads no point records.
class Raster {
public:
    struct Knoten {
        double Rechts = 0.0;
        double Hoch = 0.0;
        int32_t Naechster = 0;
    };

    void Clear()
    {
        slots_.clear();
        used_ = 0;
        knoten_.assign(1, Knoten{});
        zelle_ = 0.0;
    }

    bool Gebaut() const { return zelle_ > 0.0; }
    double Zelle() const { return zelle_; }

    // Starts an empty grid with the given cell size.
    void Beginne(double zelle, std::size_t punkte)
    {
        zelle_ = zelle;
        std::size_t n = kStartSlots;
        while (n < punkte * 2)
            n *= 2;
        slots_.assign(n, Slot{});
        used_ = 0;
        knoten_.assign(1, Knoten{});
        knoten_.reserve(punkte + 1);
    }

    void Hinzu(int32_t index, double rechts, double hoch)
    {
        if (std::size_t(index) >= knoten_.size())
            knoten_.resize(std::size_t(index) + 1);
        Slot& s = Finde(Zellnummer(rechts), Zellnummer(hoch), true);
        knoten_[std::size_t(index)] = {rechts, hoch, s.head};
        s.head = index;
    }

    void Entferne(int32_t index, double rechts, double hoch)
    {
        Slot* s = Suche(Zellnummer(rechts), Zellnummer(hoch));
        if (!s)
            return;
        int32_t* link = &s->head;
        while (*link != 0 && *link != index)
            link = &knoten_[std::size_t(*link)].Naechster;
        if (*link == index)
            *link = knoten_[std::size_t(index)].Naechster;
    }

    // Calls f(index, node) for every point whose cell meets the box [r0, r1] x [h0, h1].
    template <class F>
    void ImBereich(double r0, double h0, double r1, double h1, F f) const
    {
        const int64_t cx0 = Zellnummer(r0), cx1 = Zellnummer(r1);
        const int64_t cy0 = Zellnummer(h0), cy1 = Zellnummer(h1);
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int64_t cy = cy0; cy <= cy1; ++cy) {
                const Slot* s = Suche(cx, cy);
                for (int32_t i = s ? s->head : 0; i != 0; i = knoten_[std::size_t(i)].Naechster)
                    f(i, knoten_[std::size_t(i)]);
            }
    }

private:
    struct Slot {
        int64_t cx = 0;
        int64_t cy = 0;
        int32_t head = 0;
        bool belegt = false;
    };
    static constexpr std::size_t kStartSlots = 64;

    int64_t Zellnummer(double v) const
    {
        // Clamped so that far-out coordinates share the outermost cells instead of
        // overflowing; the mapping stays monotonic, so no point is missed.
        constexpr double kGrenze = 4.0e18;
        const double q = std::floor(v / zelle_);
        return int64_t(std::clamp(q, -kGrenze, kGrenze));
    }

    static std::size_t Hash(int64_t cx, int64_t cy)
    {
        // splitmix64's finaliser: neighbouring cells must not land in neighbouring slots.
        uint64_t h = uint64_t(cx) * 0x9E3779B97F4A7C15ull + uint64_t(cy);
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        return std::size_t(h ^ (h >> 31));
    }

    // The slot of cell (cx, cy), null when the cell is empty.
    const Slot* Suche(int64_t cx, int64_t cy) const
    {
        if (slots_.empty())
            return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(cx, cy) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (!s.belegt)
                return nullptr;
            if (s.cx == cx && s.cy == cy)
                return &s;
        }
    }
    Slot* Suche(int64_t cx, int64_t cy) { return const_cast<Slot*>(std::as_const(*this).Suche(cx, cy)); }

    Slot& Finde(int64_t cx, int64_t cy, bool anlegen)
    {
        if (anlegen && 4 * (used_ + 1) > 3 * slots_.size())
            Wachse();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(cx, cy) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.belegt && s.cx == cx && s.cy == cy)
                return s;
            if (!s.belegt) {
                s = Slot{cx, cy, 0, true};
                ++used_;
                return s;
            }
        }
    }

    void Wachse()
    {
        std::vector<Slot> alt(std::max(kStartSlots, slots_.size() * 2));
        alt.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& s : alt) {
            if (!s.belegt)
                continue;
            std::size_t i = Hash(s.cx, s.cy) & mask;
            while (slots_[i].belegt)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    double zelle_ = 0.0;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::vector<Knoten> knoten_{Knoten{}};
};

// A stored point that lies within the tolerance box of the position sought.
struct Kandidat {
    int32_t Index;
    double Rechts;
    double Hoch;
    bool Aufwaerts = false; // met by the upward part of the walk
};

} // namespace

class TPunktArray::Suchindex {
public:
    XIndex x;
    Raster raster;
    std::vector<Kandidat> kandidaten; // reused by every search
};

// ---------------------------------------------------------------------------

TPunktArray::TPunktArray(int32_t /*ElementSize*/, int32_t BlockSize, double Toleranz)
    : TStrukturArray(sizeof(TPunktArrayPunkt), BlockSize), FSnapToleranz(Toleranz),
      FRechtsIndexArray(std::make_unique<Suchindex>())
{
}

TPunktArray::TPunktArray(int32_t BlockSize, double Toleranz, OhneIndex)
    : TStrukturArray(sizeof(TPunktArrayPunkt), BlockSize), FSnapToleranz(Toleranz)
{
}

TPunktArray::~TPunktArray() = default;

void TPunktArray::Clear()
{
    TStrukturArray::Clear();
    if (FRechtsIndexArray) {
        FRechtsIndexArray->x.Clear();
        FRechtsIndexArray->raster.Clear();
    }
}

void TPunktArray::SetSnapToleranz(double Toleranz)
{
    FSnapToleranz = std::fabs(Toleranz);
}

void TPunktArray::PruefeKoordinaten(const TPunktArrayPunkt& Punkt)
{
    if (!std::isfinite(Punkt.Rechts) || !std::isfinite(Punkt.Hoch))
        throw Exception(cUngueltigeKoordinate);
}

void TPunktArray::ErweitereBoundingBox(double Rechts, double Hoch)
{
    FRechtsMin = std::min(FRechtsMin, Rechts);
    FHochMin = std::min(FHochMin, Hoch);
    FRechtsMax = std::max(FRechtsMax, Rechts);
    FHochMax = std::max(FHochMax, Hoch);
}

int32_t TPunktArray::HaengeAn(const TPunktArrayPunkt& Punkt)
{
    FDatenArray.Insert(&Punkt);
    return ++FArrayGr;
}

// Grid cells of four times the tolerance: a snap query meets 1.5 x 1.5 cells on
// average (each an uncached memory access on large stores), while a cell still holds
// only a few dozen points that lie farther apart than the tolerance. With tolerance 0
// only exact matches count, which one cell answers whatever its size.
void TPunktArray::BaueIndexNeu()
{
    Suchindex& s = *FRechtsIndexArray;
    double zelle = 4.0 * FSnapToleranz;
    if (FSnapToleranz > 0.0 && !std::isfinite(zelle))
        zelle = std::numeric_limits<double>::max();
    if (!(zelle > 0.0)) {
        // Exact matches only: any cell size answers them; a billionth of the
        // coordinates' magnitude keeps cells small in metres and in degrees alike.
        const double betrag = FArrayGr > 0 ? std::max({std::fabs(FRechtsMax), std::fabs(FHochMax),
                                                      std::fabs(FRechtsMin), std::fabs(FHochMin)})
                                           : 1.0;
        zelle = std::max(betrag, 1.0) * 0x1p-30;
    }
    s.raster.Beginne(zelle, std::size_t(FArrayGr));
    std::vector<XEintrag> entries;
    entries.reserve(std::size_t(FArrayGr));
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        const TPunktArrayPunkt p = GetPunkt(i);
        s.raster.Hinzu(i, p.Rechts, p.Hoch);
        entries.push_back({p.Rechts, i});
    }
    s.x.Baue(std::move(entries));
}

namespace {

double Entfernung(const Kandidat& k, double Rechts, double Hoch)
{
    return std::sqrt((k.Rechts - Rechts) * (k.Rechts - Rechts) + (k.Hoch - Hoch) * (k.Hoch - Hoch));
}

// True when the walk order cannot change the winner: at most one exact match, no
// other point at distance 0, and, without an exact match, one nearest point only.
bool Eindeutig(const std::vector<Kandidat>& kandidaten, double Rechts, double Hoch, double t)
{
    int exakt = 0;
    int amNaechsten = 0;
    double best = std::numeric_limits<double>::infinity();
    for (const Kandidat& k : kandidaten) {
        if (k.Rechts == Rechts && k.Hoch == Hoch) {
            ++exakt;
            continue;
        }
        const double d = Entfernung(k, Rechts, Hoch);
        if (d == 0.0)
            return false;
        if (d > t)
            continue;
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
int32_t Bisektion(const XIndex& x, double Rechts, double t)
{
    const int32_t n = x.Count();
    auto vergleich = [&](int32_t pos) {
        const double key = x.At(pos).Rechts;
        if (std::fabs(key - Rechts) <= t)
            return 0;
        return key < Rechts ? -1 : 1;
    };
    if (n == 0 || vergleich(1) > 0)
        return 0;
    if (vergleich(1) == 0)
        return 1;
    if (n == 1)
        return 0;
    const int c = vergleich(n);
    if (c == 0)
        return n;
    if (c < 0 || n == 2)
        return 0;
    int32_t a = 1, b = n;
    while (b - a > 1) {
        const int32_t m = a + (b - a) / 2;
        const int v = vergleich(m);
        if (v == 0)
            return m;
        (v < 0 ? a : b) = m;
    }
    return 0;
}

// Sorts the candidates into the order in which the walk over the X index meets
// them: from the bisection hit p downwards, then from p + 1 upwards.
void OrdneWieWalk(std::vector<Kandidat>& kandidaten, const XIndex& x, double Rechts, double t)
{
    const int32_t p = Bisektion(x, Rechts, t);
    const XEintrag start = p > 0 ? x.At(p) : XEintrag{Rechts, 0};
    for (Kandidat& k : kandidaten)
        k.Aufwaerts = start < XEintrag{k.Rechts, k.Index};
    std::sort(kandidaten.begin(), kandidaten.end(), [](const Kandidat& a, const Kandidat& b) {
        if (a.Aufwaerts != b.Aufwaerts)
            return b.Aufwaerts;
        const XEintrag ea{a.Rechts, a.Index}, eb{b.Rechts, b.Index};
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
int32_t TPunktArray::Suche(double Rechts, double Hoch)
{
    const int32_t hit = SucheTreffer(Rechts, Hoch);
    if (hit > 0)
        return hit;
    return FRechtsIndexArray ? -(FRechtsIndexArray->x.Rang({Rechts, FArrayGr + 1}) + 1) : -1;
}

// The stored point the position snaps to, 0 when none.
int32_t TPunktArray::SucheTreffer(double Rechts, double Hoch)
{
    if (!FRechtsIndexArray || FArrayGr == 0 || !std::isfinite(Rechts) || !std::isfinite(Hoch))
        return 0;
    Suchindex& s = *FRechtsIndexArray;
    const double t = FSnapToleranz;
    // A tolerance that grew past the cells, or shrank far below them, gets a new grid.
    if (!s.raster.Gebaut() || (t > 0.0 && (s.raster.Zelle() < t || s.raster.Zelle() > 64.0 * t)))
        BaueIndexNeu();

    std::vector<Kandidat>& kandidaten = s.kandidaten;
    kandidaten.clear();
    s.raster.ImBereich(Rechts - t, Hoch - t, Rechts + t, Hoch + t, [&](int32_t i, const Raster::Knoten& p) {
        if (std::fabs(p.Rechts - Rechts) <= t && std::fabs(p.Hoch - Hoch) <= t)
            kandidaten.push_back({i, p.Rechts, p.Hoch});
    });
    if (kandidaten.empty())
        return 0;

    if (kandidaten.size() > 1 && !Eindeutig(kandidaten, Rechts, Hoch, t))
        OrdneWieWalk(kandidaten, s.x, Rechts, t);

    // The walk: downwards first; the upward part only while nothing at distance 0 was
    // met, except with tolerance 0, whose exact search always looks both ways.
    double best = 2.0 * t;
    int32_t hit = 0;
    for (std::size_t phase = 0; phase < 2; ++phase) {
        if (phase == 1 && t > 0.0 && !(best > 0.0))
            break;
        for (const Kandidat& k : kandidaten) {
            if (k.Aufwaerts != (phase == 1))
                continue;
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
    if (hit == 0 || best > t)
        return 0;
    if (best > 0.0)
        FDidSnap = true;
    return hit;
}

void TPunktArray::NimmInIndexAuf(int32_t Index, double Rechts, double Hoch)
{
    if (!FRechtsIndexArray)
        return;
    if (!FRechtsIndexArray->raster.Gebaut()) {
        BaueIndexNeu();
        return;
    }
    FRechtsIndexArray->x.Insert({Rechts, Index});
    FRechtsIndexArray->raster.Hinzu(Index, Rechts, Hoch);
}

int32_t TPunktArray::InsertItem(const TPunktArrayPunkt& Punkt)
{
    PruefeKoordinaten(Punkt);
    if (FArrayGr == 0)
        LeereBoundingBox();
    ErweitereBoundingBox(Punkt.Rechts, Punkt.Hoch);
    const int32_t r = SucheTreffer(Punkt.Rechts, Punkt.Hoch);
    if (r > 0)
        return r;
    const int32_t index = HaengeAn(Punkt);
    NimmInIndexAuf(index, Punkt.Rechts, Punkt.Hoch);
    return -index;
}

int32_t TPunktArray::InsertRechtsHoch(double Rechts, double Hoch)
{
    TPunktArrayPunkt punkt;
    punkt.Rechts = Rechts;
    punkt.Hoch = Hoch;
    return InsertItem(punkt);
}

void TPunktArray::SucheBereich(double RechtsMin, double HochMin, double RechtsMax, double HochMax)
{
    LoescheErgebnisArray();
    if (!FRechtsIndexArray)
        return;
    const double t = FSnapToleranz;
    const double bis = RechtsMax + t;
    FRechtsIndexArray->x.Ab({RechtsMin - t, std::numeric_limits<int32_t>::min()}, [&](const XEintrag& e) {
        if (e.Rechts > bis)
            return false;
        const double hoch = GetPunkt(e.Index).Hoch;
        if (HochMin - t <= hoch && hoch <= HochMax + t)
            InsertErgebnisItem(e.Index);
        return true;
    });
}

void TPunktArray::SetItem(const TPunktArrayPunkt& Punkt, int32_t Index)
{
    PruefeKoordinaten(Punkt);
    const TPunktArrayPunkt alt = GetPunkt(Index);
    if (FRechtsIndexArray && FRechtsIndexArray->raster.Gebaut()) {
        if (alt.Rechts != Punkt.Rechts) {
            FRechtsIndexArray->x.Erase({alt.Rechts, Index});
            FRechtsIndexArray->x.Insert({Punkt.Rechts, Index});
        }
        if (alt.Rechts != Punkt.Rechts || alt.Hoch != Punkt.Hoch) {
            FRechtsIndexArray->raster.Entferne(Index, alt.Rechts, alt.Hoch);
            FRechtsIndexArray->raster.Hinzu(Index, Punkt.Rechts, Punkt.Hoch);
        }
    }
    ErweitereBoundingBox(Punkt.Rechts, Punkt.Hoch);
    FDatenArray.SetItem(&Punkt, Index);
}

void TPunktArray::DeleteItem(int32_t Index)
{
    GetPunkt(Index); // raises for an index outside the store
    TStrukturArray::DeleteItem(Index);
    // Every later point changed its index, so the index is rebuilt rather than patched.
    if (FRechtsIndexArray && FRechtsIndexArray->raster.Gebaut())
        BaueIndexNeu();
}

void TPunktArray::SetStrukturBit(int32_t Index, int Bit)
{
    TPunktArrayPunkt p = GetPunkt(Index);
    p.StrukturBits = SetzeBit(p.StrukturBits, Bit);
    FDatenArray.SetItem(&p, Index);
}

void TPunktArray::ErhoeheZaehler(int32_t Index, int32_t Wert)
{
    TPunktArrayPunkt p = GetPunkt(Index);
    const int64_t neu = int64_t(p.Zaehler) + Wert;
    p.Zaehler = uint32_t(std::clamp<int64_t>(neu, 0, std::numeric_limits<uint32_t>::max()));
    FDatenArray.SetItem(&p, Index);
}

int32_t TPunktArray::Anzahl_ElementeUserFlag(int32_t Index) const
{
    const int32_t flag = GetPunkt(Index).UserFlag;
    if (flag <= 0)
        return 1;
    int32_t n = 1;
    while (Index + n <= FArrayGr && GetPunkt(Index + n).UserFlag == flag)
        ++n;
    return n;
}

void TPunktArray::BerechneZMBounds(double& ZMin, double& ZMax, double& MMin, double& MMax) const
{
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

void TPunktArray::Transform(int32_t Ursprung, int32_t Ziel, uint8_t Komma, bool /*SpatialIndex*/)
{
    if (Ursprung == FTransformationUrsprung && Ziel == FTransformationZiel)
        return;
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
    if (FRechtsIndexArray && FRechtsIndexArray->raster.Gebaut())
        BaueIndexNeu();
    FTransformationUrsprung = Ursprung;
    FTransformationZiel = Ziel;
}

std::vector<TDoubleIndexRecord> TPunktArray::RechtsIndex() const
{
    std::vector<TDoubleIndexRecord> result;
    if (!FRechtsIndexArray)
        return result;
    result.reserve(std::size_t(FRechtsIndexArray->x.Count()));
    FRechtsIndexArray->x.FuerAlle([&](const XEintrag& e) { result.push_back({e.Index, e.Rechts, 0}); });
    return result;
}

TPunktArrayohneIndex::TPunktArrayohneIndex(int32_t /*ElementSize*/, int32_t BlockSize, double Toleranz)
    : TPunktArray(BlockSize, Toleranz, OhneIndex{})
{
}

int32_t TPunktArrayohneIndex::InsertItem(const TPunktArrayPunkt& Punkt)
{
    PruefeKoordinaten(Punkt);
    if (FArrayGr == 0)
        LeereBoundingBox();
    ErweitereBoundingBox(Punkt.Rechts, Punkt.Hoch);
    return -HaengeAn(Punkt);
}

} // namespace qz
