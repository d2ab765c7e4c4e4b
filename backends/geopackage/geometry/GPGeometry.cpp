#include "backends/geopackage/geometry/GPGeometry.h"

#include "backends/geopackage/geometry/GPMeasureMemory.h"
#include "foundation/io/GMGeometrie.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/AnsiStrings.h"

#include <cctype>
#include <initializer_list>
#include <new>
#include <optional>
#include <stdexcept>

namespace qz {

namespace GPSpaltenTyp {

std::string Basis(std::string_view TypeName) {
    std::string name = rtl::UpperCase(std::string(TypeName));
    for (const char* zusatz : {"ZM", "Z", "M"}) {
        if (name.ends_with(zusatz)) {
            name.resize(name.size() - std::string_view(zusatz).size());
            break;
        }
    }
    return name;
}

bool NimmtKurven(std::string_view Basis) {
    return Basis.empty() || !(Basis == "POINT" || Basis == "LINESTRING" || Basis == "POLYGON" ||
                              Basis == "MULTIPOINT" || Basis == "MULTILINESTRING" || Basis == "MULTIPOLYGON");
}

bool NimmtArt(std::string_view Basis, int32_t Art) {
    using namespace GliedArt;
    const auto eine = [Art](std::initializer_list<int32_t> arten) {
        for (int32_t a : arten)
            if (a == Art) return true;
        return false;
    };
    if (Basis == "POINT") return eine({Point});
    if (Basis == "LINESTRING") return eine({LineString});
    if (Basis == "POLYGON") return eine({Polygon});
    if (Basis == "MULTIPOINT") return eine({MultiPoint});
    if (Basis == "MULTILINESTRING") return eine({MultiLineString});
    if (Basis == "MULTIPOLYGON") return eine({MultiPolygon});
    if (Basis == "GEOMETRYCOLLECTION")
        return eine(
            {GeometryCollection, MultiPoint, MultiLineString, MultiPolygon, MultiCurve, MultiSurface});
    if (Basis == "CIRCULARSTRING") return eine({CircularString});
    if (Basis == "COMPOUNDCURVE") return eine({CompoundCurve});
    if (Basis == "CURVEPOLYGON") return eine({CurvePolygon, Polygon});
    if (Basis == "MULTICURVE") return eine({MultiCurve, MultiLineString});
    if (Basis == "MULTISURFACE") return eine({MultiSurface, MultiPolygon});
    if (Basis == "CURVE") return eine({LineString, CircularString, CompoundCurve});
    if (Basis == "SURFACE") return eine({Polygon, CurvePolygon});
    return true;
}

const char* ArtName(int32_t Art) {
    static constexpr const char* kNamen[] = {
        "GEOMETRY",        "POINT",        "LINESTRING",         "POLYGON",        "MULTIPOINT",
        "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "CIRCULARSTRING", "COMPOUNDCURVE",
        "CURVEPOLYGON",    "MULTICURVE",   "MULTISURFACE"};
    return Art >= 0 && Art <= GliedArt::MultiSurface ? kNamen[Art] : kNamen[0];
}

int32_t Art(std::string_view Basis) {
    for (int32_t art = GliedArt::Point; art <= GliedArt::MultiSurface; ++art)
        if (Basis == ArtName(art)) return art;
    if (Basis == "CURVE") return GPSpaltenArt::Curve;
    if (Basis == "SURFACE") return GPSpaltenArt::Surface;
    return GPSpaltenArt::Geometry;
}

} // namespace GPSpaltenTyp

// The stores, plus one blob writer kept across values so its buffer is reused.
struct TGPGeometry::Stores : TGeometrieSpeicher {
    GeometryBlobWriter Blob;
};

TGPGeometry::TGPGeometry() = default;
TGPGeometry::~TGPGeometry() = default;
TGPGeometry::TGPGeometry(TGPGeometry&&) noexcept = default;
TGPGeometry& TGPGeometry::operator=(TGPGeometry&&) noexcept = default;

void TGPGeometry::BereiteVor() {
    if (FStores)
        FStores->Clear();
    else
        FStores = std::make_unique<Stores>();
}

// ---- reading ----

namespace {

const dac::Field* Feld(const dac::DataSet* Row, const std::string& name) {
    return Row && !name.empty() ? Row->FindField(name) : nullptr;
}

// Lines and areas carry their vertices' Z into the blob: a column with Z would
// otherwise write back 0 for every height it read. (The shared builders give 0.0.)
void VertexListeMitZ(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray* PunktArray,
                     const TArray& PunktTab) {
    if (!PunktArray) return PunktListeBlob(w, First, Last, PunktArray, PunktTab);
    if (Last < First) return w.WriteInt32(0);
    if (PunktTab.ElementSize() != static_cast<int32_t>(sizeof(TPunktTabEintrag)))
        throw std::logic_error("TArray: record type does not match the element size");
    const auto punkte = PunktArray->DatenArray().AlleSaetze<TPunktArrayPunkt>();
    const auto tab = PunktTab.Bereich<TPunktTabEintrag>(First, Last);
    PunktListeBlob(w, tab.size(), [&](std::size_t i) {
        const TPunktArrayPunkt& p = punkte[tab[i].PunktIndex];
        return XYZ{p.Rechts, p.Hoch, p.Z};
    });
}

void LinieMitZ(GeometryBlobWriter& w, const TPolylineArray& Linien, int32_t Index) {
    const TPolylineArrayLinie l = Linien.GetLinie(Index);
    w.WriteType(BlobGeometryType::Polyline);
    VertexListeMitZ(w, l.Anfang, l.Ende, Linien.PunktArray(), Linien.PunktTab());
}

// The arc that starts at vertex First and ends at vertex Last, its ends with their heights.
void BogenMitZ(GeometryBlobWriter& w, int32_t First, int32_t Last, const TPunktArray& Punkte,
               const TArray& BogenTab, const TArray& PunktTab) {
    const auto punkt = [&](int32_t k) {
        const TPunktArrayPunkt p = Punkte.GetPunkt(PunktTab.Item<TPunktTabEintrag>(k).PunktIndex);
        return XYZ{p.Rechts, p.Hoch, p.Z};
    };
    const int32_t bogenIndex = PunktTab.Item<TPunktTabEintrag>(First).BogenIndex;
    const TBogenEintrag bogen = BogenTab.Item<TBogenEintrag>(std::abs(bogenIndex));
    // A part running along the arc backwards turns the other way round the centre.
    const int richtung = bogenIndex < 0 ? -bogen.Richtung : bogen.Richtung;
    ArcBlob(w, punkt(First), punkt(Last), static_cast<double>(richtung),
            bogen.GreaterThanPi ? bogen.Radius : -bogen.Radius);
}

// A composite (polyline or polygon) of the vertices First..Last: each run of straight
// lines a polyline, each arc an arc, heights kept.
void KompositMitZ(GeometryBlobWriter& w, BlobGeometryType Typ, int32_t First, int32_t Last,
                  const TPunktArray& Punkte, const TArray* BogenTab, const TArray& PunktTab) {
    const auto bogenIndex = [&](int32_t k) {
        return BogenTab ? PunktTab.Item<TPunktTabEintrag>(k).BogenIndex : 0;
    };
    w.WriteType(Typ);
    MemberList glieder(w);
    for (int32_t k = First; k < Last;) {
        const int32_t b = bogenIndex(k);
        int32_t e = k + 1;
        while (e < Last && bogenIndex(e) == b) ++e;
        glieder.Add([&] {
            if (b != 0) return BogenMitZ(w, k, e, Punkte, *BogenTab, PunktTab);
            w.WriteType(BlobGeometryType::Polyline);
            VertexListeMitZ(w, k, e, &Punkte, PunktTab);
        });
        k = e;
    }
    glieder.End();
}

// A curve: one arc alone an arc, any other a composite polyline (a compound curve stays
// one even of a single run of straight lines).
void KurveMitZ(GeometryBlobWriter& w, const TPolylineArray& Linien, int32_t Index, int32_t Art) {
    const TPolylineArrayLinie l = Linien.GetLinie(Index);
    const TArray& tab = Linien.PunktTab();
    const TArray* boegen = Linien.BogenTab();
    if (!Linien.PunktArray()) return LinieMitZ(w, Linien, Index);
    if (Art == GliedArt::CircularString && boegen && l.Anfang < l.Ende) {
        const int32_t b = tab.Item<TPunktTabEintrag>(l.Anfang).BogenIndex;
        int32_t e = l.Anfang + 1;
        while (e < l.Ende && tab.Item<TPunktTabEintrag>(e).BogenIndex == b) ++e;
        if (b != 0 && e == l.Ende) return BogenMitZ(w, l.Anfang, l.Ende, *Linien.PunktArray(), *boegen, tab);
    }
    KompositMitZ(w, BlobGeometryType::CompositePolyline, l.Anfang, l.Ende, *Linien.PunktArray(), boegen, tab);
}

void RingMitZ(GeometryBlobWriter& w, const TPolyArray& Flaechen, const TPolyArrayPoly& Ring) {
    if (Ring.HatArc && Flaechen.PunktArray())
        return KompositMitZ(w, BlobGeometryType::CompositePolygon, Ring.Anfang, Ring.Ende,
                            *Flaechen.PunktArray(), Flaechen.BogenTab(), Flaechen.PunktTab());
    w.WriteType(BlobGeometryType::Polygon);
    VertexListeMitZ(w, Ring.Anfang, Ring.Ende, Flaechen.PunktArray(), Flaechen.PunktTab());
}

void FlaecheMitZ(GeometryBlobWriter& w, const TPolyArray& Flaechen, int32_t Index) {
    const TPolyArrayPoly poly = Flaechen.GetPoly(Index);
    if (poly.LochIndex <= 0) return RingMitZ(w, Flaechen, poly);
    w.WriteType(BlobGeometryType::Boundary);
    WriteBoundaryMembers(
        w, [&] { RingMitZ(w, Flaechen, poly); },
        [&](MemberList& loecher) {
            FuerLochKette(Flaechen, Index, [&](int32_t loch) {
                loecher.Add([&] { RingMitZ(w, Flaechen, Flaechen.GetPoly(loch)); });
            });
        });
}

// Structure entry Glied as a blob, members in place; the entry after it and its members.
// Punkt(w, point) writes a point.
template <class PunktBlob>
int32_t GliedBlob(GeometryBlobWriter& w, const TGeometrieSpeicher& s, int32_t Glied, const PunktBlob& Punkt) {
    const TGliedEintrag g = s.GliedTab.Bereich<TGliedEintrag>(Glied, Glied)[0];
    if (GliedArt::IstSammlung(g.Art)) {
        w.WriteType(BlobGeometryType::Collection);
        MemberList glieder(w);
        int32_t naechstes = Glied + 1;
        for (int32_t i = 0; i < g.Anzahl; ++i)
            glieder.Add([&] { naechstes = GliedBlob(w, s, naechstes, Punkt); });
        glieder.End();
        return naechstes;
    }
    switch (g.Art) {
    case GliedArt::Point: Punkt(w, s.PunktArray.GetPunkt(g.Index)); break;
    case GliedArt::LineString: LinieMitZ(w, s.PolylineArray, g.Index); break;
    case GliedArt::CircularString:
    case GliedArt::CompoundCurve: KurveMitZ(w, s.PolylineArray, g.Index, g.Art); break;
    case GliedArt::Polygon:
    case GliedArt::CurvePolygon: FlaecheMitZ(w, s.PolyArray, g.Index); break;
    default: break;
    }
    return Glied + 1;
}

} // namespace

// The blob of the value as it is stored, whatever kind the column declares: a point in an
// area column is a point, never an empty area. The column decides only how a point is
// given: a text point with the row's text in a text column, an oriented point with the
// row's orientation in a point column that has one, an oriented point in an any-spatial
// column. No blob for an empty value, and none in a raster column or one of no kind.
void TGPGeometry::SchreibeBlob(GeometryBlobWriter& w, const dac::DataSet* Row) const {
    const Stores& s = *FStores;
    namespace T = GDOGeometryType;
    const int32_t typ = Spalte.GeomType;
    if (typ != T::Linear && typ != T::Areal && typ != T::AnySpatial && typ != T::GraphicsText &&
        typ != T::Point)
        return;
    if (FGeleseneArt == 0) return;
    if (typ == T::GraphicsText) {
        const dac::Field* text = Feld(Row, Spalte.GDO_Text);
        const dac::Field* rotation = Feld(Row, Spalte.GDO_Rotation);
        const dac::Field* format = Feld(Row, Spalte.GDO_Text_Format);
        const std::string t = text && !text->IsNull() ? text->AsString() : std::string();
        const double r = rotation && !rotation->IsNull() ? rotation->AsFloat() : 0.0;
        const uint32_t f =
            format && !format->IsNull() ? static_cast<uint32_t>(format->AsInteger()) : 0x00020000u;
        const auto byte = [f](int n) { return static_cast<uint8_t>(f >> (8 * n)); };
        GliedBlob(w, s, 1, [&](GeometryBlobWriter& g, const TPunktArrayPunkt& p) {
            TextPointBlob(g, byte(0), byte(1), byte(2), t, byte(3), r, p.Rechts, p.Hoch);
        });
        return;
    }
    const bool orientiert = typ == T::AnySpatial || (typ == T::Point && !Spalte.GDO_Orientation.empty());
    double orientierung = 0.0;
    if (typ == T::Point) {
        const dac::Field* o = Feld(Row, Spalte.GDO_Orientation);
        orientierung = o && !o->IsNull() ? o->AsFloat() : 0.0;
    }
    GliedBlob(w, s, 1, [&](GeometryBlobWriter& g, const TPunktArrayPunkt& p) {
        if (orientiert)
            OrientedPointBlob(g, p.Rechts, p.Hoch, p.Z, orientierung);
        else
            PointBlob(g, p.Rechts, p.Hoch, p.Z);
    });
}

namespace {

// The type word of the well-known binary after a stored value's header; not Known where the
// bytes hold none (a header marked empty and nothing after it). The header was checked. Its
// byte order is read as the loaders read it, any byte but 0 little-endian: the empty value's
// kind is the one they read.
TWKBTypeWord WKBTypOf(std::string_view Stored) {
    const auto flags = static_cast<uint8_t>(Stored[3]);
    const std::size_t at =
        8 + 8 * static_cast<std::size_t>(GPEnvelopeDoubles((flags & GPFlag::EnvelopeMaske) >> 1));
    if (Stored.size() < at + 5) return {};
    const bool little = Stored[at] != 0;
    uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(static_cast<uint8_t>(Stored[at + 1 + i])) << (8 * (little ? i : 3 - i));
    return DecodeWKBTypeWord(word);
}

bool GibtBlobs(int32_t GeomType) {
    namespace T = GDOGeometryType;
    return GeomType == T::Linear || GeomType == T::Areal || GeomType == T::AnySpatial ||
           GeomType == T::GraphicsText || GeomType == T::Point;
}

} // namespace

// GDAL and the standard keep an empty geometry of each kind, and a copy must not make it NULL:
// the blob of a value without a vertex is the empty geometry of its kind where a blob holds
// one (a polyline or a polygon without vertices), else an empty collection (a point's blob
// always has a coordinate; a multi-geometry's members are a collection's).
void TGPGeometry::LeererBlob(GeometryBlobWriter& w, std::string_view Stored) {
    const TWKBTypeWord typ = WKBTypOf(Stored);
    const int32_t art = typ.Known ? typ.Kind : 0;
    FGeleseneArt = art;
    FGelesenMitZ = typ.Known ? typ.Z : Spalte.WriteZ;
    FGelesenMitM = typ.Known ? typ.M : Spalte.WriteM;
    FGelesenLeer = true;
    using namespace GliedArt;
    if (IstLinie(art) || art == MultiLineString || art == MultiCurve) {
        w.WriteType(BlobGeometryType::Polyline);
        w.WriteInt32(0);
    } else if (IstFlaeche(art) || art == MultiPolygon || art == MultiSurface) {
        w.WriteType(BlobGeometryType::Polygon);
        w.WriteInt32(0);
    } else {
        w.WriteType(BlobGeometryType::Collection);
        w.WriteInt32(0);
    }
}

bool TGPGeometry::InOnePass(std::string_view Stored) {
    namespace T = GDOGeometryType;
    // Text points and oriented points take their text or orientation from the row; a column
    // of no kind gives no blob, but the stores still refuse what they cannot read.
    const int32_t typ = Spalte.GeomType;
    const bool spalteOhneSeiten = typ == T::Linear || typ == T::Areal || typ == T::AnySpatial ||
                                  (typ == T::Point && Spalte.GDO_Orientation.empty());
    FInOnePass = spalteOhneSeiten && FPlain.Read(Stored, typ == T::AnySpatial);
    if (!FInOnePass) return false;
    // A value without a vertex: the blob of its kind's empty geometry.
    FGelesenLeer = FPlain.Size() == 0;
    if (FGelesenLeer) {
        FLeerBlob.Clear();
        LeererBlob(FLeerBlob, Stored);
        return true;
    }
    FGeleseneArt = FPlain.Kind();
    FGelesenMitZ = FPlain.HasZ();
    FGelesenMitM = false;
    return true;
}

std::string TGPGeometry::GPZuBlob(std::string_view Stored, const dac::DataSet* Row) {
    if (!InOnePass(Stored)) return std::string(ThroughStores(Stored, Row));
    if (FGelesenLeer) return FLeerBlob.Bytes();
    std::string blob(FPlain.Size(), '\0');
    FPlain.Write(reinterpret_cast<uint8_t*>(blob.data()));
    return blob;
}

std::string TGPGeometry::GPToBlobThroughStores(std::string_view Stored, const dac::DataSet* Row) {
    FInOnePass = false;
    return std::string(ThroughStores(Stored, Row));
}

std::string_view TGPGeometry::ThroughStores(std::string_view Stored, const dac::DataSet* Row) {
    BereiteVor();
    if (!FGPLoader) {
        FGPLoader = std::make_unique<TGPLoaderStruktur>();
        FGPLoader->Attach(*FStores);
        FGPLoader->SetCanLine(true);
        FGPLoader->SetToleranzBogen(Spalte.ToleranzBogen);
    }
    FGeleseneArt = 0;
    FGelesenMitZ = false;
    FGelesenMitM = false;
    FGelesenLeer = false;
    FGPLoader->LoadPGeomBuffer(Stored, 0, 1);
    FGelesenMitZ = FGPLoader->WertHatZ();
    FGelesenMitM = FGPLoader->WertHatM();
    // The blob carries no M: the value's M waits for a write of the same shape.
    if (FGelesenMitM) TGPMeasureMemory::Process().Remember(*FStores, FGelesenMitZ);
    if (StrukturHatTeil(FStores->GliedTab))
        FGeleseneArt = FStores->GliedTab.Bereich<TGliedEintrag>(1, 1)[0].Art;
    // The writer keeps its storage from value to value: the blob is built without growing.
    GeometryBlobWriter& w = FStores->Blob;
    w.Clear();
    if (FStores->PunktArray.ArrayGr() == 0 && GibtBlobs(Spalte.GeomType))
        LeererBlob(w, Stored);
    else
        SchreibeBlob(w, Row);
    return w.Bytes();
}

int32_t TGPGeometry::GeschriebeneArt() const {
    return FWriter && !FWriter->Leer() ? FWriter->GeschriebeneArt() : 0;
}

ole::Variant TGPGeometry::GPFieldToGMVariant(const dac::Field& GeomField) {
    return GPFieldToGMVariant(GeomField, GeomField.View());
}

ole::Variant TGPGeometry::GPFieldToGMVariant(const dac::Field& GeomField, const dac::CellView& Stored) {
    if (Stored.type == dac::DbValue::Type::Null) return {};
    // The stored bytes are read where the row holds them.
    const bool bytes = Stored.type == dac::DbValue::Type::Bytes || Stored.type == dac::DbValue::Type::Text;
    std::string anders;
    if (!bytes) anders = GeomField.AsBytes();
    const std::string_view stored = bytes ? std::string_view(Stored.s) : std::string_view(anders);
    if (InOnePass(stored)) {
        if (FGelesenLeer) return ole::Variant::FromBytes(FLeerBlob.Bytes().data(), FLeerBlob.Size());
        // The blob is written once, into the array the Variant hands over.
        SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(FPlain.Size()));
        if (!psa) throw std::bad_alloc();
        FPlain.Write(static_cast<uint8_t*>(psa->pvData));
        VARIANT v;
        v.vt = VT_ARRAY | VT_UI1;
        v.parray = psa;
        return ole::Variant::Attach(v);
    }
    // The blob goes from the writer's storage straight into the Variant: one copy.
    const std::string_view blob = ThroughStores(stored, &GeomField.Owner());
    if (blob.empty()) return {};
    return ole::Variant::FromBytes(blob.data(), blob.size());
}

