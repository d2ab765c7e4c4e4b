/*
 * TOracleO is the database class of the object-model servers. Opening connects the session, reads
 * the user and fixes the working schema. The GeoMedia metadata tables then fill the attribute and
 * geometry property caches and the table definitions. Geometry records are completed lazily from
 * Oracle Spatial metadata on their first use, and recordsets are TGRecordSetOraO. Key numbers come
 * from sequences. Registering a geometry column writes its USER_SDO_GEOM_METADATA row and one
 * spatial index, and unregistering removes both.
 */
#include "backends/oracle/OracleO.h"

#include "backends/oracle/GFieldOra.h"
#include "backends/oracle/GRecordSetOra.h"
#include "core/base/GdoArguments.h"
#include "core/base/SQLNames.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/Globals.h"
#include "core/metadata/PropertyCaches.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/DataSet.h"
#include "platform/dac/Field.h"
#include "platform/dac/Param.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/server/OracleDialect.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>

namespace qz {

TOracleO::TOracleO() {
    FName = "QZGDO.OracleO";
    FTypeName = "QZGDO.OracleO";
    ReadOrvadaSettings();
    FSchemaUpdatable = true;
    FUpdateable = true;
    FOrvadaKennungT = "ORVADA.ORVADA_KENNUNG";
}

void TOracleO::OpenDatabase(const std::string& Name, const VARIANT&, const VARIANT& ReadOnly, const VARIANT&,
                            const VARIANT& Connect) {
    try {
        // Connect text and the read-only flag replace the stored ones only when given.
        if (!NotGiven(Connect)) FConnect = VarAlsText(Connect);
        FName = Name;
        if (!NotGiven(ReadOnly)) FReadOnly = VarAlsBool(ReadOnly);
        ConnectSession(FConnect);
        std::unique_ptr<dac::Query> q = NewQuery();
        q->SQL().SetText("Select USER from DUAL");
        q->Open();
        if (!q->Eof()) FUser = q->Fields(0).AsString();
        q->Close();
        // The working schema defaults to the connected user; the default schema is always that
        // user.
        if (FSchema.empty()) FSchema = FUser;
        FDefaultSchema = FUser;
        InitAfterConnect();
        // Schema changes are allowed only while the working schema is the user's own.
        FSchemaUpdatable = FSchema == FDefaultSchema;
    } catch (const std::exception& e) {
        // Any failure, from connecting through InitAfterConnect, is reported under this class's
        // name.
        RaiseError(-1, Clean(e.what()), ClassName(), false);
    }
}

// ---- Metadata.

void TOracleO::FillProp() {
    // Without a field lookup table there are no attribute or geometry records.
    if (FFieldLookUpT.empty()) return;
    std::unique_ptr<dac::Query> q = NewQuery();
    // A key field's sequence is matched either by an owner-qualified feature name or by an
    // unqualified name in the working schema.
    q->SQL().SetText(FormatSQL(
        "SELECT FeatureName,FieldName,IsKeyField,FieldType,Sequence_Owner,Sequence_Name FROM " +
            CheckTableName(FFieldLookUpT) + " a INNER JOIN " + CheckTableName(FAttPropT) +
            " b on (a.IndexID = b.IndexID) LEFT OUTER JOIN " + CheckTableName(FGFieldMapT) +
            " c on ((a.FeatureName = (c.owner||'.'||c.Table_Name) and a.FieldName = c.Column_Name) or "
            "(c.owner = :Schema and a.FeatureName = c.Table_Name and a.FieldName = c.Column_Name))",
        false));
    q->ParamByName("Schema").SetAsString(FSchema);
    q->Open();
    for (; !q->Eof(); q->Next()) {
        // Only key fields become attribute records.
        if (q->Fields(2).IsNull() || q->Fields(2).AsInteger() == 0) continue;
        TAttProp prop;
        // The cache finds a field of a table by the upper-cased names.
        prop.ID = CutText(rtl::AnsiUpperCase(q->Fields(0).AsString() + cKeyTrenner + q->Fields(1).AsString()),
                          TAttProp::kIDLen);
        prop.IsKey = q->Fields(2).AsInteger();
        prop.Typ = q->Fields(3).IsNull() ? 0 : q->Fields(3).AsInteger();
        // A key with a sequence gets attributes 17 and the owner-qualified sequence name, which
        // SQLNextAutoIncr turns into NEXTVAL; a key without one gets 1.
        if (!q->Fields(5).IsNull() && !q->Fields(5).AsString().empty()) {
            prop.Attributes = 17;
            prop.Sequence =
                CutText(q->Fields(4).AsString() + "." + q->Fields(5).AsString(), TAttProp::kSequenceLen);
        } else {
            prop.Attributes = 1;
        }
        PropCaches()->InsertAttProp(prop);
    }
    q->Close();
    const std::string lookup = CheckTableName(FFieldLookUpT);
    const std::string geom = CheckTableName(FGeomPropT);
    q->SQL().SetText(
        FormatSQL("SELECT FeatureName,FieldName,GeometryType,GCoordSystemGUID,PrimaryGeometryFlag FROM " +
                      lookup + " INNER JOIN " + geom + " ON " + lookup + ".IndexID = " + geom + ".IndexID",
                  false));
    q->Open();
    for (; !q->Eof(); q->Next()) {
        TGeomProp prop;
        // Unlike the attribute records, this ID keeps the letter case the metadata stores.
        prop.ID = CutText(q->Fields(0).AsString() + cKeyTrenner + q->Fields(1).AsString(), TGeomProp::kIDLen);
        prop.GeomTyp = q->Fields(2).IsNull() ? -1 : q->Fields(2).AsInteger();
        prop.GUID = CutText(q->Fields(3).AsString(), TGeomProp::kGUIDLen);
        prop.PrimGeom = q->Fields(4).IsNull() ? 0 : q->Fields(4).AsInteger();
        // SRID -1 marks the record as not yet completed by CompleteGeomProp.
        prop.SRID = -1;
        prop.WriteZ = false;
        prop.WriteM = false;
        prop.WriteColl = true;
        // The first non-empty coordinate system GUID becomes the default, unless one is set
        // already.
        if (FDefaultCSS.empty() && !prop.GUID.empty()) FDefaultCSS = prop.GUID;
        PropCaches()->InsertGeomProp(prop);
    }
}

void TOracleO::FillMDTableDefs() {
    TGDatabaseQZ::FillMDTableDefs();
    // After the base class's definitions, the sequences of the lookup table's INDEXID and the
    // modification log's MODIFICATIONNUMBER are read from the field mapping and stored as key
    // records.
    if (FGFieldMapT.empty()) return;
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().Add("SELECT SEQUENCE_OWNER, SEQUENCE_NAME FROM " + CheckTableName(FGFieldMapT));
    q->SQL().Add("WHERE OWNER = :Owner AND TABLE_NAME = :TableName AND COLUMN_NAME = :ColumnName");
    const std::pair<const std::string*, const char*> keys[] = {{&FFieldLookUpT, "INDEXID"},
                                                               {&FModLogT, "MODIFICATIONNUMBER"}};
    for (const auto& [table, column] : keys) {
        if (table->empty()) continue;
        // An unqualified table is looked up in the working schema.
        const std::string schema = HoleSchema(*table);
        q->ParamByName("Owner").SetAsString(schema.empty() ? FSchema : schema);
        q->ParamByName("TableName").SetAsString(OhneSchema(*table));
        q->ParamByName("ColumnName").SetAsString(column);
        q->Open();
        if (!q->Eof()) {
            TAttProp prop;
            prop.ID = CutText(rtl::AnsiUpperCase(*table + cKeyTrenner + column), TAttProp::kIDLen);
            prop.IsKey = -1;
            prop.Typ = 4;
            prop.Attributes = 17;
            prop.Sequence =
                CutText(q->Fields(0).AsString() + "." + q->Fields(1).AsString(), TAttProp::kSequenceLen);
            PropCaches()->InsertAttProp(prop);
            // Comparing the pointer picks out the modification log's entry; its sequence is kept
            // for the log as well.
            if (table == &FModLogT) FModLogSequece = prop.Sequence;
        }
        q->Close();
    }
}

void TOracleO::FillTableDefs() {
    FillMDTableDefs();
    if (FGFeaturesT.empty()) return;
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText("SELECT * from " + CheckTableName(FGFeaturesT));
    q->Open();
    // Whether the features table has an Orvada_Kennung column decides whether SQLNextAutoIncr may
    // derive sequence names.
    FHasKennung = q->FindField("Orvada_Kennung") != nullptr;
    // The description column may be missing, and then every definition gets an empty one.
    const dac::Field* description = q->FindField("FeatureDescription");
    for (; !q->Eof(); q->Next()) {
        const std::string name = q->FieldByName("FeatureName").AsString();
        // A feature listed twice keeps its first definition.
        if (TableDefExists(name)) continue;
        FTableDefs->Append(ole::MakeComObject<TGTableDefQZ>(
            this, name, description && !description->IsNull() ? description->AsString() : std::string()));
    }
}

void TOracleO::FillDummyCS() {
    // A fresh coordinate system holder is made even when there is no table to fill it from.
    FDummyCS = std::make_unique<TDummyCS>();
    if (FGCoordSysT.empty()) return;
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText("Select * from " + CheckTableName(FGCoordSysT));
    q->Open();
    // It is filled from the query positioned on its first row, and only when the table has rows.
    if (!q->Eof()) FDummyCS->FillCoordSystemTable(*q);
}

// ---- Recordsets and geometry fields.

ole::ComPtr<gdo::GRecordset> TOracleO::OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                                     const VARIANT& Options, const VARIANT& SpatialOp,
                                                     const VARIANT& SpatialGeometryFilter,
                                                     const VARIANT& GeometryFieldName) {
    return OpenRecordsetOf<TGRecordSetOraO>(this, Name, Type_, Options, SpatialOp, SpatialGeometryFilter,
                                            GeometryFieldName);
}

