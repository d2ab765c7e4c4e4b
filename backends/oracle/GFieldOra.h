#pragma once
// The fields of the Oracle recordsets of the object model.
//
// TGFieldOra: an attribute field. It reads and writes the column at its position in the
// recordset's dataset, or, while the recordset's temporal edit object is active, the edit
// object's column of the same name. A write never fails towards GeoMedia: its reason goes
// to the recordset's LastEditError, which the recordset's Update reports.
//
// TGFieldOraObjectGeom: the geometry field over an MDSYS.SDO_GEOMETRY column. The
// recordset's select leaves the column out; the field reads the blobs of all the
// recordset's rows at once (TSpatialLoaderBlob) and serves each row by its key. A value set
// on a row is returned as set until the row is left, cancelled or fails to update; Update
// writes it, with its area and length columns, in one UPDATE of the row's key inside the
// recordset's transaction. Null stores NULL.
#include "core/GFieldQZ.h"
#include "core/MetadataRecords.h"
#include "platform/ole/Variant.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz {

namespace dac {
class Field;
}

class TBlobWriterSpatial;
class TBlobWriterSpatialCache;
class TGDatabaseOra;
class TGRecordSetDAC;
class TSpatialFieldToVariant;
class TSpatialLoaderBlob;

inline constexpr const char* cOraGetChunkNotImplemented = "GetChunk not implemented!";
inline constexpr const char* cOraAppendChunkNotImplemented = "AppendChunk not implemented!";
// A key the 32-bit cache and writer cannot hold without taking another row's place.
inline constexpr const char* cOraSchluesselZuGross = "Der Schlüssel ist größer als 32 Bit!";

class TGFieldOra : public TGFieldQZ {
public:
    // OraFieldIndex: the column's position in RecordSet's dataset. RecordSet is null for a
    // table definition's field (TableDef given).
    TGFieldOra(TGDatabaseQZ* Database, int32_t OraFieldIndex, const TFieldBasicAtt& BasicAtt,
               TGRecordSetDAC* RecordSet, TGTableDefQZ* TableDef = nullptr);

    ole::Variant GetValue() override;
    void SetValue(const VARIANT& Value) override;
    ole::Variant GetChunk(int32_t Offset, int32_t Bytes) override;
    void AppendChunk(const VARIANT& Data) override;
    const char* ClassName() const override { return "TGFieldOra"; }

    int32_t OraFieldIndex() const { return FOraFieldIndex; }

protected:
    TGRecordSetDAC& RecordSet() const;
    // The dataset's column at Index of the recordset; null when there is none.
    dac::Field* DataSetColumn(int32_t Index) const;
    [[noreturn]] void RaiseErrorRollback(const std::string& Description) const;
    void KeepEditError(const std::string& Message) const;

    int32_t FOraFieldIndex;
};

class TGFieldOraObjectGeom : public TGFieldOra {
public:
    TGFieldOraObjectGeom(TGDatabaseOra* Database, int32_t KeyFieldIndex, int32_t OraFieldIndex,
                         const TGeomProp& GeomProp, const TFieldBasicAtt& BasicAtt, TGRecordSetDAC* RecordSet,
                         TGTableDefQZ* TableDef = nullptr);
    ~TGFieldOraObjectGeom() override;

    ole::Variant GetValue() override;
    void SetValue(const VARIANT& Value) override;
    void BeforeEdit() override;
    void AfterUpdate() override;
    void ClearCache() override;
    const char* ClassName() const override { return "TGFieldOraObjectGeom"; }

    // The value kept for reading back is dropped (CancelUpdate, a failed Update), and so is
    // the value waiting for AfterUpdate.
    void CancelLastGeom();

    const std::string& AreaFieldName() const { return FGeomArea; }
    const std::string& LengthFieldName() const { return FGeomLength; }

private:
    TGDatabaseOra& OraDb() const;
    std::string KeyFieldName() const;
    // The current row's key as the 32-bit value the cache and the writer hold.
    int32_t CurrentKey() const;
    // NULL into the geometry and its side columns of the row of Key, in one UPDATE.
    void StoreNull(int32_t Key);
    // The table, key, column and geometry settings every writer of this field works with.
    void SetUpWriter(TBlobWriterSpatial& Writer, const std::string& GeomFieldName) const;

    std::unique_ptr<TBlobWriterSpatial> FWriter;
    std::unique_ptr<TBlobWriterSpatialCache> FCacheWriter;
    std::unique_ptr<TSpatialLoaderBlob> FLoader;
    std::unique_ptr<TSpatialFieldToVariant> FSpatialToVar;
    int32_t FKeyFieldIndex;
    ole::Variant FGeomValue;
    bool FGeomUpdate = false;
    std::string FGeomArea, FGeomLength, FGeomXMin, FGeomYMin, FGeomXMax, FGeomYMax, FGeomRotation, FGeomText,
        FGeomRaster_File;
    int32_t FLastRecNo = -1;
    ole::Variant FLastGeom;
};

} // namespace qz
