#pragma once
// The fields of the Oracle recordsets of the object model.
//
// TGFieldOra: an attribute field. It reads and writes the column at its position in the
// recordset's dataset, or, while the recordset's temporal edit object is active, the edit
// object's column of the same name. A write never fails towards GeoMedia: its reason goes
// to the recordset's LastEditError, which the recordset's Update reports.
//
// In a relational recordset the key GDO_GID is not updatable: a value reaches it only while
// it is NULL, as in a new row.
//
// TGFieldOraObjectGeom: the geometry field over an MDSYS.SDO_GEOMETRY column. The
// recordset's select leaves the column out; the field reads the blobs of all the
// recordset's rows at once (TSpatialLoaderBlob) and serves each row by its key. A value set
// on a row is returned as set until the row is left, cancelled or fails to update; Update
// writes it, with its area and length columns, in one UPDATE of the row's key inside the
// recordset's transaction. Null stores NULL.
#include "core/fields/GFieldQZ.h"
#include "core/metadata/MetadataRecords.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qz {

namespace dac {
class Field;
}

class TBlobWriterSDO;
class TBlobWriterSpatial;
class TBlobWriterSpatialCache;
class TGDatabaseOra;
class TGRecordSetDAC;
class TSpatialFieldToVariant;
class TSpatialLoaderBlob;
class TSDOLoaderBlob;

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
    // NULL into the geometry and into each side column of the row of Key that the recordset
    // selects (area, length, rotation, text), in one UPDATE.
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

// TGFieldOraSDOGeom: the geometry field of a relational recordset over the rows of
// <table>_SDOGEOM, keyed by the row's GDO_GID. It reads the blobs of the whole selection at
// once: from the loader the recordset filled for its window filter, or else from one it
// fills itself with the recordset's condition. A value set is kept until the recordset has
// posted the row; AfterUpdate then replaces the feature's rows (Null deletes them).
class TGFieldOraSDOGeom : public TGFieldQZ {
public:
    TGFieldOraSDOGeom(TGDatabaseOra* Database, int32_t GIDFieldIndex, const std::string& CoordSystemGUID,
                      int32_t GeometryType, const TFieldBasicAtt& BasicAtt, TGRecordSetDAC* RecordSet,
                      TGTableDefQZ* TableDef = nullptr);
    ~TGFieldOraSDOGeom() override;

    ole::Variant GetValue() override;
    void SetValue(const VARIANT& Value) override;
    void BeforeEdit() override;
    void AfterUpdate() override;
    void ClearCache() override;
    const char* ClassName() const override { return "TGFieldOraSDOGeom"; }

    // The value waiting for AfterUpdate is dropped (CancelUpdate, a failed Update).
    void CancelGeomUpdate();
    // The rows of the current feature deleted now, inside the caller's transaction.
    void DeleteRows();

protected:
    TGRecordSetDAC& RecordSet() const;
    TGDatabaseOra& OraDb() const;
    dac::Field* DataSetColumn(int32_t Index) const;
    [[noreturn]] void RaiseErrorRollback(const std::string& Description) const;
    // The current row's GDO_GID; nothing when it is NULL or there is no such column. A value
    // beyond 32 bits is refused: the cache and the rows would take it for another feature.
    std::optional<int32_t> CurrentGid() const;
    TBlobWriterSDO& Writer();

    int32_t FGIDFieldIndex;
    std::unique_ptr<TSDOLoaderBlob> FLoader;
    std::unique_ptr<TBlobWriterSDO> FWriter;
    ole::Variant FGeomValue;
    bool FGeomUpdate = false;
};

// TGFieldOraSDOTextGeom: a text layer's geometry field. The text itself, with its format,
// is the feature table's blob column of the field's name; the _SDOGEOM rows keep the text's
// point and rotation. The column's bytes travel unchanged both ways.
class TGFieldOraSDOTextGeom : public TGFieldOraSDOGeom {
public:
    TGFieldOraSDOTextGeom(TGDatabaseOra* Database, int32_t OraFieldIndex, int32_t GIDFieldIndex,
                          const std::string& CoordSystemGUID, int32_t GeometryType,
                          const TFieldBasicAtt& BasicAtt, TGRecordSetDAC* RecordSet,
                          TGTableDefQZ* TableDef = nullptr);

    ole::Variant GetValue() override;
    void SetValue(const VARIANT& Value) override;
    const char* ClassName() const override { return "TGFieldOraSDOTextGeom"; }

private:
    int32_t FOraFieldIndex;
};

} // namespace qz
