#pragma once
// The input layers of an intersection: one record per layer of the form's list, with
// the data fields carried into the outputs. Layer k of the list (1-based) is marked by
// bit k in the segment network, so a list holds at most cMaxAusgangsLayer layers.
#include "commands/topology/intersection/FlaechenSuche.h"
#include "commands/topology/intersection/LinienSuche.h"
#include "foundation/arrays/TArray.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz {

inline constexpr int32_t cMaxAusgangsLayer = 20;

// One carried field; the indexes are -1 until loading and class creation set them.
struct TAusgangsFeld {
    int32_t QuellIndex = -1;  // field index in the layer's recordset
    int32_t ZielIndex = -1;   // ordinal in the area output (line output for line and point layers, later)
    int32_t LinksIndex = -1;  // ordinal of the L_ field in the line output (area layers)
    int32_t RechtsIndex = -1; // ordinal of the R_ field in the line output (area layers)
    std::string Name;         // in the input layer
    std::string ZielName;     // in the outputs
};

// The layer's own geometry after loading: rings, lines or oriented points by kind.
struct TLayerStruktur {
    std::unique_ptr<TPolyArray> Flaechen;
    std::unique_ptr<TPolylineArray> Linien;
    std::unique_ptr<TArray> Punkte; // TOrientedPointEintrag records
    // The search over Flaechen, made once the layer is loaded.
    std::unique_ptr<TFlaechenSuche> FlaechenIndex;
    // The search over Linien, made once the layer is loaded.
    std::unique_ptr<TLinienSuche> LinienIndex;
};

struct TAusgangsLayer {
    std::string Connection;   // or "Queries" for a query of the document
    std::string FeatureClass; // or the query name
    std::string Praefix;      // at most 5 characters
    double Toleranz = 0.01;   // snap tolerance, > 0
    int32_t AktuellerSatz = 0;
    int32_t LinienSatz = 0;
    bool Bereinigen = false;
    bool IstLinie = false;
    bool IstPunkt = false;
    std::vector<TAusgangsFeld> Felder;
    TLayerStruktur Struktur;

    bool IstFlaeche() const { return !IstLinie && !IstPunkt; }
    // The text of the entry in the form's list and its identity there.
    std::string Schluessel() const { return Connection + "." + FeatureClass; }
};

// The list of the form; layer k is element k - 1.
using TLayerliste = std::vector<TAusgangsLayer>;

} // namespace qz