// ---- writing ----

void TGPGeometry::WaehleWriter(bool MitM, bool MitZ) {
    const Stores& s = *FStores;
    const bool linien = s.PolylineArray.ArrayGr() > 0;
    const bool flaechen = s.PolyArray.ArrayGr() > 0;
    const bool punkte = s.OrientedPointTab.NumItems() > 0 || s.TextTab.NumItems() > 0;
    Art art;
    switch (Spalte.GeomType) {
    case GDOGeometryType::Linear: art = Art::Linien; break;
    case GDOGeometryType::Areal: art = Art::Flaechen; break;
    case GDOGeometryType::GraphicsText:
    case GDOGeometryType::Point: art = Art::Punkte; break;
    case GDOGeometryType::Coverage: throw Exception(cRasterNichtUnterstuetzt);
    case GDOGeometryType::AnySpatial:
        // Kinds mixed make a collection, which any writer writes from the structure.
        art = linien && !flaechen && !punkte   ? Art::Linien
              : flaechen && !punkte && !linien ? Art::Flaechen
                                               : Art::Punkte;
        break;
    default: throw Exception(cGeomTypUnbekannt);
    }
    // The stores hold nothing but what this kind writes; anything else would be lost.
    const bool passt = Spalte.GeomType == GDOGeometryType::AnySpatial ? true
                       : art == Art::Punkte                           ? !linien && !flaechen
                       : art == Art::Linien                           ? !flaechen && !punkte
                                                                      : !linien && !punkte;
    if (!passt) throw Exception(cGeometriePasstNicht);

    // One writer per kind, kept with its buffer: values of mixed kinds in a row then
    // cost no new writer and no new buffer each.
    std::unique_ptr<TStrukturToGP>& writer = FGPWriter[static_cast<std::size_t>(art)];
    if (!writer) {
        switch (art) {
        case Art::Punkte: writer = std::make_unique<TStrukturToGPPoint>(); break;
        case Art::Linien: writer = std::make_unique<TStrukturToGPPolyline>(); break;
        case Art::Flaechen: writer = std::make_unique<TStrukturToGPPolygon>(); break;
        }
    }
    FWriter = writer.get();
    TStrukturToGP& w = *FWriter;
    w.SetSRID(Spalte.SRID);
    bool hoehe = false;
    if (ZOptional && !Spalte.WriteZ)
        for (int32_t i = 1; i <= s.PunktArray.ArrayGr() && !hoehe; ++i)
            hoehe = s.PunktArray.GetPunkt(i).Z != 0.0;
    w.SetWriteZ(Spalte.WriteZ || hoehe || (ZOptional && MitZ));
    w.SetWriteM(Spalte.WriteM || (MOptional && MitM));
    const std::string& basis = Basis();
    w.SetSpaltenArt(GPSpaltenTyp::Art(basis));
    w.SetBogenAufl(!GPSpaltenTyp::NimmtKurven(basis));
    w.Attach(*FStores);
}

