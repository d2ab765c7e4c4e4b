#include "foundation/index/BoxRaster.h"

#include <algorithm>
#include <cmath>

namespace qz {

TBoxRaster::TBoxRaster() {
    stufen_.resize(kRiesig + 1);
    Leere();
}

void TBoxRaster::Leere() {
    slots_.assign(kStartSlots, Slot{});
    belegt_ = 0;
    eintraege_.assign(1, Eintrag{});
    for (int32_t s : aktiv_) stufen_[std::size_t(s)].clear();
    aktiv_.clear();
}

void TBoxRaster::Hinzu(int32_t index, const TBox& b) {
    if (std::size_t(index) >= eintraege_.size()) eintraege_.resize(std::size_t(index) + 1);
    Eintrag& e = eintraege_[std::size_t(index)];
    e.box = b;
    e.stufe = StufeVon(b);
    std::vector<int32_t>& stufe = stufen_[std::size_t(e.stufe)];
    if (stufe.empty()) aktiv_.insert(std::lower_bound(aktiv_.begin(), aktiv_.end(), e.stufe), e.stufe);
    e.stufenPos = int32_t(stufe.size());
    stufe.push_back(index);
    if (e.stufe == kRiesig) return;
    const double zelle = std::ldexp(1.0, e.stufe - kStufeNull);
    Slot& s = Finde(e.stufe, Zellnummer(b.RechtsMin / zelle), Zellnummer(b.HochMin / zelle));
    e.naechster = s.kopf;
    s.kopf = index;
}

void TBoxRaster::Entferne(int32_t index) {
    Eintrag& e = eintraege_[std::size_t(index)];
    std::vector<int32_t>& stufe = stufen_[std::size_t(e.stufe)];
    const int32_t letzter = stufe.back();
    stufe[std::size_t(e.stufenPos)] = letzter;
    eintraege_[std::size_t(letzter)].stufenPos = e.stufenPos;
    stufe.pop_back();
    if (stufe.empty()) aktiv_.erase(std::lower_bound(aktiv_.begin(), aktiv_.end(), e.stufe));
    if (e.stufe == kRiesig) return;
    const double zelle = std::ldexp(1.0, e.stufe - kStufeNull);
    Slot& s = Finde(e.stufe, Zellnummer(e.box.RechtsMin / zelle), Zellnummer(e.box.HochMin / zelle));
    int32_t* link = &s.kopf;
    while (*link != index) link = &eintraege_[std::size_t(*link)].naechster;
    *link = e.naechster;
}

void TBoxRaster::Suche(const TBox& w, std::vector<int32_t>& ergebnis) const {
    if (std::isnan(w.RechtsMin) || std::isnan(w.HochMin) || std::isnan(w.RechtsMax) || std::isnan(w.HochMax))
        return;
    for (int32_t stufe : aktiv_) {
        const std::vector<int32_t>& mitglieder = stufen_[std::size_t(stufe)];
        bool alsListe = stufe == kRiesig;
        int64_t cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
        if (!alsListe) {
            const double zelle = std::ldexp(1.0, stufe - kStufeNull);
            cx0 = Zellnummer(w.RechtsMin / zelle) - 1;
            cx1 = Zellnummer(w.RechtsMax / zelle);
            cy0 = Zellnummer(w.HochMin / zelle) - 1;
            cy1 = Zellnummer(w.HochMax / zelle);
            const double zellen = (double(cx1) - double(cx0) + 1.0) * (double(cy1) - double(cy0) + 1.0);
            alsListe = !(zellen <= double(mitglieder.size()));
        }
        if (alsListe) {
            for (int32_t i : mitglieder)
                if (Trifft(BoxVon(i), w)) ergebnis.push_back(i);
            continue;
        }
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int64_t cy = cy0; cy <= cy1; ++cy) {
                const Slot* s = Lies(stufe, cx, cy);
                for (int32_t i = s ? s->kopf : 0; i != 0; i = eintraege_[std::size_t(i)].naechster)
                    if (Trifft(BoxVon(i), w)) ergebnis.push_back(i);
            }
    }
}

int32_t TBoxRaster::StufeVon(const TBox& b) {
    // Boxes stored by hand may be inverted or hold NaN; they go to the list.
    const double dx = b.RechtsMax - b.RechtsMin;
    const double dy = b.HochMax - b.HochMin;
    if (!(dx >= 0.0 && dy >= 0.0)) return kRiesig;
    // A hair of margin so that rounding in the extent never leaves a box larger
    // than its cell.
    const double ausdehnung = std::max(dx, dy) * (1.0 + 0x1p-40);
    if (!(ausdehnung < 0x1p990)) return kRiesig;
    if (!(ausdehnung > 0x1p-63)) return kStufeNull - 63;
    int exponent = 0;
    std::frexp(ausdehnung, &exponent); // 2^exponent > ausdehnung
    return exponent + kStufeNull;
}

TBoxRaster::Slot& TBoxRaster::Finde(int32_t stufe, int64_t cx, int64_t cy) {
    if (2 * (belegt_ + 1) > slots_.size()) Wachse();
    const std::size_t maske = slots_.size() - 1;
    for (std::size_t i = Hash(stufe, cx, cy) & maske;; i = (i + 1) & maske) {
        Slot& s = slots_[i];
        if (s.stufe == stufe && s.cx == cx && s.cy == cy) return s;
        if (s.stufe < 0) {
            s = Slot{cx, cy, stufe, 0};
            ++belegt_;
            return s;
        }
    }
}

void TBoxRaster::Wachse() {
    std::vector<Slot> alt(slots_.size() * 2);
    alt.swap(slots_);
    const std::size_t maske = slots_.size() - 1;
    for (const Slot& s : alt) {
        if (s.stufe < 0) continue;
        std::size_t i = Hash(s.stufe, s.cx, s.cy) & maske;
        while (slots_[i].stufe >= 0) i = (i + 1) & maske;
        slots_[i] = s;
    }
}

} // namespace qz
