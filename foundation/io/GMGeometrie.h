#pragma once
// Builders of GeoMedia geometry blobs from the geometry stores: points, oriented
// points, texts, rings with their holes and arcs, and polylines, alone or as
// collections. The builders write Z 0.0 for the vertices of lines, rings and arcs and
// for a text's origin, and the point's own Z for points and oriented points.
//
// Each builder comes twice: appending its blob to a writer, members written in place
// (the form for building one geometry of many parts, or many geometries in turn, with
// no part built apart and copied), and returning the blob as a byte string. After an
// exception the writer holds the part written so far.
#include "foundation/arrays/TArray.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/stores/LochKette.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/PunktArray.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The holes of area part Index in chain order: none unless its LochIndex is above 0;
// the chain ends at a hole whose LochIndex is 0 or a mark (-999999990 and below).
std::vector<int32_t> LochKette(const TPolyArray& PolyArray, int32_t Index);

// Body + int32 byte count of Member + Member; Body unchanged when Member is empty.
void HaengeGeometrieAn(std::string& Body, std::string_view Member);
// GeometryCollection GUID + Count + Body.
std::string BildeCollectionBlob(std::string_view Body, int32_t Count);

void PointBlob(GeometryBlobWriter& w, double X, double Y, double Z);
std::string PointBlob(double X, double Y, double Z);
// Orientation (cos, sin, 0.0) of the rotation, in degrees.
void OrientedPointBlob(GeometryBlobWriter& w, double X, double Y, double Z, double Rotation);
std::string OrientedPointBlob(double X, double Y, double Z, double Rotation);
// The text stored by its character size Format3 (TextKodierungFuer); the origin's Z is
// 0.0 unless given.
void TextPointBlob(GeometryBlobWriter& w, uint8_t Format1, uint8_t Format2, uint8_t Format3,
                   const std::string& Text, uint8_t Format4, double Rotation, double X, double Y,
                   double Z = 0.0, FremdeZeichengroesse Fremd = FremdeZeichengroesse::Als8Bit);
std::string TextPointBlob(uint8_t Format1, uint8_t Format2, uint8_t Format3, const std::string& Text,
                          uint8_t Format4, double Rotation, double X, double Y);

// The int32 count n and n vertices of X, Y, Z, Punkt(i) giving vertex i, asked for in
// turn from 0 on.
template <class Punkt> void PunktListeBlob(GeometryBlobWriter& w, std::size_t n, Punkt punkt) {
    w.WriteCount(n);
    w.WriteXYZs(n, punkt);
}
// Vertices First..Last of PunktTab. Without a point store PunktTab holds point
// records itself.
void PunktListeBlob(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
                    const TArray& PunktTab);
std::string PunktListeBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray,
                           const TArray& PunktTab);
void PolylineBlob(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
                  const TArray& PunktTab);
std::string PolylineBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& PunktTab);
void PolygonBlob(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
                 const TArray& PunktTab);
std::string PolygonBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& PunktTab);
// An arc from Anfang to Ende; Richtung is the normal's k: +1 counter-clockwise, -1
// clockwise. Radius is positive when the arc sweeps more than a half circle.
void ArcBlob(GeometryBlobWriter& w, const XYZ& Anfang, const XYZ& Ende, double Richtung, double Radius);
// The arc that starts at vertex First and ends at vertex Last.
void ArcBlob(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
             const TArray& BogenTab, const TArray& PunktTab);
std::string ArcBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray, const TArray& BogenTab,
                    const TArray& PunktTab);
// A ring with arcs: its runs of straight vertices and its arcs as members.
void CompositePolygonBlob(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
                          const TArray* BogenTab, const TArray& PunktTab);
std::string CompositePolygonBlob(int32_t First, int32_t Last, const TPunktArray* PunktArray,
                                 const TArray* BogenTab, const TArray& PunktTab);

void PunktZuBlob(GeometryBlobWriter& w, const TPunktArray& PunktArray, int32_t Index);
std::string PunktZuBlob(const TPunktArray& PunktArray, int32_t Index);
void PunktBereichZuBlob(GeometryBlobWriter& w, const TPunktArray& PunktArray, int32_t First, int32_t Last);
std::string PunktBereichZuBlob(const TPunktArray& PunktArray, int32_t First, int32_t Last);
// The run of points from Index sharing its UserFlag; Last := the run's last index.
void PunktGruppeZuBlob(GeometryBlobWriter& w, const TPunktArray& PunktArray, int32_t Index, int32_t& Last);
std::string PunktGruppeZuBlob(const TPunktArray& PunktArray, int32_t Index, int32_t& Last);

void OrientedPointZuBlob(GeometryBlobWriter& w, const TArray& OrientedPointTab, const TPunktArray& PunktArray,
                         int32_t Index);
std::string OrientedPointZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray, int32_t Index);
void OrientedPointBereichZuBlob(GeometryBlobWriter& w, const TArray& OrientedPointTab,
                                const TPunktArray& PunktArray, int32_t First, int32_t Last);
std::string OrientedPointBereichZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray,
                                       int32_t First, int32_t Last);
void OrientedPointGruppeZuBlob(GeometryBlobWriter& w, const TArray& OrientedPointTab,
                               const TPunktArray& PunktArray, int32_t Index, int32_t& Last);
std::string OrientedPointGruppeZuBlob(const TArray& OrientedPointTab, const TPunktArray& PunktArray,
                                      int32_t Index, int32_t& Last);

// An outer ring with its holes (a BoundaryGeometry), or the ring alone.
void PolyZuBlob(GeometryBlobWriter& w, const TPolyArray& PolyArray, int32_t Index);
std::string PolyZuBlob(const TPolyArray& PolyArray, int32_t Index);
// Every outer ring of First..Last with its holes, as a collection.
void PolyBereichZuBlob(GeometryBlobWriter& w, const TPolyArray& PolyArray, int32_t First, int32_t Last);
std::string PolyBereichZuBlob(const TPolyArray& PolyArray, int32_t First, int32_t Last);
// The run of outer rings from Index sharing its UserFlag (holes between them passed
// over). Last := the last part before the next outer ring outside the run, so the
// holes of the run's last ring belong to it.
void PolyGruppeZuBlob(GeometryBlobWriter& w, const TPolyArray& PolyArray, int32_t Index, int32_t& Last);
std::string PolyGruppeZuBlob(const TPolyArray& PolyArray, int32_t Index, int32_t& Last);

void PolylineBereichZuBlob(GeometryBlobWriter& w, const TPolylineArray& PolylineArray, int32_t First,
                           int32_t Last);
std::string PolylineBereichZuBlob(const TPolylineArray& PolylineArray, int32_t First, int32_t Last);
void PolylineGruppeZuBlob(GeometryBlobWriter& w, const TPolylineArray& PolylineArray, int32_t Index,
                          int32_t& Last);
std::string PolylineGruppeZuBlob(const TPolylineArray& PolylineArray, int32_t Index, int32_t& Last);

} // namespace qz
