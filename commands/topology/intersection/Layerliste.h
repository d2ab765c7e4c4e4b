#pragma once
// The list operations of the intersection form on its layer list: add, edit and delete
// an entry, an entry being known by its text Connection + "." + FeatureClass. A run
// marks layer k with bit k and keeps 20 recordset slots, so a 21st layer is refused.
#include "commands/topology/intersection/AusgangsLayer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// Shown, as a warning with OK, when a 21st layer is to be added.
inline constexpr const char* cZuVieleLayer = "Es können höchstens 20 Objektklassen verschnitten werden!";

// Longest prefix of the output field names, in characters.
inline constexpr std::size_t cMaxPraefix = 5;

// What the input layer dialog hands back.
struct TLayerEingabe {
    std::string Connection;
    std::string FeatureClass;
    std::string Praefix;
    double Toleranz = 0.01;
    bool Bereinigen = false;
    std::vector<std::string> FieldList;
};

enum class TListenErgebnis { Uebernommen, SchonVorhanden, ZuViele };

// The entry's values as the dialog shows them for editing.
TLayerEingabe LiesLayer(const TAusgangsLayer& Layer);

// Appends the entry unless its text is listed already or the list is full.
TListenErgebnis FuegeLayerHinzu(TLayerliste& Liste, const TLayerEingabe& Eingabe);
// Replaces entry Position (0-based) unless another entry has the new text; the fields
// are made anew from the dialog's list.
TListenErgebnis BearbeiteLayer(TLayerliste& Liste, std::size_t Position, const TLayerEingabe& Eingabe);
// Removes entry Position; nothing when there is none.
void LoescheLayer(TLayerliste& Liste, std::size_t Position);

// True when Name is one of the tables, without letter case: every back end's table
// names ignore it, so "Parcels" would meet "PARCELS" at CREATE TABLE.
bool IstTabelleVorhanden(const std::vector<std::string>& Tabellen, std::string_view Name);

} // namespace qz