void TGPGeometry::SchreibeSeitenwerte(dac::DataSet& Row) const {
    const Stores& s = *FStores;
    // A side column SQLite computes (a generated column) takes no value.
    const auto spalte = [&Row](const std::string& name) {
        dac::Field* f = name.empty() ? nullptr : Row.FindField(name);
        return f && !f->ReadOnly() ? f : nullptr;
    };
    // Side values belong to this value only: a polygon keeps no orientation of a point before it.
    if (dac::Field* f = spalte(Spalte.GDO_Orientation)) {
        if (s.OrientedPointTab.NumItems() > 0)
            f->SetAsFloat(s.OrientedPointTab.Item<TOrientedPointEintrag>(1).Rotation);
        else
            f->Clear();
    }
    TTextEintrag t;
    std::string text;
    const bool mitText = s.TextTab.NumItems() > 0;
    if (mitText) s.TextTab.GetItem(&t, text, 1);
    if (dac::Field* f = spalte(Spalte.GDO_Text)) mitText ? f->SetAsString(text) : f->Clear();
    if (dac::Field* f = spalte(Spalte.GDO_Rotation)) mitText ? f->SetAsFloat(t.Rotation) : f->Clear();
    if (dac::Field* f = spalte(Spalte.GDO_Text_Format))
        mitText ? f->SetAsInteger(PackeTextFormat(t.Format[0], t.Format[1], t.Format[2], t.Format[3]))
                : f->Clear();
    const TStrukturToGP& w = *FWriter;
    const std::pair<const std::string*, double> grenzen[] = {{&Spalte.GEOM_XMin, w.XminE()},
                                                             {&Spalte.GEOM_YMin, w.YminE()},
                                                             {&Spalte.GEOM_XMax, w.XmaxE()},
                                                             {&Spalte.GEOM_YMax, w.YmaxE()}};
    for (const auto& [name, wert] : grenzen) {
        dac::Field* f = spalte(*name);
        if (!f) continue;
        if (w.Leer())
            f->Clear();
        else
            f->SetAsFloat(wert);
    }
}

