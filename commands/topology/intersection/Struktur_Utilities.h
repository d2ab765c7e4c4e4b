#pragma once
// Merging small areas (slivers of an overlay) into one neighbour each. The areas of a
// first formation (Vorflaechen) are measured; every small one gives its common border
// with the chosen neighbour that neighbour on both sides, so a second formation leaves
// the border out. The merged areas are kept in Verschmolzen (their ring copied, UserFlag
// = their index in Vorflaechen, MutterIndex = the area that finally received them), so
// that attributes of a merged result come from the receiving area.
#include "foundation/network/VektorArray.h"
#include "foundation/stores/PolyArray.h"

#include <cstdint>
#include <optional>

namespace qz {

// Modes of KleineFlaechenZuNachbar.
inline constexpr uint8_t cNachbarGewichteteGrenze = 0; // longest border, favoured segments weighted
inline constexpr uint8_t cNachbarLaengsteGrenze = 1;   // longest border
inline constexpr uint8_t cNachbarGroessteFlaeche = 2;  // largest neighbour

// Area / perimeter^2; none for a perimeter of 0 (or not finite), which has no ratio.
std::optional<double> FlaecheUmfangVerhaeltnis(double Flaeche, double Umfang);

// Border length as the weighted choice counts it: segments whose layer bits (|UserFlag|)
// modulo 100 lie in 2..9 count Faktor times.
double GewichteteLaenge(int32_t UserFlag, double Laenge, double Faktor);

// A ring is small when Flaeche < GrenzeFlAbs, or when Flaeche < GrenzeFl and its ratio
// (when it has one) is below GrenzeFlUmf.
bool IstKleineFlaeche(double Flaeche, double Umfang, double GrenzeFlUmf, double GrenzeFl, double GrenzeFlAbs);

// Netz must hold the sides of the formation into Vorflaechen, cleaned by
// BereinigeLinksRechts. Verschmolzen must be empty and share the point store and arc
// table of Vorflaechen. A mode above 2 counts as mode 1.
void KleineFlaechenZuNachbar(uint8_t Mode, TPolyArray& Vorflaechen, TPolyArray& Verschmolzen,
                             TVektorArray& Netz, double GrenzeFlUmf, double GrenzeFl, double GrenzeFlAbs,
                             double Faktor);

// Points every record of Verschmolzen at the end of its chain: an area merged into an
// area that was itself merged goes to where that one went, in whatever order the
// records were made; a chain that returns to a ring stops before it.
void LoeseKettenAuf(TPolyArray& Verschmolzen);

} // namespace qz
