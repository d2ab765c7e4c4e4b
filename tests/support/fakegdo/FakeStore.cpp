/*
 * Builds the fake data server's stores, one per location string, and fills them with fixture
 * tables. FakeStoreAt looks the location up in a process-wide map under a mutex. On first use it
 * builds the store with MakeStore, which picks the fixture from the part before '?' and sets the
 * fail and uncommitted flags from the '&'-joined options after it. Later calls for the same
 * location get the same shared store until ResetFakeStores clears the map. SquareBlob gives the
 * fixtures' geometry columns their byte-array values.
 */
#include "tests/support/fakegdo/FakeStore.h"

#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/util/StringDatei.h"
#include "foundation/util/Variants_QZ.h"

#include <mutex>

namespace qz::test {

namespace {

ole::Variant T(const char* s) {
    return ole::Variant::FromString(s);
}
ole::Variant I(LONG n) {
    return ole::Variant::FromI4(n);
}
ole::Variant B(bool b) {
    return ole::Variant::FromBool(b);
}

// The description is always left empty, and rows default to none, so a table given only columns is
// an empty table of that shape.
FakeTable Table(std::string name, std::vector<FakeColumn> columns,
                std::vector<std::vector<ole::Variant>> rows = {}) {
    return FakeTable{std::move(name), std::move(columns), std::move(rows), {}};
}

// GDO metadata of the feature classes of the SQL Server-like fixture.
void AddKataster(FakeStore& s) {
    // Only the alias table itself carries the "dbo." prefix; the table names listed in its rows,
    // and the tables pushed below, have none.
    s.aliasTable = "dbo.GAliasTable";
    s.tables.push_back(Table("dbo.GAliasTable", {{"TableType"}, {"TableName"}},
                             {{T("INGRFeatures"), T("GFeatures")},
                              {T("INGRFieldLookup"), T("FieldLookup")},
                              {T("INGRAttributeProperties"), T("AttributeProperties")},
                              {T("INGRGeometryProperties"), T("GeometryProperties")}}));
    // Columns given only a name take type 10 (text) from FakeColumn's default; each row's
    // PrimaryGeometryFieldName names a column of the feature's own table, e.g. LAGE for ADRESSE.
    s.tables.push_back(
        Table("GFeatures",
              {{"FeatureName"}, {"GeometryType", 4}, {"PrimaryGeometryFieldName"}, {"FeatureDescription"}},
              {{T("PARZELLE"), I(2), T("GEOMETRY"), T("Parzellen")},
               {T("ADRESSE"), I(10), T("LAGE"), T("Adressen")},
               {T("GRENZE"), I(1), T("GEOMETRY"), T("")},
               {T("BELIEBIG"), I(3), T("GEOMETRY"), T("")},
               {T("LISTE"), I(-1), T(""), T("")},
               // in the metadata, but the database has no such table
               {T("GEISTER"), I(3), T("GEOMETRY"), T("")}}));
    // IndexID ties these rows to AttributeProperties and GeometryProperties: IDs 1 to 3 are
    // PARZELLE's attributes and ID 4 is its geometry field.
    s.tables.push_back(Table("FieldLookup", {{"IndexID", 4}, {"FeatureName"}, {"FieldName"}},
                             {{I(1), T("PARZELLE"), T("ID")},
                              {I(2), T("PARZELLE"), T("KG")},
                              {I(3), T("PARZELLE"), T("INTERN")},
                              {I(4), T("PARZELLE"), T("GEOMETRY")}}));
    // ID (IndexID 1) is the key field and displayable, KG (2) is displayable only, and INTERN (3)
    // is neither.
    s.tables.push_back(
        Table("AttributeProperties", {{"IndexID", 4}, {"IsKeyField", 1}, {"IsFieldDisplayable", 1}},
              {{I(1), B(true), B(true)}, {I(2), B(false), B(true)}, {I(3), B(false), B(false)}}));
    // Only IndexID 4 has geometry properties, so GEOMETRY is PARZELLE's one primary geometry
    // field, with the same geometry type 2 as in GFeatures.
    s.tables.push_back(Table("GeometryProperties",
                             {{"IndexID", 4}, {"PrimaryGeometryFlag", 1}, {"GeometryType", 4}},
                             {{I(4), B(true), I(2)}}));
    // Three squares of side 10 at (0,0), (10,0) and (0,10); the geometry column's sub-type matches
    // the feature's GeometryType of 2.
    FakeTable parzelle = Table("PARZELLE", {{"ID", 4}, {"KG"}, {"INTERN"}, {"GEOMETRY", 32, 2}},
                               {{I(1), T("01001"), T("a"), SquareBlob(0, 0, 10)},
                                {I(2), T("01001"), T("b"), SquareBlob(10, 0, 10)},
                                {I(3), T("01002"), T("c"), SquareBlob(0, 10, 10)}});
    s.tables.push_back(std::move(parzelle));
    // The one address has a null value in its geometry field LAGE.
    s.tables.push_back(Table("ADRESSE", {{"ID", 4}, {"STRASSE"}, {"LAGE", 32, 10}},
                             {{I(7), T("Hauptplatz"), ole::Variant::Null()}}));
    // GRENZE has its columns but no rows.
    s.tables.push_back(Table("GRENZE", {{"ID", 4}, {"GEOMETRY", 32, 1}}));
    // A geometry type that says "any": the field's sub-type tells what it holds.
    s.tables.push_back(Table("BELIEBIG", {{"ID", 4}, {"GEOMETRY", 32, 2}}));
    // LISTE has no geometry column, matching its empty PrimaryGeometryFieldName in GFeatures.
    s.tables.push_back(Table("LISTE", {{"ID", 4}, {"TEXT"}}));
    // Only these three tables have a key field; BELIEBIG and LISTE have none, and only PARZELLE
    // has a temporal identifier record.
    s.primKeys = {{"PARZELLE", "ID"}, {"ADRESSE", "ID"}, {"GRENZE", "ID"}};
    s.kennung = {{"PARZELLE", "Orvada_Table"}};
}

// The Access-like fixture: metadata under plain names and the key-field statements for the
// feature PAR'CEL (its name holds a quote).
void AddParcel(FakeStore& s) {
    // The alias table keeps the default name "GAliasTable" here, and its rows list no geometry
    // properties table.
    s.tables.push_back(Table("GAliasTable", {{"TableType"}, {"TableName"}},
                             {{T("INGRFeatures"), T("GFeatures")},
                              {T("INGRFieldLookup"), T("FieldLookup")},
                              {T("INGRAttributeProperties"), T("AttributeProperties")}}));
    s.tables.push_back(Table("GFeatures",
                             {{"FeatureName"}, {"GeometryType", 4}, {"PrimaryGeometryFieldName"}},
                             {{T("PAR'CEL"), I(2), T("GEOMETRY")}}));
    // Both lookup tables have their columns but no rows.
    s.tables.push_back(Table("FieldLookup", {{"IndexID", 4}, {"FeatureName"}, {"FieldName"}}));
    s.tables.push_back(Table("AttributeProperties", {{"IndexID", 4}, {"IsKeyField", 1}}));
    s.tables.push_back(
        Table("PAR'CEL", {{"PARCEL_ID", 4}, {"GEOMETRY", 32, 2}}, {{I(5), SquareBlob(0, 0, 1)}}));
}

// Any fixture name other than "kataster" or "parcel", such as "empty", gives a store with no
// tables that still records the name in fixture.
FakeStore MakeStore(const std::string& location) {
    FakeStore s;
    const std::string fixture = HoleToken(location, '?', 0);
    s.fixture = fixture;
    if (fixture == "kataster")
        AddKataster(s);
    else if (fixture == "parcel")
        AddParcel(s);
    const std::string options = HoleToken(location, '?', 1);
    // The loop has no bound of its own and ends at the first empty option; options are matched
    // exactly as written, and unknown ones are ignored.
    for (int i = 0;; ++i) {
        const std::string option = HoleToken(options, '&', i);
        if (option.empty()) break;
        if (option == "open=fail") s.failOpen = true;
        if (option == "reopen=fail") s.failReopen = true;
        if (option == "uncommited=1") s.uncommited = true;
        if (option == "uncommited=fail") s.failUncommited = true;
    }
    return s;
}

// The mutex guards byLocation, which FakeStoreAt and ResetFakeStores both change.
struct Stores {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<FakeStore>> byLocation;
};

// The function-local static is built on first call and gives one map for the whole process.
Stores& AllStores() {
    static Stores stores;
    return stores;
}

} // namespace

// Returns the index of the first column that matches by IstGleichOhneCase; callers must compare
// the result with the size_t form of -1, not with columns.size().
std::size_t FakeTable::Column(std::string_view column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (IstGleichOhneCase(columns[i].name, column)) return i;
    return static_cast<std::size_t>(-1);
}

// The pointer points into tables, so pushing another table can leave it dangling.
FakeTable* FakeStore::Table(std::string_view name) {
    for (FakeTable& t : tables)
        if (IstGleichOhneCase(t.name, name)) return &t;
    return nullptr;
}

// operator[] inserts an empty slot for a new location, and the slot is filled while the lock is
// held, so two threads asking for the same new location share one store.
std::shared_ptr<FakeStore> FakeStoreAt(const std::string& location) {
    Stores& all = AllStores();
    std::lock_guard lock(all.mutex);
    auto& slot = all.byLocation[location];
    if (!slot) slot = std::make_shared<FakeStore>(MakeStore(location));
    return slot;
}

// Only the map's references are dropped: a store a caller still holds stays alive, but FakeStoreAt
// no longer returns it.
void ResetFakeStores() {
    Stores& all = AllStores();
    std::lock_guard lock(all.mutex);
    all.byLocation.clear();
}

// The ring has five points, the last repeating the first; e.g. SquareBlob(10, 0, 10) gives (10,0),
// (20,0), (20,10), (10,10), (10,0), all with z 0.
ole::Variant SquareBlob(double x, double y, double side) {
    BlobGeometry g{
        PolygonBody{{{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}, {x, y, 0}}}};
    return StringAlsVarByteArray(EncodeGeometryBlob(g));
}

} // namespace qz::test
