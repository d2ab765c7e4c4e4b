#include "foundation/stores/PunktArray.h"

#include "foundation/coords/Koordinatensystem.h"
#include "foundation/geom/WinkelDrehen.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include <sys/mman.h>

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
//
// Only the grid follows every insertion. Few operations need the X index's order
// (ties, window searches, insertion positions, moves), while placing each new point
// in its chunk would reach into a random chunk of a large index every time; so the
// points appended since the last such operation are brought into the X index by it,
// sorted together.
// ---------------------------------------------------------------------------

namespace {

struct XEintrag {
    double Rechts;
    int32_t Index;
};

bool operator<(const XEintrag& a, const XEintrag& b) {
    return a.Rechts < b.Rechts || (a.Rechts == b.Rechts && a.Index < b.Index);
}

// Ordered set of XEintrag in chunks of at most kMaxChunk entries. Chunks stay where
// they were made; a directory of chunk numbers gives their order, with the last entry
// of every chunk beside it. An insertion moves at most one chunk's entries, a split
// only plain directory entries.
class XIndex {
public:
    void Clear() {
        chunks_.clear();
        ordnung_.clear();
        letzte_.clear();
        count_ = 0;
        startsValid_ = false;
    }

    int32_t Count() const { return count_; }

    // Adds entries in any order: one by one when they are few, else by merging
    // everything into fresh chunks.
    void FuegeEin(std::vector<XEintrag> neu) {
        std::sort(neu.begin(), neu.end());
        if (neu.size() * 8 < std::size_t(count_)) {
            for (const XEintrag& e : neu) Einfuegen(e);
            return;
        }
        std::vector<XEintrag> alle;
        alle.reserve(std::size_t(count_) + neu.size());
        for (std::size_t c = 0; c < ordnung_.size(); ++c)
            alle.insert(alle.end(), Chunk(c).begin(), Chunk(c).end());
        const std::size_t alt = alle.size();
        alle.insert(alle.end(), neu.begin(), neu.end());
        std::inplace_merge(alle.begin(), alle.begin() + std::ptrdiff_t(alt), alle.end());
        Clear();
        for (std::size_t i = 0; i < alle.size(); i += kMaxChunk / 2) {
            const std::size_t end = std::min(alle.size(), i + kMaxChunk / 2);
            chunks_[NeuerChunk(ordnung_.size(), alle[end - 1])].assign(alle.begin() + std::ptrdiff_t(i),
                                                                       alle.begin() + std::ptrdiff_t(end));
        }
        count_ = int32_t(alle.size());
    }

    void Einfuegen(const XEintrag& e) {
        if (ordnung_.empty()) NeuerChunk(0, e);
        const std::size_t c = ChunkFor(e);
        auto& chunk = Chunk(c);
        chunk.insert(std::upper_bound(chunk.begin(), chunk.end(), e), e);
        letzte_[c] = chunk.back();
        ++count_;
        startsValid_ = false;
        if (chunk.size() <= kMaxChunk) return;
        std::vector<XEintrag> rest(chunk.begin() + kMaxChunk / 2, chunk.end());
        chunk.resize(kMaxChunk / 2);
        letzte_[c] = chunk.back();
        chunks_[NeuerChunk(c + 1, rest.back())] = std::move(rest);
    }

    bool Erase(const XEintrag& e) {
        if (ordnung_.empty()) return false;
        const std::size_t c = ChunkFor(e);
        auto& chunk = Chunk(c);
        auto it = std::lower_bound(chunk.begin(), chunk.end(), e);
        if (it == chunk.end() || it->Index != e.Index || it->Rechts != e.Rechts) return false;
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
    const XEintrag& At(int32_t pos) const {
        ErneuereStarts();
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos - 1);
        const std::size_t c = std::size_t(it - starts_.begin()) - 1;
        return Chunk(c)[std::size_t(pos - 1 - starts_[c])];
    }

    // Number of entries before e (so e would take position Rang(e) + 1).
    int32_t Rang(const XEintrag& e) const {
        if (ordnung_.empty()) return 0;
        ErneuereStarts();
        const std::size_t c = ChunkFor(e);
        const auto& chunk = Chunk(c);
        return starts_[c] + int32_t(std::lower_bound(chunk.begin(), chunk.end(), e) - chunk.begin());
    }

