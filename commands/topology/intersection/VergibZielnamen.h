#pragma once
// Output field names of an intersection. Every carried field of every layer gets a
// ZielName that is unique, without letter case, among everything the outputs hold:
// the fixed fields of both classes, the L_ and R_ forms an area layer's fields take in
// the line class, and the names given before it (earlier fields of the same layer and
// the fields of earlier layers). The first choice is the layer's prefix and the field
// name with dots replaced; the fallback is the layer's letter ("A" for layer 1), a
// running number from the second fallback on, "_" and the field name with dots replaced.
#include "commands/topology/intersection/AusgangsLayer.h"

#include <string>
#include <string_view>

namespace qz {

// Longest output field name, in characters.
inline constexpr std::size_t cMaxZielName = 100;

// Every "." replaced by "_": a dotted column would break the splitting of
// "table.field" names.
std::string PunkteErsetzen(std::string_view Text);

// The first cMaxZielName characters of a UTF-8 text.
std::string KuerzeZielName(std::string_view Name);

// Field names that the output classes hold themselves.
bool IstReservierterName(std::string_view Name);

// Assigns ZielName to every field of every layer.
void VergibZielnamen(TLayerliste& Layerliste);

} // namespace qz