void TOracleO::ReadSDOMetadata(const std::string& Table, const std::string& Column, int32_t& SRID,
                               bool& WriteZ, bool& WriteM) {
    // The outputs are reset first, so every early return leaves SRID 0 and no Z or M.
    SRID = 0;
    WriteZ = false;
    WriteM = false;
    // The query is built on the first call and kept: the user's own metadata view when the working
    // schema is the user's, otherwise the MDSYS table filtered by owner.
    if (!FSelectMDSYS) {
        FSelectMDSYS = NewQuery();
        if (FSchema == FDefaultSchema) {
            FSelectMDSYS->SQL().Add("SELECT SRID, DIMINFO FROM USER_SDO_GEOM_METADATA");
            FSelectMDSYS->SQL().Add("where TABLE_NAME = :Table_Name and COLUMN_NAME = :ColumnName");
        } else {
            FSelectMDSYS->SQL().Add("SELECT SDO_SRID, SDO_DIMINFO FROM MDSYS.SDO_GEOM_METADATA_TABLE");
            FSelectMDSYS->SQL().Add("WHERE SDO_OWNER = :Owner");
            FSelectMDSYS->SQL().Add("AND SDO_TABLE_NAME = :Table_Name and SDO_COLUMN_NAME = :ColumnName");
        }
    }
    // Only the second form has an Owner parameter.
    if (dac::Param* owner = FSelectMDSYS->Params().FindParam("Owner")) owner->SetAsString(FSchema);
    FSelectMDSYS->ParamByName("Table_Name").SetAsString(OhneSchema(Table));
    FSelectMDSYS->ParamByName("ColumnName").SetAsString(Column);
    FSelectMDSYS->Open();
    // The kept query is closed on every return and on an exception, so the next call can open it
    // again.
    struct Closing {
        dac::Query& q;
        ~Closing() { q.Close(); }
    } closing{*FSelectMDSYS};
    if (FSelectMDSYS->Eof()) return;
    if (!FSelectMDSYS->Fields(0).IsNull()) SRID = FSelectMDSYS->Fields(0).AsInteger();
    const dac::Field& dims = FSelectMDSYS->Fields(1);
    if (dims.IsNull()) return;
    const std::shared_ptr<const dac::ObjectValue> array = dims.AsObject();
    if (!array) return;
    for (const std::shared_ptr<dac::ObjectValue>& item : server::ObjectArrayItems(*array)) {
        const dac::DbValue* name = item ? item->Get("SDO_DIMNAME") : nullptr;
        if (!name || name->IsNull()) continue;
        // Dimension names are compared without regard to letter case; a Z dimension sets WriteZ,
        // an M sets WriteM, and the others are ignored.
        const std::string dim = rtl::AnsiUpperCase(name->TextValue());
        if (dim == "Z") WriteZ = true;
        if (dim == "M") WriteM = true;
    }
}