namespace {

// The kind an empty value of kind Art (0: none known) is stored as in a column declared Basis
// (of GDO type GeomType): as a value of that kind with vertices would be where the column holds
// it, else as the column's own kind, which every empty value fits. A column the catalogue does
// not declare is of its GDO type's kind.
int32_t LeereArt(std::string_view Basis, int32_t GeomType, int32_t Art) {
    namespace T = GDOGeometryType;
    if (GPSpaltenTyp::Art(Basis) == GPSpaltenArt::Geometry && GeomType != T::AnySpatial)
        Basis = GeomType == T::Linear ? "LINESTRING" : GeomType == T::Areal ? "POLYGON" : "POINT";
    const int32_t spalte = GPSpaltenTyp::Art(Basis);
    if (spalte == GPSpaltenArt::Geometry) return Art != 0 ? Art : GliedArt::GeometryCollection;
    const int32_t ziel = Art != 0 ? GPZielArt(spalte, Art) : 0;
    if (ziel != 0 && ziel != GPSpaltenArt::Curve && ziel != GPSpaltenArt::Surface &&
        GPSpaltenTyp::NimmtArt(Basis, ziel))
        return ziel;
    return spalte == GPSpaltenArt::Curve     ? GliedArt::LineString
           : spalte == GPSpaltenArt::Surface ? GliedArt::Polygon
                                             : spalte;
}

} // namespace

