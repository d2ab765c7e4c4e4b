/*
 * The Oracle recordsets build their statement, open it and keep the geometry field in step with
 * edits. TGRecordSetOra::Open must run first in each derived Open: it fixes the table's quoting,
 * the select list, the key and the geometry column's name. The object-model recordset then takes
 * the geometry column out of the select and adds an SDO window predicate. The relational one takes
 * the geometry out, keeps GDO_GID in the list and may split the statement into UNION lines of
 * keys. Both derived Opens then call SetRefreshAndUpdatingTable and OpenQueryAndFields, in that
 * order, and the geometry field learns the condition.
 */
#include "backends/oracle/GRecordSetOra.h"

#include "backends/oracle/GDatabaseOra.h"
#include "backends/oracle/GFieldOra.h"
#include "backends/oracle/OracleO.h"
#include "backends/oracle/OracleR.h"
#include "backends/oracle/geometry/SDOLoaderBlob.h"
#include "core/base/GdoArguments.h"
#include "core/base/SQLNames.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldsQZ.h"
#include "core/recordsets/BlobMBR.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/util/StringDatei.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/dac/sqltext/SqlText.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace qz {

namespace {

// The column a select item names: the last part of a plain or qualified name ("a.GEOMETRY",
// "a"."GEOMETRY"), unquoted; any other item (an expression, an alias) as it is written.
std::string ItemColumn(std::string_view Item) {
    // The only shape accepted is name, ".", name, … with nothing between the tokens, which makes
    // the distance from first to last token even: "a.GEOMETRY" has first 0 and last 2, tokens 0
    // and 2 are names and token 1 is the dot, so "GEOMETRY" comes back. "x + y" fails at token 1,
    // and an unterminated quoted name counts as no name.
    const dac::SqlTokens t(Item);
    const std::string whole(rtl::Trim(Item));
    const std::size_t first = t.NextSignificant(0);
    const std::size_t last = t.PrevSignificant(t.Count());
    // No significant token at all (an empty item) gives the trimmed item back, which is empty.
    if (first == t.Count() || (last - first) % 2 != 0) return whole;
    for (std::size_t i = first; i <= last; ++i) {
        const bool name = t[i].kind == dac::SqlTokenKind::Word ||
                          (t[i].kind == dac::SqlTokenKind::QuotedName && t[i].terminated);
        if ((i - first) % 2 == 0 ? !name : !t.IsOperator(i, ".")) return whole;
    }
    return dac::UnquoteName(t.Text(last));
}

} // namespace

// The window is an optimized rectangle (element type 1003, interpretation 3) from the lower-left
// to the upper-right corner; an SRID of zero or below is written NULL. Op 1 tests inside, Op 3 any
// interaction, and every other Op, 2 for instance, gets the index filter SDO_FILTER alone.
std::string OraWindowPredicate(const std::string& GeomField, int32_t Op, int32_t SRID, double XMin,
                               double YMin, double XMax, double YMax) {
    const std::string window = "MDSYS.SDO_GEOMETRY(2003," + (SRID > 0 ? std::to_string(SRID) : "NULL") +
                               ",NULL,MDSYS.SDO_ELEM_INFO_ARRAY(1,1003,3),MDSYS.SDO_ORDINATE_ARRAY(" +
                               TOracleO::SQLNumber(XMin) + "," + TOracleO::SQLNumber(YMin) + "," +
                               TOracleO::SQLNumber(XMax) + "," + TOracleO::SQLNumber(YMax) + "))";
    const std::string field = TGDatabaseOra::OraName(GeomField);
    if (Op == 1) return "SDO_RELATE(" + field + "," + window + ",'mask=inside querytype=window') = 'TRUE'";
    if (Op == 3)
        return "SDO_RELATE(" + field + "," + window + ",'mask=anyinteract querytype=window') = 'TRUE'";
    return "SDO_FILTER(" + field + "," + window + ",'querytype=window') = 'TRUE'";
}

