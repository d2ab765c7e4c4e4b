#pragma once
// TGFieldSQLGeom: a geometry field of a SQL Server recordset. It reads the stored
// serialisation into a GeoMedia geometry blob (with the oriented- and text-point side values
// read from the same row) and writes a blob back into the column and its side columns.
//
// A geometry written on a record is returned as written when the same record is read
// again, whatever the writer made of it on its way into the store. A write never fails
// towards GeoMedia: its reason goes to the recordset's FLastEditError.
#include "backends/sqlserver/GFieldMS.h"
#include "core/metadata/MetadataRecords.h"
#include "platform/ole/values/Variant.h"

#include <memory>
#include <string>

namespace qz {

namespace dac {
class DataSet;
}

class TBlobWriterSQL;
class TSQLGeometryToGMVariant;

class TGFieldSQLGeom : public TGFieldMS {
public:
    TGFieldSQLGeom(TGDatabaseQZ* Database, int32_t MSFieldIndex, const TGeomProp& GeomProp,
                   const TFieldBasicAtt& BasicAtt, TGRecordSetDAC* RecordSet);
    ~TGFieldSQLGeom() override;

    ole::Variant GetValue() override;
    void SetValue(const VARIANT& Value) override;
    void CancelLastGeom();
    const char* ClassName() const override { return "TGFieldSQLGeom"; }

private:
    void InitExtFields(dac::DataSet& DataSet);

    std::unique_ptr<TSQLGeometryToGMVariant> FLoader;
    std::unique_ptr<TBlobWriterSQL> FWriter;
    std::string FGeomArea, FGeomLength, FGeomXMin, FGeomYMin, FGeomXMax, FGeomYMax;
    std::string FRotation, FText, FOrientation, FText_Format, FRaster, FRaster_File;
    int32_t FVersion;
    bool FDidInit_Ext = false;
    bool FDo_OPoint = false;
    bool FDo_TPoint = false;
    bool FDo_RasterFromFile = false;
    int32_t FLastRecNo = -1;
    ole::Variant FLastGeom;
};

} // namespace qz
