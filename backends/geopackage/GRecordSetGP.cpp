#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GPConditionWindow.h"
#include "backends/geopackage/GPSQLFunctions.h"
#include "backends/geopackage/GPSchemaTemplates.h"
#include "backends/geopackage/GPTransactionEdits.h"
#include "backends/geopackage/GeoPackage.h"
#include "core/base/SQLNames.h"
#include "core/database/GDatabaseQZ.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/metadata/PropertyCaches.h"
#include "core/recordsets/BookmarkCacheDAC.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/util/StringDatei.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace qz {

namespace {

// A coordinate as SQL text, exact to the last bit of the double.
std::string Number(double Value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", Value);
    return buffer;
}

std::string StringOf(const VARIANT& Value) {
    const VARIANT& v = HoleVarDaten(Value);
    return v.vt == VT_BSTR ? ole::Utf8FromBstr(v.bstrVal) : std::string();
}

TGeoPackage& GP(TGDatabaseQZ& Database) {
    auto* gp = dynamic_cast<TGeoPackage*>(&Database);
    if (!gp) throw Exception("TGRecordSetGP braucht eine GeoPackage-Datenbank");
    return *gp;
}

// SQLite's names ignore letter case, and the key cache spells them its own way.
int32_t ColumnIndex(dac::DataSet& DataSet, const std::string& Name) {
    const std::string wanted = rtl::AnsiUpperCase(Name);
    for (std::size_t i = 0; i < DataSet.FieldCount(); ++i)
        if (rtl::AnsiUpperCase(DataSet.Fields(i).FieldName()) == wanted) return static_cast<int32_t>(i);
    return -1;
}

// A name that can stand as a parameter name (":name") as it is.
bool IsPlainIdentifier(const std::string& Name) {
    if (Name.empty() || std::isdigit(static_cast<unsigned char>(Name[0]))) return false;
    for (char ch : Name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
    return true;
}

// The select list names the column: as a word or a quoted name of its own, not inside a
// literal, another name or a comment.
bool NamesColumn(const std::string& List, const std::string& Column) {
    return !dac::FindSqlName(dac::SqlTokens(List), dac::QuoteIdentifier(Column), dac::SqlNameMatch::Name)
                .empty();
}

// The statement names a row id (rowid, oid, _rowid_), which a derived table does not have.
bool NamesRowId(const std::string& SQL) {
    const dac::SqlTokens tokens(SQL);
    for (const char* name : {"rowid", "oid", "_rowid_"})
        if (!dac::FindSqlName(tokens, name, dac::SqlNameMatch::NameIgnoringCase).empty()) return true;
    return false;
}

// The R-tree's box (alias qz_r) meets the window.
std::string BoxMeets(const GPBox& Window) {
    return "qz_r.minx <= " + Number(Window.XMax) + " AND qz_r.maxx >= " + Number(Window.XMin) +
           " AND qz_r.miny <= " + Number(Window.YMax) + " AND qz_r.maxy >= " + Number(Window.YMin);
}

// The rows of Table whose R-tree box meets the window, as a condition on the key: the R-tree
// holds each envelope rounded outwards, so it only narrows the rows to decide. The key is asked
// for each id once, so an index that names a row in two leaves gives it once.
std::string RTreeRows(const std::string& Table, const std::string& Column, const std::string& KeyField,
                      const GPBox& Window, const std::string& Prefix) {
    const std::string key = KeyField.empty() ? std::string("rowid") : GPQuoteIdent(KeyField);
    return Prefix + key + " IN (SELECT qz_r.id FROM " + GPQuoteIdent("rtree_" + Table + "_" + Column) +
           " AS qz_r WHERE " + BoxMeets(Window) + ")";
}

// The rows of Table whose R-tree box meets the window, read as the table itself: a derived
// table of the table's own columns, under the table's own name, so that the request's select
// list, condition and ordering mean what they meant. The R-tree leads the join: only its
// candidates are looked up, by key. An index may name a row twice: the window's test keeps each
// key once (SpatialCondition's OnceKey).
std::string RTreeCandidates(const std::string& Table, const std::string& Column, const std::string& KeyField,
                            const GPBox& Window) {
    const std::string t = GPQuoteIdent(Table);
    return "(SELECT " + t + ".* FROM " + GPQuoteIdent("rtree_" + Table + "_" + Column) + " AS qz_r JOIN " +
           t + " ON " + t + "." + GPQuoteIdent(KeyField) + " = qz_r.id WHERE " + BoxMeets(Window) + ") AS " +
           t;
}

// The schema changed after the facts a statement was built from were read.
struct StaleSchemaFacts : std::runtime_error {
    StaleSchemaFacts() : std::runtime_error("Das Schema der Datei hat sich geändert") {}
};

// Whether the facts still hold after a statement failed; a file that cannot be asked now
// leaves the failure as it is.
bool SchemaFactsHeld(TGeoPackage& GP) {
    try {
        return GP.SchemaFactsHeld();
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

std::string GPSchluesselVorhanden(const std::string& Table, const std::string& KeyField, int64_t Key) {
    return "Schlüssel " + KeyField + " = " + std::to_string(Key) + " in " + Table + " bereits vorhanden!";
}

TGRecordSetGP::TGRecordSetGP(TGDatabaseQZ* Database, const std::string& Name)
    : TGRecordSetDAC(Database, Name) {
    FLastModRecNo = -1;
}

std::string TGRecordSetGP::SpatialCondition(bool HasRTree, const std::string& Table,
                                            const std::string& Column, const std::string& KeyField,
                                            int32_t Operator, double XMin, double YMin, double XMax,
                                            double YMax, const std::string& Alias,
                                            const std::string& OnceKey) {
    const std::string prefix = Alias.empty() ? std::string() : Alias + ".";
    // Every row is decided on its own value, as our checked decoder reads it: neither the
    // envelope its header claims nor the index's box lets a row in.
    const std::string test = std::string(OnceKey.empty() ? cGPWindowFunction : cGPWindowOnceFunction) + "(" +
                             prefix + GPQuoteIdent(Column) + ", " + std::to_string(Operator) + ", " +
                             Number(XMin) + ", " + Number(YMin) + ", " + Number(XMax) + ", " + Number(YMax) +
                             (OnceKey.empty() ? std::string() : ", " + prefix + GPQuoteIdent(OnceKey)) +
                             ") = 1";
    if (!HasRTree) return test;
    return RTreeRows(Table, Column, KeyField, GPBox{XMin, YMin, XMax, YMax}, prefix) + " AND " + test;
}

std::string TGRecordSetGP::SpatialRelation(const std::string& Operator, const std::string& Column,
                                           const std::string& CriteriaColumn) {
    static const std::pair<const char*, const char*> kRelations[] = {
        {"STIntersects", "ST_Intersects"}, {"STWithin", "ST_Within"},     {"STContains", "ST_Contains"},
        {"STCrosses", "ST_Crosses"},       {"STDisjoint", "ST_Disjoint"}, {"STEquals", "ST_Equals"},
        {"STOverlaps", "ST_Overlaps"},     {"STTouches", "ST_Touches"},   {"Filter", "MbrIntersects"}};
    const std::size_t bar = Operator.find('|');
    const std::string relation = Operator.substr(0, bar);
    std::string comparison = bar == std::string::npos ? std::string() : Operator.substr(bar + 1);
    comparison.erase(std::remove(comparison.begin(), comparison.end(), ' '), comparison.end());
    // A relation answers 1, 0, or -1 for a value it cannot read: only a plain yes or no counts.
    const char* value = comparison.empty() || comparison == "=1" ? "1" : comparison == "=0" ? "0" : nullptr;
    // The relations read the stored values themselves, through the checked decoder.
    for (const auto& [name, function] : kRelations)
        if (relation == name && value)
            return std::string(function) + "(A." + GPQuoteIdent(Column) + ", B." +
                   GPQuoteIdent(CriteriaColumn) + ") = " + value;
    throw Exception(cGPUnbekannterOperator + Operator);
}

void TGRecordSetGP::Open_NSQ(const std::string& TableName, const VARIANT& Filter,
                             const VARIANT& GeometryFieldName, const VARIANT& SpatialQueryOperator,
                             const VARIANT&, const std::string& CriteriaTableName,
                             const VARIANT& CriteriaFilter, const VARIANT& CriteriaGeometryFieldName,
                             const VARIANT& SpatialFilterOperator, const VARIANT& SpatialFilterGeometry,
                             const VARIANT&, const VARIANT&) {
    FCheckFactsAfterRead = false; // the database asked before the statement was built
    try {
        TGDatabaseQZ& db = Db();
        FQuery = db.CreateQuery(true);
        FQuery->SetReadOnly(db.ReadOnly());
        const std::string t = GPQuoteIdent(TableName);
        const std::string ct = GPQuoteIdent(CriteriaTableName);
        TGeoPackage& gp = GP(db);
        FKeyFieldName = gp.ClassKeyFieldName(TableName);
        KeepReadOnly(gp.ReadOnlyReason(TableName));
        FFieldSQL = "*";
        FGeomFieldName = StringOf(GeometryFieldName);
        if (FGeomFieldName.empty()) FGeomFieldName = db.GetPrimGeomFieldName(TableName);
        std::string cg = StringOf(CriteriaGeometryFieldName);
        if (cg.empty()) cg = db.GetPrimGeomFieldName(CriteriaTableName);

        const std::string criteriaFilter = StringOf(CriteriaFilter);
        // A row id key is no column of the table: it is selected first.
        const std::string rowId =
            gp.IsRowIdKey(TableName, FKeyFieldName) ? gp.RowIdSelect(TableName, "A") + ", " : std::string();
        FSQL = "SELECT " + rowId + "A.* FROM " + t + " A, " +
               (criteriaFilter.empty()
                    ? ct + " B "
                    : "(SELECT " + GPQuoteIdent(cg) + " FROM " + ct + " WHERE " + criteriaFilter + ") B");
        std::string condition;
        const auto add = [&condition](const std::string& part) {
            condition += (condition.empty() ? "" : " AND ") + part;
        };
        if (const std::string op = StringOf(SpatialQueryOperator); !op.empty())
            add(SpatialRelation(op, FGeomFieldName, cg));
        if (const std::string filter = StringOf(Filter); !filter.empty()) add("(" + filter + ")");
        double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        if (VarIstNumerisch(SpatialFilterOperator) && !VarIstLeer(SpatialFilterGeometry) &&
            gp.FilterRectangle(SpatialFilterGeometry, xmin, ymin, xmax, ymax)) {
            add("(" +
                SpatialCondition(gp.HasRTree(TableName, FGeomFieldName), TableName, FGeomFieldName,
                                 FKeyFieldName, VarAlsInteger(SpatialFilterOperator), xmin, ymin, xmax, ymax,
                                 "A") +
                ")");
        }
        // Without any condition every pair of rows is kept, as the request asks.
        if (!condition.empty()) FSQL += " WHERE " + condition;
        OpenQuery(true, std::string());
    } catch (const std::exception& e) {
        Db().RaiseError(-1, e.what(), ClassName(), false);
    }
}

void TGRecordSetGP::Open(const VARIANT&, const VARIANT&, const VARIANT& SpatialOp,
                         const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) {
    try {
        const std::string request = FSQL, source = FSourceTable;
        const bool updateable = FUpdateable;
        const std::size_t fields = FFields->Count();
        try {
            OpenStatement(SpatialOp, SpatialGeometryFilter, GeometryFieldName, true);
        } catch (const std::exception& e) {
            // A statement built from what the schema said before another program changed it
            // (a column added, an R-tree dropped) is built once more from the schema as it is.
            if (FFields->Count() != fields ||
                (!dynamic_cast<const StaleSchemaFacts*>(&e) && SchemaFactsHeld(GP(Db()))))
                throw;
            FSQL = request;
            FSourceTable = source;
            FUpdateable = updateable;
            OpenStatement(SpatialOp, SpatialGeometryFilter, GeometryFieldName, false);
        }
    } catch (const std::exception& e) {
        Db().RaiseError(-1, WithClassPastMemoryBound(FSourceTable, e.what()), ClassName(), false);
    }
}

void TGRecordSetGP::OpenStatement(const VARIANT& SpatialOp, const VARIANT& SpatialGeometryFilter,
                                  const VARIANT& GeometryFieldName, bool CheckFacts) {
    FCheckFactsAfterRead = CheckFacts;
    TGDatabaseQZ& db = Db();
    // A GeoPackage has no schemas: a name written whole in quotes is the table's name, dots
    // and all. Only a name the statement writes unquoted can still be cut at a dot.
    if (const std::string inside = dac::UnquoteName(FSourceTable);
        inside != FSourceTable && inside.find('.') != std::string::npos)
        FSourceTable = inside;
    if (const std::string quoted = QuoteSchema(FSourceTable); quoted != FSourceTable)
        FSQL = ReplaceTableName(FSQL, FSourceTable, quoted);
    FSQL = WithoutDateKeyword(FSQL);
    // A statement that cannot be cut is refused before the store is asked anything.
    const TRecordSetSQL parts = SplitRecordSetSQL(FSQL);
    FQuery = db.CreateQuery(true);
    FQuery->SetReadOnly(db.ReadOnly());
    TGeoPackage& gp = GP(db);
    FKeyFieldName = gp.ClassKeyFieldName(FSourceTable);
    KeepReadOnly(gp.ReadOnlyReason(FSourceTable));
    const std::string requested = StringOf(GeometryFieldName);
    FGeomFieldName = requested.empty() ? std::string() : db.ModGeomFieldName(requested);
    if (FGeomFieldName.empty()) FGeomFieldName = db.GetPrimGeomFieldName(FSourceTable);

    FFieldSQL = parts.FieldSQL;
    FTableSQL = parts.TableSQL;
    // The request reads the class's table alone: its condition and its columns are the table's.
    const bool tableAlone = rtl::AnsiSameText(dac::UnquoteName(rtl::Trim(FTableSQL)), FSourceTable);
    // A row id key is no column of the table: all of a table's columns are read with it.
    if (FFieldSQL == "*" && gp.IsRowIdKey(FSourceTable, FKeyFieldName) && tableAlone)
        FFieldSQL = gp.RowIdSelect(FSourceTable) + ", *";
    const std::string geometryColumn = FGeomFieldName;
    const bool sel = !FGeomFieldName.empty() && (FFieldSQL == "*" || NamesColumn(FFieldSQL, FGeomFieldName));
    if (sel)
        AddSideColumns();
    else
        FGeomFieldName.clear();

    std::string where = parts.Where;
    std::string from = FTableSQL;
    // An operator's condition that relates the geometry to a constant is narrowed by the
    // R-tree as a window filter is: only the rows whose index box meets the constant's are
    // decided.
    if (tableAlone && !where.empty() && !geometryColumn.empty())
        if (const std::optional<GPBox> window = GPConditionWindow(where, geometryColumn))
            if (gp.HasRTree(FSourceTable, geometryColumn))
                where = "(" + where + ") AND " +
                        RTreeRows(FSourceTable, geometryColumn, FKeyFieldName, *window, "");
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    if (sel && VarIstNumerisch(SpatialOp) && !VarIstLeer(SpatialGeometryFilter) &&
        gp.FilterRectangle(SpatialGeometryFilter, xmin, ymin, xmax, ymax)) {
        const bool rtree = gp.HasRTree(FSourceTable, FGeomFieldName);
        // A request of the table alone joins the R-tree in its FROM part; any other keeps
        // the R-tree's candidates as a condition on the key.
        const bool join = rtree && !FKeyFieldName.empty() && !gp.IsRowIdKey(FSourceTable, FKeyFieldName) &&
                          tableAlone && !NamesRowId(FSQL);
        if (join)
            from =
                RTreeCandidates(FSourceTable, FGeomFieldName, FKeyFieldName, GPBox{xmin, ymin, xmax, ymax});
        const std::string condition = SpatialCondition(
            rtree && !join, FSourceTable, FGeomFieldName, FKeyFieldName, VarAlsInteger(SpatialOp), xmin, ymin,
            xmax, ymax, std::string(), join ? FKeyFieldName : std::string());
        where = (where.empty() ? std::string() : "(" + where + ") AND ") + "(" + condition + ")";
    }
    if (!where.empty()) where = " WHERE " + where;
    // An ordering or grouping stays behind any condition added here.
    FSQL = parts.WithTail(parts.Head + "SELECT " + FFieldSQL + " FROM " + from + where);
    OpenQuery(sel, where);
}

void TGRecordSetGP::AddSideColumns() {
    if (FFieldSQL == "*") return;
    TGeomProp props;
    if (!Db().GetGeomProp(FSourceTable, FGeomFieldName, props)) return;
    if (props.GeomTyp != GDOGeometryType::Point && props.GeomTyp != GDOGeometryType::AnySpatial &&
        props.GeomTyp != GDOGeometryType::GraphicsText && props.GeomTyp != GDOGeometryType::Coverage)
        return;
    std::string list = QuoteNamePart(FGeomFieldName);
    for (const std::string* side :
         {&props.Orientation, &props.Text, &props.Rotation, &props.Text_Format, &props.Raster})
        if (!side->empty()) list += "," + QuoteNamePart(*side);
    const dac::SqlTokens tokens(FFieldSQL);
    FFieldSQL = dac::ReplaceSqlRanges(
        FFieldSQL, dac::FindSqlName(tokens, dac::QuoteIdentifier(FGeomFieldName), dac::SqlNameMatch::Name),
        list);
}

void TGRecordSetGP::OpenQuery(bool Sel, const std::string& Where) {
    dac::Query& q = *FQuery;
    q.SQL().SetText(FSQL);
    SettleEditsFor(FSQL);
    const bool wasReadOnly = q.ReadOnly();
    if (!FSourceTable.empty()) q.SetUpdatingTable(GPQuoteIdent(FSourceTable));
    if (!FKeyFieldName.empty()) q.SetKeyFields(FKeyFieldName);
    if (!FGeomFieldName.empty()) q.MapField(FGeomFieldName, dac::FieldKind::Blob);
    // Rows of a class read only (a view above all) stream by their place as a table's stream by
    // key: kept whole, a view of many rows would cost memory by the row, an endless one all.
    q.SetStreamsByPosition(!FReadOnlyReason.empty());
    // A row written is read again from the table by its key alone, so that a row the
    // request's condition leaves out stays the current row with its stored values.
    if (!FSourceTable.empty() && IsPlainIdentifier(FKeyFieldName))
        q.SQLRefresh().SetText("SELECT " + FFieldSQL + " FROM " + GPQuoteIdent(FSourceTable) + " WHERE " +
                               GPQuoteIdent(FKeyFieldName) + " = :" + FKeyFieldName);
    q.Open();
    if (FCheckFactsAfterRead && !GP(Db()).SchemaFactsHeld()) throw StaleSchemaFacts();
    FQueryKeyFieldIndex = FKeyFieldName.empty() ? -1 : ColumnIndex(q, FKeyFieldName);
    // Rows that stream are counted only when a record number needs them (TGRecordSetDAC).
    FMaxRecNo = q.Streamed() ? -1 : static_cast<int32_t>(std::min<int64_t>(q.RecordCount(), INT32_MAX));
    if (!wasReadOnly && q.ReadOnly()) q.SetReadOnly(false);
    GP(Db()).FillGFields(this, FSourceTable, FKeyFieldName, *FFields, q, FGeomFieldName);
    if (Sel) {
        FGeomField = FFields->IndexOfName(FGeomFieldName);
        if (FGeomField >= 0 && !Where.empty())
            FFields->At(static_cast<std::size_t>(FGeomField))->SetSQLWhere(Where);
    }
    if (FIsModLogSelect) FillModLogCache();
}

ole::Variant TGRecordSetGP::KeyBookmark(int64_t Key) {
    if (Key < INT32_MIN || Key > INT32_MAX) Db().RaiseError(-1, cGPKeyZuGross, ClassName(), true);
    return BookmarkVariant(GeoMediaBookmark(static_cast<int32_t>(Key)));
}

ole::Variant TGRecordSetGP::Get_Bookmark() {
    return KeyBookmark(KeyValue());
}

ole::Variant TGRecordSetGP::Get_LastModified() {
    if (FLastModRecNo < 0) return ole::Variant();
    return KeyBookmark(FLastModKey);
}

void TGRecordSetGP::Set_Bookmark(const VARIANT& Bookmark) {
    TGDatabaseQZ& db = Db();
    const std::optional<std::string> bytes = BookmarkBytes(Bookmark);
    if (!bytes) db.RaiseError(-1, cGPBookmarkFehlt, ClassName(), true);
    int32_t key = 0;
    try {
        key = GeoMediaBookmarkRecNo(*bytes);
    } catch (const std::exception& e) {
        db.RaiseError(-1, e.what(), ClassName(), true);
    }
    if (!FQuery || !FQuery->Active()) RaiseError(cRecordSetGeschlossen);
    dac::Query& q = *FQuery;
    // A bookmark of a row no longer there must not leave the recordset on another row as
    // though it had been found.
    if (!q.FindKey(std::vector<ole::Variant>{ole::Variant::FromI8(key)}))
        db.RaiseError(-1, cBookmarkVeraltet, ClassName(), true);
    FBeforeFirst = false;
    if (FCache != 0) return;
    RefreshLoggedRow();
}

int32_t TGRecordSetGP::KeyColumnIndex() {
    return FKeyFieldName.empty() ? -1 : ColumnIndex(*FQuery, FKeyFieldName);
}

void TGRecordSetGP::ReadLoggedRowAgain() {
    ReadCurrentRowAgain();
}

// Only the row just written is read again, by its key: running the whole query again
// after each write would make a series of inserts cost the square of their number. A query
// that reads each row it writes again itself (CreateQuery's) has done so already.
void TGRecordSetGP::RefreshAfterPost() {
    if (FQuery && FQuery->Options().refreshAfterInsert && FQuery->Options().refreshAfterUpdate) return;
    ReadCurrentRowAgain();
}

void TGRecordSetGP::ReadCurrentRowAgain() {
    if (Db().DisableModificationLogging() || !FQuery || !FQuery->Active() || FQuery->IsEmpty()) return;
    FQuery->RefreshRecord();
}

void TGRecordSetGP::SetLastModRecNo() {
    FLastModKey = KeyValue();
    FLastModRecNo = 0;
}

// Every edit passes here: a transaction is never demanded, but a class read only is refused.
void TGRecordSetGP::CheckTransactionEdit() {
    if (!FReadOnlyReason.empty()) RaiseError(FReadOnlyReason);
}

bool TGRecordSetGP::TakesKeyOnInsert(int32_t FieldIndex) const {
    if (!FQuery || FieldIndex < 0 || FieldIndex != FQueryKeyFieldIndex || !FReadOnlyReason.empty() ||
        FQuery->State() != dac::DataSetState::Insert)
        return false;
    return FQuery->Fields(static_cast<std::size_t>(FieldIndex)).Def().rowIdAlias;
}

void TGRecordSetGP::RefuseTakenKey() {
    if (!TakesKeyOnInsert(FQueryKeyFieldIndex)) return;
    const dac::Field& key = FQuery->Fields(static_cast<std::size_t>(FQueryKeyFieldIndex));
    if (key.IsNull()) return;
    const int64_t value = key.AsLargeInt();
    dac::ParamList params;
    params.CreateParam("k", dac::FieldKind::LargeInt).SetAsLargeInt(value);
    // SQLite would refuse the row as well, but in words that name neither key nor row.
    auto rows = GP(Db()).Connection().Execute("SELECT 1 FROM " + GPQuoteIdent(FSourceTable) + " WHERE " +
                                                  GPQuoteIdent(FKeyFieldName) + " = :k",
                                              params);
    if (rows->Next()) throw Exception(GPSchluesselVorhanden(FSourceTable, key.FieldName(), value));
}

void TGRecordSetGP::KeepReadOnly(const std::string& Reason) {
    FReadOnlyReason = Reason;
    if (Reason.empty()) return;
    FUpdateable = false;
    FQuery->SetReadOnly(true);
}

namespace {

dac::WriteKind WriteKindOf(int Step) {
    return Step == 0 ? dac::WriteKind::Insert : Step == 1 ? dac::WriteKind::Update : dac::WriteKind::Delete;
}

} // namespace

void TGRecordSetGP::SettleEditsFor(const std::string& SQL) {
    TGeoPackage& gp = GP(Db());
    if (gp.TransactionEdits().Empty()) return;
    // A statement that writes may insert into a table whose insert triggers an open series of
    // inserts suspended; one that reads may read an R-tree whose entries are still kept aside.
    if (!gp.Connection().IsReadOnlyStatement(SQL))
        gp.SettleEdits();
    else
        gp.TransactionEdits().WriteIndexes();
}

void TGRecordSetGP::Reopen() {
    if (FQuery && !FQuery->Active()) SettleEditsFor(FQuery->SQL().Text());
    TGRecordSetDAC::Reopen();
}

const TGPTransactionEdits::TTable& TGRecordSetGP::EditTable() {
    if (!FEditTable)
        FEditTable = TGPTransactionEdits::TTable{FSourceTable, FKeyFieldName,
                                                 GP(Db()).GeometryColumnsOf(FSourceTable)};
    return *FEditTable;
}

void TGRecordSetGP::BeforeStep(TEditStep Step) {
    if (FSourceTable.empty() || !FQuery) return;
    if (Step == TEditStep::Insert) RefuseTakenKey();
    TGeoPackage& gp = GP(Db());
    gp.TransactionEdits().BeforeWrite(
        EditTable(), WriteKindOf(static_cast<int>(Step)), gp.InClientTransaction(),
        {gp.ModLogT(), gp.ModTablesT()},
        [&](const std::string& Column) { return ColumnIndex(*FQuery, Column) >= 0; });
}

void TGRecordSetGP::StepWritten(TEditStep Step) {
    if (FSourceTable.empty() || !FQuery) return;
    dac::Query& q = *FQuery;
    GP(Db()).TransactionEdits().Written(EditTable(), WriteKindOf(static_cast<int>(Step)),
                                        [&](const std::string& Column) -> const dac::Field* {
                                            const int32_t i = q.IsEmpty() ? -1 : ColumnIndex(q, Column);
                                            return i < 0 ? nullptr : &q.Fields(static_cast<std::size_t>(i));
                                        });
}

void TGRecordSetGP::StepKept(TEditStep) noexcept {
    if (auto* gp = dynamic_cast<TGeoPackage*>(FDatabase.Find())) gp->TransactionEdits().Kept();
}

} // namespace qz
