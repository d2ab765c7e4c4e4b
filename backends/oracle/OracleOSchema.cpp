// TOracleO's schema changes: tables, columns, geometry registrations and key sequences.
#include "backends/oracle/OracleO.h"

#include "backends/oracle/geometry/OracleNamen.h"
#include "core/base/GdoArguments.h"
#include "core/base/SQLNames.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/PropertyCaches.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/dac/Field.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/server/OracleDialect.h"

#include <charconv>

namespace qz {

inline constexpr const char* cOraDDLInTransaction =
    "Innerhalb einer Transaction sind keine DDL Befehle zulässig!";
inline constexpr const char* cOraOrvadaFeature =
    "Orvada Feature kann nur im Objektklassengenerator bearbeitet werden!";

// The properties of a field read once through its getters, so the schema steps below work on plain
// values; callers replace an empty Table with the definition's name.
struct TOracleO::TFieldFacts {
    std::string Table;  // as the field names it (may carry a schema)
    std::string Column; // SourceField
    int32_t Type = 0;
    int32_t SubType = 0;
    int32_t Attributes = 0;
    std::string GUID;
    TGFieldQZ* Field = nullptr;
    // Spatial and graphic geometry both count; ModifyField re-registers only spatial geometry.
    bool IsGeometry() const {
        return Type == gdo::GdoType::SpatialGeometry || Type == gdo::GdoType::GraphicGeometry;
    }
    bool IsAutoIncrement() const { return gdo::IsAutoIncrAttribute(Attributes); }
};

namespace {

std::string TableOnly(const std::string& Name) {
    return OracleOhneSchema(Name);
}

// Trims, then needs all the rest to parse as a number; from_chars ignores the locale, so " 0.5 "
// gives 0.5 while "0,5", "12abc" or blank text give Default.
double Number(const std::string& Text, double Default) {
    const std::string t(rtl::Trim(Text));
    if (t.empty()) return Default;
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() ? value : Default;
}

} // namespace

// Any failing getter throws through OleCheck; an empty source field falls back to the field's
// name, as in the SDE calls.
TOracleO::TFieldFacts TOracleO::Facts(TGFieldQZ& Field) {
    TFieldFacts facts;
    ole::Bstr table, column;
    ole::OleCheck(Field.get_SourceTable(table.out()));
    ole::OleCheck(Field.get_SourceField(column.out()));
    LONG attributes = 0;
    ole::OleCheck(Field.get_Attributes(&attributes));
    facts.Table = table.utf8();
    facts.Column = column.utf8().empty() ? Field.Name() : column.utf8();
    facts.Type = Field.Type();
    facts.SubType = Field.SubType();
    facts.Attributes = attributes;
    facts.GUID = Field.CoordSystemGUID();
    facts.Field = &Field;
    return facts;
}

std::string TOracleO::PrimaryKeyName(const std::string& Table) {
    // Cut from its end, so two long table names with the same leading characters get the same
    // constraint name.
    return ("PK_" + Table).substr(0, server::kOracleNameLimit);
}

void TOracleO::CheckDDLAllowed() {
    // DDL is refused only inside a transaction and only when the transaction-edit setting is on.
    if (OrvadaSettings().cOV_TRANSACTIONEDIT && FInTrans)
        RaiseError(-1, cOraDDLInTransaction, ClassName(), true);
}

void TOracleO::CheckNotOrvada(const std::string& Table) {
    if (IsOrvadaFeature(Table)) throw Exception(cOraOrvadaFeature);
}

void TOracleO::TryExecSQL(dac::SqlCommand& Command) {
    try {
        // Any std::exception is swallowed, so callers cannot tell a failed statement from a
        // successful one.
        Command.Execute();
    } catch (const std::exception&) {
        // Clean-up of rows that may be gone already.
    }
}

// ---- Settings.

std::string TOracleO::GetGParameter(const std::string& Key) {
    // Without a GPARAMETERS table every key reads as empty, which SDEOn, GetDimBounds and
    // GetSRIDOfCoordSystem take as their defaults.
    if (FGParamsT.empty()) return {};
    // The query is built on first use and kept; each call rebinds the key and closes it again, so
    // the next Open starts afresh.
    if (!FSelectParam) {
        FSelectParam = NewQuery();
        FSelectParam->SQL().SetText("SELECT GVALUE FROM " + CheckTableName(FGParamsT) +
                                    " WHERE GPARAMETER = :0");
    }
    FSelectParam->ParamByName("0").SetAsString(Key);
    FSelectParam->Open();
    std::string value;
    // A missing row and a NULL value both give empty text.
    if (!FSelectParam->Eof() && !FSelectParam->Fields(0).IsNull()) value = FSelectParam->Fields(0).AsString();
    FSelectParam->Close();
    return value;
}

int32_t TOracleO::GetSRIDOfCoordSystem(const std::string& CSGUID) {
    // -1 means not found yet; each later source is tried only while it stays negative, and a NULL
    // SRID counts as not found.
    int32_t srid = -1;
    if (!FGCoordSysExtT.empty()) {
        try {
            std::unique_ptr<dac::Query> q = NewQuery();
            q->SQL().SetText("SELECT SRID from " + CheckTableName(FGCoordSysExtT) + " where CSGUID = :1");
            q->ParamByName("1").SetAsString(CSGUID);
            q->Open();
            if (!q->Eof() && !q->Fields(0).IsNull()) srid = q->Fields(0).AsInteger();
        } catch (const std::exception&) {
            srid = -1;
        }
    }
    if (srid < 0 && !FGCoordSysT.empty()) {
        try {
            std::unique_ptr<dac::Query> q = NewQuery();
            q->SQL().SetText(FormatSQL("SELECT Name, Description from " + CheckTableName(FGCoordSysT) +
                                           " where CSGUID = :1",
                                       false));
            q->ParamByName("1").SetAsString(CSGUID);
            q->Open();
            if (!q->Eof()) {
                srid = SRIDFromEPSGText(q->Fields(0).AsString());
                // The description is searched only when the name has no EPSG number.
                if (srid < 0) srid = SRIDFromEPSGText(q->Fields(1).AsString());
            }
        } catch (const std::exception&) {
            srid = -1;
        }
    }
    // Last resort: GPARAMETERS' SRID read as a number, so "31467" gives 31467 and a missing or
    // unreadable value gives 0.
    if (srid < 0) srid = static_cast<int32_t>(Number(GetGParameter("SRID"), 0));
    return srid;
}

std::vector<TOracleO::TDimElement> TOracleO::GetDimBounds(const std::string& CSGUID) {
    const auto on = [&](const char* key, bool missing) {
        const std::string v = GetGParameter(key);
        // A key that is absent or empty takes the given default; any other value is on only when
        // it reads TRUE in any case.
        return v.empty() ? missing : rtl::AnsiUpperCase(v) == "TRUE";
    };
    std::vector<TDimElement> dims;
    // Dimensions come in the order X, Y, Z, M; with neither switch set the result is X, Y, Z.
    for (const char* name : {"X", "Y", "Z", "M"}) {
        if (std::string(name) == "Z" && !on("CreateZValues", true)) continue;
        if (std::string(name) == "M" && !on("CreateMValues", false)) continue;
        // Bounds per dimension from GPARAMETERS' MIN, MAX and TOL keys plus the dimension name,
        // e.g. MINX; missing or unreadable values take the wide defaults.
        dims.push_back({name, Number(GetGParameter(std::string("MIN") + name), -999999999),
                        Number(GetGParameter(std::string("MAX") + name), 999999999),
                        Number(GetGParameter(std::string("TOL") + name), 0.000005)});
    }
    // The extension table's row for the coordinate system overrides bounds column by column;
    // FindField skips a column the table lacks, and a NULL keeps the GPARAMETERS value.
    if (FGCoordSysExtT.empty()) return dims;
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText("SELECT * from " + CheckTableName(FGCoordSysExtT) + " where CSGUID = :1");
    q->ParamByName("1").SetAsString(CSGUID);
    q->Open();
    if (q->Eof()) return dims;
    for (TDimElement& d : dims) {
        const auto take = [&](const std::string& column, double& target) {
            if (const dac::Field* f = q->FindField(column); f && !f->IsNull()) target = f->AsFloat();
        };
        take("MIN" + d.Name, d.Min);
        take("MAX" + d.Name, d.Max);
        take("TOL" + d.Name, d.Tolerance);
    }
    return dims;
}

// ---- Geometry registrations and key sequences.

void TOracleO::RegisterGeomField(const TFieldFacts& Field) {
    // The SRID and dimensions are read first, the column is registered under its schema-less
    // table, and then the cached geometry record is written to match, with Z and M exactly as the
    // dimensions include them.
    const int32_t srid = GetSRIDOfCoordSystem(Field.GUID);
    const std::vector<TDimElement> dims = GetDimBounds(Field.GUID);
    RegisterGeomColumn(TableOnly(Field.Table), Field.Column, srid, dims);
    TGeomProp prop;
    // The record's ID keeps the table as the field names it, schema included, so it can differ
    // from the name passed to RegisterGeomColumn.
    prop.ID = CutText(Field.Table + cKeyTrenner + Field.Column, TGeomProp::kIDLen);
    prop.GeomTyp = Field.SubType;
    prop.GUID = CutText(Field.GUID, TGeomProp::kGUIDLen);
    prop.SRID = srid;
    for (const TDimElement& d : dims) {
        if (d.Name == "Z") prop.WriteZ = true;
        if (d.Name == "M") prop.WriteM = true;
    }
    prop.WriteColl = false;
    prop.PrimGeom = -1;
    // A position of 0 or below counts as no record, and a new one is inserted.
    if (const int32_t at = GetGeomPropIndex(Field.Table, Field.Column); at > 0)
        PropCaches()->SetGeomPropAt(at, prop);
    else
        PropCaches()->InsertGeomProp(prop);
    if (ServerSettings().DoDummyCS) FillDummyCS();
}

void TOracleO::UnregisterGeomField(const TFieldFacts& Field) {
    // The extra columns the record names are dropped through ExecSQL without a catch here, so an
    // exception from one leaves before the registration below is removed.
    if (const int32_t at = GetGeomPropIndex(Field.Table, Field.Column); at > 0) {
        TGeomProp prop = PropCaches()->GeomPropAt(at);
        for (const std::string* side :
             {&prop.Orientation, &prop.Text, &prop.Rotation, &prop.Text_Format, &prop.Raster})
            if (!side->empty())
                ExecSQL("ALTER TABLE " + CheckTableName(Field.Table) + " DROP COLUMN " + OraName(*side));
        // The cache keeps no removal: the record stops naming a geometry.
        prop.GeomTyp = -1;
        prop.PrimGeom = 0;
        PropCaches()->SetGeomPropAt(at, prop);
    }
    try {
        // Failures are ignored, so a column never registered can still be unregistered.
        UnregisterGeomColumn(TableOnly(Field.Table), Field.Column);
    } catch (const std::exception&) {
        // Registration rows or index gone already.
    }
}

void TOracleO::CreateKeySequence(const TFieldFacts& Field) {
    // Oracle keeps a plain name in upper case; the mapping row names it as the catalogue does.
    std::string name = KeySequenceName(TableOnly(Field.Table), Field.Column);
    if (IstEinfacherOracleName(name)) name = rtl::AnsiUpperCase(name);
    std::unique_ptr<dac::SqlCommand> create = NewSQL();
    // The lines make one statement: a sequence from 1 upward in steps of 1, ordered, with no cycle
    // and 10 values cached.
    for (const std::string& line :
         {"CREATE SEQUENCE " + OraName(name), std::string("START WITH 1"), std::string("INCREMENT BY 1"),
          std::string("NOMAXVALUE"), std::string("MINVALUE 1"), std::string("NOCYCLE"),
          std::string("CACHE 10"), std::string("ORDER")})
        create->SQL().Add(line);
    create->Execute();
    // The mapping row is written only when a field-map table is configured; its owner is the
    // working schema FSchema, while the sequence owner is the connected user FUser.
    if (!FGFieldMapT.empty()) {
        std::unique_ptr<dac::SqlCommand> map = NewSQL();
        map->SQL().Add("INSERT INTO " + CheckTableName(FGFieldMapT));
        map->SQL().Add("(OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, SEQUENCE_OWNER, SEQUENCE_NAME)");
        map->SQL().Add("VALUES");
        map->SQL().Add("(:Owner, :TableName, :ColumnName, 4, :SequenceOwner, :SequenceName)");
        map->Params().ParamByName("Owner").SetAsString(FSchema);
        map->Params().ParamByName("TableName").SetAsString(TableOnly(Field.Table));
        map->Params().ParamByName("ColumnName").SetAsString(Field.Column);
        map->Params().ParamByName("SequenceOwner").SetAsString(FUser);
        map->Params().ParamByName("SequenceName").SetAsString(name);
        map->Execute();
    }
    TAttProp prop;
    // The cache finds a field of a table by the upper-cased names.
    prop.ID = CutText(rtl::AnsiUpperCase(Field.Table + cKeyTrenner + Field.Column), TAttProp::kIDLen);
    prop.IsKey = -1;
    prop.Typ = 4;
    prop.Attributes = 16;
    // The sequence is named with the user as its schema; DropKeySequence later drops it by exactly
    // this text.
    prop.Sequence = CutText(FUser + "." + name, TAttProp::kSequenceLen);
    TAttProp existing;
    // An existing record for the field is replaced, otherwise a new one is inserted.
    if (GetAttProp(Field.Table, Field.Column, existing))
        PropCaches()->SetAttProp(prop);
    else
        PropCaches()->InsertAttProp(prop);
}

void TOracleO::DropKeySequence(const TFieldFacts& Field) {
    TAttProp prop;
    // The sequence is known only through the cached record; without one nothing is dropped and the
    // cache is left alone, though the mapping row is still removed.
    const bool known = GetAttProp(Field.Table, Field.Column, prop);
    if (known && !prop.Sequence.empty()) {
        try {
            ExecSQL("DROP SEQUENCE " + CheckTableName(prop.Sequence));
        } catch (const std::exception&) {
            // Gone already.
        }
    }
    if (!FGFieldMapT.empty()) {
        std::unique_ptr<dac::SqlCommand> remove = NewSQL();
        remove->SQL().Add("DELETE FROM " + CheckTableName(FGFieldMapT));
        remove->SQL().Add("WHERE OWNER = :Owner AND TABLE_NAME = :TableName AND COLUMN_NAME = :ColumnName");
        remove->Params().ParamByName("Owner").SetAsString(FSchema);
        remove->Params().ParamByName("TableName").SetAsString(TableOnly(Field.Table));
        remove->Params().ParamByName("ColumnName").SetAsString(Field.Column);
        TryExecSQL(*remove);
    }
    // The record stays cached but no longer names a sequence, and its attributes are cleared.
    if (known) {
        prop.Attributes = 0;
        prop.Sequence.clear();
        PropCaches()->SetAttProp(prop);
    }
}

// ---- Definitions, tables and columns.

ole::ComPtr<gdo::GTableDef> TOracleO::CreateTableDef(const VARIANT& Name) {
    // Upper-cased and, when metadata is fully qualified and no schema is given, prefixed: "roads"
    // in schema GEO becomes "GEO.ROADS".
    std::string name = rtl::AnsiUpperCase(VarAlsText(Name));
    if (MetadataFullQualified() && name.find('.') == std::string::npos) name = FSchema + "." + name;
    ole::ComPtr<TGTableDefQZ> result = FTableDefs->Find(name);
    // A pending definition of another name is discarded; only one new table can be pending at a
    // time.
    if (!result && FNewTableDef) {
        if (FNewTableDef->Name() == name)
            result = FNewTableDef;
        else
            FNewTableDef.Reset();
    }
    // Only a new table needs the schema to be updatable, but the DDL check below applies to
    // existing ones too.
    if (!result && !FSchemaUpdatable) RaiseError(-1, cSchemaaenderungNichtMoeglich, ClassName(), true);
    CheckDDLAllowed();
    if (!result) {
        // The pending definition collects fields until CreateTable turns it into a table.
        FNewTableDef = ole::MakeComObject<TGTableDefQZ>(this, name, std::string());
        result = FNewTableDef;
    }
    return ole::ComPtr<gdo::GTableDef>(result.get());
}

void TOracleO::CreateTable() {
    if (!FNewTableDef) return;
    // The guard clears the pending definition and FAddFieldFlag on every exit, so a failing CREATE
    // TABLE also discards the definition; while the flag is set, ModifyField does nothing.
    struct Reset {
        TOracleO& db;
        ~Reset() {
            db.FNewTableDef.Reset();
            db.FAddFieldFlag = false;
        }
    } reset{*this};
    FAddFieldFlag = true;
    const ole::ComPtr<TGTableDefQZ> tableDef = FNewTableDef;
    const std::string table = TableOnly(tableDef->Name());
    const ole::ComPtr<TGFieldsQZ>& fields = tableDef->Fields();
    std::vector<std::string> columns;
    for (std::size_t i = 0; i < fields->Count(); ++i)
        columns.push_back(GetFeldDefinitionOra(static_cast<gdo::GField*>(fields->At(i).get())));
    const ole::ComPtr<TGIndexesQZ>& indexes = tableDef->Indexes();
    for (std::size_t i = 0; i < indexes->Count(); ++i) {
        TGIndexQZ& index = *indexes->At(i);
        // Each primary index contributes a constraint on its first field only; indexes without
        // fields are skipped.
        if (!index.Primary() || index.Fields()->Count() == 0) continue;
        const TFieldFacts key = Facts(*index.Fields()->At(0));
        columns.push_back("CONSTRAINT " + OraName(PrimaryKeyName(table)) + " PRIMARY KEY (" +
                          OraName(key.Column) + ")");
    }
    std::unique_ptr<dac::SqlCommand> create = NewSQL();
    create->SQL().Add("CREATE TABLE " + OraName(table));
    create->SQL().Add("(");
    for (std::size_t i = 0; i < columns.size(); ++i)
        create->SQL().Add(columns[i] + (i + 1 < columns.size() ? "," : ""));
    create->SQL().Add(")");
    create->Execute();
    // Sequences and geometry registrations follow once the table exists; a field that is both
    // auto-increment and geometry only gets a sequence.
    for (std::size_t i = 0; i < fields->Count(); ++i) {
        TFieldFacts facts = Facts(*fields->At(i));
        if (facts.Table.empty()) facts.Table = tableDef->Name();
        if (facts.IsAutoIncrement()) {
            CreateKeySequence(facts);
        } else if (facts.IsGeometry()) {
            if (facts.GUID.empty()) facts.GUID = FDefaultCSS;
            RegisterGeomField(facts);
        }
    }
    SDERegisterTable(*tableDef);
    FLastModTable = table;
}

// CreateField, ModifyField and DropField hold back the changes of the pending new table's own
// fields only, which its CREATE TABLE makes. A change to any other table while a new one is
// being defined is made at once: held back, it would never be made.
void TOracleO::CreateField(TGTableDefQZ& TableDef, TGFieldQZ& Field) {
    CheckNotOrvada(TableDef.Name());
    // The guard clears FAddFieldFlag on every exit, including a failing ALTER TABLE.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FAddFieldFlag};
    // A new geometry field comes twice: made by its table definition without geometry type
    // and coordinate system, and again once both are set. The column is added then, once.
    const bool deferred = Field.IsNewGeomField() && Field.SubType() <= 0 && Field.CoordSystemGUID().empty();
    // Fields of the pending new table wait for its CREATE TABLE; every other field is added at
    // once unless this is the deferred first call of a geometry field.
    if ((!FNewTableDef || FNewTableDef.get() != &TableDef) && !deferred) {
        // Set before the ALTER so any ModifyField reached meanwhile returns without acting.
        FAddFieldFlag = true;
        TFieldFacts facts = Facts(Field);
        if (facts.Table.empty()) facts.Table = TableDef.Name();
        std::unique_ptr<dac::SqlCommand> alter = NewSQL();
        alter->SQL().Add("ALTER TABLE " + CheckTableName(TableDef.Name()) + " ADD");
        alter->SQL().Add("(");
        alter->SQL().Add(GetFeldDefinitionOra(static_cast<gdo::GField*>(&Field)));
        alter->SQL().Add(")");
        alter->Execute();
        // A geometry is registered only with a subtype above 0; geometry takes precedence over
        // auto-increment.
        if (facts.IsGeometry() && facts.SubType > 0) {
            if (facts.GUID.empty()) facts.GUID = FDefaultCSS;
            RegisterGeomField(facts);
            SDEUpdateGeomField(TableDef, Field);
        } else if (facts.IsAutoIncrement()) {
            CreateKeySequence(facts);
            SDEUpdateKeyField(TableDef, Field);
        }
    }
    FLastModTable = TableOnly(TableDef.Name());
}

void TOracleO::ModifyField(TGTableDefQZ& TableDef, TGFieldQZ& Field) {
    CheckDDLAllowed();
    // Changes to the pending table, or made while a field is being added, are ignored.
    if ((FNewTableDef && FNewTableDef.get() == &TableDef) || FAddFieldFlag) return;
    TFieldFacts facts = Facts(Field);
    if (facts.Type != gdo::GdoType::SpatialGeometry) return;
    if (facts.Table.empty()) facts.Table = TableDef.Name();
    // Re-registering goes through UnregisterGeomField, which also drops the extra columns the
    // cached record names.
    UnregisterGeomField(facts);
    RegisterGeomField(facts);
    SDEUpdateGeomField(TableDef, Field);
}

void TOracleO::DropField(TGFieldQZ& Field) {
    TFieldFacts facts = Facts(Field);
    // The field's own source table is used here; an empty one is not replaced by a definition's
    // name.
    CheckNotOrvada(facts.Table);
    CheckDDLAllowed();
    // A field of the pending new table, matched without regard to case, has no column yet.
    if (FNewTableDef && rtl::AnsiSameText(FNewTableDef->Name(), facts.Table)) return;
    // The geometry is unregistered before its column is dropped.
    if (facts.IsGeometry()) UnregisterGeomField(facts);
    ExecSQL("ALTER TABLE " + CheckTableName(facts.Table) + " DROP COLUMN " + OraName(facts.Column));
}

void TOracleO::DropTable(TGTableDefQZ& TableDef) {
    const std::string name = TableDef.Name();
    CheckNotOrvada(name);
    CheckDDLAllowed();
    // Field facts are gathered before the table goes, while the definition still lists its fields.
    std::vector<TFieldFacts> fields;
    const ole::ComPtr<TGFieldsQZ>& list = TableDef.Fields();
    for (std::size_t i = 0; i < list->Count(); ++i) {
        TFieldFacts facts = Facts(*list->At(i));
        if (facts.Table.empty()) facts.Table = name;
        fields.push_back(facts);
    }
    // The table first: a drop that fails leaves every registration and metadata row in place.
    ExecSQL("DROP TABLE " + CheckTableName(name));
    for (const TFieldFacts& facts : fields) {
        if (facts.IsGeometry())
            UnregisterGeomField(facts);
        else if (facts.IsAutoIncrement())
            DropKeySequence(facts);
    }
    // Skips an unconfigured table; with the Owner parameter it also binds the schema-less table
    // name, and failures are ignored.
    const auto clean = [&](const std::string& table, const std::string& sql, const char* param,
                           const std::string& value) {
        if (table.empty()) return;
        std::unique_ptr<dac::SqlCommand> command = NewSQL();
        command->SQL().Add(sql);
        command->Params().ParamByName(param).SetAsString(value);
        if (std::string(param) == "Owner")
            command->Params().ParamByName("TableName").SetAsString(TableOnly(name));
        TryExecSQL(*command);
    };
    if (!FGFieldMapT.empty())
        clean(FGFieldMapT,
              "DELETE FROM " + CheckTableName(FGFieldMapT) +
                  " WHERE OWNER = :Owner AND TABLE_NAME = :TableName",
              "Owner", FSchema);
    if (!FFieldLookUpT.empty()) {
        const std::string lookup = CheckTableName(FFieldLookUpT);
        // The property rows are found through the lookup table's IndexID, so they are deleted
        // before the lookup rows that select them.
        for (const std::string* props : {&FGeomPropT, &FAttPropT})
            clean(*props,
                  "Delete from " + CheckTableName(*props) + " WHERE IndexID in (select IndexID from " +
                      lookup + " where FeatureName = :FeatureName)",
                  "FeatureName", name);
        clean(FFieldLookUpT, "Delete from " + lookup + " where FeatureName = :FeatureName", "FeatureName",
              name);
    }
    // ArcSDE metadata is removed last, only after the table itself is gone.
    SDEDropTable(TableDef);
}

} // namespace qz
