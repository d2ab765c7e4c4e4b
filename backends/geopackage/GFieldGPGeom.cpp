#include "backends/geopackage/GFieldGPGeom.h"

#include "backends/geopackage/GeoPackage.h"
#include "backends/geopackage/geometry/GPGeometry.h"
#include "core/database/GErrorsQZ.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/settings/ServerSettings.h"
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

// The gpkg_geom_ extension a column holding values of these kinds declares.
bool IstKurvenArt(int32_t Art) {
    return Art >= GliedArt::CircularString && Art <= GliedArt::MultiSurface;
}

} // namespace

// A column the catalogue does not list (not yet, or not readable now) is taken as its
// geometry properties say.
TGFieldGPGeom::Deklaration TGFieldGPGeom::LiesDeklaration() const {
    auto* gp = dynamic_cast<TGeoPackage*>(FDatabase.Get());
    if (!gp || !gp->HasGeometryColumnsTable()) return {};
    // A recordset's field is made just after its statement read the file.
    return gp->GeometryDeclaration(FSourceTable, FSourceField.empty() ? FName : FSourceField,
                                   FRecordSet.Find() != nullptr);
}

TGFieldGPGeom::TGFieldGPGeom(TGDatabaseQZ* Database, int32_t MSFieldIndex, const TGeomProp& GeomProp,
                             const TFieldBasicAtt& BasicAtt, TGTableDefQZ* TableDef,
                             TRecordSetOwner* RecordSet)
    : TGFieldGP(Database, MSFieldIndex, BasicAtt, TableDef, RecordSet) {
    DescribeGeometry(GeomProp);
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
    // The column stores Z (M) in every value where its declaration demands it; where Z is
    // optional (z = 2), a value has it or not, and is written with it when it has it.
    FDeklaration = LiesDeklaration();
    FDeklarierteBasis = GPSpaltenTyp::Basis(FDeklaration.TypName);
    if (FDeklaration.Gefunden) {
        const GDOTypeInfo info =
            GeometryTypeCodeToGDO(GetGeometryTypeCode(rtl::AnsiUpperCase(FDeklaration.TypName)), "", "");
        FWriteZ = info.HasZ || FDeklaration.Z == 1;
        FWriteM = info.HasM || FDeklaration.M == 1;
    }
    FDeklariertZ = FWriteZ;
    FDeklariertM = FWriteM;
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
    s.WriteZ = FDeklariertZ;
    s.WriteM = FDeklariertM;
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
    geom->GeometryTypeName = FDeklaration.TypName;
    geom->ZOptional = !FDeklariertZ && FDeklaration.Z == 2;
    geom->MOptional = !FDeklariertM && FDeklaration.M == 2;
    FGPGeom = std::move(geom);
}

// A warning goes to the database's errors beside the error it reported last, and once per
// field: a class read whole gives each warning once.
void TGFieldGPGeom::Warne(const std::string& Text) {
    if (!FWarnungen.insert(Text).second) return;
    FDatabase->Errors().Append(ole::MakeComObject<TGErrorQZ>(0, Text, -1, std::string(), ClassName()));
}

// A class's values are mostly of one kind: the declaration is asked once for each kind read
// after another (Warne says each only once in any case).
void TGFieldGPGeom::PruefeGelesen() {
    const int32_t art = FGPGeom->GeleseneArt();
    if (art != FGepruefteArt) {
        FGepruefteArt = art;
        if (art != 0 && FDeklaration.Gefunden && !GPSpaltenTyp::NimmtArt(FDeklarierteBasis, art))
            Warne(ArtWarnung(art));
    }
    // An empty value has no M to lose.
    if (FGPGeom->GelesenMitM() && !FGPGeom->GelesenLeer()) Warne(cMWerteNichtGelesen);
}

// A value no kind of its column holds is written as its own kind, as GDAL's writer keeps it,
// and said as a value of that kind read there is.
void TGFieldGPGeom::PruefeGeschrieben() {
    const int32_t art = FGPGeom->GeschriebeneArt();
    if (art != 0 && FDeklaration.Gefunden && !GPSpaltenTyp::NimmtArt(FDeklarierteBasis, art))
        Warne(ArtWarnung(art));
}

std::string TGFieldGPGeom::ArtWarnung(int32_t Art) const {
    return std::string("Geometrie vom Typ ") + GPSpaltenTyp::ArtName(Art) + " in der als " +
           FDeklarierteBasis + " deklarierten Spalte " + FName;
}

// Values of the curve kinds need the column's gpkg_geom_ extension, as GDAL declares it.
void TGFieldGPGeom::MeldeKurvenArt() {
    const int32_t art = FGPGeom->GeschriebeneArt();
    if (!IstKurvenArt(art) || FKurvenArten.contains(art)) return;
    auto* gp = dynamic_cast<TGeoPackage*>(FDatabase.Get());
    if (!gp || !FDeklaration.Gefunden || !gp->TableExists("gpkg_extensions")) return;
    // The names as the catalogue spells them, which readers match exactly.
    dac::ParamList params;
    params.CreateParam("t").SetAsString(FDeklaration.Tabelle);
    params.CreateParam("c").SetAsString(FDeklaration.Spalte);
    params.CreateParam("e").SetAsString(std::string("gpkg_geom_") + GPSpaltenTyp::ArtName(art));
    gp->Connection().ExecSQL(
        "INSERT INTO gpkg_extensions (table_name, column_name, extension_name, definition, scope) "
        "SELECT :t, :c, :e, 'http://www.geopackage.org/spec120/#extension_geometry_types', 'read-write' "
        "WHERE NOT EXISTS (SELECT 1 FROM gpkg_extensions WHERE table_name = :t AND column_name = :c AND "
        "extension_name = :e)",
        params);
    FKurvenArten.insert(art);
}

ole::Variant TGFieldGPGeom::GetValue() {
    TGRecordSetDAC* rs = GPRecordSet();
    if (!rs) return TGFieldQZ::GetValue();
    try {
        if (!FDidInit_Ext && rs->Query()) InitExt(*rs->Query());
        const dac::Field* column = ColumnOf(rs);
        FWriteZ = FDeklariertZ;
        FWriteM = FDeklariertM;
        if (!column) return ole::Variant::Null();
        // The stored value is looked up once and read where the row holds it.
        const dac::CellView stored = column->View();
        if (stored.type == dac::DbValue::Type::Null) return ole::Variant::Null();
        ole::Variant wert = FGPGeom->GPFieldToGMVariant(*column, stored);
        FWriteZ = FGPGeom->GelesenMitZ();
        FWriteM = FGPGeom->GelesenMitM();
        PruefeGelesen();
        return wert;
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
        // A column SQLite computes (a generated column) ignores the value, as an attribute does.
        if (!FDataUpdatable) return;
        FLastGeom = ole::Variant(Value);
        if (VarIstLeer(Value)) {
            column->Clear();
            return;
        }
        column->SetAsBytes(FGPGeom->GMVariantToGPField(Value, *rs->Query()));
        MeldeKurvenArt();
        PruefeGeschrieben();
    } catch (const std::exception& e) {
        rs->SetLastEditError(e.what());
    }
}

} // namespace qz