void TOracleO::CompleteGeomProp(const std::string& SourceTable, const std::string& SourceField,
                                const dac::DataSet* Columns) {
    const int32_t at = GetGeomPropIndex(SourceTable, SourceField);
    // Only a record found at an index above 0 that still has SRID -1 is read; ReadSDOMetadata
    // leaves 0 or the stored SRID, so completion normally happens once.
    if (at <= 0) return;
    TGeomProp prop = PropCaches()->GeomPropAt(at);
    if (prop.SRID != -1) return;
    ReadSDOMetadata(SourceTable, SourceField, prop.SRID, prop.WriteZ, prop.WriteM);
    std::unique_ptr<dac::Query> probe;
    // Without columns given, a select that returns no rows still yields the table's column list.
    if (!Columns) {
        probe = NewQuery();
        probe->SQL().SetText("select * from " + CheckTableName(SourceTable) + " where 1 = 2");
        probe->Open();
        Columns = probe.get();
    }
    const auto has = [&](const std::string& name) { return Columns->FindField(name) != nullptr; };
    // The column named after the geometry wins over the fixed name: for GEOM with a GEOM_A column
    // the area is GEOM_A, and FLAECHE is used only without it; length works the same way with _L
    // and LAENGE.
    if (has(SourceField + "_A"))
        prop.Area = SourceField + "_A";
    else if (has("FLAECHE"))
        prop.Area = "FLAECHE";
    if (has(SourceField + "_L"))
        prop.Length = SourceField + "_L";
    else if (has("LAENGE"))
        prop.Length = "LAENGE";
    PropCaches()->SetGeomPropAt(at, prop);
}

