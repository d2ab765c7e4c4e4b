#pragma once
// Writing GeoMedia geometry blobs: little-endian fields appended to one growing byte
// string, members preceded by their int32 byte count.
//
// Builders write a whole geometry, members included, into one writer: a member's byte
// count is written as a placeholder by BeginMember and filled in by EndMember, so no
// member is built apart and copied in. A writer that is Cleared keeps its storage for
// the next blob.
#include "foundation/blob/GeometryBlob.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qz {

class GeometryBlobWriter {
public:
    GeometryBlobWriter() = default;

    const std::string& Bytes() const { return FBytes; }
    std::string Take() { return std::move(FBytes); }
    std::size_t Size() const { return FBytes.size(); }
    // Empties the blob; the storage stays for the next one.
    void Clear() { FBytes.clear(); }
    // Room for n more bytes, so the appends that follow do not grow the storage.
    void Reserve(std::size_t n) { FBytes.reserve(FBytes.size() + n); }

    void WriteInt32(int32_t value) { Append(LittleEndian(static_cast<uint32_t>(value))); }
    void WriteDouble(double value) { Append(LittleEndian(std::bit_cast<uint64_t>(value))); }
    void WriteByte(uint8_t value) { FBytes.push_back(static_cast<char>(value)); }
    void WriteBytes(std::string_view bytes) { FBytes.append(bytes); }
    void WriteGuid(const GUID& guid);
    void WriteType(BlobGeometryType type);
    void WriteXYZ(const XYZ& p) { WriteXYZ(p.X, p.Y, p.Z); }
    void WriteXYZ(double x, double y, double z) {
        const uint64_t v[3] = {LittleEndian(std::bit_cast<uint64_t>(x)),
                               LittleEndian(std::bit_cast<uint64_t>(y)),
                               LittleEndian(std::bit_cast<uint64_t>(z))};
        FBytes.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    // n points of three doubles: Punkt(i) gives the i-th point's x, y and z, written
    // into room made once for all of them.
    template <class Punkt> void WriteXYZs(std::size_t n, Punkt punkt) {
        const std::size_t at = FBytes.size();
        FBytes.resize(at + n * 24);
        char* out = FBytes.data() + at;
        for (std::size_t i = 0; i < n; ++i, out += 24) {
            const XYZ p = punkt(i);
            const uint64_t v[3] = {LittleEndian(std::bit_cast<uint64_t>(p.X)),
                                   LittleEndian(std::bit_cast<uint64_t>(p.Y)),
                                   LittleEndian(std::bit_cast<uint64_t>(p.Z))};
            std::memcpy(out, v, sizeof v);
        }
    }
    // An int32 count or length; a value beyond the int32 range cannot be stored.
    void WriteCount(std::size_t n);
    // A member: its int32 byte count, then the member blob itself.
    void WriteMember(std::string_view memberBlob);

    // A member written in place: BeginMember writes its byte count as a placeholder and
    // answers where it stands; EndMember(that) sets it to the bytes written since.
    std::size_t BeginMember();
    void EndMember(std::size_t countPos);
    // Overwrites the int32 at pos, written before (a count known only afterwards).
    void PatchInt32(std::size_t pos, int32_t value);
    // Drops everything written from size on.
    void Truncate(std::size_t size) {
        if (size < FBytes.size()) FBytes.resize(size);
    }

private:
    template <class U> static U LittleEndian(U v) {
        if constexpr (std::endian::native == std::endian::big) return ByteSwap(v);
        return v;
    }
    template <class U> static U ByteSwap(U v) {
        U r = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) r = static_cast<U>(r << 8 | ((v >> (8 * i)) & 0xFF));
        return r;
    }
    template <class U> void Append(U v) { FBytes.append(reinterpret_cast<const char*>(&v), sizeof v); }

    std::string FBytes;
};

// The members of a collection, a composite or the holes of a boundary, behind their count
// (which follows the type GUID): a count placeholder is written at once, each member in
// place after its byte count, and End sets the count. A member that writes nothing stands
// for nothing: it is taken back, byte count and all, and not counted.
class MemberList {
public:
    explicit MemberList(GeometryBlobWriter& w) : FW(w), FCountPos(w.Size()) { w.WriteInt32(0); }
    // One member, written by write().
    template <class Write> void Add(Write&& write) {
        const std::size_t pos = FW.BeginMember();
        write();
        if (FW.Size() == pos + 4) return FW.Truncate(pos);
        FW.EndMember(pos);
        ++FCount;
    }
    void End() { FW.PatchInt32(FCountPos, FCount); }

private:
    GeometryBlobWriter& FW;
    std::size_t FCountPos;
    int32_t FCount = 0;
};

// The body of a BoundaryGeometry: the exterior member written by exterior() (a member of
// byte count 0 when it writes nothing), then the member of the holes' GeometryCollection,
// to which holes(list) adds each hole.
template <class Exterior, class Holes>
void WriteBoundaryMembers(GeometryBlobWriter& w, Exterior&& exterior, Holes&& holes) {
    std::size_t pos = w.BeginMember();
    exterior();
    w.EndMember(pos);
    pos = w.BeginMember();
    w.WriteType(BlobGeometryType::Collection);
    MemberList list(w);
    holes(list);
    list.End();
    w.EndMember(pos);
}

// Appends the whole geometry (type GUID, body and members).
void WriteGeometry(GeometryBlobWriter& writer, const BlobGeometry& geometry);

// The blob of one geometry.
std::string EncodeGeometryBlob(const BlobGeometry& geometry);

} // namespace qz
