// Oriented and text points reach GeoMedia by two paths: the SQL Server reader writes them
// from a stored value and the side values of its row, the GeoPackage converter from the
// stores and the side columns of its row. Both go through the same blob builders, and
// their bytes are compared here with blobs written out independently, as hex: a -0.0 or
// a text left out shows, where decoded doubles or texts would hide it.
#include "backends/geopackage/geometry/GPGeometry.h"
#include "backends/sqlserver/geometry/SQLtoBlob.h"
#include "tests/backends/geopackage/geometry/GPTestHilfe.h"
#include "tests/backends/sqlserver/geometry/SqlWert.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace qz {
namespace {

namespace b = test::blob;
using test::FromHex;
using test::Hex;

// The point (1, 2) as each back end stores it.
const std::string kSqlPunkt = FromHex("00000000 01 0C 000000000000F03F 0000000000000040");
const std::string kGPPunkt = FromHex("47500001 00000000 01 01000000 000000000000F03F 0000000000000040");

const std::string kText = "Äb€";
const std::string kAnsi = FromHex("C4 62 80");
const std::string kUtf16 = FromHex("C400 6200 AC20");

struct Pfad {
    const char* name;
    std::string (*orientiert)(double winkel);
    std::string (*text)(double drehung, uint32_t format);
    // A text under a character size other than 0, 1, 2 and 9 is carried as 8-bit text.
    bool fremdeGroesseAls8Bit;
};

std::string SqlServerOrientiert(double winkel) {
    TSQLtoBlob leser;
    leser.SetDo_OPoint(true);
    leser.SetOrientation(winkel);
    return test::SqlZuBlob(leser, kSqlPunkt);
}

std::string SqlServerText(double drehung, uint32_t format) {
    TSQLtoBlob leser;
    leser.SetDo_TPoint(true);
    leser.SetText(kText);
    leser.SetRotation(drehung);
    leser.SetText_Format(static_cast<int32_t>(format));
    return test::SqlZuBlob(leser, kSqlPunkt);
}

std::string GeoPackageOrientiert(double winkel) {
    TGPGeometry g;
    g.Spalte.GeomType = GDOGeometryType::Point;
    test::SetzeSpalten(g);
    test::GPZeile zeile;
    zeile.F("orient").SetAsFloat(winkel);
    return g.GPZuBlob(kGPPunkt, &zeile.tabelle);
}

std::string GeoPackageText(double drehung, uint32_t format) {
    TGPGeometry g;
    g.Spalte.GeomType = GDOGeometryType::GraphicsText;
    test::SetzeSpalten(g);
    test::GPZeile zeile;
    zeile.F("txt").SetAsString(kText);
    zeile.F("rot").SetAsFloat(drehung);
    zeile.F("fmt").SetAsInteger(static_cast<int32_t>(format));
    return g.GPZuBlob(kGPPunkt, &zeile.tabelle);
}

const Pfad kPfade[] = {
    {"SQL Server", SqlServerOrientiert, SqlServerText, false},
    {"GeoPackage", GeoPackageOrientiert, GeoPackageText, true},
};

struct Winkel {
    double grad;
    b::P richtung;
};

// 0, 90, 180 and 270 are turned exactly, with no -0.0 where a component is zero; -90 goes
// through cosine and sine, which leave cos(-pi/2) at 6.1e-17.
const Winkel kWinkel[] = {
    {0, {1, 0}}, {90, {0, 1}}, {180, {-1, 0}}, {270, {0, -1}}, {-90, {6.123233995736766e-17, -1}},
};

// The int32 length and the text as stored under a character size.
std::string LaengeUndText(uint8_t groesse, bool fremdeGroesseAls8Bit) {
    if (groesse == 2) return b::I32(6) + kUtf16;
    if (groesse == 9) return b::I32(3) + kUtf16;
    if (groesse <= 1 || fremdeGroesseAls8Bit) return b::I32(3) + kAnsi;
    return b::I32(0);
}

TEST(PunktBlob, OrientedPointsHaveTheSameBytesOnEveryPath) {
    for (const Pfad& pfad : kPfade) {
        for (const Winkel& w : kWinkel) {
            SCOPED_TRACE(std::string(pfad.name) + ", " + std::to_string(w.grad) + " degrees");
            EXPECT_EQ(Hex(pfad.orientiert(w.grad)), Hex(b::OrientedPoint({1, 2, 0}, w.richtung)));
        }
    }
}

TEST(PunktBlob, TextPointsHaveTheBytesOfTheirCharacterSizeOnEveryPath) {
    for (const Pfad& pfad : kPfade) {
        for (const Winkel& w : kWinkel) {
            for (uint8_t groesse = 0; groesse <= 9; ++groesse) {
                SCOPED_TRACE(std::string(pfad.name) + ", rotation " + std::to_string(w.grad) +
                             ", character size " + std::to_string(groesse));
                const uint32_t format = 0x01000004u | uint32_t(groesse) << 16;
                EXPECT_EQ(Hex(pfad.text(w.grad, format)),
                          Hex(b::TextPoint({1, 2, 0}, w.grad, {4, 0, groesse, 1},
                                           LaengeUndText(groesse, pfad.fremdeGroesseAls8Bit))));
            }
        }
    }
}

} // namespace
} // namespace qz