const std::string& TGPGeometry::Basis() {
    if (!FBasisGenommen || FTypName != GeometryTypeName) {
        FBasisGenommen = true;
        FTypName = GeometryTypeName;
        FBasis = GPSpaltenTyp::Basis(GeometryTypeName);
    }
    return FBasis;
}

// A value without a vertex (a polyline or polygon without one, an empty collection), as the
// standard stores an empty geometry: marked empty in the header, without an envelope.
std::string TGPGeometry::LeerZuGP(dac::DataSet* Row) {
    namespace T = GDOGeometryType;
    if (Spalte.GeomType == T::Coverage) throw Exception(cRasterNichtUnterstuetzt);
    if (!GibtBlobs(Spalte.GeomType)) throw Exception(cGeomTypUnbekannt);
    const TArray& glieder = FStores->GliedTab;
    const int32_t art = glieder.NumItems() > 0 ? glieder.Bereich<TGliedEintrag>(1, 1)[0].Art : 0;
    std::unique_ptr<TStrukturToGP>& writer = FGPWriter[static_cast<std::size_t>(Art::Punkte)];
    if (!writer) writer = std::make_unique<TStrukturToGPPoint>();
    FWriter = writer.get();
    FWriter->SetSRID(Spalte.SRID);
    FWriter->SetWriteZ(Spalte.WriteZ);
    FWriter->SetWriteM(Spalte.WriteM);
    FWriter->WriteLeer(LeereArt(Basis(), Spalte.GeomType, art));
    if (Row) SchreibeSeitenwerte(*Row);
    return FWriter->GetBufAsString();
}

