#pragma once
// TWKBLoaderStruktur: reads well-known binary into the attached stores: ISO type codes
// (Z +1000, M +2000, ZM +3000), the extended form with flag bits and an embedded
// SRID, and both byte orders, each geometry (and member) in its own.
//
// WKB comes from outside. Every count is checked against the bytes that remain, the
// nesting of collections is bounded, and a truncated, oversized or malformed value
// raises EWKBGeometrie without reading past its end. Rings that are not wanted
// (CanHole off) are read over, not left unread, so what follows stays in step.
#include "foundation/io/LoaderStruktur.h"
#include "platform/rtl/Exception.h"

#include <cstddef>
#include <cstdint>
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

inline constexpr int kMaxWKBTiefe = 32;

// Flag bits of the extended type word.
inline constexpr uint32_t cWKBFlagZ = 0x80000000u;
inline constexpr uint32_t cWKBFlagM = 0x40000000u;
inline constexpr uint32_t cWKBFlagSRID = 0x20000000u;
inline constexpr uint32_t cWKBFlagBox = 0x10000000u;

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
    const uint8_t* Take(std::size_t n);
    uint32_t ReadWord();
    void ReadPunktliste();
    std::size_t PunktBytes() const { return 16u + (FHasZ ? 8u : 0u) + (FHasM ? 8u : 0u); }

    int FTiefe = 0;
};

} // namespace qz
