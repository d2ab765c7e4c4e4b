#include "foundation/io/WKBLoaderStruktur.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qz {

namespace {

// The depth of the geometry being read, one more inside each member.
class Tiefe {
public:
    explicit Tiefe(int& tiefe) : tiefe_(tiefe) {
        if (++tiefe_ > kMaxWKBTiefe) {
            --tiefe_;
            throw EWKBGeometrie(cWKBZuTief);
        }
    }
    ~Tiefe() { --tiefe_; }
    Tiefe(const Tiefe&) = delete;
    Tiefe& operator=(const Tiefe&) = delete;

private:
    int& tiefe_;
};

// The double stored at b, in the value's byte order.
double LadeDouble(const uint8_t* b, bool tauschen) {
    uint64_t bits;
    std::memcpy(&bits, b, sizeof bits);
    if (tauschen != (std::endian::native == std::endian::big)) bits = __builtin_bswap64(bits);
    return std::bit_cast<double>(bits);
}

} // namespace

void TWKBLoaderStruktur::LoadPGeomBuffer(std::string_view Geometry, uint32_t Offset, int32_t UserFlag) {
    if (Offset > Geometry.size()) throw EWKBGeometrie(cWKBUnvollstaendig);
    FUserFlag = UserFlag;
    FGeometry = Geometry;
    FOffset = Offset;
    FTiefe = 0;
    LoadGeometry();
}

void TWKBLoaderStruktur::LoadPSafeArray(SAFEARRAY* GeometryBlob, int32_t UserFlag) {
    FUserFlag = UserFlag;
    const SafeArrayBytes bytes(GeometryBlob);
    FGeometry = bytes.Bytes();
    FOffset = 0;
    FTiefe = 0;
    try {
        LoadGeometry();
    } catch (...) {
        FGeometry = {};
        throw;
    }
    FGeometry = {}; // the array's bytes are gone once it is released
}

void TWKBLoaderStruktur::LoadGeometry() {
    ReadGeometry();
}

const uint8_t* TWKBLoaderStruktur::Take(std::size_t n) {
    if (n > FGeometry.size() - FOffset) throw EWKBGeometrie(cWKBUnvollstaendig);
    const auto* p = reinterpret_cast<const uint8_t*>(FGeometry.data()) + FOffset;
    FOffset += n;
    return p;
}

void TWKBLoaderStruktur::Skip(std::size_t n) {
    Take(n);
}

uint8_t TWKBLoaderStruktur::ReadByte() {
    return *Take(1);
}

uint32_t TWKBLoaderStruktur::ReadWord() {
    const uint8_t* b = Take(4);
    if (FChangeByteOrder)
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[0]);
}

int32_t TWKBLoaderStruktur::ReadInteger() {
    return static_cast<int32_t>(ReadWord());
}

double TWKBLoaderStruktur::ReadDouble() {
    return LadeDouble(Take(8), FChangeByteOrder);
}

int32_t TWKBLoaderStruktur::ReadCount(std::size_t MindestBytes) {
    const int32_t n = ReadInteger();
    if (n < 0) throw EWKBGeometrie(cWKBUngueltigeAnzahl);
    if (static_cast<std::size_t>(n) > (FGeometry.size() - FOffset) / MindestBytes)
        throw EWKBGeometrie(cWKBUnvollstaendig);
    return n;
}

void TWKBLoaderStruktur::ReadPunkt(double& X, double& Y, double& Z, double& M) {
    X = ReadDouble();
    Y = ReadDouble();
    Z = FHasZ ? ReadDouble() : 0.0;
    M = FHasM ? ReadDouble() : cKeinM;
}

// The list's bytes are taken as one block, which ReadCount has checked, and decoded
// in place.
void TWKBLoaderStruktur::ReadPunktliste() {
    const std::size_t groesse = PunktBytes();
    const int32_t n = ReadCount(groesse);
    const uint8_t* b = Take(static_cast<std::size_t>(n) * groesse);
    const bool tauschen = FChangeByteOrder;
    const std::size_t mPos = FHasZ ? 24 : 16;
    PunktFolge folge(*this, n);
    for (int32_t i = 0; i < n; ++i, b += groesse) {
        const double z = FHasZ ? LadeDouble(b + 16, tauschen) : 0.0;
        const double m = FHasM ? LadeDouble(b + mPos, tauschen) : cKeinM;
        folge.Vertex(LadeDouble(b, tauschen), LadeDouble(b + 8, tauschen), z, m);
    }
}

void TWKBLoaderStruktur::ReadGeometry() {
    const Tiefe tiefe(FTiefe);
    FChangeByteOrder = ReadByte() == 0;
    uint32_t typ = ReadWord();
    FHasZ = (typ & cWKBFlagZ) != 0;
    FHasM = (typ & cWKBFlagM) != 0;
    // The SRID belongs to the whole geometry: extended WKB gives it in the outermost
    // header only, and a member without it does not take it away.
    const bool srid = (typ & cWKBFlagSRID) != 0;
    if (FTiefe == 1 || srid) FHasSRID = srid;
    FHasBox = (typ & cWKBFlagBox) != 0;
    typ &= 0x0FFFFFFFu;
    // A box would follow in a layout nobody has agreed on; reading on would be guessing.
    if (FHasBox || typ >= 4000) throw EWKBGeometrie(cWKBUngueltigerTyp);
    if (typ >= 3000) {
        FHasZ = true;
        FHasM = true;
    } else if (typ >= 2000) {
        FHasM = true;
    } else if (typ > 1000) {
        FHasZ = true;
    }
    if (srid) FSRID = ReadInteger();

    switch (typ % 1000) {
    case 1: {
        double x, y, z, m;
        ReadPunkt(x, y, z, m);
        // POINT EMPTY is written with NaN coordinates: there is no point to store.
        if (std::isnan(x) && std::isnan(y)) return;
        const int32_t p = InsertPunkt(x, y, z, m);
        InsertOrientedPoint({std::abs(p), FUserFlag, 0.0});
        return;
    }
    case 2:
        BeginPolyline();
        ReadPunktliste();
        EndPolyline();
        return;
    case 3: {
        const int32_t ringe = ReadCount(4);
        for (int32_t r = 0; r < ringe; ++r) {
            if (r > 0 && !FCanHole) {
                const int32_t n = ReadCount(PunktBytes());
                Skip(static_cast<std::size_t>(n) * PunktBytes());
                continue;
            }
            FlagWiederherstellen loch(FIsHole, r > 0);
            BeginPoly();
            ReadPunktliste();
            EndPoly();
        }
        return;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
        // Byte order, type word and a count: the least any member takes.
        const int32_t n = ReadCount(9);
        for (int32_t i = 0; i < n; ++i) ReadGeometry();
        return;
    }
    default: throw EWKBGeometrie(cWKBUngueltigerTyp);
    }
}

} // namespace qz
