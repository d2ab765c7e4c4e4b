#include "host/geometry/GeometryText.h"

#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/io/LoaderStruktur.h"

#include <ogr_api.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cpl_conv.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qz::host {

namespace {

OGRwkbGeometryType FlatType(int32_t gdoType) {
    switch (gdoType) {
    case GDOGeometryType::Point: return wkbPoint;
    case GDOGeometryType::Linear: return wkbLineString;
    case GDOGeometryType::Areal: return wkbPolygon;
    default: return wkbGeometryCollection;
    }
}

std::string TakeWkt(OGRGeometryH geometry) {
    char* text = nullptr;
    const OGRErr err = OGR_G_ExportToIsoWkt(geometry, &text);
    std::string out = err == OGRERR_NONE && text ? text : "";
    CPLFree(text);
    OGR_G_DestroyGeometry(geometry);
    if (err != OGRERR_NONE) throw std::runtime_error("OGR cannot write the geometry as WKT");
    return out;
}

// The WKT of the kinds most values are (points, lines, polygons and their multi kinds), written
// straight from the WKB with OGR's spelling, without an OGR geometry and its number streams in
// between. It answers only for what it writes as OGR would; anything else (an empty part, a
// curve, a collection, a coordinate OGR rounds or writes with an exponent, a precision set
// through OGR's configuration) it leaves to OGR.
class DirectWkt {
public:
    explicit DirectWkt(std::string_view wkb) : wkb_(wkb) {}

    // False where OGR is to write the text.
    bool Write(std::string& out) {
        if (!Geometry(out)) return false;
        return pos_ == wkb_.size();
    }

private:
    bool Geometry(std::string& out) {
        uint32_t code = 0;
        if (!Header(code)) return false;
        const uint32_t flat = code % 1000, dims = code / 1000;
        if (dims > 3) return false;
        z_ = dims == 1 || dims == 3;
        m_ = dims == 2 || dims == 3;
        const char* name = nullptr;
        switch (flat) {
        case 1: name = "POINT"; break;
        case 2: name = "LINESTRING"; break;
        case 3: name = "POLYGON"; break;
        case 5: name = "MULTILINESTRING"; break;
        case 6: name = "MULTIPOLYGON"; break;
        default: return false;
        }
        out += name;
        out += z_ && m_ ? " ZM " : z_ ? " Z " : m_ ? " M " : " ";
        switch (flat) {
        case 1: return Point(out);
        case 2: return Points(out);
        case 3: return Rings(out);
        default: return Parts(out, flat - 3, dims);
        }
    }

    bool Header(uint32_t& code) {
        if (pos_ >= wkb_.size() || wkb_[pos_] != 1) return false; // little-endian only
        ++pos_;
        return Count(code);
    }
    bool Count(uint32_t& value) {
        if (wkb_.size() - pos_ < 4) return false;
        std::memcpy(&value, wkb_.data() + pos_, 4);
        pos_ += 4;
        return true;
    }
    bool Ordinate(double& value) {
        if (wkb_.size() - pos_ < 8) return false;
        std::memcpy(&value, wkb_.data() + pos_, 8);
        pos_ += 8;
        return true;
    }
    // At least this many bytes are left: a count is never believed beyond the input.
    bool Left(uint64_t count, std::size_t each) const { return count <= (wkb_.size() - pos_) / each; }

    bool Point(std::string& out) {
        out += '(';
        if (!Vertex(out)) return false;
        out += ')';
        return true;
    }
    bool Points(std::string& out) {
        uint32_t n = 0;
        const std::size_t each = 8u * (2u + (z_ ? 1u : 0u) + (m_ ? 1u : 0u));
        if (!Count(n) || n == 0 || !Left(n, each)) return false;
        out += '(';
        for (uint32_t i = 0; i < n; ++i) {
            if (i) out += ',';
            if (!Vertex(out)) return false;
        }
        out += ')';
        return true;
    }
    bool Rings(std::string& out) {
        uint32_t n = 0;
        if (!Count(n) || n == 0 || !Left(n, 4)) return false;
        out += '(';
        for (uint32_t i = 0; i < n; ++i) {
            if (i) out += ',';
            if (!Points(out)) return false;
        }
        out += ')';
        return true;
    }
    bool Parts(std::string& out, uint32_t partKind, uint32_t dims) {
        uint32_t n = 0;
        if (!Count(n) || n == 0 || !Left(n, 5)) return false;
        out += '(';
        for (uint32_t i = 0; i < n; ++i) {
            if (i) out += ',';
            uint32_t code = 0;
            if (!Header(code) || code != dims * 1000 + partKind) return false;
            if (!(partKind == 2 ? Points(out) : Rings(out))) return false;
        }
        out += ')';
        return true;
    }

    bool Vertex(std::string& out) {
        double x = 0, y = 0, z = 0, m = 0;
        if (!Ordinate(x) || !Ordinate(y) || (z_ && !Ordinate(z)) || (m_ && !Ordinate(m))) return false;
        if (IsInt(x) && IsInt(y)) {
            Integer(out, static_cast<int>(x));
            out += ' ';
            Integer(out, static_cast<int>(y));
        } else {
            if (!Plane(out, x)) return false;
            out += ' ';
            if (!Plane(out, y)) return false;
        }
        if (z_) {
            out += ' ';
            if (!Height(out, z)) return false;
        }
        if (m_) {
            out += ' ';
            if (!Height(out, m)) return false;
        }
        return true;
    }

