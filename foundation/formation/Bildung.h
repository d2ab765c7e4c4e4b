#pragma once
// Formation of areas and lines from a finished segment network.
//
// BildePolygon traces every face of the network into rings of an area store: ring k
// is stored as part k, so the segments' Links and Rechts (ring numbers) can be used
// directly as part indexes. Each ring keeps its face on the right of its direction of
// travel: a bounded face gives a clockwise outer ring, an island inside a face gives a
// counter-clockwise ring that becomes a hole of that face, and the outer boundary of
// the whole network gives counter-clockwise rings that no area owns. Rings that cannot
// be closed are kept with a mark in LochIndex (cRingOffen, cRingSackgasse,
// cRingFehlerhaft) and set the store's Fehler.
//
// BildePolyline chains segments into polylines that run from junction to junction
// (and, when asked, end where the segments' tag or pair of areas changes).
//
// These operate on the network's segment records (StrukturFlag, Links, Rechts,
// BogenIndex) and on the area and polyline stores; everything is single-threaded.
#include "foundation/network/VektorArray.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"

#include <cstdint>

namespace qz {

// Modes of BereinigeFliegendeVektoren.
inline constexpr int8_t cFliegendeBehalten = 0;
inline constexpr int8_t cFliegendeEinzeln = 1; // drop segments with a free end
inline constexpr int8_t cFliegendeKetten = 2;  // drop dangling chains until none is left

// What a formation of areas does beside tracing the rings.
struct TPolygonOptionen {
    // Every segment first gets both sides open and no rings (dropped segments come back).
    bool ResetFlag = false;
    // Every connected run of sections of one arc gets its own arc record.
    bool BereinigeBogen = false;
    // Rings that visit a point twice are split there.
    bool OpenGIS = false;
    // cFliegendeBehalten, cFliegendeEinzeln or cFliegendeKetten.
    int8_t BereinigeFliegende = cFliegendeBehalten;
    // Rings that cross themselves are marked cRingFehlerhaft.
    bool PruefeAufSchnittPunkt = false;
    // A pre-pass first removes the segments that separate nothing (dangles and bridges)
    // and then the chains left dangling by that. Only BildePolygon looks at it.
    bool BereinigeKreuzung = false;
};

// Each ring is numbered as the part it becomes (ring k is part k of an empty store).
// Without BereinigeKreuzung this is exactly one BildePolygonRinge. The network keeps
// PolyArray as its area store; whatever happens, it never keeps the pre-pass's own.
void BildePolygon(TVektorArray& Netz, TPolyArray* PolyArray, const TPolygonOptionen& Optionen);
// One tracing pass; nothing when PolyArray is null. PolyArray becomes the network's
// area store and its SpatialIndex is turned off while rings are appended.
void BildePolygonRinge(TVektorArray& Netz, TPolyArray* PolyArray, const TPolygonOptionen& Optionen);
// Chains the segments with an open side into polylines; PolylineArray (not null) gets
// the network's point store and arc table.
void BildePolyline(TVektorArray& Netz, TPolylineArray& PolylineArray, bool UserFlag, bool LinksRechts,
                   bool ResetFlag);

// Rewrites the segments' ring numbers to the areas owning them: a hole's side becomes
// its outer ring, the side of a ring that no area owns becomes 0 (outside).
void BereinigeLinksRechts(TVektorArray& Netz);
// Marks with cFlaecheInLoch the parts of PolyArray (numbered like the network's own
// area store) that fill a hole of another area.
void BereinigePolygoneInInseln(TVektorArray& Netz, TPolyArray& PolyArray);

// The steps of the formation.
// Every segment: both sides open and no rings, or dropped when its ends coincide.
void ResetStruktur(TVektorArray& Netz);
// Gives every connected run of sections of one arc its own arc record.
void BereinigeBogenLaeufe(TVektorArray& Netz);
// Drops dangling segments (cFliegendeEinzeln) or chains (cFliegendeKetten); the
// dropped segments carry a running mark -2, -3, ... on both sides.
void BereinigeFliegendeVektoren(TVektorArray& Netz, int8_t Modus);
// After tracing: splitting at double points, self-crossing test, spatial index, arc
// runs kept from wrapping round the start, and holes linked to their areas.
void NachbearbeitePolygone(TVektorArray& Netz, bool OpenGIS, bool PruefeAufSchnittPunkt);
// Splits every ring that visits a point twice into rings that do not; the segments
// along the ring split off name the new ring.
void TrenneRingeAnDoppelpunkten(TVektorArray& Netz);
// Marks the rings that cross themselves with cRingFehlerhaft.
void PruefeRingeAufSchnittpunkt(TVektorArray& Netz);

} // namespace qz
