/*
 * Serializes records from point, polyline and polygon arrays into little-endian WKB in a growable
 * byte buffer, while tracking the range of every coordinate written. The Write...Geometrie entry
 * points reset the buffer and envelope. A group writer then chooses between a single geometry and
 * a multi geometry from the UserFlag of neighbouring records. Each geometry writes a header and
 * then its coordinates through WriteKoordinate, which widens the envelope. The Put methods
 * overwrite bytes already written, and GetBuf... return the written prefix.
 */
#include "foundation/WKBWriterStruktur.h"

#include "foundation/GMGeometrie.h"
#include "foundation/LoaderStruktur.h"

#include <bit>
#include <cstring>
#include <limits>

namespace qz {

namespace {

// Minimum step by which Reserve enlarges the buffer; the first WriteByte on an empty buffer grows
// it to max(0 + 16384, 1) = 16384 bytes.
constexpr std::size_t kWachstum = 16384;
constexpr const char* kKeinSpeicher = "Dem WKB-Writer ist der Speicher nicht zugeordnet!";

template <class T> T* Pruefe(T* store) {
    if (!store) throw Exception(kKeinSpeicher);
    return store;
}

void Erweitere(double wert, double& min, double& max) {
    // cEnvelopeLeer marks an empty range, and the first value sets both ends; a later value moves
    // at most one end, since a value below min cannot also exceed max.
    if (min == cEnvelopeLeer) {
        min = max = wert;
    } else if (wert < min) {
        min = wert;
    } else if (wert > max) {
        max = wert;
    }
}

} // namespace

TStrukturToWKB::TStrukturToWKB() {
    FSRID = -1;
    FWriteHoles = true;
    FGeomFieldName = "GEOMETRY";
    FKeyFieldName = "GDO_GID";
}

void TStrukturToWKB::ResetBuf() {
    FOffset = 0;
    FGeomArea = 0.0;
    FGeomLength = 0.0;
    FXminE = FXmaxE = FYminE = FYmaxE = cEnvelopeLeer;
    FZminE = FZMaxE = FMminE = FMmaxE = cEnvelopeLeer;
}

void TStrukturToWKB::WriteGeometry(int32_t) { throw EAbstractError(); }

char* TStrukturToWKB::Reserve(std::size_t n) {
    // FOffset is the written length and FMaxLength the allocated length; e.g. offset 16380 with n
    // 8 in a 16384 buffer grows it to max(32768, 16388) = 32768.
    if (FOffset + n > FMaxLength) {
        FMaxLength = std::max(FMaxLength + kWachstum, FOffset + n);
        FGeometry.resize(FMaxLength);
    }
    // The pointer is taken after any resize and may be invalidated by the next Reserve, so each
    // writer fills it at once.
    char* p = FGeometry.data() + FOffset;
    FOffset += n;
    return p;
}

void TStrukturToWKB::WriteByte(uint8_t Value) { *Reserve(1) = static_cast<char>(Value); }

void TStrukturToWKB::WriteInteger(int32_t Value) {
    char* p = Reserve(4);
    // Bytes go out least significant first by shifting, whatever the host byte order, matching the
    // byte order flag 1 that WriteHeader writes.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(static_cast<uint32_t>(Value) >> (8 * i));
}

void TStrukturToWKB::WriteDouble(double Value) {
    const uint64_t bits = std::bit_cast<uint64_t>(Value);
    char* p = Reserve(8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(bits >> (8 * i));
}

void TStrukturToWKB::Put(const void* bytes, std::size_t n, std::size_t& Pos, bool Advance) {
    // Only bytes already written may be overwritten; comparing n with FOffset - Pos keeps Pos + n
    // from overflowing. With Advance, Pos moves on so successive Put calls fill a sequence.
    if (Pos > FOffset || n > FOffset - Pos) throw Exception(cWKBPositionUngueltig);
    std::memcpy(FGeometry.data() + Pos, bytes, n);
    if (Advance) Pos += n;
}

void TStrukturToWKB::PutByte(uint8_t Value, std::size_t& Pos, bool Advance) { Put(&Value, 1, Pos, Advance); }

void TStrukturToWKB::PutInteger(int32_t Value, std::size_t& Pos, bool Advance) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(Value) >> (8 * i));
    Put(b, 4, Pos, Advance);
}

void TStrukturToWKB::PutDouble(double Value, std::size_t& Pos, bool Advance) {
    const uint64_t bits = std::bit_cast<uint64_t>(Value);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    Put(b, 8, Pos, Advance);
}

ole::Variant TStrukturToWKB::GetBufAsVariant() const {
    // An empty buffer yields an empty variant; otherwise only the first FOffset bytes are used,
    // not the reserved tail.
    if (FOffset == 0) return {};
    return ole::Variant::FromBytes(FGeometry.data(), FOffset);
}

std::vector<uint8_t> TStrukturToWKB::GetBufAsBytes() const {
    const std::string_view buf = GetBuf();
    return std::vector<uint8_t>(buf.begin(), buf.end());
}

void TStrukturToWKB::WriteHeader(int32_t Kind) {
    WriteByte(1);
    // The type code carries the dimensions; a polygon (3) with both Z and M becomes 3 + 1000 +
    // 2000 = 3003.
    WriteInteger(Kind + (FWriteZ ? 1000 : 0) + (FWriteM ? 2000 : 0));
}

