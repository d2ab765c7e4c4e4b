#include "commands/topology/base/ComWriterStruktur.h"

#include "foundation/geom/WinkelDrehen.h"
#include "foundation/stores/StrukturEintraege.h"
#include "platform/gmapi/Geometries.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/rtl/Exception.h"

#include <cstdlib>
#include <string>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// The store's Rechts becomes X and Hoch becomes Y; Z is carried over unchanged.
void SetzePunkt(IDispatch* point, const TPunktArrayPunkt& p) {
    auto object = ole::QueryOrThrow<gmapi::_DGMPoint>(
        point, "Das Geometrieobjekt GeoMedia.Point bietet die erwartete Schnittstelle nicht an");
    ole::OleCheck(object->put_X(p.Rechts));
    ole::OleCheck(object->put_Y(p.Hoch));
    ole::OleCheck(object->put_Z(p.Z));
}

void SetzeVektor(IDispatch* vector, double i, double j, double k) {
    auto v = ole::QueryOrThrow<gmapi::_DGMVector>(
        vector, "Das Geometrieobjekt GeoMedia.Vector bietet die erwartete Schnittstelle nicht an");
    ole::OleCheck(v->put_I(i));
    ole::OleCheck(v->put_J(j));
    ole::OleCheck(v->put_K(k));
}

// Collection positions are passed as 4-byte integer Variants.
Variant Position(int32_t position) {
    return Variant::FromI4(position);
}

} // namespace

TComWriterStruktur::~TComWriterStruktur() = default;

// Each reference is filled only while it is still unset, and the area store is preferred. For the
// point store and the arc table, an area store lacking one falls back to the polyline store; the
// vertex table is always the area store's when one is attached.
void TComWriterStruktur::ErgaenzeVerweise() {
    if (!FPunktArray) {
        if (FPolyArray && FPolyArray->PunktArray())
            FPunktArray = FPolyArray->PunktArray();
        else if (FPolylineArray)
            FPunktArray = FPolylineArray->PunktArray();
    }
    if (!FPunktTab) {
        if (FPolyArray)
            FPunktTab = &FPolyArray->PunktTab();
        else if (FPolylineArray)
            FPunktTab = &FPolylineArray->PunktTab();
    }
    if (!FBogenTab) {
        if (FPolyArray && FPolyArray->BogenTab())
            FBogenTab = FPolyArray->BogenTab();
        else if (FPolylineArray)
            FBogenTab = FPolylineArray->BogenTab();
    }
}

// CreateService is used when the application is set. A call that reports success but yields no
// object still raises.
ComPtr<IDispatch> TComWriterStruktur::ErzeugeGeometrieObjekt(std::string_view progId) {
    ComPtr<IDispatch> object;
    if (FGeoMedia) {
        ole::OleCheck(FGeoMedia->raw_CreateService(ole::Bstr(progId).get(), object.out()));
    } else {
        ole::OleCheck(ole::CreateObject<IDispatch>(progId, object));
    }
    if (!object) throw Exception("Das Geometrieobjekt " + std::string(progId) + " wurde nicht erzeugt");
    return object;
}

// Vertex indexes are 1-based: 0, a value above NumItems, or a missing vertex table raises.
TPunktTabEintrag TComWriterStruktur::Vertex(int32_t Index) const {
    if (!FPunktTab || Index < 1 || Index > FPunktTab->NumItems())
        throw Exception("Stützpunkt " + std::to_string(Index) + " liegt außerhalb der Stützpunkttabelle");
    return FPunktTab->Item<TPunktTabEintrag>(Index);
}

// The vertex's PunktIndex points into the point store, and both lookups are range-checked.
TPunktArrayPunkt TComWriterStruktur::PunktVonVertex(int32_t Index) const {
    const TPunktTabEintrag v = Vertex(Index);
    if (!FPunktArray || v.PunktIndex < 1 || v.PunktIndex > FPunktArray->ArrayGr())
        throw Exception("Punkt " + std::to_string(v.PunktIndex) + " liegt außerhalb des Punktspeichers");
    return FPunktArray->GetPunkt(v.PunktIndex);
}

