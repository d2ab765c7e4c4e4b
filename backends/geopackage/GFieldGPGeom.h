#pragma once
// TGFieldGPGeom: the geometry column of a GeoPackage recordset. Values are GeoMedia
// geometry blobs; the stored GeoPackage geometry and the row's side columns (orientation,
// text, rotation, text format, envelope) are converted by one TGPGeometry per field, made
// on the first value access and kept for every row after it.
#include "backends/geopackage/GFieldGP.h"
#include "core/MetadataRecords.h"

#include <memory>
#include <string>

namespace qz {

namespace dac {
class DataSet;
} // namespace dac

class TGPGeometry;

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
    std::unique_ptr<TGPGeometry> FGPGeom;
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
