#pragma once
// Builders of GeoMedia geometry blobs from the geometry stores: points, oriented
// points, texts, rings with their holes and arcs, and polylines, alone or as
// collections. Every blob is returned as a byte string; the builders write Z 0.0 for
// the vertices of lines, rings and arcs and for a text's origin, and the point's own
// Z for points and oriented points.
#include "foundation/PolyArray.h"
#include "foundation/PolylineArray.h"
#include "foundation/PunktArray.h"
#include "foundation/TArray.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// How a text point's text is stored, by its third format byte (the character size):
// 2 is UTF-16LE with a byte count, 9 UTF-16LE with a character count, and every
// other value 8-bit Windows-1252 text with a byte count. The blob reader and
// TextPointBlob share this rule, so a text survives whatever size byte it carries.
struct TextZeichenKodierung {
    bool Utf16 = false;
    bool LaengeInZeichen = false;
};
TextZeichenKodierung TextKodierungFuer(uint8_t Zeichengroesse);

// Raised when the hole links of an area store run in a circle.
inline constexpr const char* cLochketteFehlerhaft = "Die Lochkette einer Fläche ist fehlerhaft!";

// The holes of area part Index in chain order: none unless its LochIndex is above 0;
// the chain ends at a hole whose LochIndex is 0 or a mark (-999999990 and below).
std::vector<int32_t> LochKette(const TPolyArray& PolyArray, int32_t Index);

// Body + int32 byte count of Member + Member; Body unchanged when Member is empty.
void HaengeGeometrieAn(std::string& Body, std::string_view Member);
// GeometryCollection GUID + Count + Body.
std::string BildeCollectionBlob(std::string_view Body, int32_t Count);

std::string PointBlob(double X, double Y, double Z);
// Orientation (cos, sin, 0.0) of the rotation, in degrees.
std::string OrientedPointBlob(double X, double Y, double Z, double Rotation);
std::string TextPointBlob(uint8_t Format1, uint8_t Format2, uint8_t Format3, const std::string& Text, uint8_t Format4,
                          double Rotation, double X, double Y);

// Vertices First..Last of PunktTab. Without a point store PunktTab holds point
// records itself.
std::string PunktListeBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& PunktTab);
std::string PolylineBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& PunktTab);
std::string PolygonBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& PunktTab);
// The arc that starts at vertex First and ends at vertex Last.
std::string ArcBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& BogenTab,
                    const TArray& PunktTab);
// A ring with arcs: its runs of straight vertices and its arcs as members.
std::string CompositePolygonBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray* BogenTab,
                                 const TArray& PunktTab);

std::string PunktZuBlob(const TPunktArray& PunktArray, int32_t Index);
std::string PunktBereichZuBlob(const TPunktArray& PunktArray, int32_t First, int32_t Last);
// The run of points from Index sharing its UserFlag; Last := the run's last index.
std::string PunktGruppeZuBlob(const TPunktArray& PunktArray, int32_t Index, int32_t& Last);

std::string OrientedPointZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray, int32_t Index);
std::string OrientedPointBereichZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray, int32_t First,
                                       int32_t Last);
std::string OrientedPointGruppeZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray, int32_t Index,
                                      int32_t& Last);

// An outer ring with its holes (a BoundaryGeometry), or the ring alone.
std::string PolyZuBlob(const TPolyArray& PolyArray, int32_t Index);
// Every outer ring of First..Last with its holes, as a collection.
std::string PolyBereichZuBlob(const TPolyArray& PolyArray, int32_t First, int32_t Last);
// The run of outer rings from Index sharing its UserFlag (holes between them passed
// over). Last := the last part before the next outer ring outside the run, so the
// holes of the run's last ring belong to it.
std::string PolyGruppeZuBlob(const TPolyArray& PolyArray, int32_t Index, int32_t& Last);

std::string PolylineBereichZuBlob(const TPolylineArray& PolylineArray, int32_t First, int32_t Last);
std::string PolylineGruppeZuBlob(const TPolylineArray& PolylineArray, int32_t Index, int32_t& Last);

} // namespace qz
