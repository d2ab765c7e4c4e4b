#include "foundation/io/WKBWriterStruktur.h"

#include "foundation/blob/GMGeometrie.h"
#include "foundation/io/LoaderStruktur.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qz {

namespace {

constexpr std::size_t kWachstum = 16384;
constexpr const char* kKeinSpeicher = "Dem WKB-Writer ist der Speicher nicht zugeordnet!";

template <class T> T* Pruefe(T* store) {
    if (!store) throw Exception(kKeinSpeicher);
    return store;
}

// Stores v little-endian at p.
template <class U> void Speichere(char* p, U v) {
    if constexpr (std::endian::native == std::endian::big)
        for (std::size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<char>(v >> (8 * i));
    else
        std::memcpy(p, &v, sizeof v);
}

void Erweitere(double wert, double& min, double& max) {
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

void TStrukturToWKB::WriteGeometry(int32_t) {
    throw EAbstractError();
}

char* TStrukturToWKB::Platz(std::size_t n) {
    if (FOffset + n > FMaxLength) {
        FMaxLength = std::max(FMaxLength + kWachstum, FOffset + n);
        FGeometry.resize(FMaxLength);
    }
    return FGeometry.data() + FOffset;
}

char* TStrukturToWKB::Reserve(std::size_t n) {
    char* p = Platz(n);
    FOffset += n;
    return p;
}

void TStrukturToWKB::WriteByte(uint8_t Value) {
    *Reserve(1) = static_cast<char>(Value);
}

void TStrukturToWKB::WriteInteger(int32_t Value) {
    Speichere(Reserve(4), static_cast<uint32_t>(Value));
}

void TStrukturToWKB::WriteDouble(double Value) {
    Speichere(Reserve(8), std::bit_cast<uint64_t>(Value));
}

char* TStrukturToWKB::Stelle(std::size_t n, std::size_t& Pos, bool Advance) {
    if (Pos > FOffset || n > FOffset - Pos) throw Exception(cWKBPositionUngueltig);
    char* p = FGeometry.data() + Pos;
    if (Advance) Pos += n;
    return p;
}

void TStrukturToWKB::PutByte(uint8_t Value, std::size_t& Pos, bool Advance) {
    *Stelle(1, Pos, Advance) = static_cast<char>(Value);
}

void TStrukturToWKB::PutInteger(int32_t Value, std::size_t& Pos, bool Advance) {
    Speichere(Stelle(4, Pos, Advance), static_cast<uint32_t>(Value));
}

void TStrukturToWKB::PutDouble(double Value, std::size_t& Pos, bool Advance) {
    Speichere(Stelle(8, Pos, Advance), std::bit_cast<uint64_t>(Value));
}

ole::Variant TStrukturToWKB::GetBufAsVariant() const {
    if (FOffset == 0) return {};
    return ole::Variant::FromBytes(FGeometry.data(), FOffset);
}

std::vector<uint8_t> TStrukturToWKB::GetBufAsBytes() const {
    const std::string_view buf = GetBuf();
    return std::vector<uint8_t>(buf.begin(), buf.end());
}

void TStrukturToWKB::WriteHeader(int32_t Kind) {
    WriteByte(1);
    WriteInteger(Kind + (FWriteZ ? 1000 : 0) + (FWriteM ? 2000 : 0));
}

void TStrukturToWKB::WriteKoordinate(double X, double Y, double Z, double M) {
    char* p = Platz(KoordinatenBytes());
    FOffset = static_cast<std::size_t>(SchreibeKoordinate(p, X, Y, Z, M) - FGeometry.data());
}

char* TStrukturToWKB::SchreibeKoordinate(char* p, double X, double Y, double Z, double M) {
    if (FXminE == cEnvelopeLeer) {
        FXminE = FXmaxE = X;
        FYminE = FYmaxE = Y;
    } else {
        if (X < FXminE)
            FXminE = X;
        else if (X > FXmaxE)
            FXmaxE = X;
        if (Y < FYminE)
            FYminE = Y;
        else if (Y > FYmaxE)
            FYmaxE = Y;
    }
    Speichere(p, std::bit_cast<uint64_t>(X));
    Speichere(p + 8, std::bit_cast<uint64_t>(Y));
    p += 16;
    if (FWriteZ) {
        Erweitere(Z, FZminE, FZMaxE);
        Speichere(p, std::bit_cast<uint64_t>(Z));
        p += 8;
    }
    if (FWriteM) {
        if (M == cKeinM) {
            M = std::numeric_limits<double>::quiet_NaN();
        } else {
            Erweitere(M, FMminE, FMmaxE);
        }
        Speichere(p, std::bit_cast<uint64_t>(M));
        p += 8;
    }
    return p;
}

// The vertices run as one block: room for all of them first, then each written in
// place. The offset moves past them once all are written, so a vertex that cannot be
// read leaves nothing half written.
void TStrukturToWKB::WriteVertices(int32_t Von, int32_t Bis) {
    const int32_t schritt = Von <= Bis ? 1 : -1;
    const std::size_t n = static_cast<std::size_t>(std::abs(Bis - Von)) + 1;
    if (FPunktTab->ElementSize() != static_cast<int32_t>(sizeof(TPunktTabEintrag)))
        throw std::logic_error("TArray: record type does not match the element size");
    char* p = Platz(n * KoordinatenBytes());
    TPunktTabEintrag v;
    for (int32_t k = Von;; k += schritt) {
        FPunktTab->LeseItem(&v, k);
        const TPunktArrayPunkt q = FPunktArray->GetPunkt(v.PunktIndex);
        p = SchreibeKoordinate(p, q.Rechts, q.Hoch, q.Z, q.M);
        if (k == Bis) break;
    }
    FOffset = static_cast<std::size_t>(p - FGeometry.data());
}

void TStrukturToWKB::WritePoint(int32_t Index) {
    const TPunktArrayPunkt p = Pruefe(FPunktArray)->GetPunkt(Index);
    WriteHeader(1);
    WriteKoordinate(p.Rechts, p.Hoch, p.Z, p.M);
}

void TStrukturToWKB::WriteLineString(int32_t Index) {
    const TPolylineArrayLinie l = Pruefe(FPolylineArray)->GetLinie(Index);
    WriteHeader(2);
    WriteInteger(l.Ende >= l.Anfang ? l.Ende - l.Anfang + 1 : 0);
    if (l.Ende >= l.Anfang) WriteVertices(l.Anfang, l.Ende);
}

void TStrukturToWKB::WritePolygon(int32_t Index) {
    const TPolyArray& flaechen = *Pruefe(FPolyArray);
    const auto ring = [&](int32_t r) {
        const TPolyArrayPoly p = flaechen.GetPoly(r);
        WriteInteger(p.Ende >= p.Anfang ? p.Ende - p.Anfang + 1 : 0);
        if (p.Ende >= p.Anfang) WriteVertices(p.Ende, p.Anfang);
    };
    WriteHeader(3);
    // The ring count is known once the hole chain has been walked.
    std::size_t anzahlPos = FOffset;
    WriteInteger(0);
    ring(Index);
    int32_t anzahl = 1;
    FuerLochKette(flaechen, Index, [&](int32_t loch) {
        ring(loch);
        ++anzahl;
    });
    PutInteger(anzahl, anzahlPos, false);
}

void TStrukturToWKB::WritePunktGruppe(int32_t Index) {
    const TPunktArray& punkte = *Pruefe(FPunktArray);
    const int32_t flag = punkte.GetPunkt(Index).UserFlag;
    int32_t last = Index;
    while (flag > 0 && last < punkte.ArrayGr() && punkte.GetPunkt(last + 1).UserFlag == flag) ++last;
    if (last == Index) return WritePoint(Index);
    WriteHeader(4);
    WriteInteger(last - Index + 1);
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