// Anfang and Ende are inclusive, so 3..5 adds three points and Anfang beyond Ende adds none. Each
// Add is given no position.
void TComWriterStruktur::FuegePunkteHinzu(IDispatch* points, int32_t Anfang, int32_t Ende) {
    auto list = ole::QueryOrThrow<gmapi::DGMPoints>(
        points, "Das Geometrieobjekt Points bietet die erwartete Schnittstelle nicht an");
    ComPtr<IDispatch> point = ErzeugeGeometrieObjekt("GeoMedia.Point");
    const Variant missing = Variant::Missing();
    for (int32_t k = Anfang; k <= Ende; ++k) {
        SetzePunkt(point.get(), PunktVonVertex(k));
        ole::OleCheck(list->raw_Add(point.get(), missing));
    }
}

// Fills the Points collection that the new polyline object already holds, instead of attaching a
// new collection.
ComPtr<IDispatch> TComWriterStruktur::BaueLinie(int32_t Anfang, int32_t Ende) {
    ComPtr<IDispatch> line = ErzeugeGeometrieObjekt("GeoMedia.PolylineGeometry");
    ComPtr<IDispatch> points;
    ole::OleCheck(
        ole::QueryOrThrow<gmapi::DGMPolylineGeometry>(
            line.get(),
            "Das Geometrieobjekt GeoMedia.PolylineGeometry bietet die erwartete Schnittstelle nicht an")
            ->get_Points(points.out()));
    FuegePunkteHinzu(points.get(), Anfang, Ende);
    return line;
}

// Works like BaueLinie, filling the polygon object's own Points collection with vertices
// Anfang..Ende.
ComPtr<IDispatch> TComWriterStruktur::BaueFlaeche(int32_t Anfang, int32_t Ende) {
    ComPtr<IDispatch> polygon = ErzeugeGeometrieObjekt("GeoMedia.PolygonGeometry");
    ComPtr<IDispatch> points;
    ole::OleCheck(
        ole::QueryOrThrow<gmapi::DGMPolygonGeometry>(
            polygon.get(),
            "Das Geometrieobjekt GeoMedia.PolygonGeometry bietet die erwartete Schnittstelle nicht an")
            ->get_Points(points.out()));
    FuegePunkteHinzu(points.get(), Anfang, Ende);
    return polygon;
}

// The arc's data sit at its start vertex: the absolute BogenIndex selects the arc-table entry, and
// its sign flips the normal. Only the points of the two end vertices are set; any vertices in
// between are not read.
ComPtr<IDispatch> TComWriterStruktur::BaueBogen(int32_t Anfang, int32_t Ende) {
    const TPunktTabEintrag start = Vertex(Anfang);
    const TPunktArrayPunkt von = PunktVonVertex(Anfang);
    const TPunktArrayPunkt bis = PunktVonVertex(Ende);
    const int32_t bogenIndex = std::abs(start.BogenIndex);
    if (!FBogenTab || bogenIndex < 1 || bogenIndex > FBogenTab->NumItems())
        throw Exception("Bogen " + std::to_string(bogenIndex) + " fehlt in der Bogentabelle");
    const TBogenEintrag bogen = FBogenTab->Item<TBogenEintrag>(bogenIndex);

    ComPtr<IDispatch> arcObject = ErzeugeGeometrieObjekt("GeoMedia.ArcGeometry");
    auto arc = ole::QueryOrThrow<gmapi::DGMArcGeometry>(
        arcObject.get(),
        "Das Geometrieobjekt GeoMedia.ArcGeometry bietet die erwartete Schnittstelle nicht an");
    ComPtr<IDispatch> point;
    ole::OleCheck(arc->get_Start(point.out()));
    SetzePunkt(point.get(), von);
    ole::OleCheck(arc->put_Radius(bogen.Radius));
    ole::OleCheck(arc->put_GreaterThanHalf(bogen.GreaterThanPi ? VARIANT_TRUE : VARIANT_FALSE));
    ComPtr<IDispatch> normal;
    ole::OleCheck(arc->get_Normal(normal.out()));
    // The normal is vertical: Richtung 1 with BogenIndex -4 gives the normal (0, 0, -1).
    const double k = static_cast<double>(bogen.Richtung);
    SetzeVektor(normal.get(), 0.0, 0.0, start.BogenIndex < 0 ? -k : k);
    ComPtr<IDispatch> end;
    ole::OleCheck(arc->get_End(end.out()));
    SetzePunkt(end.get(), bis);
    return arcObject;
}