// Every item naming Column, compared without regard to case, leaves the list, and the rest is
// joined again with commas: "A,b.GEOMETRY,C" with "geometry" becomes "A,C". With nothing removed
// List is left exactly as it was, and the result says whether anything went.
bool RemoveSelectItem(const std::string& Column, std::string& List) {
    bool removed = false;
    std::string kept;
    for (const std::string_view item : dac::SplitSqlTopLevel(List)) {
        // An alias's qualifier ("a.GEOMETRY") is not part of the column's name.
        if (rtl::AnsiSameText(ItemColumn(item), Column)) {
            removed = true;
            continue;
        }
        if (!kept.empty()) kept += ',';
        kept += item;
    }
    if (removed) List = kept;
    return removed;
}

// ---- TGRecordSetOra ----

TGRecordSetOra::TGRecordSetOra(TGDatabaseOra* Database, const std::string& Name)
    : TGRecordSetDAC(Database, Name) {}

TGDatabaseOra& TGRecordSetOra::OraDb() const {
    return static_cast<TGDatabaseOra&>(Db());
}

void TGRecordSetOra::Open(const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                          const VARIANT& GeometryFieldName) {
    TGDatabaseOra& db = OraDb();
    // When quoting the schema changes the table's name, the statement is rewritten to use the
    // quoted form.
    const std::string quoted = QuoteSchema(FSourceTable);
    if (quoted != FSourceTable) FSQL = ReplaceTableName(FSQL, FSourceTable, quoted);
    // A statement that cannot be cut is refused before the store is asked anything.
    FFieldSQL = SplitRecordSetSQL(FSQL).FieldSQL;
    FQuery = db.CreateQuery(true);
    FQuery->SetReadOnly(db.ReadOnly());
    FBkmCache = std::make_unique<TBookmarkCacheDAC>(*FQuery);
    FKeyFieldName = db.GetPrimKeyFieldName(FSourceTable);
    FGeomFieldName = VarIstString(GeometryFieldName) ? VarAlsText(GeometryFieldName) : std::string();
    if (FGeomFieldName.empty()) FGeomFieldName = db.GetPrimGeomFieldName(FSourceTable);
    // Without a primary key the dataset gets no key fields at all.
    if (FKeyFieldName.empty()) return;
    // A select list without the key keeps the dataset without key fields.
    if (FFieldSQL != "*") {
        // The probe is a copy, so FFieldSQL keeps the key; only the answer of RemoveSelectItem is
        // wanted.
        std::string probe = FFieldSQL;
        if (!RemoveSelectItem(FKeyFieldName, probe)) return;
    }
    FQuery->SetKeyFields(FKeyFieldName);
}

// The refresh statement fetches one row by its key; the parameter carries the key's unquoted name.
// A source that starts with "(" is a subquery and gets no updating table.
void TGRecordSetOra::SetRefreshAndUpdatingTable(const std::string& Select) {
    if (!FKeyFieldName.empty()) {
        const std::string key = TGDatabaseOra::OraName(FKeyFieldName);
        FQuery->SQLRefresh().SetText(Select + " WHERE " + key + "= :" + FKeyFieldName);
    }
    if (!FSourceTable.empty() && FSourceTable.front() != '(')
        FQuery->SetUpdatingTable(OraDb().CheckTableName(FSourceTable));
}

// The field list is filled from the open query, so this must follow the derived Open's statement.
// The geometry field is added last, which makes FGeomField the last index; nullptr comes back when
// there is no geometry column.
TGFieldQZ* TGRecordSetOra::OpenQueryAndFields() {
    TGDatabaseOra& db = OraDb();
    const bool wasReadOnly = FQuery->ReadOnly();
    FQuery->Open();
    FQueryKeyFieldIndex = FKeyFieldName.empty() ? -1 : TGDatabaseOra::ColumnIndex(*FQuery, FKeyFieldName);
    FMaxRecNo = static_cast<int32_t>(FQuery->RecordCount());
    if (FMaxRecNo == 0) FQuery->Next();
    // Opening can leave the query read-only; a query that was writable before is made writable
    // again.
    if (!wasReadOnly && FQuery->ReadOnly()) FQuery->SetReadOnly(false);
    db.FillGFields(this, FSourceTable, FGeomFieldName, *FQuery, *FFields);
    if (FGeomFieldName.empty()) return nullptr;
    db.AddGeomField(this, FSourceTable, FGeomFieldName, FGeomFieldName, FKeyFieldName, *FQuery, *FFields,
                    nullptr);
    FGeomField = static_cast<int32_t>(FFields->Count()) - 1;
    return FFields->At(static_cast<std::size_t>(FGeomField)).get();
}