    // Calls f for each entry from the first one not before e, in order, while f returns true.
    template <class F> void Ab(const XEintrag& e, F f) const {
        if (ordnung_.empty()) return;
        const std::size_t first = ChunkFor(e);
        for (std::size_t c = first; c < ordnung_.size(); ++c) {
            const auto& chunk = Chunk(c);
            auto it = c == first ? std::lower_bound(chunk.begin(), chunk.end(), e) : chunk.begin();
            for (; it != chunk.end(); ++it)
                if (!f(*it)) return;
        }
    }

    template <class F> void FuerAlle(F f) const {
        for (std::size_t c = 0; c < ordnung_.size(); ++c)
            for (const auto& e : Chunk(c)) f(e);
    }

private:
    static constexpr std::size_t kMaxChunk = 128;

    std::vector<XEintrag>& Chunk(std::size_t c) { return chunks_[std::size_t(ordnung_[c])]; }
    const std::vector<XEintrag>& Chunk(std::size_t c) const { return chunks_[std::size_t(ordnung_[c])]; }

    // Adds an empty chunk at directory position c; returns its number.
    std::size_t NeuerChunk(std::size_t c, const XEintrag& letzter) {
        chunks_.emplace_back();
        ordnung_.insert(ordnung_.begin() + std::ptrdiff_t(c), int32_t(chunks_.size() - 1));
        letzte_.insert(letzte_.begin() + std::ptrdiff_t(c), letzter);
        return chunks_.size() - 1;
    }

    // The chunk that holds e or would receive it: the first whose last entry is not
    // before e, else the last one.
    std::size_t ChunkFor(const XEintrag& e) const {
        const auto it = std::lower_bound(letzte_.begin(), letzte_.end(), e);
        return it == letzte_.end() ? letzte_.size() - 1 : std::size_t(it - letzte_.begin());
    }

    void ErneuereStarts() const {
        if (startsValid_) return;
        starts_.resize(ordnung_.size());
        int32_t s = 0;
        for (std::size_t c = 0; c < ordnung_.size(); ++c) {
            starts_[c] = s;
            s += int32_t(Chunk(c).size());
        }
        startsValid_ = true;
    }

    std::vector<std::vector<XEintrag>> chunks_; // in the order they were made
    std::vector<int32_t> ordnung_;              // chunk numbers in key order
    std::vector<XEintrag> letzte_;              // last entry of each chunk, in key order
    int32_t count_ = 0;
    mutable std::vector<int32_t> starts_; // position before each chunk's first entry
    mutable bool startsValid_ = false;
};

// Zeroed storage for the grid's table. Queries land on random slots, so a large table
// is mapped on its own and asked for huge pages: with 4 KiB pages nearly every query
// into a table of tens of megabytes would miss the TLB on top of the cache. Mapped
// memory also comes zeroed, and a zeroed slot is an empty one.
template <class T> class NullSpeicher {
public:
    NullSpeicher() = default;
    explicit NullSpeicher(std::size_t n) : n_(n) {
        if (n == 0) return;
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kGrosseSeite) {
            void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            madvise(p, bytes, MADV_HUGEPAGE); // advice only; plain pages work as well
            p_ = static_cast<T*>(p);
            gemappt_ = true;
        } else {
            p_ = static_cast<T*>(std::calloc(n, sizeof(T)));
            if (!p_) throw std::bad_alloc();
        }
    }
    ~NullSpeicher() { Gib(); }
    NullSpeicher(NullSpeicher&& o) noexcept { *this = std::move(o); }
    NullSpeicher& operator=(NullSpeicher&& o) noexcept {
        if (this != &o) {
            Gib();
            p_ = std::exchange(o.p_, nullptr);
            n_ = std::exchange(o.n_, 0);
            gemappt_ = std::exchange(o.gemappt_, false);
        }
        return *this;
    }

    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    T* begin() { return p_; }
    T* end() { return p_ + n_; }

private:
    static constexpr std::size_t kGrosseSeite = std::size_t(2) << 20;

