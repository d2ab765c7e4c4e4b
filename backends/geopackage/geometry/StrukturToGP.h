#pragma once
// TStrukturToGP and its subclasses write one geometry of the stores as a stored
// GeoPackage geometry: the binary header, then little-endian ISO WKB, and the header's
// envelope patched in once the geometry is complete.
//
// Flags: little-endian, envelope XY, XYZ (also where the column stores M beside Z, as GDAL
// writes it) or XYM as the column stores Z and M. A
// geometry with nothing to write is written empty: the empty flag, no envelope, and the
// WKB of an empty Point (NaN coordinates), LineString or Polygon. A Z or M range that no
// coordinate set (every M missing) is written as NaN, never as the writer's unset mark.
// The column's declared kind (SpaltenArt) decides the kind a value is written as, since the
// standard keeps a column's values of that kind and readers take the declaration at its
// word: a single geometry goes into a multi column as a multi-geometry of one member, a
// multi-geometry of one member into a column of one kind as that member, a line into a
// COMPOUNDCURVE column as a compound curve of one line string, a polygon into a
// CURVEPOLYGON column as a curve polygon of line strings, lines into MULTICURVE and
// polygons into MULTISURFACE as those kinds, a line into a CIRCULARSTRING column as a
// circular string where its points make one. A value that no kind of its column holds
// with every coordinate as it is (two lines in a LINESTRING column, a bend in a
// CIRCULARSTRING column) is written as its own kind, as GDAL's writer keeps it.
//
// Where the stores keep the structure of the value (GliedTab), every writer writes it as
// kept: points, lines, areas and curves, each multi kind and the collection of mixed
// members (BogenAufl writes curves as the lines and areas of their vertices, for columns
// that take no curves), within the column's kind as above.
#include "foundation/io/WKBWriterStruktur.h"

#include <cstdint>

namespace qz {

// The declared kinds of a geometry column beside the kinds of values (GliedArt): any kind,
// and the two kinds of which no value is (a CURVE column holds line strings, circular
// strings and compound curves; a SURFACE column polygons and curve polygons).
namespace GPSpaltenArt {
inline constexpr int32_t Geometry = 0;
inline constexpr int32_t Curve = 13;
inline constexpr int32_t Surface = 14;
} // namespace GPSpaltenArt

// The kind a value of kind Art is written as into a column declared SpaltenArt: the
// column's kind where that holds the value (a circular string held only where its points
// make one, which the writer checks), else Art.
int32_t GPZielArt(int32_t SpaltenArt, int32_t Art);

class TStrukturToGP : public TStrukturToWKB {
public:
    TStrukturToGP();
    // Does nothing: the WKB writer's group operations reset the buffer before they write,
    // and the header is already in it. WriteGeometry starts each geometry afresh itself.
    void ResetBuf() override {}
    void WriteGeometry(int32_t Index) override;
    // The empty geometry of kind Art (a GliedArt), whatever the stores hold: the empty flag,
    // no envelope, and the WKB of the kind without a vertex (an empty point: NaN coordinates).
    void WriteLeer(int32_t Art);

    // The column's declared kind (GliedArt or GPSpaltenArt); Geometry takes any as it is.
    int32_t SpaltenArt() const { return FSpaltenArt; }
    void SetSpaltenArt(int32_t v) { FSpaltenArt = v; }
    // The column takes multi-geometries and collections only, or a single kind only.
    bool Multi() const;
    bool Einzeln() const;
    // The kind of the value written last, as well-known binary names it (0 when empty).
    int32_t GeschriebeneArt() const { return FGeschriebeneArt; }
    // The header said empty.
    bool Leer() const { return FLeer; }

protected:
    // The store this kind writes holds a record.
    virtual bool HatGeometrie() const = 0;
    // The geometry from record Index, after the header.
    virtual void SchreibeWKB(int32_t Index) = 0;
    // WKB of the empty geometry of this kind: the column's kind where it is of this writer's.
    virtual void SchreibeLeer() = 0;
    // Kind (4, 5, 6) and the Anzahl members of a run written as one multi-geometry, or
    // as its only member (Single) when it has one and Multi is off. The members are
    // First and the records up to Last that Nimm takes.
    template <class Nimm, class Member>
    void SchreibeLauf(int32_t MultiKind, int32_t First, int32_t Last, int32_t Anzahl, Nimm nimm,
                      Member Single);

    double FXminA = cEnvelopeLeer;
    double FXmaxA = cEnvelopeLeer;
    double FYminA = cEnvelopeLeer;
    double FYmaxA = cEnvelopeLeer;
    std::size_t FMBROffset = 0;
    int32_t FSpaltenArt = GPSpaltenArt::Geometry;
    bool FLeer = false;
    int32_t FGeschriebeneArt = 0;

private:
    // The structure table holds a geometry with a part.
    bool HatStruktur() const;
    void SchreibeStruktur();
    void Kopf(bool Leer);
    void PatcheEnvelope();
    // The kind of the well-known binary in the buffer, read back from its type word.
    int32_t ArtImPuffer() const;
    // The header ends, and the well-known binary begins, at this offset.
    std::size_t FWKBOffset = 0;
    int FEnvelopeCode = 0; // of the header written last
};

class TStrukturToGPPoint : public TStrukturToGP {
protected:
    bool HatGeometrie() const override;
    void SchreibeWKB(int32_t Index) override;
    void SchreibeLeer() override;
};

class TStrukturToGPPolyline : public TStrukturToGP {
protected:
    bool HatGeometrie() const override;
    void SchreibeWKB(int32_t Index) override;
    void SchreibeLeer() override;
};

class TStrukturToGPPolygon : public TStrukturToGP {
protected:
    bool HatGeometrie() const override;
    void SchreibeWKB(int32_t Index) override;
    void SchreibeLeer() override;
};

} // namespace qz
