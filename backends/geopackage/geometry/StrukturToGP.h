#pragma once
// TStrukturToGP and its subclasses write one geometry of the stores as a stored
// GeoPackage geometry: the binary header, then little-endian ISO WKB, and the header's
// envelope patched in once the geometry is complete.
//
// Flags: little-endian, envelope XY, XYZ, XYM or XYZM as the column stores Z and M. A
// geometry with nothing to write is written empty: the empty flag, no envelope, and the
// WKB of an empty Point (NaN coordinates), LineString or Polygon. A Z or M range that no
// coordinate set (every M missing) is written as NaN, never as the writer's unset mark.
// With Multi (a column declared MULTIPOINT, MULTILINESTRING, MULTIPOLYGON, ...) a
// single geometry is written as a multi-geometry of one member.
//
// Where the stores keep the structure of the value (GliedTab), every writer writes it as
// kept: points, lines, areas and curves, each multi kind and the collection of mixed
// members (BogenAufl writes curves as the lines and areas of their vertices, for columns
// that take no curves). Multi wraps a single geometry in the multi kind of its own;
// Einzeln (a column declared of a single kind) writes a multi-geometry of one member as
// that member.
#include "foundation/io/WKBWriterStruktur.h"

#include <cstdint>

namespace qz {

class TStrukturToGP : public TStrukturToWKB {
public:
    TStrukturToGP();
    // Does nothing: the WKB writer's group operations reset the buffer before they write,
    // and the header is already in it. WriteGeometry starts each geometry afresh itself.
    void ResetBuf() override {}
    void WriteGeometry(int32_t Index) override;

    bool Multi() const { return FMulti; }
    void SetMulti(bool v) { FMulti = v; }
    bool Einzeln() const { return FEinzeln; }
    void SetEinzeln(bool v) { FEinzeln = v; }
    // The kind of the value written last, as well-known binary names it (0 when empty).
    int32_t GeschriebeneArt() const { return FGeschriebeneArt; }
    // The header said empty.
    bool Leer() const { return FLeer; }

protected:
    // The store this kind writes holds a record.
    virtual bool HatGeometrie() const = 0;
    // The geometry from record Index, after the header.
    virtual void SchreibeWKB(int32_t Index) = 0;
    // WKB of the empty geometry of this kind.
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
    bool FMulti = false;
    bool FEinzeln = false;
    bool FLeer = false;
    int32_t FGeschriebeneArt = 0;

private:
    // The structure table holds a geometry with a part.
    bool HatStruktur() const;
    void SchreibeStruktur();
    void Kopf(bool Leer);
    void PatcheEnvelope();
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