    void Gib() {
        if (gemappt_)
            munmap(p_, n_ * sizeof(T));
        else
            std::free(p_);
        p_ = nullptr;
        n_ = 0;
        gemappt_ = false;
    }

    T* p_ = nullptr;
    std::size_t n_ = 0;
    bool gemappt_ = false;
};

// Hash grid of the points as one open-addressed table with a slot per point. A point's
// slot is found by linear probing from its cell's home slot, so the points of a cell
// lie side by side from there on. A slot holds the point index and the cell's hash;
// coordinates are read from the point records only for slots of the cells sought, so
// the table stays small (eight slots to a cache line) and a query costs one cache
// miss per cell, which the query overlaps by prefetching all its cells first.
// Home slots are the top bits of a cell's hash: doubling the table then keeps the
// entries' order, so the move into the larger table streams through memory instead
// of scattering.
class Raster {
public:
    struct Eintrag {
        int32_t Index = 0; // 0: empty slot
        uint32_t Hash = 0; // top bits of the cell's hash
    };

    void Clear() {
        slots_ = NullSpeicher<Eintrag>();
        used_ = 0;
        zelle_ = 0.0;
    }

    bool Gebaut() const { return zelle_ > 0.0; }
    double Zelle() const { return zelle_; }

    // Starts an empty grid with the given cell size and room for that many points.
    void Beginne(double zelle, std::size_t punkte) {
        zelle_ = zelle;
        std::size_t n = kStartSlots;
        while (n < punkte * 2) n *= 2;
        Neu(n);
    }

    void Hinzu(int32_t index, double rechts, double hoch) {
        if (2 * (used_ + 1) > slots_.size()) Wachse();
        Lege({index, ZellHash(Zellnummer(rechts), Zellnummer(hoch))});
        ++used_;
    }

    void Entferne(int32_t index, double rechts, double hoch) {
        if (slots_.empty()) return;
        std::size_t i = Heim(ZellHash(Zellnummer(rechts), Zellnummer(hoch)));
        while (slots_[i].Index != index) {
            if (slots_[i].Index == 0) return;
            i = (i + 1) & mask_;
        }
        // Backward shift: every later entry of the run whose home does not lie
        // cyclically in (i, j] moves into the gap, so runs stay unbroken.
        for (std::size_t j = (i + 1) & mask_; slots_[j].Index != 0; j = (j + 1) & mask_) {
            const std::size_t heim = Heim(slots_[j].Hash);
            const bool bleibt = i <= j ? (i < heim && heim <= j) : (i < heim || heim <= j);
            if (bleibt) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = Eintrag{};
        --used_;
    }

    // Calls f(index, point) once for every point with |dRechts| <= t and |dHoch| <= t;
    // punkt(index) reads a point.
    template <class Punkt, class F>
    void ImBereich(double rechts, double hoch, double t, Punkt punkt, F f) const {
        if (slots_.empty()) return;
        const int64_t cx0 = Zellnummer(rechts - t), cx1 = Zellnummer(rechts + t);
        const int64_t cy0 = Zellnummer(hoch - t), cy1 = Zellnummer(hoch + t);
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int64_t cy = cy0; cy <= cy1; ++cy) __builtin_prefetch(&slots_[Heim(ZellHash(cx, cy))]);
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int64_t cy = cy0; cy <= cy1; ++cy) {
                const uint32_t hash = ZellHash(cx, cy);
                for (std::size_t i = Heim(hash); slots_[i].Index != 0; i = (i + 1) & mask_) {
                    if (slots_[i].Hash != hash) continue;
                    // Another cell can share the hash; each point is reported from its
                    // own cell only.
                    const int32_t index = slots_[i].Index;
                    const TPunktArrayPunkt p = punkt(index);
                    if (std::fabs(p.Rechts - rechts) <= t && std::fabs(p.Hoch - hoch) <= t &&
                        Zellnummer(p.Rechts) == cx && Zellnummer(p.Hoch) == cy)
                        f(index, p);
                }
            }
    }

