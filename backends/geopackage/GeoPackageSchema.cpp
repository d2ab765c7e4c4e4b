// TGeoPackage's schema changes: new tables, columns added and dropped, geometry columns with
// their catalogue rows, R-tree index and triggers, and tables dropped with everything that
// names them. Each change runs inside a savepoint, so a failure leaves no part of it behind.
#include "backends/geopackage/GPSchemaTemplates.h"
#include "backends/geopackage/GPTimestamps.h"
#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/PropertyCaches.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "foundation/geom/GeometryUtilities.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

namespace qz {

namespace {

// A copy of one field's source table, column, GDO type, subtype, attributes and coordinate system
// GUID. Deferred changes capture it by value, so they do not read the field object again when they
// run.
struct TFieldFacts {
    std::string Table;
    std::string Column;
    int32_t Type = 0;
    int32_t SubType = 0;
    int32_t Attributes = 0;
    std::string GUID;
    // Spatial and graphic geometry both count, so both get a registered geometry column rather
    // than a plain column.
    bool IsGeometry() const {
        return Type == gdo::GdoType::SpatialGeometry || Type == gdo::GdoType::GraphicGeometry;
    }
    bool IsAutoIncrement() const { return gdo::IsAutoIncrAttribute(Attributes); }
};

// Reads the facts through the field's getters, passing each HRESULT to OleCheck before any value
// is used.
TFieldFacts Facts(TGFieldQZ& Field) {
    TFieldFacts facts;
    ole::Bstr table, column;
    ole::OleCheck(Field.get_SourceTable(table.out()));
    ole::OleCheck(Field.get_SourceField(column.out()));
    LONG attributes = 0;
    ole::OleCheck(Field.get_Attributes(&attributes));
    facts.Table = table.utf8();
    facts.Column = column.utf8();
    facts.Type = Field.Type();
    facts.SubType = Field.SubType();
    facts.Attributes = attributes;
    facts.GUID = Field.CoordSystemGUID();
    return facts;
}

// Gives the field as the gdo::GField interface that GetFeldDefinitionGP takes.
gdo::GField* AsGField(TGFieldQZ& Field) {
    return static_cast<gdo::GField*>(&Field);
}

// Only Byte, Integer and Long count. A primary index over a text or float field therefore yields
// no INTEGER PRIMARY KEY.
bool IsIntegerType(int32_t Type) {
    return Type == gdo::GdoType::Byte || Type == gdo::GdoType::Integer || Type == gdo::GdoType::Long;
}

// The field a new table's primary index names when it is the only one and an integer: it
// becomes the table's INTEGER PRIMARY KEY, so that the feature table has the key GeoPackage
// readers and the R-tree triggers need, while the client keeps writing its own numbers. None
// when a field numbers itself (that one is the key already) or the index is anything else.
TGFieldQZ* PrimaryIntegerKey(TGTableDefQZ& TableDef) {
    // One auto-increment field anywhere ends the search with none, whatever the indexes say.
    const ole::ComPtr<TGFieldsQZ>& fields = TableDef.Fields();
    for (std::size_t i = 0; i < fields->Count(); ++i)
        if (Facts(*fields->At(i)).IsAutoIncrement()) return nullptr;
    const ole::ComPtr<TGIndexesQZ>& indexes = TableDef.Indexes();
    for (std::size_t i = 0; i < indexes->Count(); ++i) {
        const ole::ComPtr<TGIndexQZ>& index = indexes->At(i);
        // Indexes that are not primary, or that span several fields, cannot supply a single-column
        // key.
        if (!index->Primary() || index->Fields()->Count() != 1) continue;
        ole::Bstr keyName;
        ole::OleCheck(index->Fields()->At(0)->get_Name(keyName.out()));
        // The index names its field only by name, so the table's fields are searched for it
        // without regard to case.
        for (std::size_t k = 0; k < fields->Count(); ++k) {
            TGFieldQZ& field = *fields->At(k);
            ole::Bstr name;
            ole::OleCheck(field.get_Name(name.out()));
            if (rtl::AnsiSameText(name.utf8(), keyName.utf8()))
                return IsIntegerType(field.Type()) ? &field : nullptr;
        }
        // The first primary single-field index decides: if its name matches no field, there is no
        // key, and later indexes are not looked at.
        return nullptr;
    }
    return nullptr;
}

} // namespace

// Each nesting depth gets its own savepoint name, so nested calls never collide: inside a client
// transaction the outer call sets "qz_schema_0" and a change it calls sets "qz_schema_1". Outside
// any transaction the outermost level opens a transaction instead and uses no name.
void TGeoPackage::InSavepoint(const std::function<void()>& Body) {
    const std::string name = "qz_schema_" + std::to_string(FSavepointDepth);
    // A schema change sees the table's triggers and count as the file keeps them; settled
    // outside the savepoint, so that undoing the change does not undo that.
    if (FSavepointDepth == 0) SettleEdits();
    // Outside a transaction the change is one: a failure then writes nothing to the file.
    const bool own = FSavepointDepth == 0 && !FConnection.InTransaction();
    // When this call owns the transaction, it is both started and committed under Locking.
    if (own)
        Locking([&] { FConnection.StartTransaction(); });
    else
        FConnection.Savepoint(name);
    // The depth rises before Body runs, so a nested InSavepoint takes the next name and Defer
    // queues changes instead of running them.
    ++FSavepointDepth;
    try {
        Body();
        // The commit stays inside the try, so a failed commit is rolled back and reported like a
        // failed change.
        if (own) Locking([&] { FConnection.Commit(); });
    } catch (...) {
        // The depth drops before the rollback, so the check below sees whether this was the
        // outermost level.
        --FSavepointDepth;
        try {
            if (own)
                FConnection.Rollback();
            else
                FConnection.RollbackToSavepoint(name);
        } catch (...) {
            // The error of the change is the one the caller sees.
        }
        // Cache changes queued for the whole change are dropped only at the outermost level, since
        // nothing they describe reached the file.
        if (FSavepointDepth == 0) FDeferred.clear();
        // Cached schema facts may describe statements just undone, so they are forgotten.
        ForgetSchemaFacts();
        throw;
    }
    --FSavepointDepth;
    // An owned transaction is already committed; only a named savepoint needs releasing.
    if (!own) FConnection.ReleaseSavepoint(name);
    // Column lists read during the change are discarded even after success, since the change may
    // have altered any table.
    ForgetAllColumns();
    // Nested levels stop here: queued cache changes run only once the outermost change has been
    // written.
    if (FSavepointDepth > 0) return;
    // The list is emptied before any change runs, so none runs twice. A change that calls Defer
    // now finds depth zero and runs at once.
    std::vector<std::function<void()>> changes;
    changes.swap(FDeferred);
    for (const std::function<void()>& change : changes) change();
}

// Holds property-cache updates until the outermost savepoint commits, so the caches change only
// when the file has. With no savepoint open, the change runs at once.
void TGeoPackage::Defer(std::function<void()> Change) {
    if (FSavepointDepth > 0)
        FDeferred.push_back(std::move(Change));
    else
        Change();
}

// Only the pending table's own fields wait for its CREATE TABLE, which makes them. A change to
// any other table while a new one is being defined is made at once: held back, it would never
// be made, as the pending table's creation makes only its own fields.
bool TGeoPackage::IsPending(const std::string& TableName) const {
    // False when no table is being defined. The name is compared without regard to case.
    return FNewTableDef && rtl::AnsiSameText(FNewTableDef->Name(), TableName);
}

// The record is keyed "table + cKeyTrenner + field" and marked as a Long key with the
// AutoIncrField and FixedField attributes. When InsertAttProp reports false, the existing record
// is overwritten.
void TGeoPackage::RememberAutoIncrement(const std::string& TableName, const std::string& FieldName) {
    TAttProp prop;
    prop.ID = TableName + cKeyTrenner + FieldName;
    prop.IsKey = 1;
    prop.Typ = gdo::GdoType::Long;
    prop.Attributes = gdo::GdoAttribute::AutoIncrField | gdo::GdoAttribute::FixedField;
    if (!FPropCaches->InsertAttProp(prop)) FPropCaches->SetAttProp(prop);
}

// A field with no cached record is left alone.
void TGeoPackage::ForgetAutoIncrement(const std::string& TableName, const std::string& FieldName) {
    // The cache cannot remove a record: it stops describing a key.
    TAttProp prop;
    if (!FPropCaches->GetAttProp(TableName, FieldName, prop)) return;
    prop.IsKey = 0;
    prop.Attributes &= ~gdo::GdoAttribute::AutoIncrField;
    FPropCaches->SetAttProp(prop);
}

// Fills the template's table, key and column places; callers pass empty strings for places the
// template does not use.
void TGeoPackage::ExecTemplate(const char* Template, const std::string& TableName,
                               const std::string& KeyField, const std::string& ColumnName) {
    FConnection.ExecSQL(ExpandTemplate(Template, TableName, KeyField, ColumnName));
}

// ---- GDO's schema operations.

ole::ComPtr<gdo::GTableDef> TGeoPackage::CreateTableDef(const VARIANT& Name) {
    // Any variant that converts to a string names the table; an integer 5, for example, names "5".
    // Anything else is refused.
    ole::Variant text;
    if (FAILED(::VariantChangeType(&text, &Name, 0, VT_BSTR)))
        RaiseError(-1, cSchemaaenderungNichtMoeglich, ClassName(), true);
    const std::string name = ole::Utf8FromBstr(text.bstrVal);
    // An existing table is returned as is, and any table still being defined is abandoned.
    if (ole::ComPtr<TGTableDefQZ> existing = FTableDefs->Find(name)) {
        FNewTableDef.Reset();
        return ole::ComPtr<gdo::GTableDef>(existing.get());
    }
    // Asking again for the table being defined returns the same object, so fields appended to it
    // are kept. The name is compared exactly here.
    if (FNewTableDef && FNewTableDef->Name() == name) return ole::ComPtr<gdo::GTableDef>(FNewTableDef.get());
    FNewTableDef.Reset();
    // A new definition is refused when the schema cannot be changed; the pending one was already
    // cleared above.
    if (!FSchemaUpdatable) RaiseError(-1, cSchemaaenderungNichtMoeglich, ClassName(), true);
    FNewTableDef = ole::MakeComObject<TGTableDefQZ>(this, name, std::string());
    return ole::ComPtr<gdo::GTableDef>(FNewTableDef.get());
}

void TGeoPackage::CreateTable() {
    // Without a pending definition there is nothing to create.
    if (!FNewTableDef) return;
    // This reference keeps the definition alive while the fields are read, even after FNewTableDef
    // is reset.
    const ole::ComPtr<TGTableDefQZ> tableDef = FNewTableDef;
    const std::string name = tableDef->Name();
    // Read before the change, so the table is remembered for TakeBackSchemaChanges only if a
    // client transaction was open.
    const bool inClientTransaction = InClientTransaction();
    try {
        InSavepoint([&] {
            // A metadata table is served from memory: no table, and so no catalogue rows
            // that would name one the file does not have.
            if (IsMetadataTable(name)) return;
            // Checked once, so the count row and the count templates below are written together or
            // not at all.
            const bool counted = TableExists("gpkg_ogr_contents");
            dac::ParamList params;
            params.CreateParam("t").SetAsString(name);
            params.CreateParam("at").SetAsString(GPTimestampUtc());
            // The table starts as 'attributes', with its name as identifier; AddGeometryColumn
            // below turns it into 'features'.
            FConnection.ExecSQL("INSERT INTO gpkg_contents (table_name, data_type, identifier, last_change) "
                                "VALUES (:t, 'attributes', :t, :at)",
                                params);
            if (counted) {
                dac::ParamList count;
                count.CreateParam("t").SetAsString(name);
                FConnection.ExecSQL(
                    "INSERT INTO gpkg_ogr_contents (table_name, feature_count) VALUES (:t, 0)", count);
            }
            const ole::ComPtr<TGFieldsQZ>& fields = tableDef->Fields();
            // Found before the loop and then compared by address, so exactly that field takes the
            // key declaration.
            TGFieldQZ* const integerKey = PrimaryIntegerKey(*tableDef);
            std::string columns;
            std::vector<TGFieldQZ*> geometries;
            for (std::size_t i = 0; i < fields->Count(); ++i) {
                TGFieldQZ& field = *fields->At(i);
                const TFieldFacts facts = Facts(field);
                if (facts.IsGeometry()) {
                    // Geometry becomes a column only later, through AddGeometryColumn on the
                    // created table. A geometry field with subtype below 1 or no coordinate system
                    // GUID is left out.
                    if (facts.SubType >= 1 && !facts.GUID.empty()) geometries.push_back(&field);
                    continue;
                }
                // Commas go only between definitions, never before the first one.
                if (!columns.empty()) columns += ",";
                if (&field == integerKey) {
                    ole::Bstr keyName;
                    ole::OleCheck(field.get_Name(keyName.out()));
                    // The key takes this declaration in place of its usual definition from
                    // GetFeldDefinitionGP.
                    columns += GPQuoteIdent(keyName.utf8()) + " INTEGER PRIMARY KEY NOT NULL";
                    // The key keeps the client's attributes: its numbers come from the client.
                    Defer([this, facts, column = keyName.utf8()] {
                        TAttProp prop;
                        prop.ID = facts.Table + cKeyTrenner + column;
                        prop.IsKey = 1;
                        prop.Typ = facts.Type;
                        prop.Attributes = facts.Attributes;
                        if (!FPropCaches->InsertAttProp(prop)) FPropCaches->SetAttProp(prop);
                    });
                    continue;
                }
                // Ordinary fields take the definition GetFeldDefinitionGP builds.
                columns += GetFeldDefinitionGP(AsGField(field));
                if (facts.IsAutoIncrement())
                    Defer([this, facts] { RememberAutoIncrement(facts.Table, facts.Column); });
            }
            // The table is created only after both catalogue rows are in place.
            FConnection.ExecSQL("CREATE TABLE " + GPQuoteIdent(name) + "(" + columns + ")");
            if (counted) {
                // Runs only when gpkg_ogr_contents exists, the same condition as its row above.
                // The delete template runs before the insert template.
                ExecTemplate(GPTemplate::DeleteFeatureCount, name, "", "");
                ExecTemplate(GPTemplate::InsertFeatureCount, name, "", "");
            }
            // Column lists are forgotten before the geometry columns are added, so
            // AddGeometryColumn reads the new table as it now is.
            ForgetColumns(name);
            // These run inside the same savepoint, so a failed geometry column undoes the whole
            // table. Their cache updates are queued with the rest.
            for (TGFieldQZ* field : geometries) AddGeometryColumn(*field);
        });
        // Set only after the savepoint has succeeded.
        FLastModTable = name;
    } catch (...) {
        // A failed creation also drops the definition, so the next CreateTableDef starts afresh.
        FNewTableDef.Reset();
        throw;
    }
    FNewTableDef.Reset();
    // Remembered so TakeBackSchemaChanges can drop the definition if the client rolls back.
    if (inClientTransaction) FCreatedInTrans.push_back(name);
}

void TGeoPackage::CreateField(TGTableDefQZ& TableDef, TGFieldQZ& Field) {
    // A field of the table being defined is made by its CREATE TABLE.
    if (IsPending(TableDef.Name())) return;
    const TFieldFacts facts = Facts(Field);
    InSavepoint([&] {
        // Plain fields are added with ALTER TABLE ADD.
        if (!facts.IsGeometry()) {
            FConnection.ExecSQL("ALTER TABLE " + GPQuoteIdent(TableDef.Name()) + " ADD " +
                                GetFeldDefinitionGP(AsGField(Field)));
        } else if (facts.SubType > 0 && !facts.GUID.empty()) {
            // AddGeometryColumn adds the column itself and registers it. A geometry field without
            // a subtype or GUID writes nothing.
            AddGeometryColumn(Field);
        }
        if (facts.IsAutoIncrement())
            Defer([this, facts] { RememberAutoIncrement(facts.Table, facts.Column); });
    });
    // Set only once the savepoint has succeeded.
    FLastModTable = TableDef.Name();
}

void TGeoPackage::ModifyField(TGTableDefQZ& TableDef, TGFieldQZ& Field) {
    const TFieldFacts facts = Facts(Field);
    // Only geometry fields of existing tables are changed; every other modification is ignored.
    if (IsPending(TableDef.Name()) || !facts.IsGeometry()) return;
    // The column and its values stay; only its registration is made again.
    InSavepoint([&] {
        // These are the defaults used when the column is not registered: with FDefaultWriteZ true
        // and FDefaultWriteM false, z=1 and m=0.
        int32_t z = FDefaultWriteZ ? 1 : 0, m = FDefaultWriteM ? 1 : 0;
        dac::Query registered(FConnection);
        registered.SQL().SetText(
            "SELECT z, m FROM gpkg_geometry_columns WHERE lower(table_name) = lower(:t) AND "
            "lower(column_name) = lower(:c)");
        registered.ParamByName("t").SetAsString(facts.Table);
        registered.ParamByName("c").SetAsString(facts.Column);
        registered.Open();
        if (!registered.Eof()) {
            z = registered.Fields(0).AsInteger();
            m = registered.Fields(1).AsInteger();
        }
        registered.Close();
        // Dropping the registration also drops the column's R-tree and triggers; the re-add below
        // builds them again.
        DropGeometryColumn(facts.Table, facts.Column);
        // AddColumn is false, so no ALTER runs. The z and m flags read above keep the registered
        // values.
        AddGeometryColumn(Field, false, z, m);
    });
}

// A geometry field goes with its registration, its R-tree and any side columns.
void TGeoPackage::DropField(TGFieldQZ& Field) {
    const TFieldFacts facts = Facts(Field);
    if (IsPending(facts.Table)) return;
    InSavepoint([&] {
        if (facts.IsGeometry()) {
            TGeomProp props;
            // The properties are read before anything is dropped, because they name the side
            // columns to remove.
            const bool known = GetGeomProp(facts.Table, facts.Column, props);
            DropGeometryColumn(facts.Table, facts.Column);
            if (known)
                for (const std::string* side :
                     {&props.Orientation, &props.Text, &props.Rotation, &props.Text_Format})
                    if (!side->empty() && ColumnExists(facts.Table, *side)) DropColumn(facts.Table, *side);
            // The cached properties are forgotten only after the drop commits.
            Defer([this, facts] { ForgetGeomProp(facts.Table, facts.Column); });
        }
        // DropGeometryColumn runs first, so no R-tree trigger still names the column when it goes.
        DropColumn(facts.Table, facts.Column);
    });
}

// Removes the table's geometry registrations, cached key facts, catalogue rows and, unless it is a
// metadata table, the table itself.
void TGeoPackage::DropTable(TGTableDefQZ& TableDef) {
    const std::string name = TableDef.Name();
    const bool inClientTransaction = InClientTransaction();
    InSavepoint([&] {
        std::vector<std::string> geometryColumns;
        // Only when FHasGeometry_Column is set.
        if (FHasGeometry_Column) {
            dac::Query query(FConnection);
            query.SQL().SetText(
                "SELECT column_name FROM gpkg_geometry_columns WHERE lower(table_name) = lower(:t)");
            query.ParamByName("t").SetAsString(name);
            query.Open();
            // All names are read before any drop, because DropGeometryColumn deletes rows from the
            // table this query reads.
            for (; !query.Eof(); query.Next()) geometryColumns.push_back(query.Fields(0).AsString());
        }
        for (const std::string& column : geometryColumns) {
            DropGeometryColumn(name, column);
            Defer([this, name, column] { ForgetGeomProp(name, column); });
        }
        const ole::ComPtr<TGFieldsQZ>& fields = TableDef.Fields();
        for (std::size_t i = 0; i < fields->Count(); ++i) {
            const TFieldFacts facts = Facts(*fields->At(i));
            // Only non-geometry auto-increment fields have key records to clear.
            if (!facts.IsGeometry() && facts.IsAutoIncrement())
                Defer([this, facts] { ForgetAutoIncrement(facts.Table, facts.Column); });
        }
        dac::ParamList params;
        params.CreateParam("t").SetAsString(name);
        // gpkg_contents is always cleared; gpkg_ogr_contents and gpkg_extensions only when they
        // exist.
        FConnection.ExecSQL("Delete from gpkg_contents WHERE lower(table_name) = lower(:t)", params);
        for (const char* catalogue : {"gpkg_ogr_contents", "gpkg_extensions"})
            if (TableExists(catalogue))
                FConnection.ExecSQL(
                    "Delete from " + std::string(catalogue) + " WHERE lower(table_name) = lower(:t)", params);
        // A metadata table has no table in the file to drop.
        if (!IsMetadataTable(name)) FConnection.ExecSQL("DROP TABLE " + GPQuoteIdent(name));
    });
    // The definition object itself is kept, so TakeBackSchemaChanges can append it again.
    if (inClientTransaction) FDroppedInTrans.emplace_back(&TableDef);
}

// Brings the in-memory definitions back in line with the file after a client rollback.
void TGeoPackage::TakeBackSchemaChanges() {
    std::vector<std::string> created;
    std::vector<ole::ComPtr<TGTableDefQZ>> dropped;
    // Swapping empties both lists first, so each recorded change is looked at once.
    created.swap(FCreatedInTrans);
    dropped.swap(FDroppedInTrans);
    if (created.empty() && dropped.empty()) return;
    // Looks in sqlite_master for a table or view of that name, without regard to case.
    const auto inFile = [&](const std::string& name) {
        dac::Query query(FConnection);
        query.SQL().SetText("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = "
                            "lower(:t)");
        query.ParamByName("t").SetAsString(name);
        query.Open();
        return !query.Eof();
    };
    for (const std::string& name : created) {
        const ole::ComPtr<TGTableDefQZ> tableDef = FTableDefs->Find(name);
        // A table still in the file kept its creation, and one with no definition has nothing to
        // remove.
        if (!tableDef || inFile(name)) continue;
        // What the caches learnt of its fields no longer describes the file.
        const ole::ComPtr<TGFieldsQZ>& fields = tableDef->Fields();
        for (std::size_t i = 0; i < fields->Count(); ++i) {
            const TFieldFacts facts = Facts(*fields->At(i));
            if (facts.IsGeometry())
                ForgetGeomProp(facts.Table, facts.Column);
            else
                ForgetAutoIncrement(facts.Table, facts.Column);
        }
        // The cached primary key and the definition go too, so the table is no longer offered.
        ForgetPrimKeyCache(name);
        FTableDefs->Remove(tableDef.get());
    }
    bool restored = false;
    for (const ole::ComPtr<TGTableDefQZ>& tableDef : dropped) {
        // Skipped when a definition of that name already exists, or when the table is still gone
        // after the rollback.
        if (FTableDefs->Find(tableDef->Name()) || !inFile(tableDef->Name())) continue;
        const ole::ComPtr<TGFieldsQZ>& fields = tableDef->Fields();
        for (std::size_t i = 0; i < fields->Count(); ++i) {
            const TFieldFacts facts = Facts(*fields->At(i));
            if (!facts.IsGeometry() && facts.IsAutoIncrement())
                RememberAutoIncrement(facts.Table, facts.Column);
        }
        FTableDefs->Append(tableDef);
        restored = true;
    }
    // The geometry columns of a table back in the file are described again.
    if (restored) FillProp();
}

// ---- Geometry columns.

void TGeoPackage::AddGeometryColumn(TGFieldQZ& Field, bool AddColumn, int32_t Z, int32_t M) {
    // Adds or re-registers one geometry column. The order is: column, catalogue rows, side
    // columns, extension row, then the R-tree.
    const TFieldFacts facts = Facts(Field);
    const std::string& T = facts.Table;
    const std::string& C = facts.Column;
    TKoordinatensystemEintrag entry;
    // The field's coordinate system GUID picks the catalogue entry; its code becomes the srs_id.
    SucheCSName(*FCSArray, facts.GUID, entry);
    const int32_t srid = entry.Code;
    // AddColumn is false when ModifyField re-registers a column that is already there.
    if (AddColumn)
        FConnection.ExecSQL("ALTER TABLE " + GPQuoteIdent(T) + " ADD " +
                            GetFeldDefinitionGP(AsGField(Field)));
    // The table's column list is forgotten, so later lookups see the new column.
    ForgetColumns(T);

    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool viewExtent = false;
    // The active map view, when there is one, gives the extent; a failure just means there is
    // none.
    try {
        viewExtent = GetActiveViewExtend(minX, minY, maxX, maxY);
    } catch (const std::exception&) {
        viewExtent = false; // no GeoMedia, or no map window
    }
    // Otherwise the coordinate system entry's ranges serve: RechtsMin and RechtsMax for x, HochMin
    // and HochMax for y.
    if (!viewExtent) {
        minX = entry.RechtsMin;
        maxX = entry.RechtsMax;
        minY = entry.HochMin;
        maxY = entry.HochMax;
    }
    dac::ParamList contents;
    contents.CreateParam("t").SetAsString(T);
    contents.CreateParam("s").SetAsInteger(srid);
    contents.CreateParam("x0").SetAsFloat(minX);
    contents.CreateParam("x1").SetAsFloat(maxX);
    contents.CreateParam("y0").SetAsFloat(minY);
    contents.CreateParam("y1").SetAsFloat(maxY);
    contents.CreateParam("at").SetAsString(GPTimestampUtc());
    // Updates the row CreateTable inserted. Where no row exists, the UPDATE changes nothing.
    FConnection.ExecSQL(
        "UPDATE gpkg_contents SET data_type = 'features', srs_id = :s, min_x = :x0, max_x = :x1, "
        "min_y = :y0, max_y = :y1, last_change = :at WHERE lower(table_name) = lower(:t)",
        contents);

    if (FHasGeometry_Column) {
        dac::ParamList row;
        row.CreateParam("t").SetAsString(T);
        row.CreateParam("c").SetAsString(C);
        // A column registered again keeps the type it was declared with: SQLite cannot change it.
        std::string typeName = GetMultiGeometryTypeName(facts.SubType, FDefaultWriteZ, FDefaultWriteM);
        // Re-registering reads the declared type back and upper-cases it: a column declared
        // "multipolygon" is registered as "MULTIPOLYGON".
        if (!AddColumn)
            for (const auto& column : OpenTableInfo(T))
                if (rtl::AnsiSameText(column.Name, C) && !column.DeclaredType.empty())
                    typeName = rtl::AnsiUpperCase(column.DeclaredType);
        row.CreateParam("g").SetAsString(typeName);
        row.CreateParam("s").SetAsInteger(srid);
        // A negative Z or M falls back to the connection default: Z = -1 with FDefaultWriteZ true
        // gives 1.
        row.CreateParam("z").SetAsInteger(Z >= 0 ? Z : (FDefaultWriteZ ? 1 : 0));
        row.CreateParam("m").SetAsInteger(M >= 0 ? M : (FDefaultWriteM ? 1 : 0));
        FConnection.ExecSQL("INSERT INTO gpkg_geometry_columns (table_name, column_name, geometry_type_name, "
                            "srs_id, z, m) VALUES (:t, :c, :g, :s, :z, :m)",
                            row);
    }

    TGeomProp props;
    props.ID = T + cKeyTrenner + C;
    props.Tolerance = FDefaultTolerance;
    props.Version = 0;
    // The MBR column names are set in the properties only; no such columns are added here.
    if (OrvadaSettings().cOV_GEOM_MBR_FIELDS) {
        props.XMin = C + "_XMIN";
        props.YMin = C + "_YMIN";
        props.XMax = C + "_XMAX";
        props.YMax = C + "_YMAX";
    }
    std::vector<std::pair<std::string, const char*>> sides;
    // Points and AnySpatial get a REAL orientation column.
    if (facts.SubType == GDOGeometryType::Point || facts.SubType == GDOGeometryType::AnySpatial) {
        props.Orientation = C + "_OR";
        sides.emplace_back(props.Orientation, " REAL");
    }
    // Text gets three side columns: the text, its rotation and its format.
    if (facts.SubType == GDOGeometryType::GraphicsText) {
        props.Text = C + "_TEXT";
        props.Rotation = C + "_RO";
        props.Text_Format = C + "_TF";
        sides.emplace_back(props.Text, " TEXT");
        sides.emplace_back(props.Rotation, " REAL");
        sides.emplace_back(props.Text_Format, " INTEGER");
    }
    for (const auto& [side, type] : sides) {
        // A column registered again keeps the side columns it has.
        if (!ColumnExists(T, side)) {
            FConnection.ExecSQL("ALTER TABLE " + GPQuoteIdent(T) + " ADD " + GPQuoteIdent(side) + type);
            ForgetColumns(T);
        }
    }
    props.GeomTyp = facts.SubType;
    // The GUID is cut to the length the property record holds.
    props.GUID = CutText(facts.GUID, TGeomProp::kGUIDLen);
    props.SRID = srid;
    props.WriteZ = FDefaultWriteZ;
    props.WriteM = FDefaultWriteM;
    props.PrimGeom = -1;
    // Cached only after the outermost savepoint commits.
    Defer([this, props] { PutGeomProp(props); });

    dac::ParamList extension;
    extension.CreateParam("t").SetAsString(T);
    extension.CreateParam("c").SetAsString(C);
    extension.CreateParam("d").SetAsString(cRTreeExtensionDefinition);
    // The R-tree extension is registered for this column with scope 'write-only'.
    FConnection.ExecSQL(
        "INSERT INTO gpkg_extensions (table_name, column_name, extension_name, definition, scope) "
        "VALUES (:t, :c, 'gpkg_rtree_index', :d, 'write-only')",
        extension);

    // The R-tree names each row by the table's INTEGER PRIMARY KEY: by a row id, which SQLite
    // may renumber, it would come to name other rows.
    if (IntegerKeyColumn(T).empty()) throw Exception(cKeinPrimaerschluessel);
    const std::string key = GetPrimKeyFieldName(T);
    // The R-tree table comes first and the triggers next, so rows written later are indexed; the
    // fill then indexes the rows already there.
    ExecTemplate(GPTemplate::RTreeTable, T, key, C);
    for (const char* trigger : GPTemplate::RTreeTriggers()) ExecTemplate(trigger, T, key, C);
    ExecTemplate(GPTemplate::FillRTree, T, key, C);
}

void TGeoPackage::DropGeometryColumn(const std::string& TableName, const std::string& ColumnName) {
    // The triggers go before the R-tree table they write to.
    for (const char* trigger : GPTemplate::DropRTreeTriggers())
        ExecTemplate(trigger, TableName, "", ColumnName);
    ExecTemplate(GPTemplate::DropRTreeTable, TableName, "", ColumnName);
    dac::ParamList params;
    params.CreateParam("t").SetAsString(TableName);
    params.CreateParam("c").SetAsString(ColumnName);
    const char* const where = " WHERE lower(table_name) = lower(:t) AND lower(column_name) = lower(:c)";
    // Only when gpkg_extensions exists.
    if (TableExists("gpkg_extensions"))
        FConnection.ExecSQL(std::string("Delete from gpkg_extensions") + where, params);
    if (FHasGeometry_Column) {
        // Only the row for this table and column is removed; others on the same table stay.
        FConnection.ExecSQL(std::string("Delete from gpkg_geometry_columns") + where, params);
        // A table left without a geometry column is no feature table any more.
        dac::Query rest(FConnection);
        rest.SQL().SetText("SELECT 1 FROM gpkg_geometry_columns WHERE lower(table_name) = lower(:t)");
        rest.ParamByName("t").SetAsString(TableName);
        rest.Open();
        // With no geometry column left, the table goes back to 'attributes' in gpkg_contents.
        if (rest.Eof()) {
            dac::ParamList contents;
            contents.CreateParam("t").SetAsString(TableName);
            contents.CreateParam("at").SetAsString(GPTimestampUtc());
            FConnection.ExecSQL("UPDATE gpkg_contents SET data_type = 'attributes', last_change = :at WHERE "
                                "lower(table_name) = lower(:t)",
                                contents);
        }
    }
}

// Drops one column and forgets the table's column list, so later lookups no longer see it.
void TGeoPackage::DropColumn(const std::string& TableName, const std::string& ColumnName) {
    FConnection.ExecSQL("ALTER TABLE " + GPQuoteIdent(TableName) + " DROP COLUMN " +
                        GPQuoteIdent(ColumnName));
    ForgetColumns(TableName);
}

} // namespace qz
