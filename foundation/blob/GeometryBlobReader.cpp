/*
 * Decodes geometry blobs into BlobGeometry values. A GeometryBlobReader walks a byte view with a
 * position, and every primitive read goes through Take, which throws before the end is passed.
 * ReadMember hands out a child reader limited to the member's byte count and one level deeper.
 * ReadGeometry recurses through such readers for collections, composites and boundaries, so a
 * member never reads its parent's bytes.
 */
#include "foundation/blob/GeometryBlobReader.h"

#include <bit>
#include <cstring>

namespace qz {

GeometryBlobReader::GeometryBlobReader(std::string_view bytes, std::size_t offset)
    : FBytes(bytes), FPos(offset) {
    // An offset equal to the size is allowed and gives a reader that is already at its end.
    if (offset > bytes.size()) throw EGeometryBlob(kBlobUnvollstaendig);
}

GeometryBlobReader::GeometryBlobReader(std::string_view bytes, Glied glied)
    : FBytes(bytes), FTiefe(glied.tiefe) {
    // Depth is checked here, so a member at level 33 fails as its reader is made, before any of
    // its bytes are read.
    if (FTiefe > kMaxBlobTiefe) throw EGeometryBlob(kBlobZuTief);
}

const uint8_t* GeometryBlobReader::Take(std::size_t n) {
    // n is compared with Remaining rather than adding FPos + n, so a huge n cannot wrap.
    if (n > Remaining()) throw EGeometryBlob(kBlobUnvollstaendig);
    const auto* p = reinterpret_cast<const uint8_t*>(FBytes.data()) + FPos;
    FPos += n;
    return p;
}

// The bytes are put together little-endian by shifting, so the result does not depend on the
// host's byte order.
int32_t GeometryBlobReader::ReadInt32() {
    const uint8_t* b = Take(4);
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                uint32_t(b[3]) << 24);
}

double GeometryBlobReader::ReadDouble() {
    const uint8_t* b = Take(8);
    uint64_t bits = 0;
    // Byte 7 is shifted in first and ends up as the most significant byte.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
    return std::bit_cast<double>(bits);
}

uint8_t GeometryBlobReader::ReadByte() {
    return *Take(1);
}

std::string_view GeometryBlobReader::ReadBytes(std::size_t n) {
    const uint8_t* b = Take(n);
    return {reinterpret_cast<const char*>(b), n};
}

void GeometryBlobReader::Skip(std::size_t n) {
    Take(n);
}

GUID GeometryBlobReader::ReadGuid() {
    return GuidFromBytes(Take(kGuidBytes));
}

XYZ GeometryBlobReader::ReadXYZ() {
    XYZ p;
    p.X = ReadDouble();
    p.Y = ReadDouble();
    p.Z = ReadDouble();
    return p;
}

BlobGeometryType GeometryBlobReader::ReadType() {
    const std::optional<BlobGeometryType> typ = TypeOfGuid(ReadGuid());
    if (!typ) throw EGeometryBlob(kUngueltigerGeometrietyp);
    return *typ;
}

int32_t GeometryBlobReader::ReadCount(std::size_t bytesPerItem) {
    const int32_t n = ReadInt32();
    if (n < 0) throw EGeometryBlob(kBlobUngueltigeAnzahl);
    // Remaining is divided instead of n being multiplied, so the check cannot overflow. Example:
    // with 50 bytes left and 24 bytes per point, at most 2 points pass. A bytesPerItem of 0 skips
    // the check.
    if (bytesPerItem > 0 && static_cast<std::size_t>(n) > Remaining() / bytesPerItem)
        throw EGeometryBlob(kBlobUnvollstaendig);
    return n;
}

GeometryBlobReader GeometryBlobReader::ReadMember() {
    const int32_t laenge = ReadInt32();
    if (laenge < 0) throw EGeometryBlob(kBlobUngueltigeAnzahl);
    // ReadBytes bounds the member by what remains and moves this reader past it.
    const std::string_view glied = ReadBytes(static_cast<std::size_t>(laenge));
    return GeometryBlobReader(glied, Glied{FTiefe + 1});
}

