#include "backends/geopackage/geometry/GPGeometry.h"

#include "foundation/blob/GMGeometrie.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/rtl/AnsiStrings.h"

#include <cctype>
#include <optional>
#include <stdexcept>

namespace qz {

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

// Points 1.. of the run that shares point 1's UserFlag.
int32_t LaufEnde(const TPunktArray& punkte) {
    const int32_t flag = punkte.GetPunkt(1).UserFlag;
    int32_t last = 1;
    while (last < punkte.ArrayGr() && punkte.GetPunkt(last + 1).UserFlag == flag) ++last;
    return last;
}

template <class Punkt> void PunktLauf(GeometryBlobWriter& w, const TPunktArray& punkte, Punkt punkt) {
    const int32_t last = LaufEnde(punkte);
    if (last == 1) return punkt(w, punkte.GetPunkt(1));
    w.WriteType(BlobGeometryType::Collection);
    MemberList glieder(w);
    for (int32_t i = 1; i <= last; ++i) glieder.Add([&] { punkt(w, punkte.GetPunkt(i)); });
    glieder.End();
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

void LinienGruppeMitZ(GeometryBlobWriter& w, const TPolylineArray& Linien, int32_t Index) {
    const int32_t flag = Linien.GetLinie(Index).UserFlag;
    int32_t last = Index;
    while (last < Linien.ArrayGr() && Linien.GetLinie(last + 1).UserFlag == flag) ++last;
    if (last == Index) return LinieMitZ(w, Linien, Index);
    w.WriteType(BlobGeometryType::Collection);
    MemberList glieder(w);
    for (int32_t i = Index; i <= last; ++i) glieder.Add([&] { LinieMitZ(w, Linien, i); });
    glieder.End();
}

void RingMitZ(GeometryBlobWriter& w, const TPolyArray& Flaechen, const TPolyArrayPoly& Ring) {
    // WKB has no arcs; a ring with one came from elsewhere and keeps the shared form.
    if (Ring.HatArc)
        return CompositePolygonBlob(w, Ring.Anfang, Ring.Ende, Flaechen.PunktArray(), Flaechen.BogenTab(),
                                    Flaechen.PunktTab());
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

void FlaechenGruppeMitZ(GeometryBlobWriter& w, const TPolyArray& Flaechen, int32_t Index) {
    const int32_t flag = Flaechen.GetPoly(Index).UserFlag;
    int32_t aussen = 1;
    int32_t last = Index;
    for (int32_t i = Index + 1; i <= Flaechen.ArrayGr(); ++i) {
        const TPolyArrayPoly p = Flaechen.GetPoly(i);
        if (p.LochIndex >= 0) {
            if (p.UserFlag != flag) break;
            ++aussen;
        }
        last = i;
    }
    if (aussen == 1) return FlaecheMitZ(w, Flaechen, Index);
    w.WriteType(BlobGeometryType::Collection);
    MemberList glieder(w);
    for (int32_t i = Index; i <= last; ++i)
        if (Flaechen.GetPoly(i).LochIndex >= 0) glieder.Add([&] { FlaecheMitZ(w, Flaechen, i); });
    glieder.End();
}

} // namespace

void TGPGeometry::TextPunkte(GeometryBlobWriter& w, const dac::DataSet* Row) const {
    const dac::Field* text = Feld(Row, Spalte.GDO_Text);
    const dac::Field* rotation = Feld(Row, Spalte.GDO_Rotation);
    const dac::Field* format = Feld(Row, Spalte.GDO_Text_Format);
    const std::string t = text && !text->IsNull() ? text->AsString() : std::string();
    const double r = rotation && !rotation->IsNull() ? rotation->AsFloat() : 0.0;
    const uint32_t f = format && !format->IsNull() ? static_cast<uint32_t>(format->AsInteger()) : 0x00020000u;
    const auto byte = [f](int n) { return static_cast<uint8_t>(f >> (8 * n)); };
    PunktLauf(w, FStores->PunktArray, [&](GeometryBlobWriter& g, const TPunktArrayPunkt& p) {
        TextPointBlob(g, byte(0), byte(1), byte(2), t, byte(3), r, p.Rechts, p.Hoch);
    });
}

void TGPGeometry::OrientiertePunkte(GeometryBlobWriter& w, const dac::DataSet* Row) const {
    const dac::Field* o = Feld(Row, Spalte.GDO_Orientation);
    const double orientierung = o && !o->IsNull() ? o->AsFloat() : 0.0;
    PunktLauf(w, FStores->PunktArray, [&](GeometryBlobWriter& g, const TPunktArrayPunkt& p) {
        OrientedPointBlob(g, p.Rechts, p.Hoch, p.Z, orientierung);
    });
}

// The blob of the loaded value; nothing when the column's kind found nothing.
void TGPGeometry::SchreibeBlob(GeometryBlobWriter& w, const dac::DataSet* Row) const {
    const Stores& s = *FStores;
    const bool punkte = s.PunktArray.ArrayGr() > 0;
    int32_t last = 0;
    switch (Spalte.GeomType) {
    case GDOGeometryType::Linear:
        if (s.PolylineArray.ArrayGr() > 0) LinienGruppeMitZ(w, s.PolylineArray, 1);
        return;
    case GDOGeometryType::Areal:
        if (s.PolyArray.ArrayGr() > 0) FlaechenGruppeMitZ(w, s.PolyArray, 1);
        return;
    case GDOGeometryType::AnySpatial: {
        const bool orientiert = s.OrientedPointTab.NumItems() > 0;
        const bool linien = s.PolylineArray.ArrayGr() > 0;
        const bool flaechen = s.PolyArray.ArrayGr() > 0;
        // One kind is written as it is; several become the members of a collection.
        std::optional<MemberList> glieder;
        if (int(orientiert) + int(linien) + int(flaechen) > 1) {
            w.WriteType(BlobGeometryType::Collection);
            glieder.emplace(w);
        }
        const auto teil = [&](bool da, auto schreibe) {
            if (!da) return;
            if (glieder)
                glieder->Add(schreibe);
            else
                schreibe();
        };
        teil(orientiert, [&] { OrientedPointGruppeZuBlob(w, s.OrientedPointTab, s.PunktArray, 1, last); });
        teil(linien, [&] { LinienGruppeMitZ(w, s.PolylineArray, 1); });
        teil(flaechen, [&] { FlaechenGruppeMitZ(w, s.PolyArray, 1); });
        if (glieder) glieder->End();
        return;
    }
    case GDOGeometryType::GraphicsText:
        if (punkte) TextPunkte(w, Row);
        return;
    case GDOGeometryType::Point:
        if (!punkte) return;
        if (!Spalte.GDO_Orientation.empty()) return OrientiertePunkte(w, Row);
        PunktGruppeZuBlob(w, s.PunktArray, 1, last);
        return;
    default: return;
    }
}

std::string TGPGeometry::GPZuBlob(std::string_view Stored, const dac::DataSet* Row) {
    BereiteVor();
    if (!FGPLoader) {
        FGPLoader = std::make_unique<TGPLoaderStruktur>();
        FGPLoader->Attach(*FStores);
        FGPLoader->SetCanLine(true);
        FGPLoader->SetToleranzBogen(Spalte.ToleranzBogen);
    }
    FGPLoader->LoadPGeomBuffer(Stored, 0, 1);
    // The writer keeps its storage from value to value: the blob is built without
    // growing, and copied out once at its size.
    GeometryBlobWriter& w = FStores->Blob;
    w.Clear();
    SchreibeBlob(w, Row);
    return w.Bytes();
}

ole::Variant TGPGeometry::GPFieldToGMVariant(const dac::Field& GeomField) {
    if (GeomField.IsNull()) return {};
    // The stored bytes are read where the row holds them.
    const dac::CellView stored = GeomField.View();
    const bool bytes = stored.type == dac::DbValue::Type::Bytes || stored.type == dac::DbValue::Type::Text;
    const std::string blob =
        bytes ? GPZuBlob(stored.s, &GeomField.Owner()) : GPZuBlob(GeomField.AsBytes(), &GeomField.Owner());
    if (blob.empty()) return {};
    return ole::Variant::FromBytes(blob.data(), blob.size());
}

// ---- writing ----

void TGPGeometry::WaehleWriter() {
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
        if (int(linien) + int(flaechen) + int(punkte) > 1) throw Exception(cGPGemischteGeometrie);
        art = linien ? Art::Linien : flaechen ? Art::Flaechen : Art::Punkte;
        break;
    default: throw Exception(cGeomTypUnbekannt);
    }
    // The stores hold nothing but what this kind writes; anything else would be lost.
    const bool passt = art == Art::Punkte   ? !linien && !flaechen
                       : art == Art::Linien ? !flaechen && !punkte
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
    w.SetWriteZ(Spalte.WriteZ);
    w.SetWriteM(Spalte.WriteM);
    w.SetMulti(rtl::UpperCase(GeometryTypeName).starts_with("MULTI"));
    w.Attach(*FStores);
}

void TGPGeometry::SchreibeSeitenwerte(dac::DataSet& Row) const {
    const Stores& s = *FStores;
    const auto spalte = [&Row](const std::string& name) {
        return name.empty() ? nullptr : Row.FindField(name);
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
        if (name->empty()) continue;
        dac::Field& f = Row.FieldByName(*name);
        if (w.Leer())
            f.Clear();
        else
            f.SetAsFloat(wert);
    }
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
    WaehleWriter();
    FWriter->WriteGeometry(1);
    if (Row) SchreibeSeitenwerte(*Row);
    return FWriter->GetBufAsString();
}

std::string TGPGeometry::GMVariantToGPField(const VARIANT& Geometry, dac::DataSet& OutDataSet) {
    if (Geometry.vt == VT_NULL || Geometry.vt == VT_EMPTY) {
        for (const std::string* name :
             {&Spalte.GDO_Orientation, &Spalte.GDO_Text, &Spalte.GDO_Rotation, &Spalte.GDO_Text_Format,
              &Spalte.GEOM_XMin, &Spalte.GEOM_YMin, &Spalte.GEOM_XMax, &Spalte.GEOM_YMax})
            if (dac::Field* f = name->empty() ? nullptr : OutDataSet.FindField(*name)) f->Clear();
        return {};
    }
    std::string blob;
    if (!ole::VariantToBytes(Geometry, blob)) throw Exception(cKeinByteArray);
    return BlobZuGP(blob, &OutDataSet);
}

} // namespace qz
