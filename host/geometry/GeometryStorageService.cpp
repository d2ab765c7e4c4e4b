/*
 * Converts between COM geometry objects and the geometry blob byte format. On reading, bytes from
 * a GField or a byte-array VARIANT are decoded to a BlobGeometry. std::visit then hands that to
 * ToObject, which builds fresh host objects filled through their C++ setters. On writing, BlobOf
 * walks any geometry object through its dispatch "Type" property and the gmapi interfaces, so
 * non-host objects can be stored too. A depth counter bounds the recursion into nested members.
 * CoordSystemReference reads the first stored value of a coordinate system.
 */
#include "host/geometry/GeometryStorageService.h"

#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/io/GMGeometrie.h"
#include "foundation/util/Variants_QZ.h"
#include "host/geometry/GeometryObjects.h"
#include "host/geometry/RasterGeometry.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/ICoordSystem.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/CodePage.h"

#include <type_traits>

namespace qz::host {

namespace {

// The source name that every service method passes to HostCall.
constexpr const char* kSource = "GeoMedia.GeometryStorageService";

XYZ Xyz(const XYZValue& v) {
    return {v.x, v.y, v.z};
}

// The text of a text point as UTF-8, by the way its third format byte says it is stored.
std::string TextOf(const TextPointBody& t) {
    // In the UTF-16 form, byte 2i is the low half and byte 2i+1 the high half of each unit, so
    // bytes 0x34 0x12 give 0x1234. An odd trailing byte is dropped by the size / 2 division. The
    // other form goes through the ANSI code-page conversion.
    if (!TextKodierungFuer(t.Zeichengroesse()).Utf16) return rtl::AnsiToUtf8(t.TextBytes);
    std::u16string units(t.TextBytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(t.TextBytes[2 * i]) |
                                         (static_cast<unsigned char>(t.TextBytes[2 * i + 1]) << 8));
    return ole::Utf16ToUtf8(units);
}

// The inverse of TextOf. It takes the same format byte to choose between ANSI bytes and
// little-endian UTF-16 pairs.
std::string StoredText(const std::string& utf8, uint8_t zeichengroesse) {
    if (!TextKodierungFuer(zeichengroesse).Utf16) return rtl::Utf8ToAnsi(utf8);
    std::string bytes;
    for (char16_t c : ole::Utf8ToUtf16(utf8)) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// Each member is rebuilt recursively through GeometryObjectOf, and the members keep their stored
// order.
template <class List> void AddMembers(List& list, const std::vector<BlobGeometry>& members) {
    for (const BlobGeometry& m : members) list.Append(GeometryObjectOf(m));
}

// Has one overload per blob body alternative, because std::visit needs every alternative handled.
// Each overload builds a new host object, so decoding twice gives independent objects.
struct ToObject {
    ole::ComPtr<IDispatch> operator()(const PointBody& b) {
        auto g = ole::MakeComObject<TPointGeometry>();
        g->Origin().Set(b.Ort.X, b.Ort.Y, b.Ort.Z);
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const LineBody& b) {
        auto g = ole::MakeComObject<TLineGeometry>();
        g->Start().Set(b.Anfang.X, b.Anfang.Y, b.Anfang.Z);
        g->End().Set(b.Ende.X, b.Ende.Y, b.Ende.Z);
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const PolylineBody& b) {
        auto g = ole::MakeComObject<TPolylineGeometry>();
        for (const XYZ& p : b.Punkte) g->Points().Append(p.X, p.Y, p.Z);
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const PolygonBody& b) {
        auto g = ole::MakeComObject<TPolygonGeometry>();
        for (const XYZ& p : b.Punkte) g->Points().Append(p.X, p.Y, p.Z);
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const BoundaryBody& b) {
        auto g = ole::MakeComObject<TBoundaryGeometry>();
        // Only the first stored exterior becomes the boundary's exterior. An empty list leaves the
        // exterior unset.
        if (!b.Aussen.empty()) g->SetExterior(GeometryObjectOf(b.Aussen.front()));
        AddMembers(g->Holes(), b.Loecher);
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const CollectionBody& b) {
        auto g = ole::MakeComObject<TGeometryCollection>();
        AddMembers(*g, b.Glieder);
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const RectangleBody& b) {
        auto g = ole::MakeComObject<TRectangleGeometry>();
        g->Origin().Set(b.Ursprung.X, b.Ursprung.Y, b.Ursprung.Z);
        g->SetSize(b.Breite, b.Hoehe, b.Drehung);
        // Rest carries the rectangle normal's three components in I, J, K order; BlobOf writes
        // them back in the same order.
        g->Normal().Set(b.Rest[0], b.Rest[1], b.Rest[2]);
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const OrientedPointBody& b) {
        auto g = ole::MakeComObject<TOrientedPointGeometry>();
        g->Origin().Set(b.Ort.X, b.Ort.Y, b.Ort.Z);
        g->Orientation().Set(b.Orientierung.X, b.Orientierung.Y, b.Orientierung.Z);
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const TextPointBody& b) {
        auto g = ole::MakeComObject<TTextPointGeometry>();
        g->Origin().Set(b.Ursprung.X, b.Ursprung.Y, b.Ursprung.Z);
        g->Normal().Set(b.Normale.X, b.Normale.Y, b.Normale.Z);
        g->SetRotation(b.Drehung);
        // Format byte 0 is flags, byte 1 the high byte of format, byte 2 its low byte, and byte 3
        // alignment. For example, bytes {f, 0x01, 0x02, a} give format 0x0102.
        g->SetFormat(b.Format[0], static_cast<SHORT>(b.Format[2] | (b.Format[1] << 8)), b.Format[3]);
        g->SetText(TextOf(b));
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const ArcBody& b) {
        auto g = ole::MakeComObject<TArcGeometry>();
        g->Start().Set(b.Anfang.X, b.Anfang.Y, b.Anfang.Z);
        g->End().Set(b.Ende.X, b.Ende.Y, b.Ende.Z);
        g->Normal().Set(b.Normale.X, b.Normale.Y, b.Normale.Z);
        g->SetRadius(b.Kreisradius(), b.GroesserAlsHalbkreis());
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const CompositePolylineBody& b) {
        auto g = ole::MakeComObject<TCompositePolylineGeometry>();
        AddMembers(*g, b.Glieder);
        return g;
    }
    ole::ComPtr<IDispatch> operator()(const CompositePolygonBody& b) {
        auto g = ole::MakeComObject<TCompositePolygonGeometry>();
        AddMembers(*g, b.Glieder);
        return g;
    }
    // Raster bodies are built by RasterGeometryOf, not by the geometry objects of
    // GeometryObjects.h.
    ole::ComPtr<IDispatch> operator()(const RasterBody& b) { return RasterGeometryOf(b); }
};

// Member calls a getter through a member-function pointer and returns its result as an owned
// ComPtr. The HRESULT goes through OleCheck. A successful getter may still return null, and
// callers test for that where it can happen.
template <class T> ole::ComPtr<IDispatch> Member(HRESULT (T::*get)(IDispatch**), T* object) {
    ole::ComPtr<IDispatch> p;
    ole::OleCheck((object->*get)(p.out()));
    return p;
}

// Items are fetched with indices 1 through n, the collection's 1-based convention. A count of 0
// gives an empty vector. Coordinates are copied, so later edits to the points do not reach the
// result.
std::vector<XYZ> PointsOf(IDispatch* points) {
    auto list = ole::QueryOrThrow<gmapi::DGMPoints>(points);
    LONG n = 0;
    ole::OleCheck(list->get_Count(&n));
    std::vector<XYZ> r;
    for (LONG i = 1; i <= n; ++i) {
        ole::ComPtr<IDispatch> p;
        ole::OleCheck(list->get_Item(ole::Variant::FromI4(i), p.out()));
        r.push_back(Xyz(ReadPoint(p.get())));
    }
    return r;
}

// Declared ahead because BlobOf and MembersOf call each other.
BlobGeometry BlobOf(IDispatch* geometry, int depth);

// C names the collection interface to query. Every member is converted at depth + 1.
template <class C> std::vector<BlobGeometry> MembersOf(IDispatch* object, int depth) {
    auto list = ole::QueryOrThrow<C>(object);
    LONG n = 0;
    ole::OleCheck(list->get_Count(&n));
    std::vector<BlobGeometry> r;
    for (LONG i = 1; i <= n; ++i) {
        ole::ComPtr<IDispatch> m;
        ole::OleCheck(list->get_Item(ole::Variant::FromI4(i), m.out()));
        r.push_back(BlobOf(m.get(), depth + 1));
    }
    return r;
}

// The object's type text selects the branch, and the matching gmapi interface is then queried,
// which throws if the object lacks it. Depth starts at 0 in BlobGeometryOf. Past kMaxBlobTiefe the
// call throws, which bounds nesting and self-containing collections.
BlobGeometry BlobOf(IDispatch* geometry, int depth) {
    if (!geometry) throw Exception("no geometry");
    if (depth > kMaxBlobTiefe) throw Exception(kBlobZuTief);
    // The type is read through dispatch, so the dispatch must be able to reach a "Type" property
    // for any geometry object.
    const std::string type = VariantText(ole::GetProperty(geometry, "Type"));
    if (type == gmapi::kPointGeometry) {
        auto g = ole::QueryOrThrow<gmapi::DGMPointGeometry>(geometry);
        return {PointBody{Xyz(ReadPoint(Member(&gmapi::DGMPointGeometry::get_Origin, g.get()).get()))}};
    }
    if (type == gmapi::kLineGeometry) {
        auto g = ole::QueryOrThrow<gmapi::DGMLineGeometry>(geometry);
        return {LineBody{Xyz(ReadPoint(Member(&gmapi::DGMLineGeometry::get_Start, g.get()).get())),
                         Xyz(ReadPoint(Member(&gmapi::DGMLineGeometry::get_End, g.get()).get())),
                         std::nullopt}};
    }
    if (type == gmapi::kPolylineGeometry) {
        auto g = ole::QueryOrThrow<gmapi::DGMPolylineGeometry>(geometry);
        return {PolylineBody{PointsOf(Member(&gmapi::DGMPolylineGeometry::get_Points, g.get()).get())}};
    }
    if (type == gmapi::kPolygonGeometry) {
        auto g = ole::QueryOrThrow<gmapi::DGMPolygonGeometry>(geometry);
        return {PolygonBody{PointsOf(Member(&gmapi::DGMPolygonGeometry::get_Points, g.get()).get())}};
    }
    if (type == gmapi::kBoundaryGeometry) {
        auto g = ole::QueryOrThrow<gmapi::DGMBoundaryGeometry>(geometry);
        BoundaryBody b;
        if (auto exterior = Member(&gmapi::DGMBoundaryGeometry::get_Exterior, g.get()))
            b.Aussen.push_back(BlobOf(exterior.get(), depth + 1));
        auto holes = Member(&gmapi::DGMBoundaryGeometry::get_Holes, g.get());
        // A null holes collection leaves Loecher empty. When holes exist, MembersOf is given depth
        // + 1 and adds one more, so hole members are checked at depth + 2.
        if (holes) b.Loecher = MembersOf<gmapi::DGMGeometryCollection>(holes.get(), depth + 1);
        return {std::move(b)};
    }
    // Only depth is passed here because MembersOf adds one itself; a collection at depth d
    // converts its members at d + 1.
    if (type == gmapi::kGeometryCollection)
        return {CollectionBody{MembersOf<gmapi::DGMGeometryCollection>(geometry, depth)}};
    // The raster type constant comes from RasterGeometry.h, not from gmapi.
    if (type == kRasterGeometry) return {RasterBodyOf(geometry)};
    if (type == gmapi::kCompositePolylineGeometry)
        return {CompositePolylineBody{MembersOf<gmapi::DGMCompositePolylineGeometry>(geometry, depth)}};
    if (type == gmapi::kCompositePolygonGeometry)
        return {CompositePolygonBody{MembersOf<gmapi::DGMCompositePolygonGeometry>(geometry, depth)}};
    if (type == gmapi::kRectangleGeometry) {
        auto g = ole::QueryOrThrow<gmapi::DGMRectangleGeometry>(geometry);
        RectangleBody b;
        b.Ursprung = Xyz(ReadPoint(Member(&gmapi::DGMRectangleGeometry::get_Origin, g.get()).get()));
        ole::OleCheck(g->get_Width(&b.Breite));
        ole::OleCheck(g->get_Height(&b.Hoehe));
        ole::OleCheck(g->get_Rotation(&b.Drehung));
        const XYZValue n = ReadVector(Member(&gmapi::DGMRectangleGeometry::get_Normal, g.get()).get());
        b.Rest = {n.x, n.y, n.z};
        return {b};
    }
    if (type == gmapi::kOrientedPointGeometry) {
        auto g = ole::QueryOrThrow<gmapi::DGMOrientedPointGeometry>(geometry);
        return {OrientedPointBody{
            Xyz(ReadPoint(Member(&gmapi::DGMOrientedPointGeometry::get_Origin, g.get()).get())),
            Xyz(ReadVector(Member(&gmapi::DGMOrientedPointGeometry::get_Orientation, g.get()).get()))}};
    }
    if (type == gmapi::kTextPointGeometry) {
        auto g = ole::QueryOrThrow<gmapi::DGMTextPointGeometry>(geometry);
        TextPointBody b;
        b.Ursprung = Xyz(ReadPoint(Member(&gmapi::DGMTextPointGeometry::get_Origin, g.get()).get()));
        b.Normale = Xyz(ReadVector(Member(&gmapi::DGMTextPointGeometry::get_Normal, g.get()).get()));
        ole::OleCheck(g->get_Rotation(&b.Drehung));
        BYTE flags = 0, alignment = 0;
        SHORT format = 0;
        ole::OleCheck(g->get_Flags(&flags));
        ole::OleCheck(g->get_Format(&format));
        ole::OleCheck(g->get_Alignment(&alignment));
        // Splits format into high and low bytes, the inverse of the packing in ToObject, so a
        // stored and reloaded text point keeps the same value.
        b.Format = {flags, static_cast<uint8_t>((format >> 8) & 0xFF), static_cast<uint8_t>(format & 0xFF),
                    alignment};
        ole::Bstr text;
        ole::OleCheck(g->get_Text(text.out()));
        // The encoding choice depends on Format[2], the low byte of format.
        b.TextBytes = StoredText(text.utf8(), b.Format[2]);
        return {std::move(b)};
    }
    if (type == gmapi::kArcGeometry) {
        auto g = ole::QueryOrThrow<gmapi::DGMArcGeometry>(geometry);
        ArcBody b;
        b.Anfang = Xyz(ReadPoint(Member(&gmapi::DGMArcGeometry::get_Start, g.get()).get()));
        b.Ende = Xyz(ReadPoint(Member(&gmapi::DGMArcGeometry::get_End, g.get()).get()));
        b.Normale = Xyz(ReadVector(Member(&gmapi::DGMArcGeometry::get_Normal, g.get()).get()));
        double radius = 0;
        VARIANT_BOOL greater = VARIANT_FALSE;
        ole::OleCheck(g->get_Radius(&radius));
        ole::OleCheck(g->get_GreaterThanHalf(&greater));
        // The stored sign comes only from the flag: radius 5 with the flag gives 5, while radius 5
        // or -5 without it gives -5.
        const double r = radius < 0 ? -radius : radius;
        b.Radius = greater != VARIANT_FALSE ? r : -r; // the blob carries the flag in the sign
        return {b};
    }
    // Any type text not matched above, such as a type from another host, ends here with the text
    // in the message.
    throw Exception("no geometry type \"" + type + "\" on this host");
}

// The byte array a storage argument holds: a GField's Value or the array itself.
bool StoredBytes(const VARIANT& storage, std::string& bytes) {
    // A GField is unwrapped through its Value and checked again, so a field holding a byte array
    // is read the same way as a bare array.
    if (auto field = VariantObject<gdo::GField>(storage)) {
        ole::Variant value;
        ole::OleCheck(field->get_Value(&value));
        return StoredBytes(value, bytes);
    }
    const VARIANT& v = HoleVarDaten(storage);
    // An empty or null value means nothing is stored, and the caller then returns no geometry
    // instead of failing. Any other value that is not a byte array throws.
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return false;
    if (!ole::VariantToBytes(storage, bytes)) throw Exception("the stored value is no byte array");
    return true;
}

} // namespace

// The blob body's active alternative picks the ToObject overload.
ole::ComPtr<IDispatch> GeometryObjectOf(const BlobGeometry& geometry) {
    return std::visit(ToObject{}, geometry.Body);
}

// The public entry point; the depth count starts at 0 here.
BlobGeometry BlobGeometryOf(IDispatch* geometry) {
    return BlobOf(geometry, 0);
}

// The blob is encoded completely before the storage argument is touched, so a conversion failure
// leaves the storage as it was. A GField receives the bytes through put_Value.
HRESULT TGeometryStorageService::raw_GeometryToStorage(IDispatch* geometry, VARIANT* storage) {
    return HostCall(kSource, [&] {
        if (!storage) throw Exception("no storage to write to");
        const std::string bytes = EncodeGeometryBlob(BlobGeometryOf(geometry));
        ole::Variant value = StringAlsVarByteArray(bytes);
        if (auto field = VariantObject<gdo::GField>(*storage)) {
            ole::OleCheck(field->put_Value(value));
            return;
        }
        // A by-reference VARIANT is written through to the variant it points at. A null pvarVal
        // falls back to the argument itself.
        VARIANT* target =
            storage->vt == (VT_VARIANT | VT_BYREF) && storage->pvarVal ? storage->pvarVal : storage;
        // The old contents are cleared before the new array is moved in with Detach, which leaves
        // the array owned by the target variant.
        VariantClear(target);
        *target = value.Detach();
    });
}

// The out pointer is set to null before anything else, so empty storage returns with no geometry.
HRESULT TGeometryStorageService::raw_StorageToGeometry(VARIANT storage, IDispatch** geometry) {
    return HostCall(kSource, [&] {
        if (!geometry) throw Exception("null out pointer");
        *geometry = nullptr;
        std::string bytes;
        if (!StoredBytes(storage, bytes)) return;
        HandOut(GeometryObjectOf(DecodeGeometryBlob(bytes)), geometry);
    });
}

// The reference defaults to an empty string. It changes only when the object exposes ICoordSystem
// and its first stored value is a BSTR.
HRESULT TGeometryStorageService::raw_CoordSystemReference(IDispatch* coordSystem, VARIANT* reference) {
    return HostCall(kSource, [&] {
        if (!reference) throw Exception("null out pointer");
        ole::Variant guid = ole::Variant::FromString("");
        if (auto cs = ole::ComPtr<IDispatch>(coordSystem).As<gmapi::ICoordSystem>()) {
            ole::Variant values;
            // GetStoredValues receives this zero-based VARIANT array already created and sized,
            // inside values.
            SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 119);
            values.vt = VT_ARRAY | VT_VARIANT;
            values.parray = array;
            ole::OleCheck(cs->GetStoredValues(&values));
            LONG first = 0;
            VARIANT value;
            VariantInit(&value);
            ole::OleCheck(SafeArrayGetElement(values.parray, &first, &value));
            // Attach takes ownership of the BSTR into guid. Any other kind of value is cleared so
            // nothing it holds is kept.
            if (value.vt == VT_BSTR)
                guid = ole::Variant::Attach(value);
            else
                VariantClear(&value);
        }
        // Whatever the out VARIANT held before is cleared, then guid is detached into it.
        VariantClear(reference);
        *reference = guid.Detach();
    });
}

} // namespace qz::host