void TOracleO::AddGeomField(TGRecordSetDAC* RecordSet, const std::string& SourceTable,
                            const std::string& SourceField, const std::string& FieldName,
                            const std::string& KeyFieldName, dac::DataSet& NativeFields, TGFieldsQZ& GFields,
                            TGTableDefQZ* TableDef) {
    // With a recordset the native fields are not used as the column list, so CompleteGeomProp
    // probes the table itself.
    CompleteGeomProp(SourceTable, SourceField, RecordSet ? nullptr : &NativeFields);
    TGeomProp prop;
    if (!GetGeomProp(SourceTable, SourceField, prop)) throw Exception("Keine Geometrie: " + SourceField);
    const TFieldBasicAtt att = GeomFieldAtt(FieldName, SourceTable, SourceField);
    // Without a key name the field gets key index -1.
    const int32_t key = KeyFieldName.empty() ? -1 : ColumnIndex(NativeFields, KeyFieldName);
    const int32_t column = ColumnIndex(NativeFields, SourceField);
    GFields.Append(
        ole::MakeComObject<TGFieldOraObjectGeom>(this, key, column, prop, att, RecordSet, TableDef));
}

std::string TOracleO::KeySequenceName(const std::string& Table, const std::string& Field) {
    // For table ROADS and field ID this gives SEQ_ROADS_ID, cut at Oracle's name limit.
    return ("SEQ_" + Table + "_" + Field).substr(0, server::kOracleNameLimit);
}