// ---- TGRecordSetOraO ----

TGRecordSetOraO::TGRecordSetOraO(TOracleO* Database, const std::string& Name)
    : TGRecordSetOra(Database, Name) {}

TOracleO& TGRecordSetOraO::ODb() const {
    return static_cast<TOracleO&>(Db());
}

void TGRecordSetOraO::Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
                           const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) {
    TOracleO& db = ODb();
    try {
        TGRecordSetOra::Open(Type_, Options, SpatialOp, SpatialGeometryFilter, GeometryFieldName);
        // The list as the caller gave it, before "*" is expanded and the geometry removed, is what
        // InitOrvadaEdit receives.
        const std::string selectList = FFieldSQL;
        const TRecordSetSQL parts = SplitRecordSetSQL(FSQL);
        // "*" is expanded to the table's columns so that the geometry column can be named and
        // removed from the list.
        if (!FGeomFieldName.empty() && FFieldSQL == "*") {
            const std::string list = db.SQLFieldList(FSourceTable);
            if (!list.empty()) FFieldSQL = list;
        }
        // Only the geometry column leaves the select: its area and length columns stay.
        if (FGeomFieldName.empty() || !RemoveSelectItem(FGeomFieldName, FFieldSQL)) FGeomFieldName.clear();
        std::string condition = parts.Where;
        FTableSQL = rtl::Trim(parts.TableSQL);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // A window is only added when an operator number and a filter geometry are both given and
        // the filter's bounding box can be computed.
        if (!FGeomFieldName.empty() && VarIstNumerisch(SpatialOp) && !VarIstLeer(SpatialGeometryFilter) &&
            BerechneBlobMBR(SpatialGeometryFilter, x0, y0, x1, y1)) {
            // The column's SRID is read before the window names it.
            db.CompleteGeomProp(FSourceTable, FGeomFieldName);
            const int32_t srid = db.GetSRID(FSourceTable, FGeomFieldName);
            const std::string predicate =
                OraWindowPredicate(FGeomFieldName, VarAlsInteger(SpatialOp), srid, x0, y0, x1, y1);
            // Both sides are parenthesized so that an OR in the recordset's own condition cannot
            // swallow the window.
            condition =
                condition.empty() ? "(" + predicate + ")" : "(" + condition + ") AND (" + predicate + ")";
        }
        FSQL = parts.Statement(FFieldSQL, FTableSQL, condition);
        FQuery->SQL().SetText(FSQL);
        SetRefreshAndUpdatingTable("SELECT " + FFieldSQL + " FROM " + FTableSQL);
        InitOrvadaEdit(selectList, condition);
        // The geometry field reads its blobs with the same condition as the dataset, window
        // included.
        if (TGFieldQZ* geom = OpenQueryAndFields(); geom && !condition.empty()) geom->SetSQLWhere(condition);
        if (FIsModLogSelect) FillModLogCache();
    } catch (const std::exception& e) {
        // Every standard exception becomes the database's error with the recordset's class name.
        db.RaiseError(-1, e.what(), ClassName(), false);
    }
}

void TGRecordSetOraO::AddNew() {
    TGRecordSetOra::AddNew();
    // In the Orvada edit mode no automatic numbers are fetched.
    if (FOrvadaEdit) return;
    TOracleO& db = ODb();
    for (std::size_t i = 0; i < FFields->Count(); ++i) {
        TGFieldQZ& field = *FFields->At(i);
        LONG attributes = 0;
        // Fields whose attributes or source field cannot be read are passed over, not reported.
        if (FAILED(field.get_Attributes(&attributes)) || !gdo::IsAutoIncrAttribute(attributes)) continue;
        int32_t next = 0;
        std::string sourceField;
        {
            ole::Bstr name;
            if (FAILED(field.get_SourceField(name.out()))) continue;
            sourceField = name.utf8();
        }
        try {
            if (db.NextAutoIncr(FSourceTable, sourceField, next))
                field.SetValue(ole::Variant::FromI4(static_cast<LONG>(next)));
        } catch (const std::exception& e) {
            // A failed number does not stop AddNew; the message waits in FLastEditError for Update
            // to report.
            FLastEditError = e.what();
        }
    }
}