std::string TGPGeometry::BlobZuGP(std::string_view Blob, dac::DataSet* Row) {
    BereiteVor();
    if (!FBlobLoader) {
        FBlobLoader = std::make_unique<TBlobLoaderStruktur>();
        FBlobLoader->Attach(*FStores);
        FBlobLoader->SetCanLine(true);
        FBlobLoader->SetToleranzBogen(Spalte.ToleranzBogen);
    }
    FBlobLoader->LoadPGeomBuffer(Blob, 0, 1);
    if (FStores->PunktArray.ArrayGr() == 0) return LeerZuGP(Row);
    // A value of exactly the shape of one read with M gets that M back (and, where Z is
    // optional, its Z even at height 0); any other keeps the M the blob gives, 0.
    bool mitM = false, mitZ = false;
    if (Spalte.WriteM || MOptional) mitM = TGPMeasureMemory::Process().GiveBack(*FStores, mitZ);
    WaehleWriter(mitM, mitZ);
    FWriter->WriteGeometry(1);
    if (Row) SchreibeSeitenwerte(*Row);
    return FWriter->GetBufAsString();
}

std::string TGPGeometry::GMVariantToGPField(const VARIANT& Geometry, dac::DataSet& OutDataSet) {
    if (Geometry.vt == VT_NULL || Geometry.vt == VT_EMPTY) {
        for (const std::string* name :
             {&Spalte.GDO_Orientation, &Spalte.GDO_Text, &Spalte.GDO_Rotation, &Spalte.GDO_Text_Format,
              &Spalte.GEOM_XMin, &Spalte.GEOM_YMin, &Spalte.GEOM_XMax, &Spalte.GEOM_YMax})
            if (dac::Field* f = name->empty() ? nullptr : OutDataSet.FindField(*name); f && !f->ReadOnly())
                f->Clear();
        return {};
    }
    std::string blob;
    if (!ole::VariantToBytes(Geometry, blob)) throw Exception(cKeinByteArray);
    return BlobZuGP(blob, &OutDataSet);
}

} // namespace qz