namespace {

std::vector<XYZ> ReadPunktliste(GeometryBlobReader& r) {
    const int32_t n = r.ReadCount(kXYZBytes);
    std::vector<XYZ> punkte;
    // reserve can take n as it is, because ReadCount has already bounded n by the remaining bytes.
    punkte.reserve(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) punkte.push_back(r.ReadXYZ());
    return punkte;
}

// Members of a collection or composite; a member of byte count 0 holds nothing.
std::vector<BlobGeometry> ReadGlieder(GeometryBlobReader& r) {
    // Each member needs at least its 4-byte count, which bounds n by the remaining bytes.
    const int32_t n = r.ReadCount(4);
    std::vector<BlobGeometry> glieder;
    for (int32_t i = 0; i < n; ++i) {
        GeometryBlobReader glied = r.ReadMember();
        // A member of length zero adds nothing, so the result can hold fewer entries than n.
        if (!glied.AtEnd()) glieder.push_back(ReadGeometry(glied));
    }
    return glieder;
}

BoundaryBody ReadBoundary(GeometryBlobReader& r) {
    BoundaryBody b;
    GeometryBlobReader aussen = r.ReadMember();
    if (!aussen.AtEnd()) b.Aussen.push_back(ReadGeometry(aussen));
    GeometryBlobReader loecher = r.ReadMember();
    // A holes member of length zero leaves Loecher empty.
    if (!loecher.AtEnd()) {
        loecher.Skip(kGuidBytes); // the collection's GUID, not checked
        b.Loecher = ReadGlieder(loecher);
    }
    return b;
}

TextPointBody ReadTextPoint(GeometryBlobReader& r) {
    TextPointBody t;
    t.Ursprung = r.ReadXYZ();
    t.Drehung = r.ReadDouble();
    t.Normale = r.ReadXYZ();
    for (uint8_t& f : t.Format) f = r.ReadByte();
    // The length counts UTF-16 characters under a character count, else bytes.
    const std::size_t einheit = TextKodierungFuer(t.Zeichengroesse()).LaengeInZeichen ? 2 : 1;
    // Example: size 9 with a stored length of 3 reads 6 bytes, while size 1 with length 3 reads 3
    // bytes.
    const int32_t laenge = r.ReadCount(einheit);
    t.TextBytes = std::string(r.ReadBytes(static_cast<std::size_t>(laenge) * einheit));
    return t;
}

RasterBody ReadRaster(GeometryBlobReader& r) {
    RasterBody raster;
    for (double& m : raster.Matrix) m = r.ReadDouble();
    for (XYZ& e : raster.Ecken) e = r.ReadXYZ();
    const int32_t zeichen = r.ReadCount(2);
    // ReadCount(2) has already checked that these 2 * zeichen bytes remain.
    const std::string_view roh = r.ReadBytes(2 * static_cast<std::size_t>(zeichen));
    raster.Dateiname.resize(static_cast<std::size_t>(zeichen));
    // Each character is two bytes, low byte first.
    for (std::size_t i = 0; i < raster.Dateiname.size(); ++i)
        raster.Dateiname[i] = static_cast<char16_t>(uint8_t(roh[2 * i]) | uint8_t(roh[2 * i + 1]) << 8);
    return raster;
}

} // namespace

BlobGeometry ReadGeometry(GeometryBlobReader& r) {
    switch (r.ReadType()) {
    case BlobGeometryType::Point: return {PointBody{r.ReadXYZ()}};
    case BlobGeometryType::Line: {
        LineBody l;
        l.Anfang = r.ReadXYZ();
        l.Ende = r.ReadXYZ();
        // The seventh double is read only when at least 8 bytes remain in this reader. Inside a
        // member, those are the member's own bytes.
        if (r.Remaining() >= 8) l.Zusatz = r.ReadDouble();
        return {l};
    }
    case BlobGeometryType::Polyline: return {PolylineBody{ReadPunktliste(r)}};
    case BlobGeometryType::Polygon: return {PolygonBody{ReadPunktliste(r)}};
    case BlobGeometryType::Boundary: return {ReadBoundary(r)};
    case BlobGeometryType::Collection: return {CollectionBody{ReadGlieder(r)}};
    case BlobGeometryType::Rectangle: {
        RectangleBody b;
        b.Ursprung = r.ReadXYZ();
        b.Breite = r.ReadDouble();
        b.Hoehe = r.ReadDouble();
        b.Drehung = r.ReadDouble();
        for (double& d : b.Rest) d = r.ReadDouble();
        return {b};
    }
    case BlobGeometryType::OrientedPoint: {
        OrientedPointBody o;
        o.Ort = r.ReadXYZ();
        o.Orientierung = r.ReadXYZ();
        return {o};
    }
    case BlobGeometryType::TextPoint: return {ReadTextPoint(r)};
    case BlobGeometryType::Arc: {
        ArcBody a;
        a.Anfang = r.ReadXYZ();
        a.Ende = r.ReadXYZ();
        a.Normale = r.ReadXYZ();
        a.Radius = r.ReadDouble();
        return {a};
    }
    case BlobGeometryType::CompositePolyline: return {CompositePolylineBody{ReadGlieder(r)}};
    case BlobGeometryType::CompositePolygon: return {CompositePolygonBody{ReadGlieder(r)}};
    case BlobGeometryType::Raster: return {ReadRaster(r)};
    }
    // Reached only for a value outside the enumerators, which ReadType never returns.
    throw EGeometryBlob(kUngueltigerGeometrietyp);
}

BlobGeometry DecodeGeometryBlob(std::string_view bytes) {
    GeometryBlobReader r(bytes);
    return ReadGeometry(r);
}

} // namespace qz
