/*
 * Walks a host geometry object recursively and feeds its vertices, arcs, points and texts into the
 * inherited geometry stores. Load sets the user flag, begins a structure and enters
 * LoadGeometryObject, which chooses a reader by the object's Type text. Readers for polygons and
 * polylines open a part with BeginPoly or BeginPolyline, fill it through PunktFolge, and close it.
 * Composite and boundary readers set the shared FIsComposite, FCanLine and FIsHole flags for the
 * members they read, and every nesting step raises the depth checked against kMaxBlobTiefe.
 */
#include "commands/support/ComLoaderStruktur.h"

#include "foundation/blob/GeometryBlob.h"
#include "foundation/geom/WinkelDrehen.h"
#include "platform/gmapi/Geometries.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"

#include <cstdlib>
#include <iterator>
#include <string>

namespace qz {

namespace {

using ole::ComPtr;
using ole::OleCheck;

// Geometry objects can hold each other (a collection may even hold itself); real
// geometries stay far below the blob's nesting bound, and the bound keeps a cycle from
// exhausting the stack.
constexpr const char* kZuTief = "Geometrie ist zu tief verschachtelt";

// Reads an interface-valued property through a getter member pointer. A failing HRESULT throws
// through OleCheck, but a successful call may still return a null pointer.
template <class T> ComPtr<IDispatch> Member(T* object, HRESULT (T::*get)(IDispatch**)) {
    ComPtr<IDispatch> p;
    OleCheck((object->*get)(p.out()));
    return p;
}

// The value starts zero-initialised, so a getter that succeeds without writing returns zero.
template <class T, class V> V Wert(T* object, HRESULT (T::*get)(V*)) {
    V v{};
    OleCheck((object->*get)(&v));
    return v;
}

// A Type that does not arrive as text is converted in place to a BSTR, and the conversion failing
// throws.
std::string TypeText(IDispatch* geometry) {
    ole::Variant v = ole::GetProperty(geometry, "Type");
    if (v.vt != VT_BSTR) OleCheck(VariantChangeType(&v, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(v.bstrVal);
}

XYZ PunktVon(IDispatch* point) {
    // A missing point is treated as a bad geometry, not as a zero point.
    if (!point) throw Exception(kUngueltigerGeometrietyp);
    auto p = ole::QueryOrThrow<gmapi::_DGMPoint>(point);
    return {Wert(p.get(), &gmapi::_DGMPoint::get_X), Wert(p.get(), &gmapi::_DGMPoint::get_Y),
            Wert(p.get(), &gmapi::_DGMPoint::get_Z)};
}

XYZ VektorVon(IDispatch* vector) {
    if (!vector) throw Exception(kUngueltigerGeometrietyp);
    auto v = ole::QueryOrThrow<gmapi::_DGMVector>(vector);
    return {Wert(v.get(), &gmapi::_DGMVector::get_I), Wert(v.get(), &gmapi::_DGMVector::get_J),
            Wert(v.get(), &gmapi::_DGMVector::get_K)};
}

// Item i (from 1) of a collection interface.
template <class C> ComPtr<IDispatch> Item(C* list, LONG i) {
    // The index is passed as a 4-byte integer variant.
    ComPtr<IDispatch> p;
    OleCheck(list->get_Item(ole::Variant::FromI4(i), p.out()));
    return p;
}

} // namespace

void TComLoaderStruktur::Load(IDispatch* oGeometry, int32_t UserFlag) {
    FUserFlag = UserFlag;
    BeginneStruktur(); // a geometry of its own, with the whole budget of arc vertices
    LoadGeometryObject(oGeometry, 0);
}

void TComLoaderStruktur::LoadGeometryObject(IDispatch* Geometry, int Tiefe) {
    // A boundary without exterior hands out none; nothing to read there.
    if (!Geometry) return;
    // The depth starts at 0, and each nested member adds one, so the first member beyond
    // kMaxBlobTiefe levels throws.
    if (Tiefe > kMaxBlobTiefe) throw Exception(kZuTief);
    const std::string typ = TypeText(Geometry);
    if (typ == gmapi::kPolygonGeometry) return LoadPolygon(Geometry);
    if (typ == gmapi::kRectangleGeometry) return LoadRectangle(Geometry);
    if (typ == gmapi::kCompositePolygonGeometry) return LoadCompositePolygon(Geometry, Tiefe);
    if (typ == gmapi::kBoundaryGeometry) return LoadBoundary(Geometry, Tiefe);
    if (typ == gmapi::kGeometryCollection) return LoadCollection(Geometry, Tiefe);
    // Line kinds are read only while FCanLine is set. Otherwise they match none of the point kinds
    // either and add nothing.
    if (FCanLine) {
        if (typ == gmapi::kLineGeometry) return LoadLine(Geometry);
        if (typ == gmapi::kPolylineGeometry) return LoadPolyline(Geometry);
        if (typ == gmapi::kArcGeometry) return LoadArc(Geometry);
        if (typ == gmapi::kCompositePolylineGeometry) return LoadCompositePolyline(Geometry, Tiefe);
    }
    if (typ == gmapi::kPointGeometry) return LoadPoint(Geometry);
    if (typ == gmapi::kOrientedPointGeometry) return LoadOrientedPoint(Geometry);
    if (typ == gmapi::kTextPointGeometry) return LoadTextPoint(Geometry);
    // Rasters and whatever else the host may hold carry no vertices for the stores.
}

void TComLoaderStruktur::LoadPoints(IDispatch* Points) {
    if (!Points) throw Exception(kUngueltigerGeometrietyp);
    auto liste = ole::QueryOrThrow<gmapi::DGMPoints>(Points);
    const LONG n = Wert(liste.get(), &gmapi::DGMPoints::get_Count);
    // A negative count reserves zero vertices, and the loop then runs no times.
    PunktFolge folge(*this, n > 0 ? int32_t(n) : 0);
    for (LONG i = 1; i <= n; ++i) {
        const XYZ p = PunktVon(Item(liste.get(), i).get());
        // Each vertex's fourth value is always 0.0 here.
        folge.Vertex(p.X, p.Y, p.Z, 0.0);
    }
}

void TComLoaderStruktur::LoadPolygon(IDispatch* Geometry) {
    auto g = ole::QueryOrThrow<gmapi::DGMPolygonGeometry>(Geometry);
    BeginPoly();
    LoadPoints(Member(g.get(), &gmapi::DGMPolygonGeometry::get_Points).get());
    EndPoly();
}

void TComLoaderStruktur::LoadRectangle(IDispatch* Geometry) {
    using R = gmapi::DGMRectangleGeometry;
    auto g = ole::QueryOrThrow<R>(Geometry);
    const double breite = Wert(g.get(), &R::get_Width);
    const double hoehe = Wert(g.get(), &R::get_Height);
    const Grad drehung(Wert(g.get(), &R::get_Rotation));
    const XYZ o = PunktVon(Member(g.get(), &R::get_Origin).get());
    const Punkt ursprung{o.X, o.Y};
    // Before rotation the corner offsets are (breite,0), (breite,hoehe) and (0,hoehe). Each is
    // turned by the rotation and added to the origin, and the origin is repeated at the end to
    // close the ring.
    const Punkt ecken[] = {
        ursprung,
        ursprung + DreheVektor({breite, 0.0}, drehung),
        ursprung + DreheVektor({breite, hoehe}, drehung),
        ursprung + DreheVektor({0.0, hoehe}, drehung),
        ursprung,
    };
    BeginPoly();
    PunktFolge folge(*this, int32_t(std::size(ecken)));
    // The corners lie at the origin's height, as the blob reader places them: a rectangle
    // carried to another class keeps its height.
    for (const Punkt& e : ecken) folge.Vertex(e.Rechts, e.Hoch, o.Z, 0.0);
    EndPoly();
}

// Only lines, polylines and arcs continue a part: any other member would begin a part of
// its own in the middle of the composite's (the blob reader refuses such members too).
template <class Composite> void TComLoaderStruktur::LoadCompositeMembers(IDispatch* Geometry, int Tiefe) {
    auto liste = ole::QueryOrThrow<Composite>(Geometry);
    const LONG n = Wert(liste.get(), &Composite::get_Count);
    // The segment counter restarts at 1 for each composite and goes up after each member, so the
    // n-th member is read with the counter at n.
    FSegmentZaehler = 1;
    for (LONG i = 1; i <= n; ++i) {
        ComPtr<IDispatch> glied = Item(liste.get(), i);
        // A null member throws here, unlike in a plain collection, where LoadGeometryObject skips
        // it.
        if (!glied) throw Exception(kUngueltigerGeometrietyp);
        const std::string typ = TypeText(glied.get());
        if (typ != gmapi::kLineGeometry && typ != gmapi::kPolylineGeometry && typ != gmapi::kArcGeometry)
            throw Exception(kUngueltigerGeometrietyp);
        LoadGeometryObject(glied.get(), Tiefe + 1);
        ++FSegmentZaehler;
    }
}

void TComLoaderStruktur::LoadCompositePolygon(IDispatch* Geometry, int Tiefe) {
    BeginPoly();
    {
        // The guards live only in this block, so they end before EndPoly closes the part.
        FlagWiederherstellen composite(FIsComposite, true);
        // Line readers are switched on so that a polygon composite can take line, polyline and arc
        // members.
        FlagWiederherstellen linien(FCanLine, true);
        LoadCompositeMembers<gmapi::DGMCompositePolygonGeometry>(Geometry, Tiefe);
    }
    EndPoly();
}

void TComLoaderStruktur::LoadBoundary(IDispatch* Geometry, int Tiefe) {
    auto g = ole::QueryOrThrow<gmapi::DGMBoundaryGeometry>(Geometry);
    // The part count before the exterior is read shows whether the exterior added a ring.
    const int32_t teileVorher = FPolyArray ? FPolyArray->ArrayGr() : 0;
    LoadGeometryObject(Member(g.get(), &gmapi::DGMBoundaryGeometry::get_Exterior).get(), Tiefe + 1);
    // When holes are not wanted, the boundary stops after its exterior ring.
    if (!FCanHole) return;
    ComPtr<IDispatch> holes = Member(g.get(), &gmapi::DGMBoundaryGeometry::get_Holes);
    if (!holes) return;
    auto liste = ole::QueryOrThrow<gmapi::DGMGeometryCollection>(holes.get());
    const LONG n = Wert(liste.get(), &gmapi::DGMGeometryCollection::get_Count);
    if (n <= 0) return;
    // Holes chain to the ring read last: without an exterior ring of this boundary they
    // would join whatever part came before it.
    if (FPolyArray && FPolyArray->ArrayGr() == teileVorher) throw Exception(kUngueltigerGeometrietyp);
    // Each hole is read as an ordinary geometry while FIsHole is set.
    FlagWiederherstellen loch(FIsHole, true);
    for (LONG i = 1; i <= n; ++i) LoadGeometryObject(Item(liste.get(), i).get(), Tiefe + 1);
}

void TComLoaderStruktur::LoadCollection(IDispatch* Geometry, int Tiefe) {
    auto liste = ole::QueryOrThrow<gmapi::DGMGeometryCollection>(Geometry);
    const LONG n = Wert(liste.get(), &gmapi::DGMGeometryCollection::get_Count);
    // Members are read in collection order, from 1 to Count, each one level deeper.
    for (LONG i = 1; i <= n; ++i) LoadGeometryObject(Item(liste.get(), i).get(), Tiefe + 1);
}

void TComLoaderStruktur::LoadLine(IDispatch* Geometry) {
    auto g = ole::QueryOrThrow<gmapi::DGMLineGeometry>(Geometry);
    const XYZ anfang = PunktVon(Member(g.get(), &gmapi::DGMLineGeometry::get_Start).get());
    const XYZ ende = PunktVon(Member(g.get(), &gmapi::DGMLineGeometry::get_End).get());
    BeginPolyline();
    // A line always gives a part of exactly two vertices, start then end.
    PunktFolge folge(*this, 2);
    folge.Vertex(anfang.X, anfang.Y, anfang.Z, 0.0);
    folge.Vertex(ende.X, ende.Y, ende.Z, 0.0);
    EndPolyline();
}

void TComLoaderStruktur::LoadPolyline(IDispatch* Geometry) {
    auto g = ole::QueryOrThrow<gmapi::DGMPolylineGeometry>(Geometry);
    BeginPolyline();
    LoadPoints(Member(g.get(), &gmapi::DGMPolylineGeometry::get_Points).get());
    EndPolyline();
}

void TComLoaderStruktur::LoadArc(IDispatch* Geometry) {
    using A = gmapi::DGMArcGeometry;
    auto g = ole::QueryOrThrow<A>(Geometry);
    const XYZ anfang = PunktVon(Member(g.get(), &A::get_Start).get());
    const XYZ ende = PunktVon(Member(g.get(), &A::get_End).get());
    const XYZ normale = VektorVon(Member(g.get(), &A::get_Normal).get());
    TBogenEintrag bogen;
    bogen.Radius = Wert(g.get(), &A::get_Radius);
    const XYZ mitte = PunktVon(Member(g.get(), &A::get_CenterPoint).get());
    bogen.Rechts = mitte.X;
    bogen.Hoch = mitte.Y;
    // Any value other than VARIANT_FALSE counts as an arc greater than a half circle.
    bogen.GreaterThanPi = Wert(g.get(), &A::get_GreaterThanHalf) != VARIANT_FALSE;
    // Only the sign of the normal's Z matters: a negative Z gives -1, and zero or positive gives
    // 1.
    bogen.Richtung = normale.Z < 0.0 ? -1 : 1;
    // The start and end are passed as their X and Y, then each one's Z followed by 0.0.
    InsertBogen(bogen, anfang.X, anfang.Y, ende.X, ende.Y, anfang.Z, 0.0, ende.Z, 0.0);
}

void TComLoaderStruktur::LoadCompositePolyline(IDispatch* Geometry, int Tiefe) {
    BeginPolyline();
    {
        FlagWiederherstellen composite(FIsComposite, true);
        LoadCompositeMembers<gmapi::DGMCompositePolylineGeometry>(Geometry, Tiefe);
    }
    EndPolyline();
}

void TComLoaderStruktur::LoadPoint(IDispatch* Geometry) {
    auto g = ole::QueryOrThrow<gmapi::DGMPointGeometry>(Geometry);
    XYZ p = PunktVon(Member(g.get(), &gmapi::DGMPointGeometry::get_Origin).get());
    // The stored entry takes the absolute value of the returned index, so -7 and 7 both become 7.
    const int32_t index = InsertPunkt(p.X, p.Y, p.Z, 0.0);
    InsertOrientedPoint({std::abs(index), FUserFlag, 0.0});
}

void TComLoaderStruktur::LoadOrientedPoint(IDispatch* Geometry) {
    using O = gmapi::DGMOrientedPointGeometry;
    auto g = ole::QueryOrThrow<O>(Geometry);
    XYZ p = PunktVon(Member(g.get(), &O::get_Origin).get());
    const XYZ o = VektorVon(Member(g.get(), &O::get_Orientation).get());
    const int32_t index = InsertPunkt(p.X, p.Y, p.Z, 0.0);
    // The angle is taken from (0,0) to the orientation's X and Y, and its Z is ignored.
    InsertOrientedPoint({std::abs(index), FUserFlag, Richtungswinkel({0.0, 0.0}, {o.X, o.Y})});
}

void TComLoaderStruktur::LoadTextPoint(IDispatch* Geometry) {
    using T = gmapi::DGMTextPointGeometry;
    auto g = ole::QueryOrThrow<T>(Geometry);
    XYZ p = PunktVon(Member(g.get(), &T::get_Origin).get());
    TTextEintrag eintrag;
    eintrag.Rotation = Wert(g.get(), &T::get_Rotation);
    const BYTE ausrichtung = Wert(g.get(), &T::get_Alignment);
    const SHORT format = Wert(g.get(), &T::get_Format);
    ole::Bstr text;
    OleCheck(g->get_Text(text.out()));
    const int32_t index = InsertPunkt(p.X, p.Y, p.Z, 0.0);
    eintrag.PunktIndex = std::abs(index);
    eintrag.UserFlag = FUserFlag;
    eintrag.Rechts = p.X;
    eintrag.Hoch = p.Y;
    // The first two format bytes are zero. The third is the low byte of the format, so 0x0123
    // gives 0x23, and the fourth is the alignment.
    eintrag.Format[0] = 0;
    eintrag.Format[1] = 0;
    eintrag.Format[2] = static_cast<uint8_t>(static_cast<uint16_t>(format) & 0xFF);
    eintrag.Format[3] = ausrichtung;
    // The text goes into the store as UTF-8.
    InsertText(eintrag, text.utf8());
}

} // namespace qz