private:
    static constexpr std::size_t kStartSlots = 64;

    int64_t Zellnummer(double v) const {
        // Clamped so that far-out coordinates share the outermost cells instead of
        // overflowing; the mapping stays monotonic, so no point is missed.
        constexpr double kGrenze = 4.0e18;
        const double q = std::floor(v / zelle_);
        return int64_t(std::clamp(q, -kGrenze, kGrenze));
    }

    static uint32_t ZellHash(int64_t cx, int64_t cy) {
        // splitmix64's finaliser: neighbouring cells must not land in neighbouring slots.
        uint64_t h = uint64_t(cx) * 0x9E3779B97F4A7C15ull + uint64_t(cy);
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((h ^ (h >> 31)) >> 32);
    }

    std::size_t Heim(uint32_t hash) const { return std::size_t(hash >> shift_); }

    void Neu(std::size_t n) {
        slots_ = NullSpeicher<Eintrag>(n);
        mask_ = n - 1;
        shift_ = 32 - std::countr_zero(n);
        used_ = 0;
    }

    void Lege(const Eintrag& e) {
        std::size_t i = Heim(e.Hash);
        while (slots_[i].Index != 0) i = (i + 1) & mask_;
        slots_[i] = e;
    }

    void Wachse() {
        NullSpeicher<Eintrag> alt = std::move(slots_);
        const std::size_t used = used_;
        Neu(std::max(kStartSlots, alt.size() * 2));
        for (const Eintrag& e : alt)
            if (e.Index != 0) Lege(e);
        used_ = used;
    }

    double zelle_ = 0.0;
    NullSpeicher<Eintrag> slots_;
    std::size_t mask_ = 0;
    int shift_ = 32;
    std::size_t used_ = 0;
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
    Raster raster;
    std::vector<Kandidat> kandidaten; // reused by every search

    // The X index with every point of the store.
    const XIndex& X(const TPunktArray& store) {
        if (geordnet_ < store.FArrayGr) {
            std::vector<XEintrag> neu;
            neu.reserve(std::size_t(store.FArrayGr - geordnet_));
            for (int32_t i = geordnet_ + 1; i <= store.FArrayGr; ++i)
                neu.push_back({store.GetPunkt(i).Rechts, i});
            x_.FuegeEin(std::move(neu));
            geordnet_ = store.FArrayGr;
        }
        return x_;
    }
    // Point index moves from Rechts alt to neu. A point not yet in the X index needs
    // nothing: its entry is made from its record when the index is next used.
    void Verschiebe(int32_t index, double alt, double neu) {
        if (index > geordnet_) return;
        x_.Erase({alt, index});
        x_.Einfuegen({neu, index});
    }
    // Forgets the X index; the next use builds it from the points.
    void LeereX() {
        x_.Clear();
        geordnet_ = 0;
    }

