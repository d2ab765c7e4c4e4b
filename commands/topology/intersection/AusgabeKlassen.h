#pragma once
// The two output classes of an intersection, created through GDO in an open connection
// of the document and registered in the host's metadata: the area class (ID, GEOMETRY,
// the carried fields of area and point layers, the measures asked for, ERROR_CODE) and
// the line class (ID, GEOMETRY, L_ID, R_ID, the carried fields of line and point layers
// once and of area layers as L_ and R_, LENGTH when asked for). Creating a class records
// in every carried field the ordinal it takes there.
#include "commands/topology/intersection/AusgangsLayer.h"
#include "commands/topology/intersection/LadeFeatureClass.h"
#include "platform/gmapi/Application.h"

#include <string>

namespace qz {

struct TFlaechenMasse {
    bool MitFlaeche = true;
    bool MitUmfang = false;
    bool MitVerhaeltnis = false;
};

// Creates the area class Name (which receives the name the database reports) in the
// connection named Connection. The carried fields take type and size from the layers'
// fields in Tabellen; a field its layer no longer has raises, naming both.
void ErzeugeFlaechenKlasse(gmapi::DGMApplication& App, const std::string& Connection, std::string& Name,
                           const TFlaechenMasse& Masse, TLayerliste& Liste, const TLayerTabellen& Tabellen);

// Creates the line class Name as above.
void ErzeugeLinienKlasse(gmapi::DGMApplication& App, const std::string& Connection, std::string& Name,
                         bool MitLaenge, TLayerliste& Liste, const TLayerTabellen& Tabellen);

} // namespace qz