std::string TOracleO::SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) {
    TAttProp prop;
    // An attribute record wins; a derived name is used only for a field without one.
    if (GetAttProp(TableName, FieldName, prop))
        // A key record without a sequence names none: never ".NEXTVAL" alone.
        return prop.Sequence.empty() ? std::string() : CheckTableName(prop.Sequence) + ".NEXTVAL";
    if (!FHasKennung) return {};
    const std::vector<std::string> parts = SplitTableName(TableName);
    // For A.ROADS and ID the result is A's and SEQ_ROADS_ID's quoted names joined into
    // A.SEQ_ROADS_ID.NEXTVAL; an unqualified table goes to ORVADA.
    const std::string schema = parts.size() >= 2 ? parts[0] : std::string("ORVADA");
    const std::string table = parts.empty() ? std::string() : parts.back();
    return OraName(schema) + "." + OraName(KeySequenceName(table, FieldName)) + ".NEXTVAL";
}

bool TOracleO::NextAutoIncr(const std::string& TableName, const std::string& FieldName, int32_t& NextNumber) {
    const std::string expr = SQLNextAutoIncr(TableName, FieldName);
    // An empty expression means the field has no sequence, and no number is read.
    if (expr.empty()) return false;
    const std::string sql = "SELECT " + expr + " FROM DUAL";
    if (!FSelectSEQ) FSelectSEQ = NewQuery();
    // The query is kept, and its text is replaced only when another sequence is asked for.
    if (FSelectSEQ->SQL().Text() != sql) FSelectSEQ->SQL().SetText(sql);
    FSelectSEQ->Open();
    const bool found = !FSelectSEQ->Eof();
    if (found) NextNumber = FSelectSEQ->Fields(0).AsInteger();
    FSelectSEQ->Close();
    return found;
}

// The whole number is read, whatever its length: codes have four to six digits, and a fixed
// width would cut a longer one or take the blank after a shorter one. More digits than an
// SRID holds are no SRID.
int32_t TOracleO::SRIDFromEPSGText(std::string_view Text) {
    const std::string upper = rtl::AnsiUpperCase(std::string(Text));
    const std::size_t at = upper.find("EPSG");
    if (at == std::string::npos) return -1;
    std::size_t p = at + 4;
    while (p < upper.size() && (upper[p] == ':' || upper[p] == ' ')) ++p;
    int64_t value = 0;
    std::size_t digits = 0;
    // "epsg: 31467 x" reads 31467, because the letters are upper-cased and colons and blanks are
    // skipped. At most nine digits are read, so the value fits in 32 bits.
    while (p < upper.size() && std::isdigit(static_cast<unsigned char>(upper[p])) && digits < 9) {
        value = value * 10 + (upper[p++] - '0');
        ++digits;
    }
    // "EPSG:" with no digits gives -1, and so does a tenth digit, which is still there after nine
    // have been read.
    if (digits == 0 || (p < upper.size() && std::isdigit(static_cast<unsigned char>(upper[p])))) return -1;
    return static_cast<int32_t>(value);
}

// One index per geometry column, named by table and column: a table with two geometry columns
// needs two spatial indexes, and a name per table would be taken by the first, failing the
// second column's registration.
std::string TOracleO::GeomIndexName(const std::string& Table, const std::string& Column) {
    const std::string name = "GIDX_" + Table + "_" + Column;
    // Names within the limit are kept as they are, so short tables keep readable index names.
    if (name.size() <= server::kOracleNameLimit) return name;
    uint32_t hash = 2166136261u; // FNV-1a: two long names that share their start still differ
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%08X", hash);
    // The cut leaves room for "_" and eight hex digits, so a long name comes out exactly at the
    // limit.
    return name.substr(0, server::kOracleNameLimit - 9) + suffix;
}

std::string TOracleO::SQLNumber(double Value) {
    char text[64];
    // to_chars writes the shortest text that reads back to the same double, with "." in every
    // locale.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, Value);
    // NaN and infinity are refused, as SQL has no literal for them.
    if (ec != std::errc() || !std::isfinite(Value)) throw Exception("Ungültige Zahl für SQL");
    return std::string(text, end);
}

