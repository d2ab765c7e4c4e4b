/*
 * Field objects that read and write one column of an Oracle recordset row, or the geometry that
 * belongs to it. TGFieldOra maps a plain column, found by its index in the recordset's query, to a
 * variant and back. TGFieldOraObjectGeom reads geometry through a loader cache keyed by the row's
 * 32-bit key, writes it through blob writers into the edit's geometry query, and otherwise keeps
 * it until AfterUpdate stores it. TGFieldOraSDOGeom and its text subclass buffer a value in
 * SetValue and write it by GID in AfterUpdate, after dropping the cached item. BeforeEdit resets
 * the pending-write flag, and edit errors are either kept on the recordset or raised with
 * roll-back.
 */
#include "backends/oracle/GFieldOra.h"

#include "backends/oracle/GDatabaseOra.h"
#include "backends/oracle/GRecordSetOra.h"
#include "backends/oracle/geometry/BlobWriterSDO.h"
#include "backends/oracle/geometry/BlobWriterSpatial.h"
#include "backends/oracle/geometry/OracleNamen.h"
#include "backends/oracle/geometry/SDOLoaderBlob.h"
#include "backends/oracle/geometry/SpatialLoaderBlob.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/TypedText.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/OrvadaEdit.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/Field.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <exception>
#include <limits>