void TGRecordSetOraO::CancelLastGeom() {
    // Only an object-model geometry field keeps a value to drop; any other field at that index is
    // left alone.
    if (FGeomField < 0 || static_cast<std::size_t>(FGeomField) >= FFields->Count()) return;
    if (auto* geom =
            dynamic_cast<TGFieldOraObjectGeom*>(FFields->At(static_cast<std::size_t>(FGeomField)).get()))
        geom->CancelLastGeom();
}

void TGRecordSetOraO::CancelUpdate() {
    // The geometry's kept value goes before the dataset cancels, so nothing reads it back on the
    // restored row.
    CancelLastGeom();
    TGRecordSetOra::CancelUpdate();
}

void TGRecordSetOraO::Update() {
    try {
        TGRecordSetOra::Update();
    } catch (...) {
        // The row was not stored: the value set on it is not what it reads.
        CancelLastGeom();
        throw;
    }
}

// ---- TGRecordSetOraR ----

TGRecordSetOraR::TGRecordSetOraR(TOracleR* Database, const std::string& Name)
    : TGRecordSetOra(Database, Name) {}

TGRecordSetOraR::~TGRecordSetOraR() = default;

TOracleR& TGRecordSetOraR::RDb() const {
    return static_cast<TOracleR&>(Db());
}

// Null when there is no geometry field or it is not an SDO geometry field.
TGFieldOraSDOGeom* TGRecordSetOraR::SDOGeomField() const {
    if (FGeomField < 0 || static_cast<std::size_t>(FGeomField) >= FFields->Count()) return nullptr;
    return dynamic_cast<TGFieldOraSDOGeom*>(FFields->At(static_cast<std::size_t>(FGeomField)).get());
}

// Ownership of the loader FilterStatement filled moves to the caller; calls after that get null
// until another filter fills one.
std::unique_ptr<TSDOLoaderBlob> TGRecordSetOraR::GetLoaderAndSetNil() {
    return std::move(FLoader);
}

rtl::TDateTime TGRecordSetOraR::Now() const {
    // FClock, when set, replaces the system clock, as the bookmark refresh's timing reads it.
    return FClock ? FClock() : rtl::Now();
}

// W is read and written: on the tile path it gains the tile condition, on the key path it stays as
// it was and the keys go into the lines only. On the key path the filled loader stays in FLoader
// for the geometry field to take.
std::vector<std::string> TGRecordSetOraR::FilterStatement(const std::string& S, std::string& W,
                                                          int32_t SpatialOp, double XMin, double YMin,
                                                          double XMax, double YMax, bool IsText) {
    TOracleR& db = RDb();
    const auto tileStatement = [&]() -> std::vector<std::string> {
        const std::string tile = db.GetQTWhere(XMin, YMin, XMax, YMax);
        // Without a condition from the component the recordset's own stays whole.
        if (!tile.empty()) W = W.empty() ? tile : "(" + W + ") AND " + tile;
        return {W.empty() ? S : S + " WHERE " + W};
    };
    // Envelope overlap is the component's own answer; without one the rows are tested here.
    if (SpatialOp == 5 && db.HasQT()) return tileStatement();
    auto loader = std::make_unique<TSDOLoaderBlob>();
    loader->SetSQLWhere(db.GetQTWhere(XMin, YMin, XMax, YMax));
    loader->SetSpatialFilter(XMin, YMin, XMax, YMax);
    loader->SetSpatialOp(SpatialOp);
    loader->SetLayer(FSourceTable);
    loader->SetSession(&db.Session());
    loader->FillCache();
    FLoader = std::move(loader);
    const std::string prefix =
        W.empty() ? S + " WHERE GDO_GID in (" : S + " WHERE (" + W + ") AND GDO_GID in (";
    const int32_t count = FLoader->CountGids();
    // An empty IN list is not valid SQL; a single -1 takes its place.
    if (count == 0) return {prefix + "-1)"};
    // A text layer with more keys than fit one line goes back to the tile condition; the loader
    // stays filled.
    if (count > kOraKeysPerLine && IsText && db.HasQT()) return tileStatement();
    std::vector<std::string> lines;
    // Keys are numbered from 1 and cut into lines joined by UNION: with 100 keys per line, 250
    // keys give 1–100, 101–200 and 201–250.
    for (int32_t first = 1; first <= count; first += kOraKeysPerLine) {
        const int32_t last = std::min(count, first + kOraKeysPerLine - 1);
        lines.push_back((lines.empty() ? "" : "UNION ") + prefix + FLoader->GetGids(first, last) + ")");
    }
    return lines;
}

