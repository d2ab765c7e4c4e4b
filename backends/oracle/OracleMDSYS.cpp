/*
 * The database class for Oracle Spatial tables that have no GeoMedia metadata. The catalogue and
 * USER_SDO_GEOM_METADATA give one table definition per table or view and one geometry record per
 * registered column. Each record's type comes from the distinct SDO_GTYPE values the column holds.
 * A key is looked up in the catalogue first, then through the table a view reads, then through a
 * synonym of that table.
 */
#include "backends/oracle/OracleMDSYS.h"

#include "core/base/SQLNames.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/PropertyCaches.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/util/StringDatei.h"

namespace qz {

// The TOracleO constructor has already run, so these two assignments replace the names it set.
TOracleMDSYS::TOracleMDSYS() {
    FName = "QZGDO.OracleMDSYS";
    FTypeName = "QZGDO.OracleMDSYS";
}

void* TOracleMDSYS::QueryExtra(REFIID riid) {
    // The IOracleMDSYS id answers with the database interface; every other id goes on to
    // TOracleO's list.
    if (riid == QZGDO_TLB::IOracleMDSYS::kIid) return static_cast<IGDatabaseQZ*>(this);
    return TOracleO::QueryExtra(riid);
}

void TOracleMDSYS::FillTableDefs() {
    std::unique_ptr<dac::Query> q = NewQuery();
    // The outer join gives one row per registered geometry column, and one row with a null column
    // for a table that has none; names containing '$' are left out.
    q->SQL().SetText(
        "select a.Table_Name, b.column_name from cat a left outer join user_sdo_geom_metadata b on "
        "(b.table_name = a.table_name) where a.Table_Type in ('TABLE', 'VIEW') and a.Table_Name not "
        "like '%$%'");
    q->Open();
    for (; !q->Eof(); q->Next()) {
        const std::string table = q->Fields(0).AsString();
        // A table with two geometry columns comes twice, and TableDefExists keeps its definition
        // single.
        if (!TableDefExists(table))
            FTableDefs->Append(ole::MakeComObject<TGTableDefQZ>(this, table, std::string()));
        if (q->Fields(1).IsNull() || q->Fields(1).AsString().empty()) continue;
        const std::string column = q->Fields(1).AsString();
        TGeomProp prop;
        prop.ID = table + cKeyTrenner + column;
        prop.GeomTyp = ProbeGeometryType(table, column);
        // SRID -1 leaves the record for TOracleO::CompleteGeomProp to fill from the spatial
        // metadata on first use.
        prop.SRID = -1;
        prop.PrimGeom = -1;
        prop.WriteZ = false;
        prop.WriteM = false;
        prop.WriteColl = true;
        PropCaches()->InsertGeomProp(prop);
    }
}

int32_t TOracleMDSYS::ProbeGeometryType(const std::string& Table, const std::string& Column) {
    constexpr int32_t kAny = 3;
    try {
        std::unique_ptr<dac::Query> q = NewQuery();
        // The catalogue lists the user's own tables: the name is not qualified with the working schema.
        std::string table;
        for (const std::string& part : SplitTableName(Table))
            table += (table.empty() ? "" : ".") + OraName(part);
        q->SQL().SetText("SELECT DISTINCT(a." + OraName(Column) + ".SDO_GTYPE) from " + table + " a");
        q->Open();
        int32_t result = -1;
        for (; !q->Eof(); q->Next()) {
            // Null and non-positive codes are skipped, so they never decide the type.
            if (q->Fields(0).IsNull() || q->Fields(0).AsInteger() <= 0) continue;
            // Only the last three digits count: 2003 and 3003 both give 3, so 2D and 3D values of
            // one kind agree.
            const int32_t type = SDOGTypeToGDOType(q->Fields(0).AsInteger() % 1000);
            if (result < 0) {
                result = type;
            } else if (type != result) {
                return kAny;
            }
        }
        // An empty table, or one holding only skipped values, gives 3 like a mixed one.
        return result < 0 ? kAny : result;
    } catch (const std::exception&) {
        return kAny;
    }
}

std::string TOracleMDSYS::GetNativePrimKeyFieldName(const std::string& TableName) {
    std::string key = TOracleO::GetNativePrimKeyFieldName(TableName);
    if (!key.empty()) return key;
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText("Select Text from User_Views where View_Name = :ViewName");
    q->ParamByName("ViewName").SetAsString(TableName);
    q->Open();
    if (q->Eof()) return {};
    // Line breaks are turned into blanks before the table name is taken from the view's text.
    const std::string base = HoleTabelleAusSQL(ErsetzeText(q->Fields(0).AsString(), "\n", " "));
    q->Close();
    if (base.empty()) return {};
    key = TOracleO::GetNativePrimKeyFieldName(base);
    if (!key.empty()) return key;
    q->SQL().SetText("Select Table_Owner, Table_Name from All_Synonyms where Synonym_Name = :SynonymName");
    // The synonym is looked up by the base table's name without its schema.
    q->ParamByName("SynonymName").SetAsString(OhneSchema(base));
    q->Open();
    if (q->Eof()) return {};
    return CatalogKey(q->Fields(0).AsString(), q->Fields(1).AsString());
}

} // namespace qz
