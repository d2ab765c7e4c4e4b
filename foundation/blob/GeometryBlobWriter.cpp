/*
 * Encodes BlobGeometry values into blob bytes in the reverse of the reader. WriteGeometry writes
 * the type GUID, then a BodyWriter visitor writes the active alternative's fields in the order
 * ReadGeometry reads them. Nested members go through MemberList, WriteMember, or BeginMember and
 * EndMember. The last pair writes an int32 placeholder and patches in the member's byte count once
 * the member is written.
 */
#include "foundation/blob/GeometryBlobWriter.h"

#include <limits>
#include <stdexcept>

namespace qz {

void GeometryBlobWriter::WriteGuid(const GUID& guid) {
    const std::array<uint8_t, 16> b = GuidBytes(guid);
    FBytes.append(reinterpret_cast<const char*>(b.data()), b.size());
}

// Copies the stored bytes, which are computed ahead of time, instead of converting the GUID each
// time as WriteGuid does.
void GeometryBlobWriter::WriteType(BlobGeometryType type) {
    const std::array<uint8_t, 16>& b = GuidBytesOf(type);
    FBytes.append(reinterpret_cast<const char*>(b.data()), b.size());
}

// A count above the int32 range throws rather than wrapping into a negative count, which readers
// reject.
void GeometryBlobWriter::WriteCount(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw EGeometryBlob(kBlobUngueltigeAnzahl);
    WriteInt32(static_cast<int32_t>(n));
}

void GeometryBlobWriter::WriteMember(std::string_view memberBlob) {
    WriteCount(memberBlob.size());
    WriteBytes(memberBlob);
}

// Returns the placeholder's position; pass it to EndMember after the member's bytes are written.
std::size_t GeometryBlobWriter::BeginMember() {
    const std::size_t pos = FBytes.size();
    WriteInt32(0);
    return pos;
}

void GeometryBlobWriter::EndMember(std::size_t countPos) {
    // The 4 subtracted are the placeholder itself. Example: a placeholder at 10 and 50 bytes in
    // the buffer give 36.
    const std::size_t n = FBytes.size() - countPos - 4;
    if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw EGeometryBlob(kBlobUngueltigeAnzahl);
    PatchInt32(countPos, static_cast<int32_t>(n));
}

void GeometryBlobWriter::PatchInt32(std::size_t pos, int32_t value) {
    // Checked in this order so the subtraction cannot wrap when pos lies past the end.
    if (pos > FBytes.size() || FBytes.size() - pos < 4)
        throw std::out_of_range("GeometryBlobWriter::PatchInt32");
    const uint32_t v = LittleEndian(static_cast<uint32_t>(value));
    std::memcpy(FBytes.data() + pos, &v, sizeof v);
}

namespace {

void AddGlieder(GeometryBlobWriter& w, MemberList& list, const std::vector<BlobGeometry>& glieder) {
    // Each callback writes the member's whole blob, type GUID included, through WriteGeometry.
    for (const BlobGeometry& g : glieder) list.Add([&] { WriteGeometry(w, g); });
}

void WriteGlieder(GeometryBlobWriter& w, const std::vector<BlobGeometry>& glieder) {
    MemberList list(w);
    AddGlieder(w, list, glieder);
    list.End();
}

struct BodyWriter {
    GeometryBlobWriter& w;

    void operator()(const PointBody& b) { w.WriteXYZ(b.Ort); }
    void operator()(const LineBody& b) {
        w.WriteXYZ(b.Anfang);
        w.WriteXYZ(b.Ende);
        // The extra double is written only when it was read, so a decoded line encodes back to the
        // same bytes.
        if (b.Zusatz) w.WriteDouble(*b.Zusatz);
    }
    void operator()(const PolylineBody& b) { Punktliste(b.Punkte); }
    void operator()(const PolygonBody& b) { Punktliste(b.Punkte); }
    void operator()(const BoundaryBody& b) {
        WriteBoundaryMembers(
            w,
            [&] {
                // An empty Aussen leaves the exterior callback writing nothing.
                if (!b.Aussen.empty()) WriteGeometry(w, b.Aussen.front());
            },
            [&](MemberList& loecher) { AddGlieder(w, loecher, b.Loecher); });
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
        const bool inZeichen = TextKodierungFuer(b.Zeichengroesse()).LaengeInZeichen;
        // A character count has no room for half a UTF-16 character.
        if (inZeichen && b.TextBytes.size() % 2 != 0) throw EGeometryBlob(kBlobUngueltigeAnzahl);
        // Example: size 9 with 6 text bytes stores a count of 3, while size 2 with 6 bytes stores
        // 6.
        w.WriteCount(inZeichen ? b.TextBytes.size() / 2 : b.TextBytes.size());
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
        w.WriteCount(b.Dateiname.size());
        // Writes the low byte, then the high byte, to match the reader's UTF-16LE decoding.
        for (char16_t c : b.Dateiname) {
            w.WriteByte(static_cast<uint8_t>(c));
            w.WriteByte(static_cast<uint8_t>(c >> 8));
        }
    }

    void Punktliste(const std::vector<XYZ>& punkte) {
        w.WriteCount(punkte.size());
        // Room for all the points is reserved after the count is written and before the loop
        // appends them.
        w.Reserve(punkte.size() * kXYZBytes);
        for (const XYZ& p : punkte) w.WriteXYZ(p);
    }
};

} // namespace

void WriteGeometry(GeometryBlobWriter& writer, const BlobGeometry& geometry) {
    writer.WriteType(geometry.Type());
    std::visit(BodyWriter{writer}, geometry.Body);
}

// Builds a fresh writer for one top-level blob and returns its bytes through Take.
std::string EncodeGeometryBlob(const BlobGeometry& geometry) {
    GeometryBlobWriter w;
    WriteGeometry(w, geometry);
    return w.Take();
}

} // namespace qz
