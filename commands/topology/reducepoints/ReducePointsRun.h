#pragma once
// One run of the reduce-points command: the fixed-point layers and then the class to reduce
// loaded into one segment network (the fixed points made unremovable by a use count raised by
// two), vertices that lie almost on the chord of their neighbours removed from the class's
// lines or areas, and every feature that lost a vertex or had one snapped written back into
// the class, in one transaction of its connection.
#include "commands/topology/base/TopologyLayerLoad.h"

#include <string>
#include <vector>

namespace qz {

// One fixed-point layer (the form's TFixpunktLayer record).
struct TFixpunktLayer {
    std::string Connection;
    std::string FeatureClass;
    double Toleranz = 0.01;
};

// The class to reduce and the form's settings.
struct TReduktion {
    std::string Connection;
    std::string FeatureClass;
    double Toleranz = 0.01;         // edToleranz
    double MaxKnick = 0.02;         // edMaxKnick
    bool PunkteZuLinien = false;    // cbPunkteZuLinien
    double GrenzeGleich = 0.000001; // edGrenzeGleich
};

// "Es wurden " + n + " Punkte entfernt!"
std::string EntferntText(int32_t entfernt);

// The run; returns the number of vertex removals (a vertex two areas share counts twice).
// Raises on failure, after rolling back what it wrote.
int32_t ReduzierePunkteLauf(gmapi::DGMApplication* app, const std::vector<TFixpunktLayer>& fixpunkte,
                            const TReduktion& reduktion, const TWarnung& warnung);

} // namespace qz