void TGRecordSetOraR::Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
                           const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) {
    TOracleR& db = RDb();
    try {
        TGRecordSetOra::Open(Type_, Options, SpatialOp, SpatialGeometryFilter, GeometryFieldName);
        // A loader of an earlier Open is dropped before this one's filter can fill another.
        FLoader.reset();
        const TRecordSetSQL parts = SplitRecordSetSQL(FSQL);
        // The geometry is no column of the feature table (the text layer's blob apart): it
        // leaves the select list, or the list has "*".
        const dac::SqlTokens listTokens(FFieldSQL);
        // Any "*" operator in the list, a qualified "a.*" as well, counts as the whole table.
        const bool all = std::any_of(listTokens.begin(), listTokens.end(), [&](const dac::SqlToken& t) {
            return t.kind == dac::SqlTokenKind::Operator &&
                   FFieldSQL.compare(t.begin, t.end - t.begin, "*") == 0;
        });
        if (FGeomFieldName.empty() || !(all || RemoveSelectItem(FGeomFieldName, FFieldSQL)))
            FGeomFieldName.clear();
        TGeomProp prop;
        const bool isText = !FGeomFieldName.empty() && db.GetGeomProp(FSourceTable, FGeomFieldName, prop) &&
                            prop.GeomTyp == GDOGeometryType::GraphicsText;
        // An explicit list gets GDO_GID when it lacks it, since the geometry field serves rows by
        // that key; a text layer's blob column of the field's name goes back in, quoted.
        if (!FGeomFieldName.empty() && !all) {
            std::string probe = FFieldSQL;
            if (!RemoveSelectItem("GDO_GID", probe))
                FFieldSQL += (FFieldSQL.empty() ? "" : ",") + std::string("GDO_GID");
            if (isText) FFieldSQL += "," + dac::QuoteIdentifier(FGeomFieldName);
        }
        std::string condition = parts.Where;
        FTableSQL = rtl::Trim(parts.TableSQL);
        const std::string select = parts.Head + "SELECT " + FFieldSQL + " FROM " + FTableSQL;
        std::vector<std::string> lines;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!FGeomFieldName.empty() && VarIstNumerisch(SpatialOp) && !VarIstLeer(SpatialGeometryFilter) &&
            BerechneBlobMBR(SpatialGeometryFilter, x0, y0, x1, y1))
            lines = FilterStatement(select, condition, VarAlsInteger(SpatialOp), x0, y0, x1, y1, isText);
        else
            lines = {condition.empty() ? select : select + " WHERE " + condition};
        // An ordering applies to the whole statement, after its last line.
        lines.back() = parts.WithTail(lines.back());
        FQuery->SQL().Clear();
        for (std::string& line : lines) FQuery->SQL().Add(std::move(line));
        TGDatabaseOra::CheckSQL(FQuery->SQL());
        FSQL = FQuery->SQL().Text();
        // The refresh statement is built from the plain select, without the filter's lines.
        SetRefreshAndUpdatingTable(select);
        if (TGFieldQZ* geom = OpenQueryAndFields()) {
            geom->SetSQLWhere(condition);
            // Only the relational geometry field is told it may cache.
            geom->SetCanCache(true);
        }
        if (FIsModLogSelect) FillModLogCache();
    } catch (const std::exception& e) {
        db.RaiseError(-1, e.what(), ClassName(), false);
    }
}

void TGRecordSetOraR::Edit() {
    if (Db().ReadOnly()) RaiseError(cDatenbankReadOnly);
    const dac::DataSetState state = State();
    // In Edit or Insert state the call does nothing and starts no transaction.
    if (state != dac::DataSetState::Inactive && state != dac::DataSetState::Browse) return;
    std::string message;
    try {
        // The transaction is begun before the dataset enters Edit, so the row's write and its
        // geometry's rows share it.
        Db().InternalBeginTrans();
        FQuery->Edit();
        FLastEditError.clear();
        return;
    } catch (const std::exception& e) {
        message = e.what();
    }
    // The message is kept and raised outside the handler; a later Update can still report it.
    FLastEditError = message;
    RaiseError(message);
}

