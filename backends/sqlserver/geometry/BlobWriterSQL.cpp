/*
 * Turns a GeoMedia blob Variant into a SQL Server geometry field value and fills the side columns
 * of the same row. Write loads the blob into the shared stores through the loader, picks or reuses
 * the writer for the column's geometry type and stores its bytes. It then sets area, length,
 * bounds, orientation, text and raster columns from the writer and the stores. A Null or Empty
 * value clears the geometry field and every named side column. Any side column whose name in
 * Spalte is empty is left untouched.
 */
#include "backends/sqlserver/geometry/BlobWriterSQL.h"

#include "foundation/stores/GeometrieSpeicher.h"
#include "foundation/util/StringDatei.h"
#include "foundation/util/StrukturHeader.h"
#include "platform/dac/DataSet.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Paths.h"

#include <cmath>
#include <span>

namespace qz {

// Stores is completed here, and the special members below are defaulted in this file, so the
// unique_ptr members can name an incomplete type in the header.
struct TBlobWriterSQL::Stores : TGeometrieSpeicher {};

TBlobWriterSQL::TBlobWriterSQL() = default;
TBlobWriterSQL::~TBlobWriterSQL() = default;
TBlobWriterSQL::TBlobWriterSQL(TBlobWriterSQL&&) noexcept = default;
TBlobWriterSQL& TBlobWriterSQL::operator=(TBlobWriterSQL&&) noexcept = default;

namespace {

// An empty column name means the column is not configured, so `setzen` is not called.
void Setze(dac::DataSet& ds, const std::string& name, const auto& setzen) {
    if (!name.empty()) setzen(ds.FieldByName(name));
}

void LeereSpalte(dac::DataSet& ds, const std::string& name) {
    Setze(ds, name, [](dac::Field& f) { f.Clear(); });
}

void SetzeZahl(dac::DataSet& ds, const std::string& name, double wert) {
    Setze(ds, name, [&](dac::Field& f) { f.SetAsFloat(wert); });
}

} // namespace

// Clears the geometry and all twelve side columns.
void TBlobWriterSQL::Leere(dac::Field& GeomField) {
    GeomField.Clear();
    dac::DataSet& ds = GeomField.Owner();
    for (const std::string* name :
         {&Spalte.GEOM_Area, &Spalte.GEOM_Length, &Spalte.GEOM_XMin, &Spalte.GEOM_YMin, &Spalte.GEOM_XMax,
          &Spalte.GEOM_YMax, &Spalte.GDO_Orientation, &Spalte.GDO_Text, &Spalte.GDO_Rotation,
          &Spalte.GDO_Text_Format, &Spalte.GDO_Raster, &Spalte.GDO_Raster_File})
        LeereSpalte(ds, *name);
}

// The first call creates the stores and the loader and attaches the loader to the stores. Later
// calls only clear the stores, so the loader and the writer keep pointing at the same object.
void TBlobWriterSQL::BereiteStoresVor() {
    if (FStores) {
        FStores->Clear();
        return;
    }
    FStores = std::make_unique<Stores>();
    FLoader = std::make_unique<TBlobLoaderStruktur>();
    FLoader->Attach(*FStores);
    FLoader->SetCanLine(true);
    FLoader->SetToleranzBogen(Spalte.ToleranzBogen);
}

// A writer is built only when none exists or the geometry type changed. SRID, arc resolution, Z
// and M are copied from Spalte only at that point; a change to them under the same type does not
// reach the existing writer.
void TBlobWriterSQL::WaehleWriter() {
    if (!FWriter || FWriterTyp != Spalte.GeomType) {
        std::unique_ptr<TStrukturToSQL> w;
        switch (Spalte.GeomType) {
        case GDOGeometryType::Linear: w = std::make_unique<TStrukturToSQLPolyline>(); break;
        case GDOGeometryType::Areal: w = std::make_unique<TStrukturToSQLPolygon>(); break;
        case GDOGeometryType::AnySpatial: w = std::make_unique<TStrukturToSQLAny>(); break;
        case GDOGeometryType::Coverage: w = std::make_unique<TStrukturToSQLRaster>(); break;
        case GDOGeometryType::GraphicsText: w = std::make_unique<TStrukturToSQLTextPoint>(); break;
        case GDOGeometryType::Point: w = std::make_unique<TStrukturToSQLOrientedPoint>(); break;
        default: throw Exception(cGeomTypUnbekannt);
        }
        w->SetSRID(Spalte.SRID);
        // Arcs are resolved only for column version 1.
        w->SetBogenAufl(Spalte.Version == 1);
        w->SetWriteZ(Spalte.WriteZ);
        w->SetWriteM(Spalte.WriteM);
        FWriter = std::move(w);
        FWriterTyp = Spalte.GeomType;
    }
    FWriter->Attach(*FStores);
}

void TBlobWriterSQL::Write(dac::Field& GeomField, const VARIANT& Geometry) {
    if (Geometry.vt == VT_NULL || Geometry.vt == VT_EMPTY) return Leere(GeomField);
    std::string blob;
    if (!ole::VariantToBytes(Geometry, blob)) throw Exception(cKeinByteArray);

    BereiteStoresVor();
    // This is set for every value, because Spalte can change between calls while the loader is
    // kept.
    FLoader->SetToleranzBogen(Spalte.ToleranzBogen);
    // The blob is loaded as item 1, which is the item the writer writes below.
    FLoader->LoadPGeomBuffer(blob, 0, 1);
    // More than one text entry means a collection of text points.
    if (FStores->TextTab.NumItems() > 1) throw Exception(kTextCollectionNichtUnterstuetzt);

    WaehleWriter();
    FWriter->WriteGeometry(1);
    GeomField.SetAsBytes(FWriter->GetBufAsBytes());
    // Runs after the writer has produced this value, because the side values are read from its
    // results.
    SchreibeSeitenwerte(GeomField.Owner(), blob);
}

void TBlobWriterSQL::SchreibeSeitenwerte(dac::DataSet& ds, const std::string& blob) {
    const TStrukturToSQL& w = *FWriter;
    SetzeZahl(ds, Spalte.GEOM_Area, w.GeomArea());
    SetzeZahl(ds, Spalte.GEOM_Length, w.GeomLength());
    if (!Spalte.GEOM_XMin.empty()) {
        // The XMin name gates all four bound columns. A value without points clears them instead
        // of writing bounds.
        if (FStores->PunktArray.ArrayGr() == 0) {
            for (const std::string* name :
                 {&Spalte.GEOM_XMin, &Spalte.GEOM_YMin, &Spalte.GEOM_XMax, &Spalte.GEOM_YMax})
                LeereSpalte(ds, *name);
        } else {
            double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
            w.GetXYBounds(xmin, ymin, xmax, ymax);
            SetzeZahl(ds, Spalte.GEOM_XMin, xmin);
            SetzeZahl(ds, Spalte.GEOM_YMin, ymin);
            SetzeZahl(ds, Spalte.GEOM_XMax, xmax);
            SetzeZahl(ds, Spalte.GEOM_YMax, ymax);
        }
    }
    if (!Spalte.GDO_Raster.empty()) {
        // The raster column gets the incoming blob unchanged. The optional REGISTRIERT field is
        // set only when the dataset has it.
        ds.FieldByName(Spalte.GDO_Raster).SetAsBytes(blob);
        if (dac::Field* f = ds.FindField("REGISTRIERT")) f->SetAsInteger(-1);
    }
    // Side values of another kind of geometry do not linger in the row.
    if (w.HatOrientation())
        SetzeZahl(ds, Spalte.GDO_Orientation, w.Orientation());
    else
        LeereSpalte(ds, Spalte.GDO_Orientation);
    if (w.HatText()) {
        Setze(ds, Spalte.GDO_Text, [&](dac::Field& f) { f.SetAsString(w.Text()); });
        SetzeZahl(ds, Spalte.GDO_Rotation, w.Rotation());
        Setze(ds, Spalte.GDO_Text_Format, [&](dac::Field& f) { f.SetAsInteger(w.Text_Format()); });
    } else {
        LeereSpalte(ds, Spalte.GDO_Text);
        LeereSpalte(ds, Spalte.GDO_Rotation);
        LeereSpalte(ds, Spalte.GDO_Text_Format);
    }
    SchreibeRasterDatei(ds);
}

void TBlobWriterSQL::SchreibeRasterDatei(dac::DataSet& ds) {
    // Only the first raster entry is used.
    if (Spalte.GDO_Raster_File.empty() || FStores->RasterTab.NumItems() == 0) return;
    TRasterEintrag raster;
    std::string datei;
    FStores->RasterTab.GetItem(&raster, datei, 1);
    if (IstErlaubteBilddatei(datei)) {
        if (DoWorldFile) SchreibeWorldFile(datei, std::span<const double, 16>(raster.Matrix));
        if (DoExportOstrel) {
            const std::string ordner =
                rtl::IncludeTrailingPathDelimiter(rtl::ExtractFilePath(rtl::NormalizePath(datei))) +
                "Export_Ostrel/Plaene";
            if (rtl::DirectoryExists(ordner))
                ErzeugeVerknuepfung(datei, ordner, "", "Verknüpfung für Export Ostrel", true);
        }
    }
    // The path is rewritten only when both prefixes are given. The rewrite comes after the world
    // file and the shortcut, so those use the real path while the column gets the rewritten one.
    if (!ChangeImagePath_S.empty() && !ChangeImagePath_D.empty())
        datei = rtl::ReplaceInPath(datei, ChangeImagePath_S, ChangeImagePath_D);
    ds.FieldByName(Spalte.GDO_Raster_File).SetAsString(datei);
}

} // namespace qz
