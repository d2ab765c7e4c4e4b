#pragma once
// TGFieldGPGeom: the geometry column of a GeoPackage recordset. Values are GeoMedia
// geometry blobs; the stored GeoPackage geometry and the row's side columns (orientation,
// text, rotation, text format, envelope) are converted by one TGPGeometry per field, made
// on the first value access and kept for every row after it.
//
// A value is read as it is stored. Where it is not what the column declares (another
// kind, or M values, which a GeoMedia blob cannot carry and so read as 0), the field adds
// a warning (number 0) to the database's errors, once per field and warning, and answers
// the value all the same (a value written again with exactly the shape read gets its M
// back, TGPGeometry). The field's WriteZ and WriteM are the column's declaration
// (gpkg_geometry_columns z and m, or the type name's suffix: Z and M demanded) until a
// value is read, and then tell whether that value has Z and M: where they are optional,
// or left out against the declaration, each value keeps what it has. A value written into
// a column of optional Z gets Z when it has a height other than 0. A value is written as
// the column's declared kind where that holds it; one that no kind of the column holds is
// written as its own kind and warned of as on reading. Writing a value of a curve kind
// declares the column's gpkg_geom_ extension for that kind.
#include "backends/geopackage/GFieldGP.h"
#include "backends/geopackage/GeoPackage.h"
#include "core/metadata/MetadataRecords.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace qz {

namespace dac {
class DataSet;
} // namespace dac

class TGPGeometry;

inline constexpr const char* cMWerteNichtGelesen =
    "M-Werte der Geometrie werden als 0 gelesen: eine GeoMedia-Geometrie hat keine M-Werte";

class TGFieldGPGeom : public TGFieldGP {
public:
    // MSFieldIndex: the column's position in the recordset's query.
    TGFieldGPGeom(TGDatabaseQZ* Database, int32_t MSFieldIndex, const TGeomProp& GeomProp,
                  const TFieldBasicAtt& BasicAtt, TGTableDefQZ* TableDef, TRecordSetOwner* RecordSet);
    ~TGFieldGPGeom() override;

    // The blob of the stored geometry; Null for NULL, Empty where the geometry gives none.
    ole::Variant GetValue() override;
    // Empty, Null or an error value stores NULL and leaves the side columns as they are;
    // a blob is stored as a GeoPackage geometry with its side columns. Failures go to the
    // recordset's edit error, as for attribute fields.
    void SetValue(const VARIANT& Value) override;
    const char* ClassName() const override { return "TGFieldGPGeom"; }

    // Drops the side columns DataSet does not select and makes the converter; once.
    void InitExt(dac::DataSet& DataSet);

private:
    // The column's row in gpkg_geometry_columns.
    using Deklaration = TGPDeklaration;
    Deklaration LiesDeklaration() const;
    void Warne(const std::string& Text);
    void PruefeGelesen();
    void PruefeGeschrieben();
    // "Geometrie vom Typ ... in der als ... deklarierten Spalte ...".
    std::string ArtWarnung(int32_t Art) const;
    void MeldeKurvenArt();

    std::unique_ptr<TGPGeometry> FGPGeom;
    Deklaration FDeklaration;
    std::string FDeklarierteBasis; // of FDeklaration.TypName, taken once for every value read
    int32_t FGepruefteArt = 0;     // the kind of the value read last, checked against the declaration
    bool FDeklariertZ = false;
    bool FDeklariertM = false;
    std::set<std::string> FWarnungen;
    std::set<int32_t> FKurvenArten;
    std::string FGeomArea, FGeomLength, FGeomXMin, FGeomYMin, FGeomXMax, FGeomYMax, FRotation, FText,
        FOrientation, FText_Format, FRaster, FRaster_File;
    int32_t FVersion = 0;
    bool FDidInit_Ext = false;
    bool FDo_OPoint = false;
    bool FDo_TPoint = false;
    bool FDo_RasterFromFile = false;
    ole::Variant FLastGeom;
};

} // namespace qz
