// The box grid against a scan of every box: a window must list each box it meets
// (closed comparisons) exactly once, for boxes of every size from a point to beyond
// every cell, through moves, removals and a fresh start.
#include "foundation/index/BoxRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qz {
namespace {

using Kaesten = std::map<int32_t, TBox>;

std::vector<int32_t> Gefunden(const TBoxRaster& r, const TBox& w) {
    std::vector<int32_t> ergebnis;
    r.Suche(w, ergebnis);
    std::sort(ergebnis.begin(), ergebnis.end());
    return ergebnis;
}

std::vector<int32_t> Erwartet(const Kaesten& kaesten, const TBox& w) {
    std::vector<int32_t> ergebnis;
    for (const auto& [i, b] : kaesten)
        if (Trifft(b, w)) ergebnis.push_back(i);
    return ergebnis;
}

// A box at a random place with an extent from a thousandth to ten thousand (log-uniform),
// now and then a point, a line or something no cell holds.
TBox ZufallsKasten(std::mt19937& rng) {
    std::uniform_real_distribution<double> ort(-1000, 1000), log(-3, 4);
    const int art = std::uniform_int_distribution<int>(0, 19)(rng);
    const double x = ort(rng), y = ort(rng);
    if (art == 0) return {x, y, x, y};
    if (art == 1) return {x, y, x + std::pow(10.0, log(rng)), y};
    if (art == 2) return {-1e300, y, 1e300, y + 1};
    if (art == 3) return {x + 1, y + 1, x, y}; // inverted
    if (art == 4) return {std::numeric_limits<double>::quiet_NaN(), y, x, y};
    return {x, y, x + std::pow(10.0, log(rng)), y + std::pow(10.0, log(rng))};
}

void PruefeFenster(const TBoxRaster& r, const Kaesten& kaesten, std::mt19937& rng) {
    for (int k = 0; k < 400; ++k) {
        TBox w = ZufallsKasten(rng);
        if (k % 4 == 0) w = {w.RechtsMin, w.HochMin, w.RechtsMin, w.HochMin}; // a point
        if (k % 50 == 1) w = {-1e9, -1e9, 1e9, 1e9};                          // everything
        if (k % 7 == 2 && !kaesten.empty()) {
            // The corner of a stored box: touching counts.
            auto it = kaesten.begin();
            std::advance(it, std::uniform_int_distribution<std::size_t>(0, kaesten.size() - 1)(rng));
            w = {it->second.RechtsMax, it->second.HochMax, it->second.RechtsMax + 1, it->second.HochMax + 1};
        }
        ASSERT_EQ(Gefunden(r, w), Erwartet(kaesten, w))
            << "window " << w.RechtsMin << " " << w.HochMin << " " << w.RechtsMax << " " << w.HochMax;
    }
}

TEST(BoxRaster, ListsExactlyTheBoxesAWindowMeets) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        TBoxRaster r;
        Kaesten kaesten;
        for (int32_t i = 1; i <= 3000; ++i) {
            kaesten[i] = ZufallsKasten(rng);
            r.Hinzu(i, kaesten[i]);
        }
        for (const auto& [i, b] : kaesten) {
            const TBox& gespeichert = r.BoxVon(i);
            EXPECT_TRUE(std::isnan(b.RechtsMin) || !(gespeichert != b));
        }
        ASSERT_NO_FATAL_FAILURE(PruefeFenster(r, kaesten, rng));

        // Moves (as a split segment changes its box) and removals.
        for (int k = 0; k < 1500; ++k) {
            auto it = kaesten.begin();
            std::advance(it, std::uniform_int_distribution<std::size_t>(0, kaesten.size() - 1)(rng));
            const int32_t i = it->first;
            r.Entferne(i);
            if (k % 2 == 0) {
                it->second = ZufallsKasten(rng);
                r.Hinzu(i, it->second);
            } else {
                kaesten.erase(it);
            }
        }
        ASSERT_NO_FATAL_FAILURE(PruefeFenster(r, kaesten, rng));

        // Emptied, the grid takes the same numbers again.
        r.Leere();
        EXPECT_TRUE(Gefunden(r, {-1e300, -1e300, 1e300, 1e300}).empty());
        Kaesten neu;
        for (int32_t i = 1; i <= 200; ++i) {
            neu[i] = ZufallsKasten(rng);
            r.Hinzu(i, neu[i]);
        }
        ASSERT_NO_FATAL_FAILURE(PruefeFenster(r, neu, rng));
    }
}

// Many equal boxes in one cell and a window covering far more cells than the level
// holds boxes: both the cell chains and the scan of a level as a list must list all.
TEST(BoxRaster, CrowdedCellAndWideWindow) {
    TBoxRaster r;
    Kaesten kaesten;
    for (int32_t i = 1; i <= 500; ++i) {
        kaesten[i] = {3.0, 3.0, 3.5, 3.5};
        r.Hinzu(i, kaesten[i]);
    }
    kaesten[501] = {1e6, 1e6, 1e6 + 0.5, 1e6 + 0.5};
    r.Hinzu(501, kaesten[501]);
    for (const TBox& w : {TBox{3.5, 3.5, 3.5, 3.5}, TBox{3.6, 3.0, 4.0, 4.0}, TBox{0, 0, 2e6, 2e6},
                          TBox{1e6 + 0.5, 0, 1e6 + 0.5, 1e6}})
        EXPECT_EQ(Gefunden(r, w), Erwartet(kaesten, w));
    for (int32_t i = 1; i <= 500; i += 2) {
        r.Entferne(i);
        kaesten.erase(i);
    }
    EXPECT_EQ(Gefunden(r, {3.0, 3.0, 3.0, 3.0}), Erwartet(kaesten, {3.0, 3.0, 3.0, 3.0}));
}

} // namespace
} // namespace qz
