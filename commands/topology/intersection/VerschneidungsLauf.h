#pragma once
// The intersection run as the form's Start button performs it: every layer of the list
// loaded into one segment network, the result areas (and lines) formed, the output
// classes created and filled. The records go into the output connection in one
// transaction, so a run that fails leaves the classes it created empty (the message
// names them) and never a partly filled one. Logging of the output connection and the
// host's work bracket (29 / 31) are restored on every way out.
#include "commands/topology/intersection/AusgabeKlassen.h"
#include "commands/topology/intersection/AusgangsLayer.h"
#include "commands/topology/intersection/BildeFlaechen.h"
#include "platform/gmapi/Application.h"

#include <string>

namespace qz {

struct TLaufOptionen {
    bool BogenAufl = false;
    bool FliegendeIgnorieren = true;
    bool ErsteFehlerfrei = false;
    double ToleranzBogen = 0.001;
    TFlaechenMasse Masse;
    TVerschmelzOptionen Verschmelzen;
    std::string OutConnection;
    std::string OutAreaFC;
    // Lines are written when asked for and named.
    bool LinienErzeugen = false;
    std::string OutLineFC;
    bool MitLaenge = true;
    bool NurAusLinien = false; // only the edges from line and point layers
};

// Shown when areas got a negative ERROR_CODE.
inline constexpr const char* cFehlerhafteFlaechen =
    "Bei der Verschneidung fehlerhafte Flächen aufgetreten!\rDie Objekte haben einen ERROR_CODE kleiner 0!";

// Runs the intersection of Liste. The layers' fields and structures are consumed. An
// error of the run is shown in an information box, the status text then says
// "Bearbeitung abgebrochen", and the result is false; anything else passes on once the
// guard has restored the host's state. True when the run went through.
bool FuehreVerschneidungAus(gmapi::DGMApplication& App, TLayerliste& Liste, const TLaufOptionen& Optionen);

} // namespace qz
