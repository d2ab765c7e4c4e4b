#include "foundation/index/BoxRaster.h"

#include <algorithm>
#include <cmath>

namespace qz {

TBoxRaster::TBoxRaster() {
    FStufen.resize(kRiesig + 1);
    Leere();
}

void TBoxRaster::Leere() {
    FSlots.assign(kStartSlots, Slot{});
    FBelegt = 0;
    FEintraege.assign(1, Eintrag{});
    for (int32_t s : FAktiv) FStufen[std::size_t(s)].clear();
    FAktiv.clear();
}

void TBoxRaster::Hinzu(int32_t index, const TBox& b) {
    if (std::size_t(index) >= FEintraege.size()) FEintraege.resize(std::size_t(index) + 1);
    Eintrag& e = FEintraege[std::size_t(index)];
    e.box = b;
    e.stufe = StufeVon(b);
    std::vector<int32_t>& stufe = FStufen[std::size_t(e.stufe)];
    if (stufe.empty()) FAktiv.insert(std::lower_bound(FAktiv.begin(), FAktiv.end(), e.stufe), e.stufe);
    e.stufenPos = int32_t(stufe.size());
    stufe.push_back(index);
    if (e.stufe == kRiesig) return;
    const double zelle = std::ldexp(1.0, e.stufe - kStufeNull);
    Slot& s = Finde(e.stufe, Zellnummer(b.RechtsMin / zelle), Zellnummer(b.HochMin / zelle));
    e.naechster = s.kopf;
    s.kopf = index;
}

void TBoxRaster::Entferne(int32_t index) {
    Eintrag& e = FEintraege[std::size_t(index)];
    std::vector<int32_t>& stufe = FStufen[std::size_t(e.stufe)];
    const int32_t letzter = stufe.back();
    stufe[std::size_t(e.stufenPos)] = letzter;
    FEintraege[std::size_t(letzter)].stufenPos = e.stufenPos;
    stufe.pop_back();
    if (stufe.empty()) FAktiv.erase(std::lower_bound(FAktiv.begin(), FAktiv.end(), e.stufe));
    if (e.stufe == kRiesig) return;
    const double zelle = std::ldexp(1.0, e.stufe - kStufeNull);
    Slot& s = Finde(e.stufe, Zellnummer(e.box.RechtsMin / zelle), Zellnummer(e.box.HochMin / zelle));
    int32_t* link = &s.kopf;
    while (*link != index) link = &FEintraege[std::size_t(*link)].naechster;
    *link = e.naechster;
}

void TBoxRaster::Suche(const TBox& w, std::vector<int32_t>& ergebnis) const {
    if (std::isnan(w.RechtsMin) || std::isnan(w.HochMin) || std::isnan(w.RechtsMax) || std::isnan(w.HochMax))
        return;
    for (int32_t stufe : FAktiv) {
        const std::vector<int32_t>& mitglieder = FStufen[std::size_t(stufe)];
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
                for (int32_t i = s ? s->kopf : 0; i != 0; i = FEintraege[std::size_t(i)].naechster)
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
    if (2 * (FBelegt + 1) > FSlots.size()) Wachse();
    const std::size_t maske = FSlots.size() - 1;
    for (std::size_t i = Hash(stufe, cx, cy) & maske;; i = (i + 1) & maske) {
        Slot& s = FSlots[i];
        if (s.stufe == stufe && s.cx == cx && s.cy == cy) return s;
        if (s.stufe < 0) {
            s = Slot{cx, cy, stufe, 0};
            ++FBelegt;
            return s;
        }
    }
}

void TBoxRaster::Wachse() {
    std::vector<Slot> alt(FSlots.size() * 2);
    alt.swap(FSlots);
    const std::size_t maske = FSlots.size() - 1;
    for (const Slot& s : alt) {
        if (s.stufe < 0) continue;
        std::size_t i = Hash(s.stufe, s.cx, s.cy) & maske;
        while (FSlots[i].stufe >= 0) i = (i + 1) & maske;
        FSlots[i] = s;
    }
}

} // namespace qz
