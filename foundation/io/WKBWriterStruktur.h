#pragma once
// TStrukturToWKB: writes points, polylines and areas of the stores as little-endian ISO
// WKB (kind + 1000 with Z, + 2000 with M) into one growing byte buffer, and keeps the
// envelope of the geometry just written. Rings are written in the reverse of their
// stored order, so exterior rings run counter-clockwise and holes clockwise.
//
// The buffer grows in steps of at least 16384 bytes and stays allocated across
// geometries: ResetBuf only starts the next geometry at offset 0.
//
// Where the stores keep the structure of what they hold (GliedTab), a geometry is written
// as that structure gives it: each kind as read, multi-geometries of one member, the
// members of a collection in their order, and curves as curves: arcs as circular strings
// (a full circle as its start, the point opposite and the start again; the point on each
// other arc is its midpoint), composite lines as compound curves, areas with arcs as
// curve polygons. With BogenAufl, curves are written as the lines and areas of their
// vertices. The envelope takes the whole of each arc.
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/io/WriterStruktur.h"
#include "platform/ole/values/Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// An envelope value not set by any coordinate yet.
inline constexpr double cEnvelopeLeer = -1e40;
// Raised when a Put... position lies outside the bytes written.
inline constexpr const char* cWKBPositionUngueltig = "Schreibposition außerhalb der WKB-Geometrie";

class TStrukturToWKB : public TWriterStruktur {
public:
    TStrukturToWKB();

    // Offset 0, area and length 0, envelope unset; the buffer stays allocated.
    virtual void ResetBuf();
    // The geometry at Index in the subclass's format; raises EAbstractError here.
    virtual void WriteGeometry(int32_t Index);

    // The point, polyline or area at store record Index, with the run of records that
    // follow it with the same positive UserFlag as one multi-geometry. Each starts a
    // new geometry (ResetBuf).
    void WritePunktGeometrie(int32_t Index);
    void WritePolylineGeometrie(int32_t Index);
    void WritePolyGeometrie(int32_t Index);
    // Structure entry Glied with its members, as a new geometry (ResetBuf).
    void WriteStrukturGeometrie(int32_t Glied);
    // The kind entry Glied is written as: its own, or with BogenAufl its linear kind.
    int32_t SchreibArt(int32_t Glied) const { return AlsArt(GliedEintrag(Glied).Art); }
    // The kind a geometry of kind Art is written as.
    int32_t AlsArt(int32_t Art) const;

    // The bytes written; the variant is empty when nothing was written.
    ole::Variant GetBufAsVariant() const;
    std::string GetBufAsString() const { return std::string(GetBuf()); }
    std::vector<uint8_t> GetBufAsBytes() const;
    std::string_view GetBuf() const { return std::string_view(FGeometry.data(), FOffset); }

    // Appends (little-endian).
    void WriteByte(uint8_t Value);
    void WriteInteger(int32_t Value);
    void WriteDouble(double Value);
    // Overwrites bytes already written at Pos, and moves Pos past them when Advance.
    void PutByte(uint8_t Value, std::size_t& Pos, bool Advance);
    void PutInteger(int32_t Value, std::size_t& Pos, bool Advance);
    void PutDouble(double Value, std::size_t& Pos, bool Advance);

