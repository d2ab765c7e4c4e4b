#pragma once
// TWKBLoaderStruktur: reads well-known binary into the attached stores: ISO type codes
// (Z +1000, M +2000, ZM +3000), the extended form with flag bits and an embedded
// SRID, and both byte orders, each geometry (and member) in its own.
//
// Beside points, lines, areas, their multi kinds and collections, it reads the curves:
// a circular string becomes a polyline of arcs, a compound curve a polyline of its
// members joined, a curve polygon an area whose rings may hold arcs, and the multi
// curves and surfaces collections of these. Each arc gets its record (centre, radius,
// sense) however small, so that it is written back as an arc; three points on a line
// are the straight lines between them. The structure table keeps every kind as read.
// Polyhedral surfaces, TINs and triangles have no place in the stores: such a value is
// refused with a message that names its kind.
//
// WKB comes from outside. Every count is checked against the bytes that remain, the
// nesting of collections is bounded, and a truncated, oversized or malformed value
// raises EWKBGeometrie without reading past its end. Rings that are not wanted
// (CanHole off) are read over, not left unread, so what follows stays in step.
#include "foundation/io/LoaderStruktur.h"
#include "platform/rtl/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

class EWKBGeometrie : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* cWKBUnvollstaendig = "WKB-Geometrie ist unvollständig";
inline constexpr const char* cWKBUngueltigeAnzahl = "ungültige Anzahl in der WKB-Geometrie";
inline constexpr const char* cWKBZuTief = "WKB-Geometrie ist zu tief verschachtelt";
// Kinds outside 1..7, type codes beyond the ISO ranges, and the box flag, whose
// values have no agreed layout.
inline constexpr const char* cWKBUngueltigerTyp = "ungültiger Geometrietyp";
// A member of a compound curve that does not begin where the one before it ended.
inline constexpr const char* cWKBNichtZusammenhaengend =
    "Die Teile der zusammengesetzten Kurve hängen nicht zusammen";
// "Geometrietyp TIN wird nicht unterstützt": a kind the stores cannot hold.
std::string WKBTypNichtUnterstuetzt(int32_t Art);

inline constexpr int kMaxWKBTiefe = 32;

// Flag bits of the extended type word.
inline constexpr uint32_t cWKBFlagZ = 0x80000000u;
inline constexpr uint32_t cWKBFlagM = 0x40000000u;
inline constexpr uint32_t cWKBFlagSRID = 0x20000000u;
inline constexpr uint32_t cWKBFlagBox = 0x10000000u;

// What a member's type word says, in the ISO form (the kind plus 1000, 2000 or 3000) and the
// extended one (flag bits) alike. A box flag, or a number past the ISO range, is not Known: a
// box would follow in a layout nobody has agreed on, and reading on would be guessing.
struct TWKBTypeWord {
    int32_t Kind = 0; // the OGC number: 1 point ... 17 triangle
    bool Z = false, M = false, SRID = false, Box = false;
    bool Known = false;
};
TWKBTypeWord DecodeWKBTypeWord(uint32_t Word);

class TWKBLoaderStruktur : public TLoaderStruktur {
public:
    // The geometry at Offset of Geometry; bytes after it are not looked at.
    virtual void LoadPGeomBuffer(std::string_view Geometry, uint32_t Offset, int32_t UserFlag);
    // The geometry held in a one-dimensional byte array, released on every path.
    virtual void LoadPSafeArray(SAFEARRAY* GeometryBlob, int32_t UserFlag);
    // Reads one geometry at the read position; a subclass may read a header first.
    virtual void LoadGeometry();

    bool ChangeByteOrder() const { return FChangeByteOrder; }
    bool HasBox() const { return FHasBox; }
    std::size_t Offset() const { return FOffset; }
    // Some header of the last value, its own or a member's, gave it Z, or M. (HasZ and
    // HasM are those of the last header read.)
    bool WertHatZ() const { return FWertHatZ; }
    bool WertHatM() const { return FWertHatM; }

protected:
    void ReadGeometry();
    uint8_t ReadByte();
    int32_t ReadInteger();
    double ReadDouble();
    void ReadPunkt(double& X, double& Y, double& Z, double& M);
    void Skip(std::size_t n);
    // An int32 count of items of at least MindestBytes each that must still follow.
    int32_t ReadCount(std::size_t MindestBytes);

    std::string_view FGeometry;
    std::size_t FOffset = 0;
    bool FChangeByteOrder = false;
    bool FHasBox = false;

private:
    // One geometry of a kind in Erlaubt (bits 1 << kind); its kind.
    int32_t ReadGlied(uint32_t Erlaubt);
    const uint8_t* Take(std::size_t n);
    uint32_t ReadWord();
    void ReadPunktliste();
    // The points of a circular string, as arcs of the part being read.
    void ReadBoegen();
    // A ring of a curve polygon, or a compound curve's members: the curves of Erlaubt
    // joined into the part being read.
    void ReadKurvenGlieder(int32_t Anzahl, uint32_t Erlaubt);
    // A ring not read: a point list, or with Kurve a curve of its own header.
    void UeberspringeRing(bool Kurve);
    // In a composite after its first member: the member must begin where the part ends.
    void PruefeAnschluss(double X, double Y) const;
    void Beginne(std::string_view Geometry, std::size_t Offset, int32_t UserFlag);
    std::size_t PunktBytes() const { return 16u + (FHasZ ? 8u : 0u) + (FHasM ? 8u : 0u); }

    int FTiefe = 0;
    bool FWertHatZ = false;
    bool FWertHatM = false;
};

} // namespace qz