void TComWriterStruktur::FuegeGliedHinzu(IDispatch* container, IDispatch* member, int32_t position) {
    auto list = ole::QueryOrThrow<gmapi::DGMGeometryCollection>(
        container,
        "Das Geometrieobjekt GeoMedia.GeometryCollection bietet die erwartete Schnittstelle nicht an");
    ole::OleCheck(list->raw_Add(member, Position(position)));
}

ComPtr<IDispatch> TComWriterStruktur::BaueZusammengesetzt(int32_t Anfang, int32_t Ende, bool Ring) {
    const char* progId = Ring ? "GeoMedia.CompositePolygonGeometry" : "GeoMedia.CompositePolylineGeometry";
    ComPtr<IDispatch> composite = ErzeugeGeometrieObjekt(progId);
    int32_t i = Anfang;
    int32_t position = 0;
    while (i < Ende) {
        const int32_t start = i;
        const int32_t a = Vertex(i).BogenIndex;
        while (i < Ende && Vertex(i).BogenIndex == a) ++i;
        ++position;
        ComPtr<IDispatch> member = a != 0 ? BaueBogen(start, i) : BaueLinie(start, i);
        if (Ring) {
            auto c = ole::QueryOrThrow<gmapi::DGMCompositePolygonGeometry>(
                composite.get(), std::string("Das Geometrieobjekt ") + std::string(progId) +
                                     " bietet die erwartete Schnittstelle nicht an");
            ole::OleCheck(c->raw_Add(member.get(), Position(position)));
        } else {
            auto c = ole::QueryOrThrow<gmapi::DGMCompositePolylineGeometry>(
                composite.get(), std::string("Das Geometrieobjekt ") + std::string(progId) +
                                     " bietet die erwartete Schnittstelle nicht an");
            ole::OleCheck(c->raw_Add(member.get(), Position(position)));
        }
    }
    return composite;
}

// The angle goes through Grad and PolarOffset to a horizontal orientation vector of length 10 with
// K set to 0.
ComPtr<IDispatch> TComWriterStruktur::BaueOrientiertenPunkt(const TPunktArrayPunkt& Punkt, double Winkel) {
    ComPtr<IDispatch> object = ErzeugeGeometrieObjekt("GeoMedia.OrientedPointGeometry");
    auto oriented = ole::QueryOrThrow<gmapi::DGMOrientedPointGeometry>(
        object.get(),
        "Das Geometrieobjekt GeoMedia.OrientedPointGeometry bietet die erwartete Schnittstelle nicht an");
    ComPtr<IDispatch> origin;
    ole::OleCheck(oriented->get_Origin(origin.out()));
    SetzePunkt(origin.get(), Punkt);
    const Vektor richtung = PolarOffset(Grad(Winkel), 10.0);
    ComPtr<IDispatch> orientation;
    ole::OleCheck(oriented->get_Orientation(orientation.out()));
    SetzeVektor(orientation.get(), richtung.dX, richtung.dY, 0.0);
    return object;
}