void TGRecordSetOraR::AddNew() {
    TGRecordSetOra::AddNew();
    TOracleR& db = RDb();
    for (std::size_t i = 0; i < FFields->Count(); ++i) {
        TGFieldQZ& field = *FFields->At(i);
        LONG attributes = 0;
        std::string sourceField;
        {
            ole::Bstr name;
            if (FAILED(field.get_SourceField(name.out()))) continue;
            sourceField = name.utf8();
        }
        // GDO_GID gets the next number even when its attributes do not mark it as auto-increment.
        const bool isGid = rtl::AnsiSameText(field.Name(), "GDO_GID");
        if (!isGid && (FAILED(field.get_Attributes(&attributes)) || !gdo::IsAutoIncrAttribute(attributes)))
            continue;
        try {
            int32_t next = 0;
            if (db.NextAutoIncr(FSourceTable, sourceField, next))
                field.SetValue(ole::Variant::FromI4(static_cast<LONG>(next)));
        } catch (const std::exception& e) {
            FLastEditError = e.what();
        }
    }
    // The geometry field is prepared for the new row after the numbers are set.
    if (TGFieldOraSDOGeom* geom = SDOGeomField()) geom->BeforeEdit();
}

void TGRecordSetOraR::Update() {
    try {
        TGRecordSetOra::Update();
    } catch (...) {
        // The row was not stored: its geometry waits for no later Update.
        if (TGFieldOraSDOGeom* geom = SDOGeomField()) geom->CancelGeomUpdate();
        throw;
    }
}

void TGRecordSetOraR::CancelUpdate() {
    // The waiting geometry is dropped before the dataset cancels, so AfterUpdate cannot write it
    // later.
    if (TGFieldOraSDOGeom* geom = SDOGeomField()) geom->CancelGeomUpdate();
    TGRecordSetOra::CancelUpdate();
}

void TGRecordSetOraR::Delete() {
    // A read-only database is refused before any row is touched.
    if (Db().ReadOnly()) RaiseError(cDatenbankReadOnly);
    if (TGFieldOraSDOGeom* geom = SDOGeomField()) {
        // The geometry's rows go with the row, in the same transaction.
        std::string message;
        try {
            Db().InternalBeginTrans();
            geom->DeleteRows();
        } catch (const std::exception& e) {
            message = e.what();
        }
        // On failure the row itself is not deleted: RaiseError leaves before the base Delete.
        if (!message.empty()) {
            FLastEditError = message;
            RaiseError(message); // rolls the data server's own transaction back
        }
    }
    TGRecordSetOra::Delete();
}

void TGRecordSetOraR::Set_Bookmark(const VARIANT& Bookmark) {
    // Positioning happens only when the variant carries bookmark bytes; the geometry and attribute
    // numbers it yields are not used.
    if (const std::optional<std::string> bytes = BookmarkBytes(Bookmark)) {
        if (!FBkmCache) RaiseError(cKeineBookmarks);
        int32_t geomID = 0, attID = 0;
        try {
            FRecNo = FBkmCache->Set_GeoMediaBookmark(*bytes, -1, geomID, attID);
        } catch (const std::exception& e) {
            RaiseError(e.what());
        }
        FBeforeFirst = false;
    }
    const rtl::TDateTime now = Now();
    const rtl::TDateTime modSelect = Db().LastSelectModTime();
    // With a cache, with edits of its own, or with no log change since the last refresh, only the
    // refresh time moves on.
    if (FCache != 0 || FDidEdits || modSelect <= FLastRefresh) {
        FLastRefresh = now;
        return;
    }
    // Whole seconds since the log was read, counted to the millisecond the clock keeps.
    const double seconds =
        std::floor(static_cast<double>(std::llround((now - modSelect) * 86400000.0)) / 1000.0);
    // Example: a difference of 0.0000347 days is 2998 ms, 2.998 s, floored to 2, which is below 5,
    // so the row is refreshed.
    if (seconds >= 5) {
        FLastRefresh = now;
        return;
    }
    // The geometry cache goes first so that the refreshed row reads its blob anew; FLastRefresh is
    // not moved here, so each further call within 5 seconds refreshes again.
    if (TGFieldOraSDOGeom* geom = SDOGeomField()) geom->ClearCache();
    if (FQuery && !FQuery->IsEmpty()) FQuery->RefreshRecord();
}

} // namespace qz