void TStrukturToWKB::WriteKoordinate(double X, double Y, double Z, double M) {
    if (FXminE == cEnvelopeLeer) {
        FXminE = FXmaxE = X;
        FYminE = FYmaxE = Y;
    } else {
        if (X < FXminE) FXminE = X;
        else if (X > FXmaxE) FXmaxE = X;
        if (Y < FYminE) FYminE = Y;
        else if (Y > FYmaxE) FYmaxE = Y;
    }
    WriteDouble(X);
    WriteDouble(Y);
    if (FWriteZ) {
        Erweitere(Z, FZminE, FZMaxE);
        WriteDouble(Z);
    }
    if (FWriteM) {
        // A missing M is written as NaN and kept out of the M range.
        if (M == cKeinM) {
            WriteDouble(std::numeric_limits<double>::quiet_NaN());
        } else {
            Erweitere(M, FMminE, FMmaxE);
            WriteDouble(M);
        }
    }
}

void TStrukturToWKB::WriteVertex(int32_t PunktTabIndex) {
    // Line and ring vertices go through the point table, whose entry names the point in the point
    // array.
    const auto v = FPunktTab->Item<TPunktTabEintrag>(PunktTabIndex);
    const TPunktArrayPunkt p = FPunktArray->GetPunkt(v.PunktIndex);
    WriteKoordinate(p.Rechts, p.Hoch, p.Z, p.M);
}

void TStrukturToWKB::WritePoint(int32_t Index) {
    const TPunktArrayPunkt p = Pruefe(FPunktArray)->GetPunkt(Index);
    WriteHeader(1);
    WriteKoordinate(p.Rechts, p.Hoch, p.Z, p.M);
}

void TStrukturToWKB::WriteLineString(int32_t Index) {
    const TPolylineArrayLinie l = Pruefe(FPolylineArray)->GetLinie(Index);
    WriteHeader(2);
    // An end before the start gives a count of zero, and the loop below then writes nothing.
    WriteInteger(l.Ende >= l.Anfang ? l.Ende - l.Anfang + 1 : 0);
    for (int32_t k = l.Anfang; k <= l.Ende; ++k) WriteVertex(k);
}

void TStrukturToWKB::WritePolygon(int32_t Index) {
    std::vector<int32_t> ringe{Index};
    for (int32_t loch : LochKette(*Pruefe(FPolyArray), Index)) ringe.push_back(loch);
    WriteHeader(3);
    WriteInteger(static_cast<int32_t>(ringe.size()));
    for (int32_t r : ringe) {
        const TPolyArrayPoly p = FPolyArray->GetPoly(r);
        WriteInteger(p.Ende >= p.Anfang ? p.Ende - p.Anfang + 1 : 0);
        // Each ring, outer ring first and then the holes from LochKette, is written from Ende down
        // to Anfang, the reverse of its stored order.
        for (int32_t k = p.Ende; k >= p.Anfang; --k) WriteVertex(k);
    }
}

void TStrukturToWKB::WritePunktGruppe(int32_t Index) {
    const TPunktArray& punkte = *Pruefe(FPunktArray);
    const int32_t flag = punkte.GetPunkt(Index).UserFlag;
    // Consecutive points sharing a positive UserFlag form one group; flags 7,7,7,2 at indices 5 to
    // 8 stop last at 7 and give a MultiPoint of 3. A flag of 0 or less writes a single point.
    int32_t last = Index;
    while (flag > 0 && last < punkte.ArrayGr() && punkte.GetPunkt(last + 1).UserFlag == flag) ++last;
    if (last == Index) return WritePoint(Index);
    WriteHeader(4);
    WriteInteger(last - Index + 1);
    // Each member is written as a complete point with its own header, as WKB multi geometries
    // require.
    for (int32_t i = Index; i <= last; ++i) WritePoint(i);
}

void TStrukturToWKB::WritePolylineGruppe(int32_t Index) {
    const TPolylineArray& linien = *Pruefe(FPolylineArray);
    SetPolylineArray(FPolylineArray);
    const int32_t flag = linien.GetLinie(Index).UserFlag;
    int32_t last = Index;
    while (flag > 0 && last < linien.ArrayGr() && linien.GetLinie(last + 1).UserFlag == flag) ++last;
    if (last == Index) return WriteLineString(Index);
    WriteHeader(5);
    WriteInteger(last - Index + 1);
    for (int32_t i = Index; i <= last; ++i) WriteLineString(i);
}

void TStrukturToWKB::WritePolyGruppe(int32_t Index) {
    const TPolyArray& flaechen = *Pruefe(FPolyArray);
    SetPolyArray(FPolyArray);
    const int32_t flag = flaechen.GetPoly(Index).UserFlag;
    std::vector<int32_t> aussen{Index};
    // Records with a negative LochIndex are skipped without ending the scan; only a record with
    // another UserFlag ends it.
    for (int32_t i = Index + 1; flag > 0 && i <= flaechen.ArrayGr(); ++i) {
        const TPolyArrayPoly p = flaechen.GetPoly(i);
        if (p.LochIndex < 0) continue;
        if (p.UserFlag != flag) break;
        aussen.push_back(i);
    }
    if (aussen.size() == 1) return WritePolygon(Index);
    WriteHeader(6);
    WriteInteger(static_cast<int32_t>(aussen.size()));
    for (int32_t i : aussen) WritePolygon(i);
}

// Each entry point clears the offset and envelope first, so afterwards the buffer holds exactly
// one geometry.
void TStrukturToWKB::WritePunktGeometrie(int32_t Index) {
    ResetBuf();
    WritePunktGruppe(Index);
}

void TStrukturToWKB::WritePolylineGeometrie(int32_t Index) {
    ResetBuf();
    WritePolylineGruppe(Index);
}

void TStrukturToWKB::WritePolyGeometrie(int32_t Index) {
    ResetBuf();
    WritePolyGruppe(Index);
}

} // namespace qz
