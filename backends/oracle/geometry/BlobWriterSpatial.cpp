/*
 * Turns a GeoMedia blob into an SDO_GEOMETRY value and its side-column values. LiesBlob must run
 * first for each value: it takes the blob's bytes, reads them into the stores with the loader,
 * makes the structure writer when there is none or GeomType changed, attaches it to the stores and
 * turns the areas' rings. Write then lets that writer fill a copy of the row's geometry object and
 * sets the side columns. The cache variant instead passes the row's 32-bit key to the writer's own
 * UPDATE.
 */
#include "backends/oracle/geometry/BlobWriterSpatial.h"

#include "backends/oracle/geometry/BlobIndex.h"
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "foundation/blob/GeometrieSpalte.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "foundation/util/StrukturHeader.h"
#include "platform/ole/values/Variant.h"

#include <span>

namespace qz {

struct TBlobWriterSpatial::Stores : TGeometrieSpeicher {};

// The destructor and moves are defaulted here, where Stores is complete, because the header only
// declares it.
TBlobWriterSpatial::TBlobWriterSpatial() = default;
TBlobWriterSpatial::~TBlobWriterSpatial() = default;
TBlobWriterSpatial::TBlobWriterSpatial(TBlobWriterSpatial&&) noexcept = default;
TBlobWriterSpatial& TBlobWriterSpatial::operator=(TBlobWriterSpatial&&) noexcept = default;

// MitUpdate picks the writer that runs its own UPDATE, otherwise the one that fills a geometry
// object; AnySpatial and any type number not listed are refused.
std::unique_ptr<TSpatialWriterStruktur> TBlobWriterSpatial::NeuerWriter(bool MitUpdate) const {
    switch (GeomType) {
    case GDOGeometryType::Linear:
        if (MitUpdate) return std::make_unique<TSpatialWriterStrukturPolyline>();
        return std::make_unique<TStrukturToSpatialPolyline>();
    case GDOGeometryType::Areal:
        if (MitUpdate) return std::make_unique<TSpatialWriterStrukturPoly>();
        return std::make_unique<TStrukturToSpatialPoly>();
    case GDOGeometryType::AnySpatial: throw Exception(kSpatialAnyNichtUnterstuetzt);
    case GDOGeometryType::Coverage:
        if (MitUpdate) return std::make_unique<TSpatialWriterStrukturRaster>();
        return std::make_unique<TStrukturToSpatialRaster>();
    case GDOGeometryType::GraphicsText:
        if (MitUpdate) return std::make_unique<TSpatialWriterStrukturText>();
        return std::make_unique<TStrukturToSpatialText>();
    case GDOGeometryType::Point:
        if (MitUpdate) return std::make_unique<TSpatialWriterStrukturOrientedPoint>();
        return std::make_unique<TStrukturToSpatialOrientedPoint>();
    default: throw Exception(cGeomTypUnbekannt);
    }
}

void TBlobWriterSpatial::RichteWriterEin(bool MitUpdate, dac::DataSet*) {
    // Dropped first, so when NeuerWriter throws FWriter stays null and the next LiesBlob tries to
    // make one again.
    FWriter.reset();
    std::unique_ptr<TSpatialWriterStruktur> w = NeuerWriter(MitUpdate);
    w->SetSession(Session);
    w->SetFeatureName(TableName);
    w->SetKeyFieldName(KeyFieldName);
    w->SetGeomFieldName(GeomFieldName);
    w->SetSRID(SRID);
    w->SetWriteZ(WriteZ);
    w->SetWriteM(WriteM);
    w->SetAreaFieldName(GEOM_Area);
    w->SetLengthFieldName(GEOM_Length);
    // The own UPDATE sets no rotation column, and a text column only when the table has one.
    w->SetTextBlobFieldName("");
    w->SetRotationFieldName("");
    w->SetTextFieldName(GEOM_Text);
    FWriter = std::move(w);
    // LiesBlob compares this with GeomType to see when the writer must be remade.
    FWriterTyp = GeomType;
}

void TBlobWriterSpatial::CreateWriter(dac::DataSet* DataSet) {
    // Without a DataSet all eight names are cleared. The clearing lasts on this object, so a later
    // DataSet with those fields does not bring them back. GEOM_Raster_File is never cleared here.
    for (std::string* name : {&GEOM_Area, &GEOM_Length, &GEOM_Rotation, &GEOM_Text, &GEOM_XMin, &GEOM_YMin,
                              &GEOM_XMax, &GEOM_YMax})
        if (!DataSet || !DataSet->FindField(*name)) name->clear();
    RichteWriterEin(false, DataSet);
}

namespace {

// The bytes of a VT_ARRAY|VT_UI1 value (by reference too), read where they are: the stores
// copy what they keep.
bool BlobBytes(const VARIANT& v, std::string_view& out) {
    const SAFEARRAY* psa = nullptr;
    // A variant by reference is followed down to the value it points at.
    if (v.vt == (VT_ARRAY | VT_UI1))
        psa = v.parray;
    else if (v.vt == (VT_ARRAY | VT_UI1 | VT_BYREF) && v.pparray)
        psa = *v.pparray;
    else if (v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal)
        return BlobBytes(*v.pvarVal, out);
    else
        return false;
    out = {};
    // A byte array with no SAFEARRAY counts as an empty blob, not as a wrong type.
    if (!psa) return true;
    if (psa->cDims != 1 || psa->cbElements != 1) return false;
    // The length is the element count of the one dimension; the lower bound does not move the
    // start.
    out = std::string_view(static_cast<const char*>(psa->pvData), psa->rgsabound[0].cElements);
    return true;
}

} // namespace

void TBlobWriterSpatial::LiesBlob(const VARIANT& GeometryBlob, dac::DataSet* DataSet) {
    std::string_view bytes;
    // Refused before the stores are cleared, so the last value's stores stay as they were.
    if (!BlobBytes(GeometryBlob, bytes)) throw Exception(cKeinByteArray);
    if (FStores) {
        FStores->Clear();
    } else {
        FStores = std::make_unique<Stores>();
        FLoader = std::make_unique<TBlobLoaderStruktur>();
        // Loader and stores are made once; the loader's settings carry over to every later value.
        FLoader->Attach(*FStores);
        // Holes and lines included; exteriors checked for their turning direction.
        FLoader->SetCanHole(true);
        FLoader->SetCanLine(true);
        FLoader->SetCheckDrehung(true);
    }
    // Every part gets UserFlag 1, so the parts of a kind are written as one value.
    FLoader->LoadPGeomBuffer(bytes, 0, 1);
    // A writer that threw while being made is retried here, because FWriter was left null.
    if (!FWriter || FWriterTyp != GeomType) CreateWriter(DataSet);
    FWriter->Attach(*FStores);
    // The stores keep exteriors clockwise; the writer turns them back where it checks.
    TPolyArray& flaechen = FStores->PolyArray;
    // PolyArray is counted from 1, up to and including ArrayGr.
    for (int32_t i = 1; i <= flaechen.ArrayGr(); ++i) {
        const TPolyArrayPoly p = flaechen.GetPoly(i);
        flaechen.AendereDrehrichtung(p.Anfang, p.Ende, p.HatArc);
    }
}

void TBlobWriterSpatial::Write(dac::Field* GeomField, dac::DataSet* DataSet, const VARIANT& GeometryBlob) {
    LiesBlob(GeometryBlob, DataSet);
    std::shared_ptr<dac::ObjectValue> wert;
    // The writer fills a clone, so the field's own object is replaced only after WriteGeometry
    // returns; a null or missing field gives it no object to start from.
    if (GeomField && !GeomField->IsNull()) wert = GeomField->AsObject()->Clone();
    FWriter->WriteGeometry(wert, 1);
    if (GeomField) GeomField->SetAsObject(std::move(wert));
    // Side values come only after the geometry was written without an exception.
    if (DataSet) SchreibeSeitenwerte(*DataSet);
}

void TBlobWriterSpatial::Delete(int32_t) {}

namespace {

void Setze(dac::DataSet& ds, const std::string& name, const auto& setzen) {
    // An empty name means the column is not wanted; a name the DataSet has no field of is skipped
    // without an error.
    if (name.empty()) return;
    if (dac::Field* f = ds.FindField(name)) setzen(*f);
}

void SetzeZahl(dac::DataSet& ds, const std::string& name, double wert) {
    Setze(ds, name, [&](dac::Field& f) { f.SetAsFloat(wert); });
}

} // namespace

void TBlobWriterSpatial::SchreibeSeitenwerte(dac::DataSet& DataSet) {
    const TSpatialWriterStruktur& w = *FWriter;
    SetzeZahl(DataSet, GEOM_Area, w.GeomArea());
    SetzeZahl(DataSet, GEOM_Length, w.GeomLength());
    Setze(DataSet, GEOM_Text, [&](dac::Field& f) { f.SetAsString(w.Text()); });
    SetzeZahl(DataSet, GEOM_Rotation, w.Rotation());
    // The four bounds go together, keyed on GEOM_XMin alone.
    if (!GEOM_XMin.empty()) {
        double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
        w.GetXYBounds(xmin, ymin, xmax, ymax);
        SetzeZahl(DataSet, GEOM_XMin, xmin);
        SetzeZahl(DataSet, GEOM_YMin, ymin);
        SetzeZahl(DataSet, GEOM_XMax, xmax);
        SetzeZahl(DataSet, GEOM_YMax, ymax);
    }
    // Only the first raster entry is written, and only when a raster-file column is named.
    if (GEOM_Raster_File.empty() || FStores->RasterTab.NumItems() == 0) return;
    TRasterEintrag raster;
    std::string datei;
    FStores->RasterTab.GetItem(&raster, datei, 1);
    Setze(DataSet, GEOM_Raster_File, [&](dac::Field& f) { f.SetAsString(datei); });
    if (DoWorldFile && IstErlaubteBilddatei(datei))
        SchreibeWorldFile(datei, std::span<const double, 16>(raster.Matrix));
}

void TBlobWriterSpatial::ClearGeom(dac::DataSet& DataSet) {
    // GEOM_Raster_File is left as it is.
    for (const std::string* name : {&GEOM_Area, &GEOM_Length, &GEOM_XMin, &GEOM_YMin, &GEOM_XMax, &GEOM_YMax,
                                    &GEOM_Rotation, &GEOM_Text})
        Setze(DataSet, *name, [](dac::Field& f) { f.Clear(); });
}

// ---- TBlobWriterSpatialCache ----

void TBlobWriterSpatialCache::CreateWriter(dac::DataSet* DataSet) {
    // Unlike the base, side-column names are not checked against DataSet.
    RichteWriterEin(true, DataSet);
}

void TBlobWriterSpatialCache::Write(dac::Field*, dac::DataSet* DataSet, const VARIANT& GeometryBlob) {
    // The key is checked before the blob is read, so a missing or too large key leaves the stores
    // untouched.
    if (!DataSet) throw Exception(kKeinSchluessel);
    const dac::Field& schluessel = DataSet->FieldByName(KeyFieldName);
    if (schluessel.IsNull()) throw Exception(kKeinSchluessel);
    const std::optional<int32_t> key = GidAls32Bit(schluessel.AsLargeInt());
    if (!key) throw Exception(kSchluesselZuGross);
    LiesBlob(GeometryBlob, DataSet);
    FWriter->Write(1, *key, -1);
    // A row already posted takes no more values; its area and length went with the UPDATE.
    if (DataSet->State() == dac::DataSetState::Edit || DataSet->State() == dac::DataSetState::Insert)
        SchreibeSeitenwerte(*DataSet);
}

void TBlobWriterSpatialCache::Delete(int32_t) {}

} // namespace qz
