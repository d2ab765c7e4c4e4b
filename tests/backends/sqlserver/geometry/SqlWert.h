#pragma once
// Building SQL Server geometry values for the tests: a value described by its lists, laid
// out in the general form, and hex text for values written out byte by byte; and reading
// one into a blob.
#include "backends/sqlserver/geometry/SQLtoBlob.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/ole/values/SafeArray.h"
#include "tests/support/BlobValues.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qz::test {

struct Figur {
    uint8_t attribut;
    int32_t ersterPunkt;
};

struct Shape {
    int32_t parent;
    int32_t ersteFigur;
    uint8_t typ;
};

// A value in the general form. Z and M lists are written when they are not empty, and the
// properties get their bits; the segment list is written in version 2.
struct SqlWert {
    int32_t srid = 0;
    uint8_t version = 1;
    std::vector<XYZ> punkte{}; // X, Y; Z unused
    std::vector<double> z{};
    std::vector<double> m{};
    std::vector<Figur> figuren{};
    std::vector<Shape> shapes{};
    std::vector<uint8_t> segmente{};

    std::string Bytes() const {
        GeometryBlobWriter w;
        w.WriteInt32(srid);
        w.WriteByte(version);
        w.WriteByte(static_cast<uint8_t>(0x04 | (z.empty() ? 0 : 0x01) | (m.empty() ? 0 : 0x02)));
        w.WriteInt32(static_cast<int32_t>(punkte.size()));
        for (const XYZ& p : punkte) {
            w.WriteDouble(p.X);
            w.WriteDouble(p.Y);
        }
        for (double v : z) w.WriteDouble(v);
        for (double v : m) w.WriteDouble(v);
        w.WriteInt32(static_cast<int32_t>(figuren.size()));
        for (const Figur& f : figuren) {
            w.WriteByte(f.attribut);
            w.WriteInt32(f.ersterPunkt);
        }
        w.WriteInt32(static_cast<int32_t>(shapes.size()));
        for (const Shape& s : shapes) {
            w.WriteInt32(s.parent);
            w.WriteInt32(s.ersteFigur);
            w.WriteByte(s.typ);
        }
        if (version > 1) {
            w.WriteInt32(static_cast<int32_t>(segmente.size()));
            for (uint8_t s : segmente) w.WriteByte(s);
        }
        return w.Bytes();
    }
};

// A value in a compact form (a single point, properties 0x08, or a single line segment,
// 0x10, with the Z and M bits as wanted): SRID 0, version 1, then the doubles as given.
inline std::string Kompaktform(uint8_t eigenschaften, const std::vector<double>& werte) {
    GeometryBlobWriter w;
    w.WriteInt32(0);
    w.WriteByte(1);
    w.WriteByte(eigenschaften);
    for (double d : werte) w.WriteDouble(d);
    return w.Bytes();
}

// The blob of one value, read into a fresh output array that grows by exactly what is
// needed; the reader's errors pass through.
inline std::string SqlZuBlob(TSQLtoBlob& leser, std::string_view wert) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 0);
    SafeArrayLock(array);
    leser.SetGeomBuffer(array);
    struct Freigabe {
        TSQLtoBlob& leser;
        SAFEARRAY* array;
        ~Freigabe() {
            leser.SetGeomBuffer(nullptr);
            SafeArrayUnlock(array);
            SafeArrayDestroy(array);
        }
    } freigabe{leser, array};
    int32_t offset = 0;
    int32_t groesse = 0;
    leser.LoadPGeomBuffer(wert.data(), 0, static_cast<uint32_t>(wert.size()), offset, groesse);
    EXPECT_GE(groesse, offset);
    return std::string(static_cast<const char*>(array->pvData), static_cast<std::size_t>(offset));
}

} // namespace qz::test
