/*
 * Reads and writes a SQL Server geometry column as a GeoMedia geometry. Reading lazily creates a
 * TSQLGeometryToGMVariant loader and feeds it the orientation and text side values of the same
 * row. It then converts the geometry column, returns a raster column, or loads a raster file
 * within its bounding rectangle. Writing lazily creates a TBlobWriterSQL, configured once from the
 * field's properties and the settings, and writes into the edit object's geometry query or the
 * recordset's query. The last written value is cached by record number until CancelLastGeom clears
 * it.
 */
#include "backends/sqlserver/GFieldSQLGeom.h"

#include "backends/sqlserver/geometry/BlobWriterSQL.h"
#include "backends/sqlserver/geometry/SQLGeometryToGMVariant.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/OrvadaEdit.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/geom/GeometryUtilities.h"
#include "platform/dac/DataSet.h"
#include "platform/dac/Field.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/rtl/Paths.h"

#include <exception>

namespace qz {

namespace T = gdo::GdoType;

TGFieldSQLGeom::TGFieldSQLGeom(TGDatabaseQZ* Database, int32_t MSFieldIndex, const TGeomProp& GeomProp,
                               const TFieldBasicAtt& BasicAtt, TGRecordSetDAC* RecordSet)
    : TGFieldMS(Database, MSFieldIndex, BasicAtt, RecordSet), FGeomArea(GeomProp.Area),
      FGeomLength(GeomProp.Length), FGeomXMin(GeomProp.XMin), FGeomYMin(GeomProp.YMin),
      FGeomXMax(GeomProp.XMax), FGeomYMax(GeomProp.YMax), FRotation(GeomProp.Rotation), FText(GeomProp.Text),
      FOrientation(GeomProp.Orientation), FText_Format(GeomProp.Text_Format), FRaster(GeomProp.Raster),
      FRaster_File(GeomProp.Raster_File), FVersion(GeomProp.Version) {
    DescribeGeometry(GeomProp);
}

TGFieldSQLGeom::~TGFieldSQLGeom() = default;

void TGFieldSQLGeom::InitExtFields(dac::DataSet& DataSet) {
    // Set first so the check runs once per field, on the first GetValue that finds a column.
    FDidInit_Ext = true;
    for (std::string* name : {&FOrientation, &FText, &FRotation, &FText_Format, &FRaster, &FRaster_File})
        if (!name->empty() && !DataSet.FindField(*name)) name->clear();
    // Oriented-point output needs an orientation column and a point or any-spatial field.
    FDo_OPoint = !FOrientation.empty() &&
                 (FSubType == GDOGeometryType::Point || FSubType == GDOGeometryType::AnySpatial);
    FDo_TPoint = !FText.empty() && !FRotation.empty() && !FText_Format.empty() &&
                 FSubType == GDOGeometryType::GraphicsText;
    // Loading a raster from a file needs the file column and all four bounding-rectangle columns.
    FDo_RasterFromFile = !FRaster_File.empty() && !FGeomXMin.empty() && !FGeomYMin.empty() &&
                         !FGeomXMax.empty() && !FGeomYMax.empty();
}

ole::Variant TGFieldSQLGeom::GetValue() {
    TGRecordSetDAC& rs = RecordSet();
    // A value written on the current record is returned as written, without reading the row.
    if (rs.RecNo() == FLastRecNo) return FLastGeom;
    if (!FLoader) FLoader = std::make_unique<TSQLGeometryToGMVariant>();
    const dac::Field* column = Column();
    if (!column) return ole::Variant::Null();
    dac::DataSet& ds = column->Owner();
    if (!FDidInit_Ext) InitExtFields(ds);
    // The side columns of a bounding rectangle or a raster file may be missing from the row
    // (a select that names its columns): a missing one reads as Null.
    auto side = [&](const std::string& name) -> const dac::Field* {
        const dac::Field* f = name.empty() ? nullptr : ds.FindField(name);
        // A Null value counts as absent, so the matching loader setter below is skipped for this
        // row.
        return f && !f->IsNull() ? f : nullptr;
    };
    if (const dac::Field* f = side(FOrientation)) FLoader->SetOrientation(f->AsFloat());
    if (const dac::Field* f = side(FText)) FLoader->SetText(f->AsString());
    if (const dac::Field* f = side(FRotation)) FLoader->SetRotation(f->AsFloat());
    if (const dac::Field* f = side(FText_Format)) FLoader->SetText_Format(f->AsInteger());
    if (FDo_RasterFromFile) {
        const dac::Field* file = side(FRaster_File);
        // Without a file name there is no raster to load, so the field reads Null.
        if (!file) return ole::Variant::Null();
        std::string name = file->AsString();
        const TOrvadaSettings& ov = OrvadaSettings();
        // The stored path prefix is rewritten only when rewriting is enabled and the source prefix
        // is not empty.
        if (ov.cOV_CHANGEIMAGEPATH && !ov.cOV_CHANGEIMAGEPATH_S.empty())
            name = rtl::ReplaceInPath(name, ov.cOV_CHANGEIMAGEPATH_S, ov.cOV_CHANGEIMAGEPATH_D);
        auto coordinate = [&](const std::string& n) {
            const dac::Field* f = side(n);
            // A missing bounding value falls back to 0.0.
            return f ? f->AsFloat() : 0.0;
        };
        return FLoader->RasterFileToVariant(name, coordinate(FGeomXMin), coordinate(FGeomYMin),
                                            coordinate(FGeomXMax), coordinate(FGeomYMax));
    }
    // A raster column is returned as its raw value, without the loader.
    if (!FRaster.empty()) {
        const dac::Field* raster = ds.FindField(FRaster);
        return raster ? raster->Value() : ole::Variant::Null();
    }
    return FLoader->FieldToVariant(*column, FDo_OPoint, FDo_TPoint);
}

void TGFieldSQLGeom::SetValue(const VARIANT& Value) {
    try {
        TGRecordSetDAC& rs = RecordSet();
        rs.CheckEdit();
        // The cache is set before the write; if the write throws, the catch clears it again.
        FLastRecNo = rs.RecNo();
        FLastGeom = ole::Variant(Value);
        // The writer is configured once, from the values present at the first write; later
        // settings changes do not reach it.
        if (!FWriter) {
            FWriter = std::make_unique<TBlobWriterSQL>();
            GeometrieSpalte& s = FWriter->Spalte;
            s.SRID = FSRID;
            s.Version = FVersion;
            s.ToleranzBogen = FTolerance;
            s.GeomType = FSubType;
            s.WriteZ = FWriteZ;
            s.WriteM = FWriteM;
            s.GEOM_Area = FGeomArea;
            s.GEOM_Length = FGeomLength;
            s.GDO_Orientation = FOrientation;
            s.GDO_Text = FText;
            s.GDO_Rotation = FRotation;
            s.GDO_Text_Format = FText_Format;
            s.GDO_Raster = FRaster;
            s.GDO_Raster_File = FRaster_File;
            s.GEOM_XMin = FGeomXMin;
            s.GEOM_YMin = FGeomYMin;
            s.GEOM_XMax = FGeomXMax;
            s.GEOM_YMax = FGeomYMax;
            FWriter->DoWorldFile = ServerSettings().DoWorldFile;
            FWriter->DoExportOstrel = ServerSettings().DoExportOstrel;
            const TOrvadaSettings& ov = OrvadaSettings();
            if (ov.cOV_CHANGEIMAGEPATH) {
                // The reverse of the read direction.
                FWriter->ChangeImagePath_S = ov.cOV_CHANGEIMAGEPATH_D;
                FWriter->ChangeImagePath_D = ov.cOV_CHANGEIMAGEPATH_S;
            }
        }
        dac::Field* target = nullptr;
        TOrvadaEdit* edit = rs.OrvadaEdit();
        // When the edit object has a geometry query, the value goes into its column of the field's
        // name, and the geometry update is flagged even if no such column exists.
        if (dac::Query* geoms = edit ? edit->QueryGeom() : nullptr) {
            target = geoms->FindField(FName);
            edit->SetGeomUpdate(true);
        } else if (dac::Query* q = rs.Query();
                   q && FMSFieldIndex >= 0 && static_cast<std::size_t>(FMSFieldIndex) < q->FieldCount()) {
            target = &q->Fields(static_cast<std::size_t>(FMSFieldIndex));
        }
        // Returning here keeps the cached value, so the record still reads back what was set.
        if (!target) return;
        FWriter->Write(*target, Value);
    } catch (const std::exception& e) {
        // A value that never reached the row must not be read back as if it had.
        CancelLastGeom();
        if (TRecordSetOwner* owner = FRecordSet.Find())
            static_cast<TGRecordSetDAC*>(owner)->SetLastEditError(e.what());
    }
}

void TGFieldSQLGeom::CancelLastGeom() {
    // -1 marks that no record holds a cached write.
    FLastRecNo = -1;
    FLastGeom = ole::Variant();
}

} // namespace qz