    static bool IsInt(double d) {
        return d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max() &&
               d == static_cast<double>(static_cast<int>(d));
    }
    static void Integer(std::string& out, int value) {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, r.ptr);
    }
    // 15 significant digits as %.15g writes them; false where that takes an exponent.
    static bool Digits(std::string& out, double value, bool& whole) {
        char buf[kRealTextSize];
        char* end = RealText15(buf, value);
        const auto size = static_cast<std::size_t>(end - buf);
        if (std::memchr(buf, 'e', size)) return false;
        whole = !std::memchr(buf, '.', size);
        out.append(buf, size);
        return true;
    }
    // X or Y: OGR writes one below 1 in fixed notation and rounds it; that is left to OGR. A
    // whole number without a sign gets ".0".
    static bool Plane(std::string& out, double value) {
        if (!(std::fabs(value) >= 1 && std::fabs(value) < 1e15)) return false;
        bool whole = false;
        if (!Digits(out, value, whole)) return false;
        if (whole && value > 0) out += ".0";
        return true;
    }
    // Z and M: 15 significant digits, never ".0".
    static bool Height(std::string& out, double value) {
        if (value == 0) {
            out += std::signbit(value) ? "-0" : "0";
            return true;
        }
        if (!(std::fabs(value) >= 1e-4 && std::fabs(value) < 1e15)) return false;
        bool whole = false;
        return Digits(out, value, whole);
    }

    std::string_view wkb_;
    std::size_t pos_ = 0;
    bool z_ = false, m_ = false;
};

// The bytes of a field value that is not Null or Empty: a byte array, else no geometry.
SAFEARRAY* BlobArray(const VARIANT& value) {
    if (value.vt != (VT_ARRAY | VT_UI1)) throw std::runtime_error("the geometry value is no byte array");
    return value.parray;
}

int SignificantDigits(const char* first, const char* last) {
    while (first != last && (*first == '-' || *first == '0' || *first == '.')) ++first;
    int digits = 0;
    for (; first != last; ++first) digits += *first != '.';
    return digits;
}

// OGR's own precision and rounding unless its configuration sets others.
bool DefaultWktOptions() {
    static const bool plain =
        !CPLGetConfigOption("OGR_WKT_PRECISION", nullptr) && !CPLGetConfigOption("OGR_WKT_ROUND", nullptr);
    return plain;
}

} // namespace

char* RealText15(char* first, double value) {
    char* const last = first + kRealTextSize;
    // The shortest digits that read back as the value are what rounding to 15 digits gives
    // wherever %g writes no exponent and they are no more than 15 (the value is nearer to them
    // than half a unit of the fifteenth digit), and far cheaper to find.
    const double size = std::fabs(value);
    if (size >= 1e-4 && size < 1e15) {
        const auto r = std::to_chars(first, last, value, std::chars_format::fixed);
        if (r.ec == std::errc() && SignificantDigits(first, r.ptr) <= 15) return r.ptr;
    }
    const auto r = std::to_chars(first, last, value, std::chars_format::general, 15);
    if (r.ec == std::errc()) return r.ptr;
    const int n = std::snprintf(first, kRealTextSize, "%.15g", value); // not reached: 22 characters at most
    return first + std::clamp(n, 0, static_cast<int>(kRealTextSize) - 1);
}

std::string GeometryText::EmptyText(const GeometryShape& shape) {
    OGRGeometryH geometry = OGR_G_CreateGeometry(FlatType(shape.gdoType));
    if (shape.z) OGR_G_Set3D(geometry, TRUE);
    if (shape.m) OGR_G_SetMeasured(geometry, TRUE);
    return TakeWkt(geometry);
}

std::string GeometryText::WktFromWkb(std::string_view wkb) {
    if (DefaultWktOptions()) {
        std::string text;
        text.reserve(wkb.size());
        if (DirectWkt(wkb).Write(text)) return text;
    }
    OGRGeometryH geometry = nullptr;
    const OGRErr err = OGR_G_CreateFromWkbEx(wkb.data(), nullptr, &geometry, wkb.size());
    if (err != OGRERR_NONE || !geometry) {
        if (geometry) OGR_G_DestroyGeometry(geometry);
        throw std::runtime_error("OGR does not read the geometry's WKB");
    }
    return TakeWkt(geometry);
}

std::string GeometryText::Text(const VARIANT& value, const GeometryShape& shape) {
    if (value.vt == VT_NULL) return {};
    if (value.vt == VT_EMPTY) return EmptyText(shape);
    const SafeArrayBytes bytes(BlobArray(value));
    return BlobText(bytes.Bytes(), shape);
}

std::string_view GeometryText::Wkb(const VARIANT& value, const GeometryShape& shape) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return {};
    const SafeArrayBytes bytes(BlobArray(value));
    if (!wkb_.Load(bytes.Bytes())) return {};
    return wkb_.Wkb(shape.z, shape.m);
}

std::string GeometryText::BlobText(std::string_view blob, const GeometryShape& shape) {
    if (!wkb_.Load(blob)) return EmptyText(shape);
    return WktFromWkb(wkb_.Wkb(shape.z, shape.m));
}

std::string WktOf(const BlobGeometry& geometry) {
    return GeometryText().BlobText(EncodeGeometryBlob(geometry), {});
}

} // namespace qz::host
