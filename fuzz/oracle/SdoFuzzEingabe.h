#pragma once
// The input of the SDO_GEOMETRY fuzz target: any bytes as one SDO_GEOMETRY object, every
// part of it possibly NULL. Read in this order, with whatever is missing at the end NULL:
//   flags (1 gtype NULL, 2 SDO_POINT NULL, 4 SDO_ELEM_INFO NULL, 8 SDO_ORDINATES NULL);
//   SDO_GTYPE as int16, little-endian;
//   SDO_POINT: three numbers;
//   SDO_ELEM_INFO: a count byte, then that many numbers;
//   SDO_ORDINATES: a uint16 count, then that many numbers.
// A number is one byte: 0x80 NULL, 0x81 a double in the next 8 bytes, 0x82 an int32 in
// the next 4, any other byte itself as a signed integer.
//
// The input of the _SDOGEOM rows fuzz target, after its first byte: SpatialOp as a byte and
// the window as four numbers, then a count byte and that many rows of the 26 columns of
// SdoZeilenSpalten, each a number.
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "backends/oracle/geometry/SDOZeilen.h"
#include "platform/dac/values/DbValue.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::fuzz {

class SdoLeser {
public:
    SdoLeser(const uint8_t* data, std::size_t size) : p_(data), ende_(data + size) {}

    std::shared_ptr<dac::ObjectValue> Objekt() {
        auto g = std::make_shared<dac::ObjectValue>(SDOName::Geometry);
        const uint8_t flags = Byte();
        const auto gtype = static_cast<int16_t>(Byte() | Byte() << 8);
        g->Set(SDOName::GType, flags & 1 ? dac::DbValue() : dac::DbValue::Int(gtype));
        auto punkt = std::make_shared<dac::ObjectValue>(SDOName::PointType);
        for (const char* name : {SDOName::X, SDOName::Y, SDOName::Z}) {
            const std::optional<double> v = Zahl();
            punkt->Set(name, v ? dac::DbValue::Float(*v) : dac::DbValue());
        }
        g->Set(SDOName::Point, flags & 2 ? dac::DbValue() : dac::DbValue::Object(std::move(punkt)));
        dac::ObjectValue::NumberArray info(Byte());
        for (auto& v : info) v = Zahl();
        const std::size_t n = Byte() | std::size_t{Byte()} << 8;
        dac::ObjectValue::NumberArray ordinaten;
        for (std::size_t i = 0; i < n && p_ < ende_; ++i) ordinaten.push_back(Zahl());
        if (flags & 4)
            g->Set(SDOName::ElemInfo, dac::DbValue());
        else
            g->SetArray(SDOName::ElemInfo, std::move(info));
        if (flags & 8)
            g->Set(SDOName::Ordinates, dac::DbValue());
        else
            g->SetArray(SDOName::Ordinates, std::move(ordinaten));
        return g;
    }

    struct Fenster {
        int32_t SpatialOp = 0;
        double RMin = 0.0, HMin = 0.0, RMax = 0.0, HMax = 0.0;
    };

    Fenster Filter() {
        Fenster f;
        f.SpatialOp = Byte() % 7;
        f.RMin = Zahl().value_or(0.0);
        f.HMin = Zahl().value_or(0.0);
        f.RMax = Zahl().value_or(0.0);
        f.HMax = Zahl().value_or(0.0);
        return f;
    }

    std::vector<TSDOZeilenListe::Zeile> Zeilen() {
        std::vector<TSDOZeilenListe::Zeile> zeilen(Byte());
        for (auto& z : zeilen) {
            z.resize(SdoZeilenSpalten().size());
            for (auto& v : z) v = Zahl();
        }
        return zeilen;
    }

    uint8_t Byte() { return p_ < ende_ ? *p_++ : 0; }
    std::string_view Rest() const {
        return {reinterpret_cast<const char*>(p_), static_cast<std::size_t>(ende_ - p_)};
    }

    static const std::vector<std::string>& SdoZeilenSpalten() {
        static const std::vector<std::string> spalten = [] {
            std::vector<std::string> s = {"SDO_GID",        "SDO_ESEQ",       "SDO_SEQ",     "SDO_ETYPE",
                                          "GDO_ATTRIBUTES", "GDO_NORMAL1",    "GDO_NORMAL2", "GDO_NORMAL3",
                                          "GDO_RADIUS",     "SDO_ORIENTATION"};
            for (int k = 1; k <= 8; ++k) {
                s.push_back("SDO_X" + std::to_string(k));
                s.push_back("SDO_Y" + std::to_string(k));
            }
            return s;
        }();
        return spalten;
    }

private:
    std::optional<double> Zahl() {
        if (p_ >= ende_) return std::nullopt;
        const uint8_t t = Byte();
        if (t == 0x80) return std::nullopt;
        if (t == 0x81) {
            uint8_t b[8] = {};
            for (uint8_t& x : b) x = Byte();
            double d;
            std::memcpy(&d, b, 8);
            return d;
        }
        if (t == 0x82) {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i) v |= uint32_t{Byte()} << (8 * i);
            return static_cast<double>(static_cast<int32_t>(v));
        }
        return static_cast<double>(static_cast<int8_t>(t));
    }

    const uint8_t* p_;
    const uint8_t* ende_;
};

} // namespace qz::fuzz
