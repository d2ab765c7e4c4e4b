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
    bool FLeer = false;

private:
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
