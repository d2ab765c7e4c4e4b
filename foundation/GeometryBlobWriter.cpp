/*
 * Appends little-endian fields to one byte string. WriteGeometry writes the type GUID and
 * dispatches on the body variant to BodyWriter. BodyWriter encodes nested geometries through
 * EncodeGeometryBlob, and each is written as a member: its byte count, then its whole blob. Counts
 * and lengths pass through WriteCount, which throws EGeometryBlob for values beyond the int32
 * range.
 */
#include "foundation/GeometryBlobWriter.h"

#include <bit>
#include <limits>

namespace qz {

void GeometryBlobWriter::WriteInt32(int32_t value) {
    // The value is cast to unsigned so that shifting a negative value is well defined. Example:
    // 258 gives bytes 02 01 00 00, and -1 gives FF FF FF FF.
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>(u >> (8 * i)));
}

void GeometryBlobWriter::WriteDouble(double value) {
    // The double's stored bits are written, lowest byte first, so -0.0 and NaN bits pass through
    // unchanged.
    const auto u = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>(u >> (8 * i)));
}

void GeometryBlobWriter::WriteByte(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }

void GeometryBlobWriter::WriteBytes(std::string_view bytes) { bytes_.append(bytes); }

void GeometryBlobWriter::WriteGuid(const GUID& guid) {
    const std::array<uint8_t, 16> b = GuidBytes(guid);
    bytes_.append(reinterpret_cast<const char*>(b.data()), b.size());
}

void GeometryBlobWriter::WriteXYZ(const XYZ& p) {
    WriteDouble(p.X);
    WriteDouble(p.Y);
    WriteDouble(p.Z);
}

void GeometryBlobWriter::WriteCount(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) throw EGeometryBlob(kBlobUngueltigeAnzahl);
    WriteInt32(static_cast<int32_t>(n));
}

void GeometryBlobWriter::WriteMember(std::string_view memberBlob) {
    WriteCount(memberBlob.size());
    WriteBytes(memberBlob);
}

namespace {

void WriteGlieder(GeometryBlobWriter& w, const std::vector<BlobGeometry>& glieder) {
    // The member count comes first, then each member with its own byte count.
    w.WriteCount(glieder.size());
    for (const BlobGeometry& g : glieder) w.WriteMember(EncodeGeometryBlob(g));
}

struct BodyWriter {
    GeometryBlobWriter& w;

    void operator()(const PointBody& b) { w.WriteXYZ(b.Ort); }
    void operator()(const LineBody& b) {
        w.WriteXYZ(b.Anfang);
        w.WriteXYZ(b.Ende);
        // The extra double is written only when present, so the body's length depends on it.
        if (b.Zusatz) w.WriteDouble(*b.Zusatz);
    }
    void operator()(const PolylineBody& b) { Punktliste(b.Punkte); }
    void operator()(const PolygonBody& b) { Punktliste(b.Punkte); }
    void operator()(const BoundaryBody& b) {
        // Only the first outer ring is written; with none, the member is written with length 0.
        w.WriteMember(b.Aussen.empty() ? std::string() : EncodeGeometryBlob(b.Aussen.front()));
        GeometryBlobWriter loecher;
        loecher.WriteType(BlobGeometryType::Collection);
        // The holes are wrapped in a collection blob, which is then written as the second member.
        WriteGlieder(loecher, b.Loecher);
        w.WriteMember(loecher.Bytes());
    }
    void operator()(const CollectionBody& b) { WriteGlieder(w, b.Glieder); }
    void operator()(const RectangleBody& b) {
        w.WriteXYZ(b.Ursprung);
        w.WriteDouble(b.Breite);
        w.WriteDouble(b.Hoehe);
        w.WriteDouble(b.Drehung);
        for (double d : b.Rest) w.WriteDouble(d);
    }
    void operator()(const OrientedPointBody& b) {
        w.WriteXYZ(b.Ort);
        w.WriteXYZ(b.Orientierung);
    }
    void operator()(const TextPointBody& b) {
        w.WriteXYZ(b.Ursprung);
        w.WriteDouble(b.Drehung);
        w.WriteXYZ(b.Normale);
        for (uint8_t f : b.Format) w.WriteByte(f);
        w.WriteCount(b.TextBytes.size());
        w.WriteBytes(b.TextBytes);
    }
    void operator()(const ArcBody& b) {
        w.WriteXYZ(b.Anfang);
        w.WriteXYZ(b.Ende);
        w.WriteXYZ(b.Normale);
        w.WriteDouble(b.Radius);
    }
    void operator()(const CompositePolylineBody& b) { WriteGlieder(w, b.Glieder); }
    void operator()(const CompositePolygonBody& b) { WriteGlieder(w, b.Glieder); }
    void operator()(const RasterBody& b) {
        for (double m : b.Matrix) w.WriteDouble(m);
        for (const XYZ& e : b.Ecken) w.WriteXYZ(e);
        // The file name's count is in UTF-16 units, and each unit is written low byte first.
        w.WriteCount(b.Dateiname.size());
        for (char16_t c : b.Dateiname) {
            w.WriteByte(static_cast<uint8_t>(c));
            w.WriteByte(static_cast<uint8_t>(c >> 8));
        }
    }

    void Punktliste(const std::vector<XYZ>& punkte) {
        w.WriteCount(punkte.size());
        for (const XYZ& p : punkte) w.WriteXYZ(p);
    }
};

} // namespace

void WriteGeometry(GeometryBlobWriter& writer, const BlobGeometry& geometry) {
    writer.WriteType(geometry.Type());
    // The type GUID is written before the body, as every geometry blob begins.
    std::visit(BodyWriter{writer}, geometry.Body);
}

std::string EncodeGeometryBlob(const BlobGeometry& geometry) {
    GeometryBlobWriter w;
    WriteGeometry(w, geometry);
    return w.Take();
}

} // namespace qz
