#include "backends/geopackage/GFieldGPGeom.h"

#include "backends/geopackage/GeoPackage.h"
#include "backends/geopackage/geometry/GPGeometry.h"
#include "core/GRecordSetDAC.h"
#include "core/ServerSettings.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/rtl/AnsiStrings.h"

namespace qz {

namespace {

bool Selects(dac::DataSet& DataSet, const std::string& Name) {
    // SQLite's names ignore letter case.
    const std::string wanted = rtl::AnsiUpperCase(Name);
    for (std::size_t i = 0; i < DataSet.FieldCount(); ++i)
        if (rtl::AnsiUpperCase(DataSet.Fields(i).FieldName()) == wanted) return true;
    return false;
}

// The column's declared type in the catalogue: MULTI... makes single geometries be stored
// as multi-geometries of one member.
std::string DeclaredGeometryType(TGDatabaseQZ& Database, const std::string& Table,
                                 const std::string& Column) {
    auto* gp = dynamic_cast<TGeoPackage*>(&Database);
    if (!gp || !gp->HasGeometryColumnsTable()) return {};
    dac::Query q(gp->Connection());
    q.SQL().SetText(
        "SELECT geometry_type_name FROM gpkg_geometry_columns WHERE lower(table_name) = lower(:t) "
        "AND lower(column_name) = lower(:c)");
    q.ParamByName("t").SetAsString(Table);
    q.ParamByName("c").SetAsString(Column);
    q.Open();
    return q.Eof() || q.Fields(0).IsNull() ? std::string() : q.Fields(0).AsString();
}

} // namespace

TGFieldGPGeom::TGFieldGPGeom(TGDatabaseQZ* Database, int32_t MSFieldIndex, const TGeomProp& GeomProp,
                             const TFieldBasicAtt& BasicAtt, TGTableDefQZ* TableDef,
                             TRecordSetOwner* RecordSet)
    : TGFieldGP(Database, MSFieldIndex, BasicAtt, TableDef, RecordSet) {
    FSubType = GeomProp.GeomTyp;
    FType = GeomProp.GeomTyp == GDOGeometryType::GraphicsText ? gdo::GdoType::GraphicGeometry
                                                              : gdo::GdoType::SpatialGeometry;
    FCoordSystemGUID = GeomProp.GUID;
    FSRID = GeomProp.SRID;
    FWriteZ = GeomProp.WriteZ;
    FWriteM = GeomProp.WriteM;
    FWriteColl = GeomProp.WriteColl;
    FTolerance = GeomProp.Tolerance;
    FIsNewGeomField = false;
    FGeomArea = GeomProp.Area;
    FGeomLength = GeomProp.Length;
    FGeomXMin = GeomProp.XMin;
    FGeomYMin = GeomProp.YMin;
    FGeomXMax = GeomProp.XMax;
    FGeomYMax = GeomProp.YMax;
    FRotation = GeomProp.Rotation;
    FText = GeomProp.Text;
    FOrientation = GeomProp.Orientation;
    FText_Format = GeomProp.Text_Format;
    FRaster = GeomProp.Raster;
    FRaster_File = GeomProp.Raster_File;
    FVersion = GeomProp.Version;
}

TGFieldGPGeom::~TGFieldGPGeom() = default;

void TGFieldGPGeom::InitExt(dac::DataSet& DataSet) {
    FDidInit_Ext = true;
    for (std::string* name : {&FOrientation, &FText, &FRotation, &FText_Format, &FGeomXMin, &FGeomXMax,
                              &FGeomYMin, &FGeomYMax, &FRaster, &FRaster_File})
        if (!Selects(DataSet, *name)) name->clear();
    FDo_OPoint = !FOrientation.empty() &&
                 (FSubType == GDOGeometryType::Point || FSubType == GDOGeometryType::AnySpatial);
    FDo_TPoint = FSubType == GDOGeometryType::GraphicsText &&
                 (!FText.empty() || !FRotation.empty() || !FText_Format.empty());
    FDo_RasterFromFile = !FRaster_File.empty() && !FGeomXMin.empty() && !FGeomYMin.empty() &&
                         !FGeomXMax.empty() && !FGeomYMax.empty();

    auto geom = std::make_unique<TGPGeometry>();
    GeometrieSpalte& s = geom->Spalte;
    s.GeomType = FSubType;
    s.SRID = FSRID;
    s.WriteZ = FWriteZ;
    s.WriteM = FWriteM;
    s.Version = FVersion;
    if (FTolerance > 0.0) s.ToleranzBogen = FTolerance;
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
    geom->DoWorldFile = ServerSettings().DoWorldFile;
    geom->GeometryTypeName =
        DeclaredGeometryType(*FDatabase, FSourceTable, FSourceField.empty() ? FName : FSourceField);
    FGPGeom = std::move(geom);
}

ole::Variant TGFieldGPGeom::GetValue() {
    TGRecordSetDAC* rs = GPRecordSet();
    if (!rs) return TGFieldQZ::GetValue();
    try {
        if (!FDidInit_Ext && rs->Query()) InitExt(*rs->Query());
        const dac::Field* column = Column();
        if (!column || column->IsNull()) return ole::Variant::Null();
        return FGPGeom->GPFieldToGMVariant(*column);
    } catch (const std::exception& e) {
        Report(e.what());
    }
}

void TGFieldGPGeom::SetValue(const VARIANT& Value) {
    TGRecordSetDAC* rs = GPRecordSet();
    if (!rs) return TGFieldQZ::SetValue(Value);
    try {
        dac::Field* column = Column();
        if (!column) return;
        if (!FDidInit_Ext) InitExt(*rs->Query());
        rs->CheckEdit();
        FLastGeom = ole::Variant(Value);
        if (VarIstLeer(Value)) {
            column->Clear();
            return;
        }
        column->SetAsBytes(FGPGeom->GMVariantToGPField(Value, *rs->Query()));
    } catch (const std::exception& e) {
        rs->SetLastEditError(e.what());
    }
}

} // namespace qz
