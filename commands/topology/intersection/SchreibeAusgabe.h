#pragma once
// Writing an intersection's result through the host: the records the result stores give
// (SchreibeFeatureClass) stored into the two output classes through an originating pipe
// on the output connection, geometries through the host's geometry objects and storage
// service, attributes copied from the input layers' records, each moved to only
// relatively from where it stands.
#include "commands/topology/intersection/AusgabeKlassen.h"
#include "commands/topology/intersection/AusgangsLayer.h"
#include "commands/topology/intersection/BildeFlaechen.h"
#include "commands/topology/intersection/LadeFeatureClass.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/PolylineArray.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qz {

// What the line writer takes from an area record: its ID and its carried values of the
// area layers, in layer and field order.
struct TFlaechenWerte {
    ole::Variant ID;
    std::vector<ole::Variant> Werte;
};
// By ring of Flaechen.
using TFlaechenAusgabe = std::map<int32_t, TFlaechenWerte>;

struct TAusgabeZiel {
    std::string Connection;
    std::string Name;
};

// Writes every area of Strukturen.Flaechen; the area output stays in Tabellen's slot 21.
// True when an area got a negative ERROR_CODE.
bool SchreibeFlaechen(gmapi::DGMApplication& App, const TAusgabeZiel& Ziel, const TFlaechenMasse& Masse,
                      bool BogenAufl, const TFlaechenStrukturen& Strukturen, TLayerliste& Liste,
                      TLayerTabellen& Tabellen, double ToleranzMax, double ToleranzMin,
                      TFlaechenAusgabe& Ausgabe);

// Writes every polyline of Linien, split where the input line under it changes.
void SchreibeLinien(gmapi::DGMApplication& App, const TAusgabeZiel& Ziel, bool MitLaenge, TVektorArray& Netz,
                    TPolyArray& Flaechen, TPolylineArray& Linien, TLayerliste& Liste,
                    TLayerTabellen& Tabellen, double ToleranzMax, double ToleranzMin,
                    const TFlaechenAusgabe& Ausgabe);

} // namespace qz