    std::size_t Offset() const { return FOffset; }
    std::size_t MaxLength() const { return FMaxLength; }
    double XminE() const { return FXminE; }
    double XmaxE() const { return FXmaxE; }
    double YminE() const { return FYminE; }
    double YmaxE() const { return FYmaxE; }
    double ZminE() const { return FZminE; }
    double ZmaxE() const { return FZMaxE; }
    double MminE() const { return FMminE; }
    double MmaxE() const { return FMmaxE; }

protected:
    // Byte order 1 and the ISO type code of Kind.
    void WriteHeader(int32_t Kind);
    // Updates the envelope, then X, Y, and Z and M as asked. A point without M (the
    // loaders' cKeinM) is written with NaN as its M and leaves the M range alone.
    void WriteKoordinate(double X, double Y, double Z, double M);
    void WritePoint(int32_t Index);
    void WriteLineString(int32_t Index);
    void WritePolygon(int32_t Index);
    // The group operations without ResetBuf, for writers that put a header first.
    void WritePunktGruppe(int32_t Index);
    void WritePolylineGruppe(int32_t Index);
    void WritePolyGruppe(int32_t Index);
    // Structure entry Glied with its members, without ResetBuf; answers the entry after them.
    int32_t WriteGlied(int32_t Glied);
    // The same written as kind Art, which holds it with every coordinate as it is: its own
    // kind; a multi kind or collection around a single geometry (one member) or in place of
    // another multi kind (its members as they are); a compound curve of a line or curve; a
    // circular string of a line whose pieces are one (IstKreisbogenKurve); a curve polygon
    // of an area. Any other Art raises "ungültiger Geometrietyp".
    int32_t WriteGliedAls(int32_t Glied, int32_t Art);
    // The line at structure entry Glied can be written as one circular string: its arcs as
    // arcs and its straight pieces as triples of points on a line.
    bool IstKreisbogenKurve(int32_t Glied);
    TGliedEintrag GliedEintrag(int32_t Glied) const;

    std::string FGeometry;
    std::size_t FOffset = 0;
    std::size_t FMaxLength = 0;
    double FXminE = cEnvelopeLeer;
    double FXmaxE = cEnvelopeLeer;
    double FYminE = cEnvelopeLeer;
    double FYmaxE = cEnvelopeLeer;
    double FZminE = cEnvelopeLeer;
    double FZMaxE = cEnvelopeLeer;
    double FMminE = cEnvelopeLeer;
    double FMmaxE = cEnvelopeLeer;

private:
    // Room for n more bytes at the offset, which stays where it is.
    char* Platz(std::size_t n);
    // Room for n more bytes, the offset moved past them.
    char* Reserve(std::size_t n);
    // The n bytes written before at Pos, which moves past them when Advance.
    char* Stelle(std::size_t n, std::size_t& Pos, bool Advance);
    std::size_t KoordinatenBytes() const { return 16u + (FWriteZ ? 8u : 0u) + (FWriteM ? 8u : 0u); }
    // WriteKoordinate at p, within room made before; answers the end of what it wrote.
    char* SchreibeKoordinate(char* p, double X, double Y, double Z, double M);
    // The vertex records Von to Bis of the vertex table, in that direction.
    void WriteVertices(int32_t Von, int32_t Bis);

    // A run of vertices of one kind: straight lines, or one arc, Von to Bis in the
    // direction written.
    struct Stueck {
        bool Bogen = false;
        int32_t Von = 0;
        int32_t Bis = 0;
        TBogenEintrag Eintrag;
        int Richtung = 1; // of the arc in the direction written
    };
    // The pieces of vertex records Anfang..Ende, in the reverse order with Rueckwaerts.
    void Zerlege(int32_t Anfang, int32_t Ende, bool Rueckwaerts);
    // The pieces of the polyline at Index.
    void ZerlegeLinie(int32_t Index);
    // The area at Index as a curve polygon: each ring a line string, circular string or
    // compound curve as its pieces give it.
    void WriteKurvenpolygon(int32_t Index);
    // The curve of the pieces: a line string, circular string or compound curve (Art 0
    // chooses by the pieces).
    void WriteKurve(int32_t Art);
    // The points of pieces Von..Bis - 1 as one line or circular string gives them; with
    // Zaehlen only their number.
    int32_t WriteStueckPunkte(std::size_t Von, std::size_t Bis, bool Zaehlen);
    // Pieces Von..Bis - 1 can be written as one circular string: every arc as its three
    // points, every straight piece as triples that read back as the same straight lines.
    bool IstKreisbogenFolge(std::size_t Von, std::size_t Bis) const;
    Punkt VertexPunkt(int32_t Vertex) const;
    void WriteVertex(int32_t Vertex);
    void WriteBogenMitte(const Stueck& Bogen);
    // The envelope widened by the parts of the arc beyond its ends.
    void ErweitereUmBogen(const Stueck& Bogen);

    std::vector<Stueck> FStuecke;
};

} // namespace qz