namespace qz {

namespace T = gdo::GdoType;

namespace {

// The recordset or database a field reaches, as the Oracle class it is; an error once the
// owner is gone (a closed recordset).
template <class Reached, class Owner> Reached& Reach(const OwnerRef<Owner>& Link) {
    // The field holds a weak link; a null owner means the recordset or database has already gone.
    Owner* owner = Link.Find();
    if (!owner) throw Exception(cRecordSetGeschlossen);
    // The owner is cast unchecked to the Oracle class the caller names.
    return static_cast<Reached&>(*owner);
}

// A new loader with its cache filled over the database's session, the field's filter applied;
// a failure goes to Raise, which reports it with roll-back.
template <class Loader, class Raise>
std::unique_ptr<Loader> FilledLoader(std::unique_ptr<Loader> loader, TGDatabaseOra& Db,
                                     const std::string& SQLWhere, Raise&& RaiseRollback) {
    loader->SetSession(&Db.Session());
    loader->SetSQLWhere(SQLWhere);
    try {
        // The whole filtered cache is filled when the loader is first needed.
        loader->FillCache();
    } catch (const std::exception& e) {
        // Only std::exception failures are passed on, as their message text.
        RaiseRollback(e.what());
    }
    return loader;
}

} // namespace

// ---- TGFieldOra ----

TGFieldOra::TGFieldOra(TGDatabaseQZ* Database, int32_t OraFieldIndex, const TFieldBasicAtt& BasicAtt,
                       TGRecordSetDAC* RecordSet, TGTableDefQZ* TableDef)
    : TGFieldQZ(Database, RecordSet, TableDef, BasicAtt), FOraFieldIndex(OraFieldIndex) {
    // GDO_GID columns of a TGRecordSetOraR recordset are made read-only.
    if (dynamic_cast<TGRecordSetOraR*>(RecordSet) && rtl::AnsiSameText(BasicAtt.SourceField, "GDO_GID"))
        FDataUpdatable = false;
}

TGRecordSetDAC& TGFieldOra::RecordSet() const {
    return Reach<TGRecordSetDAC>(FRecordSet);
}

dac::Field* TGFieldOra::DataSetColumn(int32_t Index) const {
    return QueryColumnAt(RecordSet().Query(), Index);
}

ole::Variant TGFieldOra::GetValue() {
    TGRecordSetDAC& rs = RecordSet();
    const dac::Field* column = ReadColumn(rs.OrvadaEdit(), rs.Query(), FName, FOraFieldIndex);
    if (column && !column->IsNull()) {
        switch (FType) {
        case T::Long: {
            const int64_t v = column->AsLargeInt();
            // Values outside 32 bits come back as doubles, so 3,000,000,000 becomes an R8 variant
            // rather than a wrapped I4.
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                return ole::Variant::FromR8(static_cast<double>(v));
            return ole::Variant::FromI4(static_cast<LONG>(v));
        }
        case T::Double: return ole::Variant::FromR8(column->AsFloat());
        case T::Date: return ole::Variant::FromDate(column->AsDateTime());
        default: break;
        }
    }
    // NULL columns, a missing column and every other type go through the shared conversion.
    return GdoColumnValue(column, FType);
}

void TGFieldOra::KeepEditError(const std::string& Message) const {
    // The message is kept on the recordset when it still exists, and otherwise dropped.
    if (TRecordSetOwner* owner = FRecordSet.Find())
        static_cast<TGRecordSetDAC*>(owner)->SetLastEditError(Message);
}

void TGFieldOra::SetValue(const VARIANT& Value) {
    try {
        TGRecordSetDAC& rs = RecordSet();
        // CheckEdit runs first, so a value outside edit mode never reaches the column.
        rs.CheckEdit();
        TOrvadaEdit* edit = rs.OrvadaEdit();
        // The target column is chosen together with the edit object, when there is one; with no
        // column the value is ignored.
        dac::Field* target = WriteColumn(edit, rs.Query(), FName, FOraFieldIndex);
        if (!target) return;
        // A column still NULL (a new row's) always takes the value.
        if (!target->IsNull() && !FDataUpdatable) return;
        SetTypedValue(*target, Value, FName, FType);
        // Marks the edit as having attribute changes.
        if (edit) edit->SetAttUpdate(true);
    } catch (const std::exception& e) {
        // Failures are stored as the recordset's last edit error and not thrown to the caller.
        KeepEditError(e.what());
    }
}

ole::Variant TGFieldOra::GetChunk(int32_t, int32_t) {
    RaiseErrorRollback(cOraGetChunkNotImplemented);
}

void TGFieldOra::AppendChunk(const VARIANT&) {
    RaiseErrorRollback(cOraAppendChunkNotImplemented);
}

void TGFieldOra::RaiseErrorRollback(const std::string& Description) const {
    // The trailing true asks the database to report the error with roll-back.
    FDatabase->RaiseError(-1, Description, ClassName(), true);
}

// ---- TGFieldOraObjectGeom ----

TGFieldOraObjectGeom::TGFieldOraObjectGeom(TGDatabaseOra* Database, int32_t KeyFieldIndex,
                                           int32_t OraFieldIndex, const TGeomProp& GeomProp,
                                           const TFieldBasicAtt& BasicAtt, TGRecordSetDAC* RecordSet,
                                           TGTableDefQZ* TableDef)
    : TGFieldOra(Database, OraFieldIndex, BasicAtt, RecordSet, TableDef), FKeyFieldIndex(KeyFieldIndex),
      FGeomArea(GeomProp.Area), FGeomLength(GeomProp.Length), FGeomXMin(GeomProp.XMin),
      FGeomYMin(GeomProp.YMin), FGeomXMax(GeomProp.XMax), FGeomYMax(GeomProp.YMax),
      FGeomRotation(GeomProp.Rotation.empty() ? GeomProp.Orientation : GeomProp.Rotation),
      FGeomText(GeomProp.Text), FGeomRaster_File(GeomProp.Raster_File) {
    DescribeGeometry(GeomProp);
}

TGFieldOraObjectGeom::~TGFieldOraObjectGeom() = default;

TGDatabaseOra& TGFieldOraObjectGeom::OraDb() const {
    return Reach<TGDatabaseOra>(FDatabase);
}

std::string TGFieldOraObjectGeom::KeyFieldName() const {
    const dac::Field* key = DataSetColumn(FKeyFieldIndex);
    // The key column's name is what the writers and StoreNull use in their where clauses.
    if (!key) throw Exception("Kein Primärschlüssel!");
    return key->FieldName();
}

void TGFieldOraObjectGeom::SetUpWriter(TBlobWriterSpatial& Writer, const std::string& GeomFieldName) const {
    Writer.Session = &OraDb().Session();
    Writer.TableName = OraDb().CheckTableName(FSourceTable);
    Writer.KeyFieldName = KeyFieldName();
    Writer.GeomFieldName = GeomFieldName;
    Writer.SRID = FSRID;
    Writer.GeomType = FSubType;
    Writer.WriteZ = FWriteZ;
    Writer.WriteM = FWriteM;
    Writer.GEOM_Area = FGeomArea;
    Writer.GEOM_Length = FGeomLength;
    Writer.GEOM_Rotation = FGeomRotation;
    Writer.GEOM_Text = FGeomText;
}

int32_t TGFieldOraObjectGeom::CurrentKey() const {
    const dac::Field* key = DataSetColumn(FKeyFieldIndex);
    if (!key || key->IsNull()) throw Exception("Kein Primärschlüssel!");
    const int64_t value = key->AsLargeInt();
    // Keys outside 32 bits are refused, the same range the loader cache and the key parameter
    // take.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw Exception(cOraSchluesselZuGross);
    return static_cast<int32_t>(value);
}

ole::Variant TGFieldOraObjectGeom::GetValue() {
    TGRecordSetDAC& rs = RecordSet();
    // Reading the row last written returns the value written, without a round trip to the loader.
    if (rs.RecNo() == FLastRecNo) return FLastGeom;
    if (!FLoader) {
        // The loader is set up on first read and kept for later rows, its cache filtered by
        // FSQLWhere.
        auto loader = std::make_unique<TSpatialLoaderBlob>();
        loader->SetFeatureName(OraDb().CheckTableName(FSourceTable));
        loader->SetGeomFieldName(FSourceField);
        loader->SetKeyFieldName(KeyFieldName());
        FLoader = FilledLoader(std::move(loader), OraDb(), FSQLWhere,
                               [&](const char* Message) { RaiseErrorRollback(Message); });
    }
    // While an edit is active the geometry comes from the edit's geometry query, not the cache.
    if (TOrvadaEdit* edit = rs.OrvadaEdit(); edit && edit->State() != 0) {
        dac::Query* geoms = edit->QueryGeom();
        // No geometry query while editing yields Null.
        if (!geoms) return ole::Variant::Null();
        if (!FSpatialToVar) FSpatialToVar = std::make_unique<TSpatialFieldToVariant>();
        return FSpatialToVar->FieldToVariant(*geoms, FName);
    }
    const dac::Field* key = DataSetColumn(FKeyFieldIndex);
    // A row without a key reads as Null.
    if (!key || key->IsNull()) return ole::Variant::Null();
    const int64_t value = key->AsLargeInt();
    // A key beyond 32 bits has no place in the cache: never read as another row's.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        RaiseErrorRollback(cOraSchluesselZuGross);
    return FLoader->GetItemAsVariant(value);
}

void TGFieldOraObjectGeom::SetValue(const VARIANT& Value) {
    try {
        TGRecordSetDAC& rs = RecordSet();
        rs.CheckEdit();
        // The current row's cached item is dropped before the new value is handled.
        ClearCache();
        FGeomUpdate = false;
        FLastRecNo = rs.RecNo();
        FLastGeom = ole::Variant(Value);
        TOrvadaEdit* edit = rs.OrvadaEdit();
        // Without an edit object the value waits in FGeomValue for AfterUpdate.
        if (!edit) {
            FGeomValue = ole::Variant(Value);
            FGeomUpdate = true;
            return;
        }
        if (!FWriter) {
            namespace G = GDOGeometryType;
            // The default side column names are set once, when the writer is first built, and only
            // for names still empty.
            if (FSubType == G::Areal && FGeomArea.empty()) FGeomArea = "FLAECHE";
            if (FSubType == G::Linear && FGeomLength.empty()) FGeomLength = "LAENGE";
            if ((FSubType == G::Point || FSubType == G::GraphicsText) && FGeomRotation.empty())
                FGeomRotation = "DREHUNG";
            if (FSubType == G::GraphicsText && FGeomText.empty()) FGeomText = "TEXT";
            auto writer = std::make_unique<TBlobWriterSpatial>();
            SetUpWriter(*writer, FName);
            writer->DoWorldFile = ServerSettings().DoWorldFile;
            FWriter = std::move(writer);
        }
        edit->SetGeomUpdate(true);
        dac::Query* geoms = edit->QueryGeom();
        if (!geoms) return;
        // An empty value clears the geometry column and lets the writer clear its side data.
        if (VarIstLeer(Value)) {
            if (dac::Field* column = geoms->FindField(FName)) column->Clear();
            FWriter->ClearGeom(*geoms);
        } else {
            FWriter->Write(geoms->FindField(FName), geoms, Value);
        }
    } catch (const std::exception& e) {
        // A value that never reached the row is not read back as if it had.
        CancelLastGeom();
        KeepEditError(e.what());
    }
}

void TGFieldOraObjectGeom::BeforeEdit() {
    // A value left pending from an earlier edit is not written by this edit's AfterUpdate.
    FGeomUpdate = false;
}

void TGFieldOraObjectGeom::CancelLastGeom() {
    FLastRecNo = -1;
    FLastGeom = ole::Variant();
    FGeomUpdate = false;
    FGeomValue = ole::Variant();
}

void TGFieldOraObjectGeom::StoreNull(int32_t Key) {
    std::unique_ptr<dac::SqlCommand> update = OraDb().NewSQL();
    std::string set = OracleNamensteil(FSourceField) + " = NULL";
    // Every side column this field hands its writers, so no area, length, rotation or text
    // of the old geometry outlives it.
    const dac::DataSet& row = DataSetColumn(FKeyFieldIndex)->Owner();
    // A side column is cleared only when its name is set and the row's dataset has it, so the
    // update never names an absent column.
    for (const std::string* side : {&FGeomArea, &FGeomLength, &FGeomRotation, &FGeomText})
        if (!side->empty() && row.FindField(*side)) set += ", " + OracleNamensteil(*side) + " = NULL";
    update->SQL().Add("update " + OraDb().CheckTableName(FSourceTable) + " set " + set);
    update->SQL().Add("where " + OracleNamensteil(KeyFieldName()) + " = :KEY");
    // The key is bound as a parameter; the names come from OracleNamensteil and CheckTableName.
    update->Params().ParamByName("KEY").SetAsInteger(Key);
    update->Execute();
}

void TGFieldOraObjectGeom::AfterUpdate() {
    if (!FGeomUpdate) return;
    // The flag is cleared before the write, so a failure is not retried on the next AfterUpdate.
    FGeomUpdate = false;
    try {
        const int32_t key = CurrentKey();
        if (VarIstLeer(FGeomValue)) {
            StoreNull(key);
        } else {
            if (!FCacheWriter) {
                auto writer = std::make_unique<TBlobWriterSpatialCache>();
                // This writer targets the source column, whereas the edit writer in SetValue
                // targets the field's own name.
                SetUpWriter(*writer, FSourceField);
                FCacheWriter = std::move(writer);
            }
            dac::Query* q = RecordSet().Query();
            FCacheWriter->Write(nullptr, q, FGeomValue);
        }
        FGeomValue = ole::Variant();
        // Dropping the cached item makes the next read fetch the stored geometry again.
        if (FLoader) FLoader->DeleteItem(key);
    } catch (const std::exception& e) {
        CancelLastGeom();
        // After the pending state is dropped, the error is reported with roll-back.
        RaiseErrorRollback(e.what());
    }
}

void TGFieldOraObjectGeom::ClearCache() {
    if (!FLoader) return;
    const dac::Field* key = DataSetColumn(FKeyFieldIndex);
    // Nothing is dropped for a row with no key or a NULL key.
    if (key && !key->IsNull()) FLoader->DeleteItem(key->AsLargeInt());
}

// ---- TGFieldOraSDOGeom ----

TGFieldOraSDOGeom::TGFieldOraSDOGeom(TGDatabaseOra* Database, int32_t GIDFieldIndex,
                                     const std::string& CoordSystemGUID, int32_t GeometryType,
                                     const TFieldBasicAtt& BasicAtt, TGRecordSetDAC* RecordSet,
                                     TGTableDefQZ* TableDef)
    : TGFieldQZ(Database, RecordSet, TableDef, BasicAtt), FGIDFieldIndex(GIDFieldIndex) {
    FSubType = GeometryType;
    FType = T::SpatialGeometry;
    FCoordSystemGUID = CoordSystemGUID;
    // The geometry type comes from the caller and the field type is fixed; TGFieldOraSDOTextGeom
    // overrides both.
    FIsNewGeomField = false;
}

TGFieldOraSDOGeom::~TGFieldOraSDOGeom() = default;

TGRecordSetDAC& TGFieldOraSDOGeom::RecordSet() const {
    return Reach<TGRecordSetDAC>(FRecordSet);
}

TGDatabaseOra& TGFieldOraSDOGeom::OraDb() const {
    return Reach<TGDatabaseOra>(FDatabase);
}

dac::Field* TGFieldOraSDOGeom::DataSetColumn(int32_t Index) const {
    return QueryColumnAt(RecordSet().Query(), Index);
}

void TGFieldOraSDOGeom::RaiseErrorRollback(const std::string& Description) const {
    FDatabase->RaiseError(-1, Description, ClassName(), true);
}

std::optional<int32_t> TGFieldOraSDOGeom::CurrentGid() const {
    const dac::Field* gid = DataSetColumn(FGIDFieldIndex);
    if (!gid || gid->IsNull()) return std::nullopt;
    const int64_t value = gid->AsLargeInt();
    // Same 32-bit rule as CurrentKey; a NULL or absent GID gives no value rather than an error.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw Exception(cOraSchluesselZuGross);
    return static_cast<int32_t>(value);
}

TBlobWriterSDO& TGFieldOraSDOGeom::Writer() {
    if (!FWriter) {
        auto writer = std::make_unique<TBlobWriterSDO>();
        // The writer is built on first use, bound to the layer and the database session.
        writer->SetLayer(FSourceTable);
        writer->SetSession(&OraDb().Session());
        FWriter = std::move(writer);
    }
    return *FWriter;
}

ole::Variant TGFieldOraSDOGeom::GetValue() {
    std::optional<int32_t> gid;
    try {
        // A GID error is raised before any loader is built.
        gid = CurrentGid();
    } catch (const std::exception& e) {
        RaiseErrorRollback(e.what());
    }
    if (!FLoader) {
        // A TGRecordSetOraR recordset can hand over its loader, which is used here before a new
        // one is built.
        if (auto* rs = dynamic_cast<TGRecordSetOraR*>(&RecordSet())) FLoader = rs->GetLoaderAndSetNil();
    }
    if (!FLoader) {
        auto loader = std::make_unique<TSDOLoaderBlob>();
        loader->SetLayer(FSourceTable);
        FLoader = FilledLoader(std::move(loader), OraDb(), FSQLWhere,
                               [&](const char* Message) { RaiseErrorRollback(Message); });
    }
    // The loader exists by now even when the row has no GID.
    if (!gid) return ole::Variant::Null();
    try {
        return FLoader->GetItemAsVariant(*gid);
    } catch (const std::exception& e) {
        RaiseErrorRollback(e.what());
    }
}

void TGFieldOraSDOGeom::SetValue(const VARIANT& Value) {
    RecordSet().CheckEdit();
    // The value is only buffered here; AfterUpdate writes it.
    FGeomValue = ole::Variant(Value);
    FGeomUpdate = true;
}

void TGFieldOraSDOGeom::BeforeEdit() {
    FGeomUpdate = false;
}

void TGFieldOraSDOGeom::CancelGeomUpdate() {
    FGeomUpdate = false;
    FGeomValue = ole::Variant();
}

void TGFieldOraSDOGeom::AfterUpdate() {
    if (!FGeomUpdate) return;
    FGeomUpdate = false;
    try {
        const std::optional<int32_t> gid = CurrentGid();
        // Writing needs a GID; its absence is raised with roll-back like any other failure.
        if (!gid) throw Exception("Kein Primärschlüssel!");
        // The cached item is dropped before the write, so a failed write leaves no stale copy to
        // read.
        if (FLoader) FLoader->DeleteItem(*gid);
        // An empty value deletes the row's geometry instead of writing one.
        if (VarIstLeer(FGeomValue))
            Writer().Delete(*gid);
        else
            Writer().Write(FGeomValue, *gid);
        FGeomValue = ole::Variant();
    } catch (const std::exception& e) {
        FGeomValue = ole::Variant();
        RaiseErrorRollback(e.what());
    }
}

void TGFieldOraSDOGeom::DeleteRows() {
    // A pending value is discarded, so a deleted row's geometry is never written afterwards.
    FGeomUpdate = false;
    FGeomValue = ole::Variant();
    const std::optional<int32_t> gid = CurrentGid();
    // A row with no GID has nothing to delete.
    if (!gid) return;
    if (FLoader) FLoader->DeleteItem(*gid);
    Writer().Delete(*gid);
}

void TGFieldOraSDOGeom::ClearCache() {
    if (!FLoader) return;
    const dac::Field* gid = DataSetColumn(FGIDFieldIndex);
    if (gid && !gid->IsNull()) FLoader->DeleteItem(gid->AsLargeInt());
}

// ---- TGFieldOraSDOTextGeom ----

TGFieldOraSDOTextGeom::TGFieldOraSDOTextGeom(TGDatabaseOra* Database, int32_t OraFieldIndex,
                                             int32_t GIDFieldIndex, const std::string& CoordSystemGUID,
                                             int32_t GeometryType, const TFieldBasicAtt& BasicAtt,
                                             TGRecordSetDAC* RecordSet, TGTableDefQZ* TableDef)
    : TGFieldOraSDOGeom(Database, GIDFieldIndex, CoordSystemGUID, GeometryType, BasicAtt, RecordSet,
                        TableDef),
      FOraFieldIndex(OraFieldIndex) {
    FSubType = GDOGeometryType::GraphicsText;
    // The text geometry reads its bytes from its own column, not from the SDO loader.
    FType = T::GraphicGeometry;
}

ole::Variant TGFieldOraSDOTextGeom::GetValue() {
    const dac::Field* column = DataSetColumn(FOraFieldIndex);
    if (!column || column->IsNull()) return ole::Variant::Null();
    // The column's bytes come back as a variant byte array; NULL or an absent column gives Null.
    return StringAlsVarByteArray(column->AsBytes());
}

void TGFieldOraSDOTextGeom::SetValue(const VARIANT& Value) {
    // The base buffers the value for AfterUpdate, and the bytes are also put straight into the
    // column.
    TGFieldOraSDOGeom::SetValue(Value);
    dac::Field* column = DataSetColumn(FOraFieldIndex);
    if (!column) return;
    // An empty value clears the column; otherwise the byte array is stored as the column's bytes.
    if (VarIstLeer(Value))
        column->Clear();
    else
        column->SetAsBytes(VarByteArrayAlsString(Value));
}

} // namespace qz