// A part with arcs becomes a composite polyline; any other part becomes a plain line over its
// vertex range.
ComPtr<IDispatch> TComWriterPolyline::BaueLinienteil(int32_t Index) {
    const TPolylineArrayLinie linie = FPolylineArray->GetLinie(Index);
    return linie.HatArc ? BaueZusammengesetzt(linie.Anfang, linie.Ende, false)
                        : BaueLinie(linie.Anfang, linie.Ende);
}

ComPtr<IDispatch> TComWriterPolyline::Write(int32_t Index) {
    ErgaenzeVerweise();
    // An index outside 1..ArrayGr returns an empty pointer instead of raising.
    if (!FPolylineArray || Index < 1 || Index > FPolylineArray->ArrayGr()) return {};
    int32_t last = Index;
    const int32_t flag = FPolylineArray->GetLinie(Index).UserFlag;
    // Collects the directly following parts that share a positive UserFlag. Parts 4, 5 and 6 with
    // flags 2, 2 and 3 give last 5 for Index 4, a collection of two. A flag of 0 or less, or
    // DoCollection off, leaves the part on its own.
    if (FDoCollection && flag > 0)
        while (last < FPolylineArray->ArrayGr() && FPolylineArray->GetLinie(last + 1).UserFlag == flag)
            ++last;
    if (last == Index) return BaueLinienteil(Index);
    ComPtr<IDispatch> collection = ErzeugeGeometrieObjekt("GeoMedia.GeometryCollection");
    for (int32_t j = Index; j <= last; ++j)
        FuegeGliedHinzu(collection.get(), BaueLinienteil(j).get(), j - Index + 1);
    return collection;
}

ComPtr<IDispatch> TComWriterPoly::BaueRing(int32_t Index) {
    const TPolyArrayPoly ring = FPolyArray->GetPoly(Index);
    return ring.HatArc ? BaueZusammengesetzt(ring.Anfang, ring.Ende, true)
                       : BaueFlaeche(ring.Anfang, ring.Ende);
}

// The outer ring's positive LochIndex names the first hole. Each hole's own LochIndex carries the
// chain on while it is negative, its absolute value naming the next hole, and ends it at
// cLetztesLoch or at any value of 0 or more.
ComPtr<IDispatch> TComWriterPoly::BaueRingMitLoechern(int32_t Index) {
    ComPtr<IDispatch> exterior = BaueRing(Index);
    const int32_t lochIndex = FPolyArray->GetPoly(Index).LochIndex;
    // A ring without holes is returned as it is, not wrapped in a boundary.
    if (lochIndex <= 0) return exterior;
    ComPtr<IDispatch> object = ErzeugeGeometrieObjekt("GeoMedia.BoundaryGeometry");
    auto boundary = ole::QueryOrThrow<gmapi::DGMBoundaryGeometry>(
        object.get(),
        "Das Geometrieobjekt GeoMedia.BoundaryGeometry bietet die erwartete Schnittstelle nicht an");
    ole::OleCheck(boundary->putref_Exterior(exterior.get()));
    ComPtr<IDispatch> holes;
    ole::OleCheck(boundary->get_Holes(holes.out()));
    // A chain is at most as long as the store: a link back into it cannot loop for ever.
    int32_t h = lochIndex;
    int32_t position = 0;
    const int32_t count = FPolyArray->ArrayGr();
    while (true) {
        const int32_t hole = std::abs(h);
        if (hole < 1 || hole > count || position >= count)
            throw Exception("Die Lochkette des Rings " + std::to_string(Index) + " ist ungültig");
        // Holes are added at positions 1, 2, … in chain order, each built as a plain or composite
        // ring.
        FuegeGliedHinzu(holes.get(), BaueRing(hole).get(), ++position);
        h = FPolyArray->GetPoly(hole).LochIndex;
        if (h == cLetztesLoch || h >= 0) break;
    }
    return object;
}

