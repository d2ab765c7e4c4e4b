/*
 * Opens SQL Server recordsets for GeoMedia, either as a select on one table (Open) or as a join of
 * a table against a criteria table under a spatial relation (Open_NSQ). Both build FSQL,
 * optionally adding a bounding-rectangle condition from BuildSpatialFilter. OpenDACQuery then runs
 * FSQL and fills the field objects through TRecordSetFieldMaker, which makes TGFieldMS for
 * attribute columns and TGFieldSQLGeom for geometry columns. CreateDACQuery must run before
 * anything touches FQuery. Failures go to the database's error routine.
 */
#include "backends/sqlserver/GRecordSetMS.h"

#include "backends/sqlserver/GFieldMS.h"
#include "backends/sqlserver/GFieldSQLGeom.h"
#include "backends/sqlserver/SQLServer.h"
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
#include "platform/rtl/AnsiStrings.h"

#include <charconv>
#include <exception>
#include <vector>

namespace qz {

namespace {

// Formats with 15 significant digits in general format, without regard to locale, so 0.1 gives
// "0.1" and 1234567.5 gives "1234567.5".
std::string Number(double value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return std::string(text, r.ptr);
}

// The fields of a recordset: they read and write its rows.
class TRecordSetFieldMaker final : public TSQLServerFieldMaker {
public:
    // Holds references only; the maker lives on OpenDACQuery's stack for the duration of
    // FillGFields.
    TRecordSetFieldMaker(TSQLServer& Database, TGRecordSetMS& RecordSet) : FDb(Database), FRs(RecordSet) {}
    ole::ComPtr<TGFieldQZ> AttributeField(const TFieldBasicAtt& BasicAtt, int32_t ColumnIndex) override {
        return ole::MakeComObject<TGFieldMS>(&FDb, ColumnIndex, BasicAtt, &FRs);
    }
    ole::ComPtr<TGFieldQZ> GeometryField(const TFieldBasicAtt& BasicAtt, int32_t ColumnIndex,
                                         const TGeomProp& GeomProp) override {
        return ole::MakeComObject<TGFieldSQLGeom>(&FDb, ColumnIndex, GeomProp, BasicAtt, &FRs);
    }

private:
    TSQLServer& FDb;
    TGRecordSetMS& FRs;
};

bool IsPlainIdentifier(const std::string& Name) {
    // Only ASCII letters, digits and underscore pass, with no leading digit: "ID_1" passes, while
    // "1ID", "Key Nr" and "" fail.
    if (Name.empty() || (Name[0] >= '0' && Name[0] <= '9')) return false;
    for (char c : Name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

} // namespace

std::string BuildSpatialFilter(const std::string& Field, int32_t Op, int32_t SRID, double XMin, double YMin,
                               double XMax, double YMax, const std::string& Alias) {
    const std::string x0 = Number(XMin), y0 = Number(YMin), x1 = Number(XMax), y1 = Number(YMax);
    // Operator 1 selects STWithin and 3 selects STIntersects; any other number falls back to
    // Filter.
    const char* method = Op == 1 ? ".STWithin" : Op == 3 ? ".STIntersects" : ".Filter";
    // The rectangle of a point or of a straight horizontal or vertical line has no area; as a
    // polygon it would be invalid, which the server's methods refuse. It is sent as what it is.
    std::string shape;
    // The formatted texts are compared, so values that print alike count as equal. E.g. x 5 to 5
    // and y 5 to 9 give "LINESTRING (5 5,5 9)".
    if (x0 == x1 && y0 == y1)
        shape = "geometry::STPointFromText('POINT (" + x0 + " " + y0 + ")',";
    else if (x0 == x1 || y0 == y1)
        shape = "geometry::STLineFromText('LINESTRING (" + x0 + " " + y0 + "," + x1 + " " + y1 + ")',";
    else
        shape = "geometry::STPolyFromText('POLYGON ((" + x0 + " " + y0 + "," + x1 + " " + y0 + "," + x1 +
                " " + y1 + "," + x0 + " " + y1 + "," + x0 + " " + y0 + "))',";
    // A negative SRID is sent as 0. E.g. field GEOM, Op 3, SRID 31467 and the rectangle 0,0 to
    // 10,10 give the quoted name followed by ".STIntersects(geometry::STPolyFromText('POLYGON ((0
    // 0,10 0,10 10,0 10,0 0))',31467))='TRUE'".
    return (Alias.empty() ? std::string() : Alias + ".") + TSQLServer::QuoteName(Field) + method + "(" +
           shape + std::to_string(SRID < 0 ? 0 : SRID) + "))='TRUE'";
}

TGRecordSetMS::TGRecordSetMS(TSQLServer* Database, const std::string& Name)
    : TGRecordSetDAC(Database, Name) {}

TSQLServer& TGRecordSetMS::MSDb() const {
    return static_cast<TSQLServer&>(Db());
}

void TGRecordSetMS::CreateDACQuery() {
    FQuery = Db().CreateQuery(true);
    FQuery->SetReadOnly(Db().ReadOnly());
    // The bookmark cache is bound to this query, so each new query gets a new cache.
    FBkmCache = std::make_unique<TBookmarkCacheDAC>(*FQuery);
}

void TGRecordSetMS::ExpandGeomFieldList() {
    // With "*" every side column is already selected.
    if (FFieldSQL == "*") return;
    TGeomProp prop;
    if (!Db().GetGeomProp(FSourceTable, FGeomFieldName, prop)) return;
    namespace G = GDOGeometryType;
    // Side columns are added only for point, any-spatial, text and coverage geometries.
    if (prop.GeomTyp != G::Point && prop.GeomTyp != G::AnySpatial && prop.GeomTyp != G::GraphicsText &&
        prop.GeomTyp != G::Coverage)
        return;
    std::string list = FGeomFieldName;
    for (const std::string* side :
         {&prop.Orientation, &prop.Text, &prop.Rotation, &prop.Text_Format, &prop.Raster})
        if (!side->empty()) list += "," + *side;
    // The geometry has no side columns, so there is nothing to add.
    if (list == FGeomFieldName) return;
    // Whole names only: GEOM inside GEOM_L, [X.GEOM] or t.GEOM is another column.
    const dac::SqlTokens tokens(FFieldSQL);
    std::vector<std::pair<std::size_t, std::size_t>> whole;
    for (const auto& range : dac::FindSqlName(tokens, dac::QuoteIdentifier(FGeomFieldName),
                                              dac::SqlNameMatch::NameIgnoringCase)) {
        const std::size_t i = tokens.IndexAt(range.first);
        // A match directly before or after "." is part of a qualified name and stays as it is.
        // E.g. in "GEOM, t.GEOM" only the first occurrence is replaced.
        if ((i == 0 || !tokens.IsOperator(i - 1, ".")) && !tokens.IsOperator(i + 1, "."))
            whole.push_back(range);
    }
    // Each whole occurrence becomes the geometry name followed by its side columns. E.g. "ID,
    // GEOM" with orientation column ORI becomes "ID, GEOM,ORI".
    FFieldSQL = dac::ReplaceSqlRanges(FFieldSQL, whole, list);
}

void TGRecordSetMS::Open(const VARIANT&, const VARIANT&, const VARIANT& SpatialOp,
                         const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) {
    TSQLServer& db = MSDb();
    try {
        const std::string quoted = QuoteSchema(FSourceTable);
        // The quoted table name is put into FSQL before the statement is split, so TableSQL
        // carries the quoted form.
        if (quoted != FSourceTable) FSQL = ReplaceTableName(FSQL, FSourceTable, quoted);
        FSQL = WithoutDateKeyword(FSQL);
        // A statement that cannot be cut is refused before the store is asked anything.
        const TRecordSetSQL parts = SplitRecordSetSQL(FSQL);
        CreateDACQuery();
        FKeyFieldName = db.GetPrimKeyFieldName(FSourceTable);
        // An explicit geometry field name wins; otherwise the table's primary geometry column is
        // used.
        FGeomFieldName = VarIstString(GeometryFieldName) ? VarAlsText(GeometryFieldName) : std::string();
        if (FGeomFieldName.empty()) FGeomFieldName = db.GetPrimGeomFieldName(FSourceTable);

        FFieldSQL = parts.FieldSQL;
        FTableSQL = parts.TableSQL;
        // Geometry is handled only when the select list is "*" or names the geometry column.
        // Otherwise FGeomFieldName is cleared, so no rectangle filter and no geometry field index
        // are set.
        const bool geometry = !FGeomFieldName.empty() &&
                              (FFieldSQL == "*" || !dac::FindSqlName(dac::SqlTokens(FFieldSQL),
                                                                     dac::QuoteIdentifier(FGeomFieldName),
                                                                     dac::SqlNameMatch::NameIgnoringCase)
                                                        .empty());
        if (geometry)
            ExpandGeomFieldList();
        else
            FGeomFieldName.clear();

        std::string condition = parts.Where;
        if (geometry) {
            const int32_t srid = db.GetSRID(FSourceTable, FGeomFieldName);
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // A rectangle filter needs a numeric operator, a non-empty geometry and a computable
            // rectangle. It is ANDed after the statement's own condition, each part in
            // parentheses.
            if (VarIstNumerisch(SpatialOp) && !VarIstLeer(SpatialGeometryFilter) &&
                BerechneFilterMBR(SpatialGeometryFilter, x0, y0, x1, y1)) {
                const std::string filter =
                    "(" + BuildSpatialFilter(FGeomFieldName, VarAlsInteger(SpatialOp), srid, x0, y0, x1, y1) +
                    ")";
                condition = condition.empty() ? filter : "(" + condition + ") AND " + filter;
            }
        }
        if (!condition.empty()) condition = " WHERE " + condition;
        // The statement is rebuilt from its parts, so the select list now carries any side columns
        // added by ExpandGeomFieldList.
        FSQL = parts.WithTail(parts.Head + "SELECT " + FFieldSQL + " FROM " + FTableSQL + condition);
        // The refresh parameter takes its value from the field of its name, so only a key
        // that is a plain identifier can name it; any other key is re-read by the dataset's
        // key fields.
        if (IsPlainIdentifier(FKeyFieldName)) {
            FQuery->SQLRefresh().SetText("SELECT " + FFieldSQL + " FROM " + FTableSQL + " WHERE " +
                                         TSQLServer::QuoteName(FKeyFieldName) + "= :" + FKeyFieldName);
        }
        // The temporal edit object gets the same select list and condition as the query.
        InitOrvadaEdit(FFieldSQL, condition);
        OpenDACQuery(geometry, condition);
    } catch (const std::exception& e) {
        // Every failure, including a statement that cannot be split, goes to the error routine
        // with false as its last argument, unlike the fields' roll-back path.
        db.RaiseError(-1, e.what(), ClassName(), false);
    }
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The comparison after a spatial method, as the query page offers it ("= 'TRUE'", "< 10") or
// as written by hand ("=1"): blanks, a comparison operator, blanks, then a number or, after a
// method that answers true or false, 'TRUE' or 'FALSE'. The server reads such a literal as the
// bit 1 or 0, so it is sent as that digit. Anything else: false, since the text is pasted into
// the statement.
bool Comparison(const std::string& rest, bool answersBit, std::string& sent) {
    // E.g. after STIntersects, " = 'true' " yields the operator "=" and the word TRUE, which
    // becomes "1", so sent is " = 1 ".
    std::size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    // An empty or blank-only rest is accepted unchanged and leaves a bare method call.
    if (i == rest.size()) {
        sent = rest;
        return true;
    }
    const std::size_t opStart = i;
    while (i < rest.size() && (rest[i] == '=' || rest[i] == '<' || rest[i] == '>' || rest[i] == '!')) ++i;
    static const char* const kOperators[] = {"=", "<>", "!=", "<", "<=", ">", ">="};
    const std::string op = rest.substr(opStart, i - opStart);
    bool known = false;
    for (const char* o : kOperators) known = known || op == o;
    if (!known) return false;
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    const std::size_t valueStart = i;
    std::string value;
    if (i < rest.size() && rest[i] == '\'') {
        const std::size_t close = rest.find('\'', i + 1);
        // A quoted word is refused after STDistance, and when it has no closing quote.
        if (!answersBit || close == std::string::npos) return false;
        const std::string word = rtl::AnsiUpperCase(rest.substr(i + 1, close - i - 1));
        if (word != "TRUE" && word != "FALSE") return false;
        value = word == "TRUE" ? "1" : "0";
        i = close + 1;
    } else {
        if (i < rest.size() && rest[i] == '-') ++i;
        const std::size_t digits = i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
        if (i < rest.size() && rest[i] == '.') ++i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
        // A number needs at least one digit: "-", "." and "-." fail, while "5.", ".5" and "-3"
        // pass.
        if (i == digits || (i == digits + 1 && rest[digits] == '.')) return false;
        value = rest.substr(valueStart, i - valueStart);
    }
    const std::size_t valueEnd = i;
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    // Anything after the value except blanks, such as " OR 1=1", is refused.
    if (i != rest.size()) return false;
    // A number keeps its text as written; only a quoted word is replaced by its digit.
    sent = rest.substr(0, valueStart) + value + rest.substr(valueEnd);
    return true;
}

} // namespace

std::string SpatialRelation(const std::string& Operator) {
    // Every method answers true or false, but STDistance, which answers a distance.
    static const char* const kMethods[] = {"STIntersects", "STWithin",  "STContains", "STCrosses",
                                           "STDisjoint",   "STEquals",  "STOverlaps", "STTouches",
                                           "Filter",       "STDistance"};
    // Operator has the form method "|" comparison; with no bar the comparison is empty.
    const std::size_t bar = Operator.find('|');
    const std::string method = Operator.substr(0, bar);
    const std::string rest = bar == std::string::npos ? std::string() : Operator.substr(bar + 1);
    for (const char* m : kMethods) {
        // The method name must match exactly, case included.
        if (method != m) continue;
        const bool distance = method == "STDistance";
        std::string sent;
        // A distance alone is no condition.
        if (Comparison(rest, !distance, sent) &&
            !(distance && sent.find_first_not_of(" \t") == std::string::npos))
            return "." + method + "(B.{G})" + sent;
    }
    // Both an unknown method and a refused comparison end here.
    throw Exception(cUnbekannterOperator + Operator);
}

void TGRecordSetMS::Open_NSQ(const std::string& TableName, const VARIANT& Filter,
                             const VARIANT& GeometryFieldName, const VARIANT& SpatialQueryOperator,
                             const VARIANT&, const std::string& CriteriaTableName,
                             const VARIANT& CriteriaFilter, const VARIANT& CriteriaGeometryFieldName,
                             const VARIANT& SpatialFilterOperator, const VARIANT& SpatialFilterGeometry,
                             const VARIANT&, const VARIANT&) {
    TSQLServer& db = MSDb();
    try {
        CreateDACQuery();
        // Both tables as bracket identifiers, qualified with the working schema as the server sees it.
        const std::string t = db.ServerTable(TableName).Quoted();
        const std::string c = db.ServerTable(CriteriaTableName).Quoted();
        FKeyFieldName = db.GetPrimKeyFieldName(TableName);
        // Every column of the table is selected, so no side-column expansion is needed.
        FFieldSQL = "*";
        FGeomFieldName = VarIstString(GeometryFieldName) ? VarAlsText(GeometryFieldName) : std::string();
        if (FGeomFieldName.empty()) FGeomFieldName = db.GetPrimGeomFieldName(TableName);
        std::string g =
            VarIstString(CriteriaGeometryFieldName) ? VarAlsText(CriteriaGeometryFieldName) : std::string();
        if (g.empty()) g = db.GetPrimGeomFieldName(CriteriaTableName);
        const std::string qg = TSQLServer::QuoteName(g);

        const std::string criteriaFilter =
            VarIstString(CriteriaFilter) ? VarAlsText(CriteriaFilter) : std::string();
        // With a criteria filter, B is a derived table that holds only the criteria geometry
        // column; the filter text is inserted as given.
        FSQL = "SELECT A.* FROM " + t + " A, " +
               (criteriaFilter.empty() ? c + " B "
                                       : "(SELECT " + qg + " FROM " + c + " WHERE " + criteriaFilter + ") B");
        std::vector<std::string> conditions;
        if (VarIstString(SpatialQueryOperator)) {
            if (const std::string op = VarAlsText(SpatialQueryOperator); !op.empty())
                conditions.push_back(" A." + TSQLServer::QuoteName(FGeomFieldName) +
                                     ErsetzeText(SpatialRelation(op), "{G}", qg));
        }
        if (VarIstString(Filter)) {
            if (const std::string f = VarAlsText(Filter); !f.empty()) conditions.push_back("(" + f + ")");
        }
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (VarIstNumerisch(SpatialFilterOperator) && !VarIstLeer(SpatialFilterGeometry) &&
            BerechneFilterMBR(SpatialFilterGeometry, x0, y0, x1, y1)) {
            const int32_t srid = db.GetSRID(FSourceTable, FGeomFieldName);
            conditions.push_back("(" +
                                 BuildSpatialFilter(FGeomFieldName, VarAlsInteger(SpatialFilterOperator),
                                                    srid, x0, y0, x1, y1, "A") +
                                 ")");
        }
        std::string joined;
        // Conditions are joined with AND in this order: relation, filter, rectangle.
        for (const std::string& cond : conditions) joined += (joined.empty() ? "" : " AND ") + cond;
        FSQL += " WHERE " + joined;
        // No condition is passed on, so no field is given a SQL where.
        OpenDACQuery(true, std::string());
    } catch (const std::exception& e) {
        db.RaiseError(-1, e.what(), ClassName(), false);
    }
}

void TGRecordSetMS::OpenDACQuery(bool Geometry, const std::string& Condition) {
    TSQLServer& db = MSDb();
    FQuery->SQL().SetText(FSQL);
    const bool wasReadOnly = FQuery->ReadOnly();
    // A source beginning with "(" is a subselect; only a real table is set as the updating table,
    // with its key fields.
    if (!FSourceTable.empty() && FSourceTable.front() != '(') {
        FQuery->SetUpdatingTable(db.ServerTable(FSourceTable).Quoted());
        if (!FKeyFieldName.empty()) FQuery->SetKeyFields(FKeyFieldName);
    }
    FQuery->Open();
    // -1 when the table has no key field name.
    FQueryKeyFieldIndex = FKeyFieldName.empty() ? -1 : GetTFieldIndex(*FQuery, FKeyFieldName);
    FMaxRecNo = static_cast<int32_t>(FQuery->RecordCount());
    if (FMaxRecNo == 0) FQuery->Next();
    // If opening made a writable query read-only, write access is restored.
    if (!wasReadOnly && FQuery->ReadOnly()) FQuery->SetReadOnly(false);
    TRecordSetFieldMaker maker(db, *this);
    // FillGFields creates the field objects through the maker, which ties each one to this
    // recordset.
    db.FillGFields(maker, FSourceTable, FKeyFieldName, *FFields, *FQuery);
    if (Geometry) {
        // The geometry field is looked up by its name as given first, and upper-cased only if that
        // fails.
        FGeomField = GetGFieldIndex(FFields.get(), FGeomFieldName);
        // The field objects carry the column names upper-cased.
        if (FGeomField < 0) FGeomField = GetGFieldIndex(FFields.get(), rtl::AnsiUpperCase(FGeomFieldName));
        // The condition is attached to the geometry field only when that field was found.
        if (!Condition.empty() && FGeomField >= 0)
            FFields->At(static_cast<std::size_t>(FGeomField))->SetSQLWhere(Condition);
    }
    if (FIsModLogSelect) FillModLogCache();
}

void TGRecordSetMS::CancelUpdate() {
    // Each geometry field first drops its cached written value, so later reads come from the row;
    // then the base cancel runs.
    for (std::size_t i = 0; i < FFields->Count(); ++i)
        if (auto* geom = dynamic_cast<TGFieldSQLGeom*>(FFields->At(i).get())) geom->CancelLastGeom();
    TGRecordSetDAC::CancelUpdate();
}

} // namespace qz