private:
    XIndex x_;
    int32_t geordnet_ = 0; // points 1 .. geordnet_ are in x_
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
        FRechtsIndexArray->raster.Clear();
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
    s.raster.Beginne(zelle, std::size_t(FArrayGr));
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        const TPunktArrayPunkt p = GetPunkt(i);
        s.raster.Hinzu(i, p.Rechts, p.Hoch);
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
int32_t Bisektion(const XIndex& x, double Rechts, double t) {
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
void OrdneWieWalk(std::vector<Kandidat>& kandidaten, const XIndex& x, double Rechts, double t) {
    const int32_t p = Bisektion(x, Rechts, t);
    const XEintrag start = p > 0 ? x.At(p) : XEintrag{Rechts, 0};
    for (Kandidat& k : kandidaten) k.Aufwaerts = start < XEintrag{k.Rechts, k.Index};
    std::sort(kandidaten.begin(), kandidaten.end(), [](const Kandidat& a, const Kandidat& b) {
        if (a.Aufwaerts != b.Aufwaerts) return b.Aufwaerts;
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
    if (!s.raster.Gebaut() || (t > 0.0 && (s.raster.Zelle() < t || s.raster.Zelle() > 64.0 * t)))
        BaueIndexNeu();

    std::vector<Kandidat>& kandidaten = s.kandidaten;
    kandidaten.clear();
    s.raster.ImBereich(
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
    if (!FRechtsIndexArray->raster.Gebaut()) {
        BaueIndexNeu();
        return;
    }
    FRechtsIndexArray->raster.Hinzu(Index, Rechts, Hoch);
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

void TPunktArray::SucheBereich(double RechtsMin, double HochMin, double RechtsMax, double HochMax) {
    LoescheErgebnisArray();
    if (!FRechtsIndexArray) return;
    const double t = FSnapToleranz;
    const double bis = RechtsMax + t;
    FRechtsIndexArray->X(*this).Ab({RechtsMin - t, std::numeric_limits<int32_t>::min()},
                                   [&](const XEintrag& e) {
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
    if (FRechtsIndexArray && FRechtsIndexArray->raster.Gebaut()) {
        if (alt.Rechts != Punkt.Rechts) FRechtsIndexArray->Verschiebe(Index, alt.Rechts, Punkt.Rechts);
        if (alt.Rechts != Punkt.Rechts || alt.Hoch != Punkt.Hoch) {
            FRechtsIndexArray->raster.Entferne(Index, alt.Rechts, alt.Hoch);
            FRechtsIndexArray->raster.Hinzu(Index, Punkt.Rechts, Punkt.Hoch);
        }
    }
    ErweitereBoundingBox(Punkt.Rechts, Punkt.Hoch);
    FDatenArray.SetItem(&Punkt, Index);
}

void TPunktArray::DeleteItem(int32_t Index) {
    GetPunkt(Index); // raises for an index outside the store
    TStrukturArray::DeleteItem(Index);
    // Every later point changed its index, so the index is rebuilt rather than patched.
    if (FRechtsIndexArray && FRechtsIndexArray->raster.Gebaut()) BaueIndexNeu();
}

void TPunktArray::SetStrukturBit(int32_t Index, int Bit) {
    TPunktArrayPunkt p = GetPunkt(Index);
    p.StrukturBits = SetzeBit(p.StrukturBits, Bit);
    FDatenArray.SetItem(&p, Index);
}

void TPunktArray::ErhoeheZaehler(int32_t Index, int32_t Wert) {
    TPunktArrayPunkt p = GetPunkt(Index);
    const int64_t neu = int64_t(p.Zaehler) + Wert;
    p.Zaehler = uint32_t(std::clamp<int64_t>(neu, 0, std::numeric_limits<uint32_t>::max()));
    FDatenArray.SetItem(&p, Index);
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
    if (FRechtsIndexArray && FRechtsIndexArray->raster.Gebaut()) BaueIndexNeu();
    FTransformationUrsprung = Ursprung;
    FTransformationZiel = Ziel;
}

std::vector<TDoubleIndexRecord> TPunktArray::RechtsIndex() const {
    std::vector<TDoubleIndexRecord> result;
    if (!FRechtsIndexArray) return result;
    const XIndex& x = FRechtsIndexArray->X(*this);
    result.reserve(std::size_t(x.Count()));
    x.FuerAlle([&](const XEintrag& e) { result.push_back({e.Index, e.Rechts, 0}); });
    return result;
}

TPunktArrayohneIndex::TPunktArrayohneIndex(int32_t /*ElementSize*/, int32_t BlockSize, double Toleranz)
    : TPunktArray(BlockSize, Toleranz, OhneIndex{}) {}

int32_t TPunktArrayohneIndex::InsertItem(const TPunktArrayPunkt& Punkt) {
    // The test inline, the raise out of line: this runs once per vertex loaded.
    if (!std::isfinite(Punkt.Rechts) || !std::isfinite(Punkt.Hoch)) [[unlikely]]
        PruefeKoordinaten(Punkt);
    if (FArrayGr == 0) LeereBoundingBox();
    FRechtsMin = std::min(FRechtsMin, Punkt.Rechts);
    FHochMin = std::min(FHochMin, Punkt.Hoch);
    FRechtsMax = std::max(FRechtsMax, Punkt.Rechts);
    FHochMax = std::max(FHochMax, Punkt.Hoch);
    // No index beside the records: a plain append.
    FDatenArray.Anhaengen(Punkt);
    return -++FArrayGr;
}

} // namespace qz
