#pragma once
// One run of the build-lines command: every layer loaded into one segment network (the first
// plainly, the later ones snapped and split against what is there), the network cut into
// polylines that run from node to node within one layer, a new line class created in the
// output connection and every polyline written into it, with further shortened copies where a
// layer asks for them.
#include "commands/topology/base/TopologyLayerLoad.h"

#include <string>
#include <string_view>
#include <vector>

namespace qz {

// One input layer (the form's TLinienLayer record: names cut to 100 characters).
struct TLinienLayer {
    std::string Connection;
    std::string FeatureClass;
    double Toleranz = 0.01;
    bool Duplizieren = false;
    int32_t Anzahl = 1;
    double Offset = 0.0;
};

// How a layer is listed and told apart: Connection + "." + FeatureClass.
std::string LayerText(std::string_view connection, std::string_view featureClass);
// Short strings of the layer records hold at most this many characters.
inline constexpr std::size_t cLayerNameLaenge = 100;
std::string KuerzeLayerName(std::string_view name);

struct TLinienZiel {
    std::string Connection;
    std::string Name;
    bool MitVerbindung = false;  // VERBINDUNG
    bool MitObjektklasse = true; // OBJEKTKLASSE
};

inline constexpr const char* cFeatureClassVorhanden = "FeatureClass bereits vorhanden!";

// True when the connection's database holds a table of that name, letter case ignored (as
// every back end's table names are).
bool TabelleVorhanden(gdo::GDatabase& database, std::string_view name);

// The run. Returns the class name the database reports. The class is refused before anything
// is loaded when its name is taken; it is made and its records written in one transaction of
// the output connection (TAusgabeTransaktion): a failure leaves no class and says so.
std::string BildeLinien(gmapi::DGMApplication* app, const std::vector<TLinienLayer>& layers,
                        const TLinienZiel& ziel, const TWarnung& warnung);

} // namespace qz