// Rings with a negative LochIndex are holes: both the scan for the collection's end and the member
// loop skip them, because BaueRingMitLoechern adds them through their outer ring. Example: with
// DoCollection set, rings 1..4 with flags 5, 5, 5, 7 and ring 2 a hole, Index 1 gives last 3 and a
// collection of rings 1 and 3 at positions 1 and 2.
ComPtr<IDispatch> TComWriterPoly::Write(int32_t Index) {
    ErgaenzeVerweise();
    if (!FPolyArray || Index < 1 || Index > FPolyArray->ArrayGr()) return {};
    const int32_t flag = FPolyArray->GetPoly(Index).UserFlag;
    int32_t last = Index;
    for (int32_t j = Index + 1; j <= FPolyArray->ArrayGr(); ++j) {
        const TPolyArrayPoly ring = FPolyArray->GetPoly(j);
        if (ring.LochIndex < 0) continue;
        if (!FDoCollection || flag <= 0 || ring.UserFlag != flag) break;
        last = j;
    }
    if (last == Index) return BaueRingMitLoechern(Index);
    ComPtr<IDispatch> collection = ErzeugeGeometrieObjekt("GeoMedia.GeometryCollection");
    int32_t position = 0;
    for (int32_t j = Index; j <= last; ++j) {
        // Index itself is added whatever its LochIndex is; only the rings that follow it are
        // skipped as holes.
        if (j != Index && FPolyArray->GetPoly(j).LochIndex < 0) continue;
        FuegeGliedHinzu(collection.get(), BaueRingMitLoechern(j).get(), ++position);
    }
    return collection;
}

// With an oriented-point table attached, Index counts its entries, and each entry supplies a point
// index and a rotation. Otherwise Index counts the point store directly, and every point gets
// rotation 0. In both cases, following points that share a UserFlag of at least 1 become one
// collection.
ComPtr<IDispatch> TComWriterPoint::Write(int32_t Index) {
    ErgaenzeVerweise();
    if (FOrientedPointTab) {
        const int32_t count = FOrientedPointTab->NumItems();
        if (Index < 1 || Index > count) return {};
        const auto eintrag = [&](int32_t i) { return FOrientedPointTab->Item<TOrientedPointEintrag>(i); };
        const int32_t flag = eintrag(Index).UserFlag;
        int32_t last = Index;
        if (FDoCollection && flag >= 1)
            while (last < count && eintrag(last + 1).UserFlag == flag) ++last;
        const auto bau = [&](int32_t i) {
            const TOrientedPointEintrag e = eintrag(i);
            // An entry pointing outside the point store raises with its point index.
            if (!FPunktArray || e.PunktIndex < 1 || e.PunktIndex > FPunktArray->ArrayGr())
                throw Exception("Punkt " + std::to_string(e.PunktIndex) +
                                " liegt außerhalb des Punktspeichers");
            return BaueOrientiertenPunkt(FPunktArray->GetPunkt(e.PunktIndex), e.Rotation);
        };
        if (last == Index) return bau(Index);
        ComPtr<IDispatch> collection = ErzeugeGeometrieObjekt("GeoMedia.GeometryCollection");
        for (int32_t j = Index; j <= last; ++j)
            FuegeGliedHinzu(collection.get(), bau(j).get(), j - Index + 1);
        return collection;
    }
    if (!FPunktArray || Index < 1 || Index > FPunktArray->ArrayGr()) return {};
    const int32_t count = FPunktArray->ArrayGr();
    const int32_t flag = FPunktArray->GetPunkt(Index).UserFlag;
    int32_t last = Index;
    if (FDoCollection && flag >= 1)
        while (last < count && FPunktArray->GetPunkt(last + 1).UserFlag == flag) ++last;
    const auto bau = [&](int32_t i) { return BaueOrientiertenPunkt(FPunktArray->GetPunkt(i), 0.0); };
    if (last == Index) return bau(Index);
    ComPtr<IDispatch> collection = ErzeugeGeometrieObjekt("GeoMedia.GeometryCollection");
    for (int32_t j = Index; j <= last; ++j) FuegeGliedHinzu(collection.get(), bau(j).get(), j - Index + 1);
    return collection;
}

} // namespace qz
