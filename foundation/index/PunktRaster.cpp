/*
 * Implements the slot storage and the table-wide steps of the hash grid. Slots come zeroed, from
 * calloc below 2 MiB and from an anonymous mapping above it. Beginne and Wachse both size the
 * table through Neu, which derives the probe mask and the home shift from a power-of-two slot
 * count. Entferne closes the gap it leaves so that probe runs stay unbroken. Wachse moves every
 * entry through Lege and then restores FUsed, because Neu resets it.
 */
#include "foundation/index/PunktRaster.h"

#include <bit>
#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace qz {

namespace {

// 2 << 20 is 2 MiB. With 8-byte entries, a table of 262144 slots or more is mapped.
constexpr std::size_t kGrosseSeite = std::size_t(2) << 20;

} // namespace

TPunktRaster::Slots::Slots(std::size_t n) : FN(n) {
    if (n == 0) return;
    const std::size_t bytes = n * sizeof(Eintrag);
    if (bytes >= kGrosseSeite) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        madvise(p, bytes, MADV_HUGEPAGE); // advice only; plain pages work as well
        FP = static_cast<Eintrag*>(p);
        FGemappt = true;
    } else {
        FP = static_cast<Eintrag*>(std::calloc(n, sizeof(Eintrag)));
        if (!FP) throw std::bad_alloc();
    }
}

// Releases its own storage first and leaves the source empty, so the source's destructor frees
// nothing twice.
TPunktRaster::Slots& TPunktRaster::Slots::operator=(Slots&& o) noexcept {
    if (this != &o) {
        Gib();
        FP = std::exchange(o.FP, nullptr);
        FN = std::exchange(o.FN, 0);
        FGemappt = std::exchange(o.FGemappt, false);
    }
    return *this;
}

void TPunktRaster::Slots::Gib() {
    if (FGemappt)
        munmap(FP, FN * sizeof(Eintrag));
    else
        std::free(FP);
    FP = nullptr;
    FN = 0;
    FGemappt = false;
}

void TPunktRaster::Clear() {
    FSlots = Slots();
    FUsed = 0;
    FZelle = 0.0;
}

void TPunktRaster::Beginne(double zelle, std::size_t punkte) {
    FZelle = zelle;
    std::size_t n = kStartSlots;
    while (n < punkte * 2) n *= 2;
    Neu(n);
}

void TPunktRaster::Entferne(int32_t index, double rechts, double hoch) {
    if (FSlots.empty()) return;
    std::size_t i = Heim(ZellHash(Zellnummer(rechts), Zellnummer(hoch)));
    while (FSlots[i].Index != index) {
        // An empty slot ends the run, so the index is not in the table.
        if (FSlots[i].Index == 0) return;
        i = (i + 1) & FMask;
    }
    // Backward shift: every later entry of the run whose home does not lie
    // cyclically in (i, j] moves into the gap, so runs stay unbroken.
    for (std::size_t j = (i + 1) & FMask; FSlots[j].Index != 0; j = (j + 1) & FMask) {
        const std::size_t heim = Heim(FSlots[j].Hash);
        // An entry may not move in front of its home slot. With i=5 and j=7, home 6 stays and home
        // 4 moves into slot 5. In the wrapped case i=62, j=1, home 0 stays.
        const bool bleibt = i <= j ? (i < heim && heim <= j) : (i < heim || heim <= j);
        if (bleibt) continue;
        FSlots[i] = FSlots[j];
        i = j;
    }
    FSlots[i] = Eintrag{};
    --FUsed;
}

void TPunktRaster::Neu(std::size_t n) {
    FSlots = Slots(n);
    FMask = n - 1;
    // n=256 gives shift 24, so Heim takes the top 8 bits of the hash, a slot in 0..255.
    FShift = 32 - std::countr_zero(n);
    FUsed = 0;
}

void TPunktRaster::Wachse() {
    Slots alt = std::move(FSlots);
    const std::size_t used = FUsed;
    // The max lets a table that was never begun grow to 64 slots.
    Neu(std::max(kStartSlots, alt.size() * 2));
    for (const Eintrag& e : alt)
        if (e.Index != 0) Lege(e);
    // Lege does not count, and Neu zeroed FUsed.
    FUsed = used;
}

} // namespace qz
