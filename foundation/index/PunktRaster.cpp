#include "foundation/index/PunktRaster.h"

#include <bit>
#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace qz {

namespace {

constexpr std::size_t kGrosseSeite = std::size_t(2) << 20;

} // namespace

TPunktRaster::Slots::Slots(std::size_t n) : n_(n) {
    if (n == 0) return;
    const std::size_t bytes = n * sizeof(Eintrag);
    if (bytes >= kGrosseSeite) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        madvise(p, bytes, MADV_HUGEPAGE); // advice only; plain pages work as well
        p_ = static_cast<Eintrag*>(p);
        gemappt_ = true;
    } else {
        p_ = static_cast<Eintrag*>(std::calloc(n, sizeof(Eintrag)));
        if (!p_) throw std::bad_alloc();
    }
}

TPunktRaster::Slots& TPunktRaster::Slots::operator=(Slots&& o) noexcept {
    if (this != &o) {
        Gib();
        p_ = std::exchange(o.p_, nullptr);
        n_ = std::exchange(o.n_, 0);
        gemappt_ = std::exchange(o.gemappt_, false);
    }
    return *this;
}

void TPunktRaster::Slots::Gib() {
    if (gemappt_)
        munmap(p_, n_ * sizeof(Eintrag));
    else
        std::free(p_);
    p_ = nullptr;
    n_ = 0;
    gemappt_ = false;
}

void TPunktRaster::Clear() {
    slots_ = Slots();
    used_ = 0;
    zelle_ = 0.0;
}

void TPunktRaster::Beginne(double zelle, std::size_t punkte) {
    zelle_ = zelle;
    std::size_t n = kStartSlots;
    while (n < punkte * 2) n *= 2;
    Neu(n);
}

void TPunktRaster::Entferne(int32_t index, double rechts, double hoch) {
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

void TPunktRaster::Neu(std::size_t n) {
    slots_ = Slots(n);
    mask_ = n - 1;
    shift_ = 32 - std::countr_zero(n);
    used_ = 0;
}

void TPunktRaster::Wachse() {
    Slots alt = std::move(slots_);
    const std::size_t used = used_;
    Neu(std::max(kStartSlots, alt.size() * 2));
    for (const Eintrag& e : alt)
        if (e.Index != 0) Lege(e);
    used_ = used;
}

} // namespace qz