void TOracleO::RegisterGeomColumn(const std::string& Table, const std::string& Column, int32_t SRID,
                                  const std::vector<TDimElement>& Dims) {
    std::unique_ptr<dac::SqlCommand> insert = NewSQL();
    insert->SQL().Add("insert into USER_SDO_GEOM_METADATA(TABLE_NAME, COLUMN_NAME, DIMINFO, SRID)");
    insert->SQL().Add("VALUES");
    insert->SQL().Add("(");
    insert->SQL().Add(":TableName,");
    insert->SQL().Add(":ColumnName,");
    insert->SQL().Add("MDSYS.SDO_DIM_ARRAY(");
    // The numbers go into the SQL text through SQLNumber, and the element list is comma-separated.
    for (std::size_t i = 0; i < Dims.size(); ++i)
        insert->SQL().Add(std::string(i ? "," : "") + "SDO_DIM_ELEMENT('" + Dims[i].Name + "', " +
                          SQLNumber(Dims[i].Min) + ", " + SQLNumber(Dims[i].Max) + ", " +
                          SQLNumber(Dims[i].Tolerance) + ")");
    insert->SQL().Add("),");
    insert->SQL().Add(":SRID");
    insert->SQL().Add(")");
    insert->Params().ParamByName("TableName").SetAsString(Table);
    insert->Params().ParamByName("ColumnName").SetAsString(Column);
    // An SRID below 1 is written as NULL.
    if (SRID >= 1) {
        insert->Params().ParamByName("SRID").SetAsInteger(SRID);
    } else {
        insert->Params().ParamByName("SRID").Clear();
    }
    insert->Execute();
    std::unique_ptr<dac::SqlCommand> index = NewSQL();
    index->SQL().Add("Create Index " + OraName(GeomIndexName(Table, Column)));
    index->SQL().Add("on " + OraName(Table) + "(" + OraName(Column) + ")");
    index->SQL().Add("IndexType is MDSYS.SPATIAL_INDEX");
    index->Execute();
}

void TOracleO::UnregisterGeomColumn(const std::string& Table, const std::string& Column) {
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText("Select a.Index_Name from All_Indexes a, All_Ind_Columns b where a.Owner = :Owner and "
                     "b.Index_Owner = :Owner and a.Index_Name = b.Index_Name and a.Index_Type = 'DOMAIN' and "
                     "b.Table_Name = :TableName and b.Column_Name = :ColumnName");
    // Only domain indexes of the user's own schema on this column are found.
    q->ParamByName("Owner").SetAsString(FDefaultSchema);
    q->ParamByName("TableName").SetAsString(Table);
    q->ParamByName("ColumnName").SetAsString(Column);
    q->Open();
    std::vector<std::string> indexes;
    for (; !q->Eof(); q->Next()) indexes.push_back(q->Fields(0).AsString());
    // The metadata row goes even when an index cannot be dropped: a row left behind would make
    // every later registration of the column fail (the row is there already), while an index
    // left behind goes with its column or is reported when the column's index is made again.
    // The first failure is reported once the row is gone.
    std::exception_ptr failed;
    for (const std::string& index : indexes) {
        try {
            ExecSQL("drop Index " + OraName(index));
        } catch (const std::exception&) {
            if (!failed) failed = std::current_exception();
        }
    }
    std::unique_ptr<dac::SqlCommand> remove = NewSQL();
    remove->SQL().Add(
        "delete from USER_SDO_GEOM_METADATA where TABLE_NAME = :TableName AND COLUMN_NAME = :ColumnName");
    remove->Params().ParamByName("TableName").SetAsString(Table);
    remove->Params().ParamByName("ColumnName").SetAsString(Column);
    remove->Execute();
    // The first failure is raised after the delete; if the delete itself fails, its error is
    // raised instead.
    if (failed) std::rethrow_exception(failed);
}

} // namespace qz
