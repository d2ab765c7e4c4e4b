/*
 * Edits one feature whose history is kept across a main table, attribute and geometry tables, and
 * dependent property, address and extra-geometry tables. These are named by the feature's row in
 * the schema's configuration table and by FOVKennung, an identifier whose items are separated by
 * '/'. PrepareEdit reads that configuration once and prepares parameterised queries that follow
 * the source view's current row. Browse, Edit, Append and Delete open those queries and set FState
 * (1 browse, 2 edit or delete, 3 append); Post or Cancel ends the work through SetInactive, which
 * returns the state to 0. When a row's version began before the edit date, the stored row is first
 * copied into a history row that ends the day before, and then the live row's start moves to the
 * edit date. Every table or column name spliced into SQL text passes OVCheckSQLName, and values
 * travel as parameters.
 */
#include "core/temporal/OrvadaEdit.h"

#include "core/temporal/OrvadaEditClient.h"
#include "foundation/util/StringDatei.h"
#include "platform/dac/DataSet.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

namespace qz {

namespace {

// Item 0 of the identifier. Only this view type requires a configuration row, checks the project
// and splits edits over the attribute and geometry tables; the other types edit through one view
// query.
constexpr const char* kOrvadaEditView = "Orvada_EditView";

// The first and the last day a server date holds.
const rtl::TDateTime kFirstDay = -693593.0; // 01.01.0001
const rtl::TDateTime kLastDay = 2958465.0;  // 31.12.9999

// Letters, '_' and every byte from 0x80 up may start a name segment, so names with non-ASCII
// letters pass. Digits, '$' and '#' are allowed only after the first character.
bool IdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool IdentPart(char c) {
    return IdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '#';
}

bool Editing(const dac::DataSet& ds) {
    return ds.State() == dac::DataSetState::Edit || ds.State() == dac::DataSetState::Insert;
}

// A closed dataset counts as having no row, so callers need not check Active first.
bool HasRow(const dac::DataSet& ds) {
    return ds.Active() && !ds.IsEmpty();
}

// Managed columns: the edit object writes them itself, a client never does.
bool IsUserColumn(std::string_view Name) {
    // The comparison is upper-cased, so "von_datum" is managed too; these columns are never handed
    // to a client for writing.
    static const char* const managed[] = {"ID",           "GDO_GID", "VON_DATUM", "BIS_DATUM", "SYSVON_DATUM",
                                          "SYSBIS_DATUM", "VON_AZ",  "BIS_AZ",    "KENNUNG",   "PROJEKT"};
    const std::string upper = rtl::UpperCase(Name);
    for (const char* m : managed)
        if (upper == m) return false;
    return true;
}

// {"A","B"} gives "A,B", and an empty list gives an empty text.
std::string JoinComma(const std::vector<std::string>& items) {
    std::string r;
    for (const auto& s : items) {
        if (!r.empty()) r += ",";
        r += s;
    }
    return r;
}

std::string Item(const std::string& Kennung, int Index) {
    return HoleToken(Kennung, '/', Index);
}

// The part of a dotted name after its first ".", or all of it when that is empty.
std::string AfterFirstDot(const std::string& Name) {
    // "S.T" gives "T", and a name without a dot comes back whole.
    const std::string part = HoleToken(Name, '.', 1);
    return part.empty() ? Name : part;
}

// Identifier item 9 is written as an SQL literal: a quoted text ('' for a quote inside) or
// an integer. It goes to the server as a parameter of that kind.
void BindKind(dac::Param& P, const std::string& Kind) {
    // Example: "'Wald'" binds the text Wald as a string, and " 12 " binds the integer 12. "abc",
    // or a text quoted on one side only, fails before any statement runs.
    const std::string_view k = rtl::Trim(Kind);
    if (k.size() >= 2 && k.front() == '\'' && k.back() == '\'') {
        const std::optional<std::string> text = dac::UnquoteLiteral(k);
        if (!text) throw Exception("Vorgängerart nicht lesbar: " + Kind);
        P.SetDataType(dac::FieldKind::String);
        P.SetAsString(*text);
        return;
    }
    int32_t n = 0;
    if (!rtl::TryStrToInt(k, n)) throw Exception("Vorgängerart nicht lesbar: " + Kind);
    P.SetDataType(dac::FieldKind::Integer);
    P.SetAsInteger(n);
}

} // namespace

std::string OVProjektNichtEditierbar(const std::string& Projekt) {
    return "Projekt: " + Projekt + " ist nicht editierbar!";
}

std::string OVKeineKonfiguration(const std::string& Name, const std::string& ConfigTable) {
    return "Keine Konfiguration für " + Name + " in " + ConfigTable + "!";
}

// Drops the clock time with floor, so 2.75 becomes day 2, then formats day, month and four-digit
// year. NaN, infinity or a day outside the supported range throws. ReadContext and
// CheckPendingDates call it only for that check.
std::string OVDateText(rtl::TDateTime Date) {
    const double day = std::floor(Date);
    if (!std::isfinite(Date) || day < kFirstDay || day > kLastDay)
        throw Exception("Datum außerhalb des Bereichs 01.01.0001 bis 31.12.9999: " + rtl::FloatToStr(Date));
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(day, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return buf;
}

// Accepts one or more identifiers joined by single dots. "S.T_1" passes, while "", "1T", "S.",
// "A..B" and "A B" all throw, so only plain identifiers reach SQL text.
void OVCheckSQLName(std::string_view Name) {
    bool ok = !Name.empty();
    std::size_t i = 0;
    while (ok && i < Name.size()) {
        if (!IdentStart(Name[i])) {
            ok = false;
            break;
        }
        while (i < Name.size() && IdentPart(Name[i])) ++i;
        // A segment may end only in a dot that has more text after it. The dot is skipped, and the
        // next segment must start afresh.
        if (i < Name.size()) {
            if (Name[i] != '.' || i + 1 == Name.size()) ok = false;
            ++i;
        }
    }
    if (!ok) throw Exception("Ungültiger Tabellen- oder Spaltenname: \"" + std::string(Name) + "\"");
}

// ---------------------------------------------------------------- creation

TOrvadaEdit::TOrvadaEdit(TDatabaseOwner* Database, TGRecordSetDAC* RecordSet, std::string aFeatureName,
                         dac::DataSet* SourceQuery, std::string KeyFieldName, std::string Kennung,
                         std::string Schema)
    : FDatabase(Database), FRecordSet(RecordSet), FSourceView(SourceQuery), FOVSchema(std::move(Schema)),
      FOVKennung(std::move(Kennung)), FKeyFieldName(std::move(KeyFieldName)),
      FFeatureName(std::move(aFeatureName)) {
    // Item 1 is the main table's name and item 6 the geometry field. FName_HauptID, the name
    // without its schema, is also the column through which dependent tables point at their main
    // row.
    FViewTyp = Item(FOVKennung, 0);
    FName = Item(FOVKennung, 1);
    FName_HauptID = AfterFirstDot(FName);
    FGeomFieldName = Item(FOVKennung, 6);
}

TOrvadaEdit::~TOrvadaEdit() = default;

// Item 11 names a feature merged into this one; its edit runs as a TOrvadaEditClient with this
// object as master.
void TOrvadaEdit::InitMerge() {
    const std::string T = Item(FOVKennung, 11);
    if (T.empty()) return;
    // A chain of merged tables that comes back to one of its own would never end.
    for (const TOrvadaEdit* e = this; e; e = e->MasterEdit())
        if (rtl::AnsiSameText(e->FFeatureName, T))
            throw Exception("Zirkulärer Verweis in der Orvada-Kennung: " + T);
    // The merged feature's own identifier and key column are looked up by its name before the
    // client is made.
    const std::string K = GetOrvada_Kennung(T);
    const std::string P = GetPrimKeyFieldName(T);
    FMerge =
        std::make_unique<TOrvadaEditClient>(FDatabase, FRecordSet, T, FSourceView, P, K, FOVSchema, this);
}

void TOrvadaEdit::SetContext(rtl::TDateTime Von_Datum, rtl::TDateTime GeomVon_Datum, rtl::TDateTime Bis_Datum,
                             std::string Von_AZ, std::string Bis_AZ, int32_t Projekt) {
    // Versions are whole days: a clock time in the context would make an edit on the day
    // a version began look like one a day later.
    FVon_Datum = std::floor(Von_Datum);
    FGeomVon_Datum = std::floor(GeomVon_Datum);
    FBis_Datum = std::floor(Bis_Datum);
    FVon_AZ = std::move(Von_AZ);
    FBis_AZ = std::move(Bis_AZ);
    FProjekt = Projekt;
}

void TOrvadaEdit::ReadContext() {
    GetMetadata();
    // Refused here, before anything is written, rather than halfway through an edit.
    OVDateText(FVon_Datum);
    OVDateText(FGeomVon_Datum);
    OVDateText(FBis_Datum);
    // History rows end the day before a version begins, so that day must be valid too; a context
    // starting on the first supported day fails here.
    OVDateText(FVon_Datum - 1);
    OVDateText(FGeomVon_Datum - 1);
}

// The key comes from the view query when there is one, else from the geometry query, else from the
// attribute query. No open query, no row or a null key gives an empty text.
std::string TOrvadaEdit::CurrentKeyValue() const {
    const dac::Query* q = FQueryView ? FQueryView.get() : FQueryGeom ? FQueryGeom.get() : FQueryAtt.get();
    if (!q || !HasRow(*q)) return {};
    const dac::Field* f = q->FindField(FKeyFieldName);
    return f && !f->IsNull() ? f->AsString() : std::string();
}

// The text is trimmed first, so " 42 " gives 42.
int32_t TOrvadaEdit::HauptIDNumber(const std::string& Text) const {
    return rtl::StrToInt(rtl::Trim(Text));
}

// ---------------------------------------------------------------- configuration and queries

void TOrvadaEdit::PrepareEdit() {
    // Runs once per object; the configuration and the prepared queries are kept for every later
    // edit.
    if (FPrepared) return;
    ReadTableConfig();
    // With the edit view, an attribute query and a geometry query are made, each only for its
    // configured table, and the single view query is made only when neither table is configured.
    // The other types always use the view query, and two of them add the list of geometry
    // versions.
    if (FViewTyp == kOrvadaEditView) {
        CheckProject();
        if (!FName_Att.empty()) PrepareQueryAtt();
        if (!FName_Geom.empty()) {
            PrepareQueryGeom();
            PrepareQueryGeoms();
        }
        if (FName_Att.empty() && FName_Geom.empty()) PrepareQueryView();
    } else {
        PrepareQueryView();
        if ((FViewTyp == "Orvada_View" || FViewTyp == "Orvada_EditViewDB") && !FName_Geom.empty())
            PrepareQueryGeoms();
    }
    FPrepared = true;
}

// The schema is checked before it is spliced into the configuration table's name, and the feature
// name is bound as a parameter. Other view types without a configuration row keep all table names
// empty.
void TOrvadaEdit::ReadTableConfig() {
    OVCheckSQLName(FOVSchema);
    const std::string configTable = FOVSchema + ".Orvada_Tabelle";
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().Add("Select * from " + configTable);
    q->SQL().Add("where Name = :Name");
    q->ParamByName("Name").SetAsString(FName);
    q->Open();
    if (q->IsEmpty()) {
        // Without its tables the view would be edited in place and its history lost.
        if (FViewTyp == kOrvadaEditView) throw Exception(OVKeineKonfiguration(FName, configTable));
        return;
    }
    // A missing or null column gives an empty name, which leaves that table unused.
    auto column = [&](const char* name) {
        const dac::Field* f = q->FindField(name);
        return f && !f->IsNull() ? std::string(rtl::Trim(f->AsString())) : std::string();
    };
    FName_Att = column("Name_Att");
    FName_Eig = column("Name_Eig");
    FName_Eig_Typ = column("Name_Eig_Typ");
    FName_Geom = column("Name_Geom");
    FName_Adr = column("Name_Adr");
    FName_Adr_Typ = column("Name_Adr_Typ");
    FName_Str_Typ = column("Name_Str_Typ");
    q->Close();
    // A geometry entry "A/B" compares A with the first two dotted parts of the geometry field. For
    // example, the field "S.GEO.SHAPE" gives "S.GEO". Then "S.GEO/S.GEO2" makes S.GEO2 the extra
    // geometry table filled on insert, while "S.X/S.GEO" marks this feature as an extra geometry
    // itself, which refuses Append and Delete. FName_Geom becomes "S.GEO" either way.
    if (const std::size_t slash = FName_Geom.find('/'); slash != std::string::npos) {
        const std::string G = HoleToken(FGeomFieldName, '.', 0) + "." + HoleToken(FGeomFieldName, '.', 1);
        if (FName_Geom.substr(0, slash) == G) {
            FName_GeomZusatz = FName_Geom.substr(slash + 1);
        } else {
            FName_GeomZusatz.clear();
            FIsZusatzGeom = true;
        }
        FName_Geom = G;
    }
    // The names are checked after the split, so the stored "A/B" form never reaches SQL text.
    OVCheckSQLName(FName);
    OVCheckSQLName(FName_HauptID);
    for (const std::string* t : {&FName_Att, &FName_Eig, &FName_Geom, &FName_GeomZusatz, &FName_Adr})
        if (!t->empty()) OVCheckSQLName(*t);
    // Only the part after the first dot of the type entry is used, as a column name in the
    // predecessor row.
    if (!FName_Eig.empty()) OVCheckSQLName(AfterFirstDot(FName_Eig_Typ));
}

// Item 3 holds the view's project. "(7)" sets FProjektView to 7. "(-1)", "(-2)", a list such as
// "(3,4)", or -1 or -2 without brackets all throw. An empty or "()" entry sets nothing.
void TOrvadaEdit::CheckProject() {
    std::string P(rtl::Trim(Item(FOVKennung, 3)));
    if (P.empty()) return;
    if (P == "(-1)" || P == "(-2)") throw Exception(OVProjektNichtEditierbar(P));
    std::string bare;
    for (char c : P)
        if (c != '(' && c != ')') bare += c;
    bare = std::string(rtl::Trim(bare));
    if (bare.empty()) return;
    if (bare.find(',') != std::string::npos) throw Exception(OVProjektNichtEditierbar(P));
    FProjektView = rtl::StrToInt(bare);
    if (FProjektView == -1 || FProjektView == -2) throw Exception(OVProjektNichtEditierbar(P));
}

// Every parameter is typed Integer, since each one here takes a numeric ID. With Link, the query
// follows the source view's current row.
std::unique_ptr<dac::Query> TOrvadaEdit::NewQuery(const std::string& SQL, const std::string& KeyFields,
                                                  bool Link) {
    std::unique_ptr<dac::Query> q = CreateQuery(FPerfOptimized != 0);
    q->SQL().Add(SQL);
    q->SetKeyFields(KeyFields);
    for (std::size_t i = 0; i < q->Params().Count(); ++i)
        q->Params().Items(i).SetDataType(dac::FieldKind::Integer);
    if (Link) q->SetMasterSource(FSourceView);
    q->Prepare();
    return q;
}

// The linked parameter is named after a source-view column, so a view without GDO_GID cannot drive
// this query.
void TOrvadaEdit::PrepareQueryGeom() {
    if (!FSourceView || !FSourceView->FindField("GDO_GID")) throw Exception(cOVKeinGDO_GID);
    FQueryGeom = NewQuery("SELECT * from " + FName_Geom + " where GDO_GID = :GDO_GID", "GDO_GID", true);
}

// Lists every version of the main object in the geometry table, with the latest end date first.
void TOrvadaEdit::PrepareQueryGeoms() {
    if (!FSourceView || !FSourceView->FindField("GDO_GID")) throw Exception(cOVKeinGDO_GID);
    const std::string& M = FName_HauptID;
    FQueryGeoms = NewQuery(
        "SELECT * from " + FName_Geom + " where " + M + " = :" + M + " order by BIS_DATUM desc", M, true);
}

void TOrvadaEdit::PrepareQueryAtt() {
    if (!FSourceView || !FSourceView->FindField("ID")) throw Exception(cOVKeinID);
    FQueryAtt = NewQuery("SELECT * from " + FName_Att + " where ID = :ID", "ID", true);
}

void TOrvadaEdit::PrepareQueryHaupt() {
    FQueryHaupt = NewQuery("SELECT * from " + FName + " where ID = :ID", "ID", true);
}

// The table is the geometry one, else the attribute one, else the main table. The key column is
// checked because it is spliced in as both the column name and the parameter name.
void TOrvadaEdit::PrepareQueryView() {
    const std::string& T = !FName_Geom.empty() ? FName_Geom : !FName_Att.empty() ? FName_Att : FName;
    OVCheckSQLName(FKeyFieldName);
    FQueryView = NewQuery("SELECT * from " + T + " where " + FKeyFieldName + " = :" + FKeyFieldName,
                          FKeyFieldName, true);
}

// Without a separate attribute query, the view query serves attribute fields; QueryGeom falls back
// the same way.
dac::Query* TOrvadaEdit::QueryAtt() const {
    return FQueryAtt ? FQueryAtt.get() : FQueryView.get();
}

dac::Query* TOrvadaEdit::QueryGeom() const {
    return FQueryGeom ? FQueryGeom.get() : FQueryView.get();
}

// When both IDs are -1, every query follows the source view. Otherwise the link is dropped, and
// the first parameter gets AttID for the attribute query and GeomID for the others. Queries left
// open from an earlier state are closed first, and the change flags start false.
void TOrvadaEdit::OpenQueries(int32_t GeomID, int32_t AttID) {
    PrepareEdit();
    if (FState != 0) {
        for (dac::Query* q : {FQueryGeom.get(), FQueryGeomZusatz.get(), FQueryAtt.get(), FQueryView.get()})
            if (q) q->Close();
        FState = 0;
    }
    const bool follow = GeomID == -1 && AttID == -1;
    for (dac::Query* q : {FQueryGeom.get(), FQueryAtt.get(), FQueryView.get()}) {
        if (!q) continue;
        q->Close();
        if (follow) {
            q->SetMasterSource(FSourceView);
        } else {
            q->SetMasterSource(nullptr);
            q->Params().Items(0).SetAsInteger(q == FQueryAtt.get() ? AttID : GeomID);
        }
        q->Open();
    }
    FAttUpdate = false;
    FGeomUpdate = false;
}

// Opens the queries for reading only; a later Edit in state 1 reuses them without reopening.
void TOrvadaEdit::Browse(int32_t GeomID, int32_t AttID) {
    OpenQueries(GeomID, AttID);
    FState = 1;
}

// Remembers the current keys, using -1 where a query has no row or a null key; with a view query,
// its key replaces the geometry ID. All queries then close and the change flags clear.
void TOrvadaEdit::SetInactive() {
    auto key = [](const dac::Query* q, const std::string& name) {
        if (!q || !HasRow(*q)) return -1;
        const dac::Field* f = q->FindField(name);
        return f && !f->IsNull() ? f->AsInteger() : -1;
    };
    FLastGeomID = key(FQueryGeom.get(), "GDO_GID");
    FLastAttID = key(FQueryAtt.get(), "ID");
    if (FQueryView) FLastGeomID = key(FQueryView.get(), FKeyFieldName);
    for (dac::Query* q : {FQueryGeom.get(), FQueryAtt.get(), FQueryHaupt.get(), FQueryView.get()})
        if (q) q->Close();
    FState = 0;
    FGeomUpdate = false;
    FAttUpdate = false;
}

// ---------------------------------------------------------------- field access

namespace {
// Opens the query on demand and, for writing, puts it into edit mode before the lookup, so a value
// set on the returned field lands in a pending edit. Edit mode is entered even when the name is
// not found.
dac::Field* FindFieldIn(dac::Query* Dataset, std::string_view Name, bool ForEdit) {
    if (!Dataset) return nullptr;
    if (!Dataset->Active()) Dataset->Open();
    if (ForEdit && !Editing(*Dataset)) Dataset->Edit();
    return Dataset->FindField(Name);
}
} // namespace

// Looks in the view, attribute, main and geometry queries in that order. GDO_GID skips the
// attribute and main queries, so it resolves to the geometry row's number.
dac::Field* TOrvadaEdit::FieldByName(std::string_view Name) {
    dac::Field* f = nullptr;
    if (FQueryView) f = FindFieldIn(FQueryView.get(), Name, false);
    if (!f && Name != "GDO_GID") {
        f = FindFieldIn(FQueryAtt.get(), Name, false);
        if (!f) f = FindFieldIn(FQueryHaupt.get(), Name, false);
    }
    if (!f) f = FindFieldIn(FQueryGeom.get(), Name, false);
    return f;
}

// The view query hands out any column; otherwise managed columns give null, so a client cannot
// overwrite versions or keys. During an append, the main-ID column comes from the pending
// attribute or geometry row without entering edit mode. A client setting it there names a
// predecessor object, which PostAppend then takes up.
dac::Field* TOrvadaEdit::FieldByNameForAttEdit(std::string_view Name) {
    if (FQueryView) return FindFieldIn(FQueryView.get(), Name, true);
    if (!IsUserColumn(Name)) return nullptr;
    if (FState == 3 && rtl::SameText(Name, FName_HauptID)) {
        if (FQueryAtt) return &FQueryAtt->FieldByName(Name);
        if (FQueryGeom) return &FQueryGeom->FieldByName(Name);
        return nullptr;
    }
    dac::Field* f = FindFieldIn(FQueryAtt.get(), Name, true);
    if (!f) f = FindFieldIn(FQueryHaupt.get(), Name, true);
    if (!f) f = FindFieldIn(FQueryGeom.get(), Name, true);
    return f;
}

// ---------------------------------------------------------------- statements

void TOrvadaEdit::Exec(const std::string& SQL, const Binder& Bind) {
    // The text is set before Bind runs, so the binder can find parameters by name.
    std::unique_ptr<dac::SqlCommand> cmd = CreateSQL();
    cmd->SQL().Add(SQL);
    Bind(*cmd);
    cmd->Execute();
}

// Column names are read from an empty result (1=2 matches no row) and cached upper-cased per
// table, so each table is asked only once per object. BuildCopySQL fills the same cache.
bool TOrvadaEdit::TableHasColumn(const std::string& Table, const std::string& Column) {
    auto it = FColumns.find(Table);
    if (it == FColumns.end()) {
        std::unique_ptr<dac::Query> q = CreateQuery(true);
        q->SQL().Add("Select * from " + Table + " WHERE 1=2");
        q->Open();
        std::set<std::string> names;
        for (std::size_t i = 0; i < q->FieldCount(); ++i)
            names.insert(rtl::UpperCase(q->Fields(i).FieldName()));
        q->Close();
        it = FColumns.emplace(Table, std::move(names)).first;
    }
    return it->second.count(rtl::UpperCase(Column)) != 0;
}

// ---------------------------------------------------------------- editing

void TOrvadaEdit::Edit() {
    // Unless the queries are already open for browsing, they are opened to follow the source view;
    // every query standing on a row then enters edit mode.
    if (FViewTyp == kOrvadaEditView) ReadContext();
    if (FState != 1) OpenQueries(-1, -1);
    FState = 2;
    for (dac::Query* q : {FQueryGeom.get(), FQueryAtt.get(), FQueryView.get()})
        if (q && HasRow(*q) && !Editing(*q)) q->Edit();
}

// InsertHaupt writes the main row first, so its ID is known when SetVersionColumns stamps the
// attribute and geometry rows with it. With a view query, only that one row is appended and
// stamped.
void TOrvadaEdit::Append() {
    PrepareEdit();
    if (FIsZusatzGeom) throw Exception(cOVKeinInsertZusatz);
    if (FViewTyp == kOrvadaEditView) ReadContext();
    OpenQueries(-1, -1);
    FState = 3;
    FHauptID.clear();
    FHauptIDAlt.clear();
    FHauptPending = false;
    int32_t n = -1;
    if (FQueryView) {
        FQueryView->Append();
        // A key number is set only when NextAutoIncr supplies one; otherwise the key stays unset
        // in the row.
        if (NextAutoIncr(FName, FKeyFieldName, n)) FQueryView->FieldByName(FKeyFieldName).SetAsInteger(n);
        if (FViewTyp == kOrvadaEditView) SetVersionColumns(*FQueryView, FVon_Datum);
        return;
    }
    InsertHaupt();
    if (FQueryAtt) {
        FQueryAtt->Append();
        if (NextAutoIncr(FName_Att, "ID", n)) FQueryAtt->FieldByName("ID").SetAsInteger(n);
        // Attribute rows begin on FVon_Datum, and geometry rows on FGeomVon_Datum.
        SetVersionColumns(*FQueryAtt, FVon_Datum);
    }
    if (FQueryGeom) {
        FQueryGeom->Append();
        if (NextAutoIncr(FName_Geom, "GDO_GID", n)) FQueryGeom->FieldByName("GDO_GID").SetAsInteger(n);
        SetVersionColumns(*FQueryGeom, FGeomVon_Datum);
    }
}

// Posted at once, before the client's rows. FHauptPending marks the row so that Cancel can remove
// it if the append is never posted. The main row takes the geometry start date.
void TOrvadaEdit::InsertHaupt() {
    if (!FQueryHaupt) PrepareQueryHaupt();
    if (!FQueryHaupt->Active()) FQueryHaupt->Open();
    FQueryHaupt->Append();
    int32_t n = -1;
    if (NextAutoIncr(FName, "ID", n)) FQueryHaupt->FieldByName("ID").SetAsInteger(n);
    SetVersionColumns(*FQueryHaupt, FGeomVon_Datum);
    FQueryHaupt->Post();
    FHauptID = FQueryHaupt->FieldByName("ID").AsString();
    FHauptPending = true;
}

// Each managed column is written only if the dataset has it. New rows get KENNUNG "N"
// (CloseVersion writes "A"), the context's end date and reference texts, and the project. An empty
// FBis_AZ leaves BIS_AZ untouched.
void TOrvadaEdit::SetVersionColumns(dac::DataSet& Dataset, rtl::TDateTime Date) {
    auto set = [&](const char* name, auto&& assign) {
        if (dac::Field* f = Dataset.FindField(name)) assign(*f);
    };
    set("VON_DATUM", [&](dac::Field& f) { f.SetAsDateTime(Date); });
    set("SYSVON_DATUM", [&](dac::Field& f) { f.SetAsDateTime(Date); });
    set("BIS_DATUM", [&](dac::Field& f) { f.SetAsDateTime(FBis_Datum); });
    set("SYSBIS_DATUM", [&](dac::Field& f) { f.SetAsDateTime(FBis_Datum); });
    set("VON_AZ", [&](dac::Field& f) { f.SetAsString(FVon_AZ); });
    if (!FBis_AZ.empty()) set("BIS_AZ", [&](dac::Field& f) { f.SetAsString(FBis_AZ); });
    set("KENNUNG", [&](dac::Field& f) { f.SetAsString("N"); });
    set("PROJEKT", [&](dac::Field& f) { f.SetAsInteger(FProjekt); });
    // The main row itself has no main-ID column; before it is written there is no ID to set.
    if (!FHauptID.empty())
        if (dac::Field* f = Dataset.FindField(FName_HauptID)) f->SetAsInteger(HauptIDNumber(FHauptID));
}

// A date no server holds would be stored as something else, or fail halfway through the
// history: refused before anything is written.
void TOrvadaEdit::CheckPendingDates() const {
    // Every non-null date in a pending edit or insert goes through OVDateText, which throws for a
    // day no server holds.
    for (const dac::Query* q : {FQueryGeom.get(), FQueryAtt.get(), FQueryHaupt.get(), FQueryView.get()}) {
        if (!q || !Editing(*q)) continue;
        for (std::size_t i = 0; i < q->FieldCount(); ++i) {
            const dac::Field& f = const_cast<dac::Query*>(q)->Fields(i);
            const dac::FieldKind k = f.DataType();
            if ((k == dac::FieldKind::Date || k == dac::FieldKind::DateTime) && !f.IsNull())
                OVDateText(f.AsDateTime());
        }
    }
}

// In an edit, CloseVersion runs before the queries post, because its history row is copied from
// the row still stored in the table; posting first would copy the new values into the history.
void TOrvadaEdit::Post() {
    CheckPendingDates();
    if (FState == 3) {
        PostAppend();
    } else {
        if (FQueryGeom && FGeomUpdate) CloseVersion(*FQueryGeom, FName_Geom, FGeomVon_Datum);
        if (FQueryAtt && FAttUpdate) CloseVersion(*FQueryAtt, FName_Att, FVon_Datum);
        for (dac::Query* q : {FQueryGeom.get(), FQueryAtt.get()})
            if (q && Editing(*q)) q->Post();
        if (FQueryHaupt && FQueryHaupt->Active() && Editing(*FQueryHaupt)) FQueryHaupt->Post();
        if (FQueryView && Editing(*FQueryView)) FQueryView->Post();
        // The log codes are "2" here, "1" in PostAppend and "3" in Delete.
        InsertModificationLogOV("2");
    }
    SetInactive();
}

// Refuses an edit dated before the version began, and a version that ends before the context's end
// date.
void TOrvadaEdit::CheckZeitbezug(rtl::TDateTime VonDatum, rtl::TDateTime Date,
                                 rtl::TDateTime BisDatum) const {
    if (Date < VonDatum) throw Exception(cOVJuengeresVon);
    if (BisDatum < FBis_Datum) throw Exception(cOVJuengeresBis);
}

// Example: with a stored VON_DATUM of 100 and an edit date of 105, a history row ending at 104 is
// written and the live row starts at 105 with KENNUNG "A". An edit date of 100 returns at once,
// and an edit date of 95 throws in CheckZeitbezug.
void TOrvadaEdit::CloseVersion(dac::Query& Dataset, const std::string& Table, rtl::TDateTime Date) {
    const rtl::TDateTime von = Dataset.FieldByName("VON_DATUM").AsDateTime();
    CheckZeitbezug(von, Date, Dataset.FieldByName("BIS_DATUM").AsDateTime());
    if (Date <= von) return; // the version began today: changed in place
    InsertHistory(Dataset, Table, Date);
    if (!Editing(Dataset)) Dataset.Edit();
    Dataset.FieldByName("VON_DATUM").SetAsDateTime(Date);
    // The live row's system date begins with the edit as well: the history row ends the day
    // before (its SYSBIS_DATUM), and a live row keeping its old SYSVON_DATUM would overlap it,
    // so a query by the system dates would find both versions current on the same days.
    if (dac::Field* f = Dataset.FindField("SYSVON_DATUM")) f->SetAsDateTime(Date);
    if (dac::Field* f = Dataset.FindField("VON_AZ")) f->SetAsString(FVon_AZ);
    // BIS_AZ carries the context's end reference, and is null when there is none.
    if (dac::Field* f = Dataset.FindField("BIS_AZ")) {
        if (FBis_AZ.empty())
            f->Clear();
        else
            f->SetAsString(FBis_AZ);
    }
    if (dac::Field* f = Dataset.FindField("KENNUNG")) f->SetAsString("A");
}

// Copies the stored row inside the server with INSERT … SELECT on the row's key, so unchanged
// values need no binding. With columns ID, NAME and BIS_DATUM this gives "INSERT INTO
// T(ID,NAME,BIS_DATUM) SELECT :nID,NAME,<day before> FROM T WHERE ID = :ID". The key takes a new
// number only when NextAutoIncr gives one and is left out otherwise; a GUID ROWGUID is also left
// out.
void TOrvadaEdit::InsertHistory(dac::Query& Dataset, const std::string& Table, rtl::TDateTime Date) {
    const std::string K = Dataset.KeyFields();
    OVCheckSQLName(K);
    int32_t N = -1;
    const bool numbered = NextAutoIncr(Table, K, N);
    // The end date is spliced in as text from DateToSQLStr, one day before the new version.
    const std::string D = DateToSQLStr(Date - 1);
    std::vector<std::string> columns, values;
    for (std::size_t i = 0; i < Dataset.FieldCount(); ++i) {
        const dac::Field& f = Dataset.Fields(i);
        const std::string name = rtl::UpperCase(f.FieldName());
        OVCheckSQLName(name);
        if (rtl::SameText(name, K)) {
            if (numbered) {
                columns.push_back(name);
                values.push_back(":n" + K);
            }
        } else if (name == "BIS_DATUM" || name == "SYSBIS_DATUM") {
            columns.push_back(name);
            values.push_back(D);
        } else if (name == "BIS_AZ") {
            // The history row's end reference is the reference of the edit that closes it,
            // FVon_AZ, bound in ExecHistSQL.
            columns.push_back(name);
            values.push_back(":BisAZ");
        } else if (name == "ROWGUID" && f.DataType() == dac::FieldKind::Guid) {
            continue;
        } else {
            columns.push_back(name);
            values.push_back(name);
        }
    }
    const std::string SQL = "INSERT INTO " + Table + "(" + JoinComma(columns) + ")" + " SELECT " +
                            JoinComma(values) + " FROM " + Table + " WHERE " + K + " = :" + K;
    // Geometry tables and other tables each keep one command, which is prepared again only when
    // the statement text changes.
    ExecHistSQL(&Dataset == FQueryGeom.get() ? FInsertHistGeomSQL : FInsertHistAttSQL, SQL, K,
                numbered ? N : -1, Dataset.FieldByName(K).AsLargeInt());
}

// N is -1 when no number was drawn. Then the text has no :n parameter, so that parameter is
// neither typed nor set.
void TOrvadaEdit::ExecHistSQL(std::unique_ptr<dac::SqlCommand>& Command, const std::string& SQL,
                              const std::string& Key, int32_t N, int64_t KeyValue) {
    if (!Command) Command = CreateSQL();
    dac::SqlCommand& cmd = *Command;
    if (cmd.SQL().Count() != 1 || cmd.SQL()[0] != SQL) {
        cmd.SQL().Clear();
        cmd.SQL().Add(SQL);
        if (N > 0) cmd.ParamByName("n" + Key).SetDataType(dac::FieldKind::Integer);
        cmd.ParamByName(Key).SetDataType(dac::FieldKind::Integer);
        if (dac::Param* p = cmd.Params().FindParam("BisAZ")) p->SetDataType(dac::FieldKind::String);
        cmd.Prepare();
    }
    if (N > 0) cmd.ParamByName("n" + Key).SetAsInteger(N);
    cmd.ParamByName(Key).SetAsLargeInt(KeyValue);
    if (dac::Param* p = cmd.Params().FindParam("BisAZ")) {
        if (FVon_AZ.empty())
            p->Clear();
        else
            p->SetAsString(FVon_AZ);
    }
    cmd.Execute();
}

// The modification log is written before any row is removed. Without a view query, each live row
// first has its version closed into history and is then deleted; the main object is closed last,
// using the main ID read from those rows.
void TOrvadaEdit::Delete() {
    PrepareEdit();
    if (FIsZusatzGeom) throw Exception(cOVKeinDeleteZusatz);
    if (FViewTyp == kOrvadaEditView) ReadContext();
    if (FState != 1) OpenQueries(-1, -1);
    FState = 2;
    InsertModificationLogOV("3");
    if (FQueryView) {
        // A pending edit is dropped, so the stored row is the one deleted.
        if (Editing(*FQueryView)) FQueryView->Cancel();
        FQueryView->Delete();
    } else {
        FHauptID.clear();
        // CloseVersion may leave the query in edit mode with a moved start date. That edit is
        // cancelled, so Delete removes the stored live row once its history row exists.
        auto closeAndDelete = [&](dac::Query& q, const std::string& table, rtl::TDateTime date) {
            if (!HasRow(q)) return;
            CloseVersion(q, table, date);
            if (const dac::Field* f = q.FindField(FName_HauptID); f && !f->IsNull()) FHauptID = f->AsString();
            if (Editing(q)) q.Cancel();
            q.Delete();
        };
        if (FQueryAtt) closeAndDelete(*FQueryAtt, FName_Att, FVon_Datum);
        if (FQueryGeom) closeAndDelete(*FQueryGeom, FName_Geom, FGeomVon_Datum);
        if (!FHauptID.empty()) CloseHaupt();
    }
    SetInactive();
}

// Example with FGeomVon_Datum 200: a main row starting at 200 is deleted together with every
// dependent row. One starting at 150 stays, and both it and its open dependent rows end at 199.
void TOrvadaEdit::CloseHaupt() {
    const int32_t id = HauptIDNumber(FHauptID);
    auto bindID = [id](dac::SqlCommand& c) { c.ParamByName("HauptID").SetAsInteger(id); };
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().Add("SELECT * from " + FName + " WHERE ID = :ID");
    q->ParamByName("ID").SetAsInteger(id);
    q->Open();
    if (q->IsEmpty()) throw Exception("Hauptobjekt " + FHauptID + " in " + FName + " nicht vorhanden!");
    const rtl::TDateTime von = q->FieldByName("VON_DATUM").AsDateTime();
    CheckZeitbezug(von, FGeomVon_Datum, q->FieldByName("BIS_DATUM").AsDateTime());
    const bool hasSysBis = q->FindField("SYSBIS_DATUM") != nullptr;
    q->Close();
    if (von >= FGeomVon_Datum) {
        // The object began on the edit date: nothing of it is history yet.
        for (const std::string* t : {&FName_Att, &FName_Geom, &FName_Eig, &FName_Adr, &FName_GeomZusatz})
            if (!t->empty()) Exec("Delete from " + *t + " where " + FName_HauptID + " = :HauptID", bindID);
        Exec("Delete from " + FName + " where ID = :HauptID", bindID);
        return;
    }
    const std::string D = DateToSQLStr(FGeomVon_Datum - 1);
    // The attribute and geometry tables are not in this list, because Delete has already versioned
    // and removed their rows.
    for (const std::string* t : {&FName_Eig, &FName_Adr, &FName_GeomZusatz})
        if (!t->empty()) CloseOpenRows(*t, D);
    // The main row closes its system date too, for the reason given at CloseOpenRows.
    Exec("Update " + FName + " set BIS_DATUM = " + D + (hasSysBis ? ", SYSBIS_DATUM = " + D : std::string()) +
             " where ID = :HauptID",
         bindID);
}

// Every table of an object is closed with SYSBIS_DATUM as well, not the property table alone.
// Everything else that writes a version (SetVersionColumns, the history row, the main row
// below, and CloseVersion with SYSVON_DATUM) sets the system date together with the valid
// one: a closed address or secondary geometry row whose SYSBIS_DATUM stayed open would still
// count as current to every query that selects by the system dates, so the closed object
// would keep live dependent rows.
void TOrvadaEdit::CloseOpenRows(const std::string& Table, const std::string& D) {
    // Only rows still open after D are closed, so rows ended earlier keep their own end date.
    // BIS_AZ takes the edit's reference, and is null when that reference is empty.
    const bool hasSysBis = TableHasColumn(Table, "SYSBIS_DATUM");
    const int32_t id = HauptIDNumber(FHauptID);
    Exec("Update " + Table + " set BIS_DATUM = " + D + "," + (hasSysBis ? " SYSBIS_DATUM = " + D + "," : "") +
             " BIS_AZ = :BisAZ where " + FName_HauptID + " = :HauptID and BIS_DATUM > " + D,
         [&](dac::SqlCommand& c) {
             dac::Param& az = c.ParamByName("BisAZ");
             az.SetDataType(dac::FieldKind::String);
             if (FVon_AZ.empty())
                 az.Clear();
             else
                 az.SetAsString(FVon_AZ);
             c.ParamByName("HauptID").SetAsInteger(id);
         });
}

// The client names a predecessor by writing the main-ID column of the new attribute or geometry
// row. A value other than the new main ID becomes FHauptIDAlt, and the new rows are then pointed
// at the new ID.
void TOrvadaEdit::PostAppend() {
    dac::Query* fresh = FQueryAtt ? FQueryAtt.get() : FQueryGeom.get();
    FHauptIDAlt.clear();
    if (fresh) {
        if (const dac::Field* f = fresh->FindField(FName_HauptID); f && !f->IsNull())
            FHauptIDAlt = f->AsString();
        if (FHauptIDAlt == FHauptID) FHauptIDAlt.clear();
    }
    const bool successor = !FHauptIDAlt.empty();
    // Example: FHauptIDAlt "-1" still repoints the rows but copies nothing and sets no VORGAENGER.
    // A positive ID copies its attribute, property and address rows.
    const bool copyOld = successor && HauptIDNumber(FHauptIDAlt) > 0;
    if (FQueryAtt) {
        if (successor) FQueryAtt->FieldByName(FName_HauptID).SetAsInteger(HauptIDNumber(FHauptID));
        // Copied before the attribute row posts. CopyAtt closes the copies that are open after the
        // day before FVon_Datum, and the pending row, written afterwards, stays the open one.
        if (copyOld) CopyAtt();
        FQueryAtt->Post();
    }
    if (FQueryGeom) {
        if (successor) FQueryGeom->FieldByName(FName_HauptID).SetAsInteger(HauptIDNumber(FHauptID));
        FQueryGeom->Post();
        if (!FName_GeomZusatz.empty()) InsertGeomZusatz();
    }
    if (FQueryHaupt && FQueryHaupt->Active()) {
        const bool setVor = successor && FHauptIDAlt != "-1";
        dac::Field* vor = FQueryHaupt->FindField("VORGAENGER");
        // The main row may still be in edit mode when the client wrote main columns; otherwise it
        // is put into edit mode again just to set VORGAENGER.
        if (Editing(*FQueryHaupt)) {
            if (setVor && vor) vor->SetAsString(FHauptIDAlt);
            FQueryHaupt->Post();
        } else if (setVor && vor) {
            FQueryHaupt->Edit();
            vor->SetAsString(FHauptIDAlt);
            FQueryHaupt->Post();
        }
    }
    if (!FName_Eig.empty() && copyOld) CopyEig();
    if (!FName_Adr.empty() && copyOld) CopyAdr();
    if (FQueryView && Editing(*FQueryView)) FQueryView->Post();
    InsertModificationLogOV("1");
    // Only now does the main row belong to a written object: a post that fails before
    // here leaves it to Cancel, as an Append that is never posted does.
    FHauptPending = false;
}

// Builds an INSERT … SELECT that copies every row of the old main object under :HauptIDNeu. The ID
// column takes the SQLNextAutoIncr expression, which must pass as a dotted name, or is left out; a
// GUID ROWGUID is left out. The columns are also recorded in the TableHasColumn cache.
std::string TOrvadaEdit::BuildCopySQL(const std::string& Table) {
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().Add("Select * from " + Table + " WHERE 1=2");
    q->Open();
    std::vector<std::string> columns, values;
    std::set<std::string>& known = FColumns[Table];
    for (std::size_t i = 0; i < q->FieldCount(); ++i) {
        const dac::Field& f = q->Fields(i);
        const std::string name = rtl::UpperCase(f.FieldName());
        OVCheckSQLName(name);
        known.insert(name);
        if (name == "ID") {
            const std::string next = SQLNextAutoIncr(Table, "ID");
            if (next.empty()) continue; // the server numbers the copies
            OVCheckSQLName(next);
            columns.push_back(name);
            values.push_back(next);
        } else if (name == FName_HauptID) {
            columns.push_back(name);
            values.push_back(":HauptIDNeu");
        } else if (name == "ROWGUID" && f.DataType() == dac::FieldKind::Guid) {
            continue;
        } else {
            columns.push_back(name);
            values.push_back(name);
        }
    }
    q->Close();
    return "INSERT INTO " + Table + "(" + JoinComma(columns) + ")" + " SELECT " + JoinComma(values) +
           " FROM " + Table + " WHERE " + FName_HauptID + " = :HauptIDAlt";
}

void TOrvadaEdit::RunCopy(const std::string& SQL) {
    const int32_t neu = HauptIDNumber(FHauptID);
    const int32_t alt = HauptIDNumber(FHauptIDAlt);
    Exec(SQL, [&](dac::SqlCommand& c) {
        c.ParamByName("HauptIDNeu").SetAsInteger(neu);
        c.ParamByName("HauptIDAlt").SetAsInteger(alt);
    });
}

void TOrvadaEdit::CopyAtt() {
    // Each copy statement is built once per object and then reused.
    if (FSQLCopyAtt.empty()) FSQLCopyAtt = BuildCopySQL(FName_Att);
    RunCopy(FSQLCopyAtt);
    CloseOpenRows(FName_Att, DateToSQLStr(FVon_Datum - 1));
}

void TOrvadaEdit::CopyAdr() {
    if (FSQLCopyAdr.empty()) FSQLCopyAdr = BuildCopySQL(FName_Adr);
    RunCopy(FSQLCopyAdr);
}

// When item 9 gives a kind and the predecessor began before the geometry edit date, a property row
// links the new object to the old one, with OBJEKT as the old ID and TABELLE as the main table's
// bare name.
void TOrvadaEdit::CopyEig() {
    if (FSQLCopyEig.empty()) FSQLCopyEig = BuildCopySQL(FName_Eig);
    RunCopy(FSQLCopyEig);
    const std::string kind = Item(FOVKennung, 9);
    if (kind.empty() || !HasOlderVersion()) return;
    if (FSQLInsertVor.empty()) {
        FSQLInsertVor = BuildVorgaengerSQL();
        FInsertVorSQL = CreateSQL();
        FInsertVorSQL->SQL().Add(FSQLInsertVor);
        FInsertVorSQL->ParamByName("HauptIDNeu").SetDataType(dac::FieldKind::Integer);
        FInsertVorSQL->ParamByName("HauptIDAlt").SetDataType(dac::FieldKind::Integer);
        FInsertVorSQL->ParamByName("VonDatum").SetDataType(dac::FieldKind::Date);
        FInsertVorSQL->ParamByName("BisDatum").SetDataType(dac::FieldKind::Date);
        FInsertVorSQL->ParamByName("VonAZ").SetDataType(dac::FieldKind::String);
        FInsertVorSQL->ParamByName("Tabelle").SetDataType(dac::FieldKind::String);
        // The project parameter exists only if FProjektView was positive when the text was built.
        if (dac::Param* p = FInsertVorSQL->Params().FindParam("Projekt"))
            p->SetDataType(dac::FieldKind::Integer);
        BindKind(FInsertVorSQL->ParamByName("Typ"), kind);
        FInsertVorSQL->Prepare();
    }
    dac::SqlCommand& cmd = *FInsertVorSQL;
    cmd.ParamByName("HauptIDNeu").SetAsInteger(HauptIDNumber(FHauptID));
    cmd.ParamByName("HauptIDAlt").SetAsInteger(HauptIDNumber(FHauptIDAlt));
    cmd.ParamByName("VonDatum").SetAsDate(FGeomVon_Datum);
    cmd.ParamByName("BisDatum").SetAsDate(FBis_Datum);
    if (FVon_AZ.empty())
        cmd.ParamByName("VonAZ").Clear();
    else
        cmd.ParamByName("VonAZ").SetAsString(FVon_AZ);
    cmd.ParamByName("Tabelle").SetAsString(FName_HauptID);
    if (dac::Param* p = cmd.Params().FindParam("Projekt")) p->SetAsInteger(FProjektView);
    cmd.Execute();
}

// True when the predecessor's main row began before FGeomVon_Datum. The query is prepared once and
// closed after each use.
bool TOrvadaEdit::HasOlderVersion() {
    if (!FQueryVorg) {
        FQueryVorg = CreateQuery(FPerfOptimized != 0);
        FQueryVorg->SQL().Add("SELECT * from " + FName +
                              " where ID = :HauptIDAlt and VON_DATUM < :GeomVonDatum");
        FQueryVorg->SetKeyFields("ID");
        FQueryVorg->Params().Items(0).SetDataType(dac::FieldKind::Integer);
        FQueryVorg->Params().Items(1).SetDataType(dac::FieldKind::Date);
        FQueryVorg->Prepare();
    }
    FQueryVorg->Params().Items(0).SetAsInteger(HauptIDNumber(FHauptIDAlt));
    FQueryVorg->Params().Items(1).SetAsDate(FGeomVon_Datum);
    FQueryVorg->Open();
    const bool found = !FQueryVorg->IsEmpty();
    FQueryVorg->Close();
    return found;
}

// Example: main column HAUS, type column ART, no project and no ID expression give "INSERT INTO
// S.EIG(HAUS,VON_DATUM,SYSVON_DATUM,BIS_DATUM,SYSBIS_DATUM,VON_AZ,TABELLE,OBJEKT,ART)
// VALUES(:HauptIDNeu,:VonDatum,:VonDatum,:BisDatum,:BisDatum,:VonAZ,:Tabelle,:HauptIDAlt,:Typ)".
std::string TOrvadaEdit::BuildVorgaengerSQL() {
    const std::string next = SQLNextAutoIncr(FName_Eig, "ID");
    if (!next.empty()) OVCheckSQLName(next);
    std::string columns =
        FName_HauptID + ",VON_DATUM,SYSVON_DATUM" + ",BIS_DATUM,SYSBIS_DATUM" + ",VON_AZ,TABELLE,OBJEKT";
    std::string values = ":HauptIDNeu,:VonDatum,:VonDatum,:BisDatum,:BisDatum,:VonAZ,:Tabelle,:HauptIDAlt";
    if (FProjektView > 0) {
        columns += ",PROJEKT";
        values += ",:Projekt";
    }
    columns += "," + AfterFirstDot(FName_Eig_Typ);
    values += ",:Typ";
    if (!next.empty()) {
        columns += ",ID";
        values += "," + next;
    }
    return "INSERT INTO " + FName_Eig + "(" + columns + ") VALUES(" + values + ")";
}

// Appends a row to the extra geometry table and copies each non-null value of the just-posted
// geometry row into the column of the same name. It skips GDO_GID, the geometry field and any
// column the extra table lacks.
void TOrvadaEdit::InsertGeomZusatz() {
    if (!FQueryGeomZusatz) {
        FQueryGeomZusatz = CreateQuery(FPerfOptimized != 0);
        FQueryGeomZusatz->SQL().Add("SELECT * from " + FName_GeomZusatz);
    }
    if (!FQueryGeomZusatz->Active()) FQueryGeomZusatz->Open();
    FQueryGeomZusatz->Append();
    int32_t n = -1;
    if (NextAutoIncr(FName_GeomZusatz, "GDO_GID", n))
        FQueryGeomZusatz->FieldByName("GDO_GID").SetAsInteger(n);
    for (std::size_t i = 0; i < FQueryGeom->FieldCount(); ++i) {
        const dac::Field& from = FQueryGeom->Fields(i);
        if (from.IsNull() || rtl::SameText(from.FieldName(), "GDO_GID") || from.FieldName() == FGeomFieldName)
            continue;
        if (dac::Field* to = FQueryGeomZusatz->FindField(from.FieldName())) to->SetDbValue(from.AsDbValue());
    }
    FQueryGeomZusatz->Post();
}

// Pending edits are cancelled. During an append, the main row that InsertHaupt already wrote is
// deleted, but only while the main query still stands on that row's ID.
void TOrvadaEdit::Cancel() {
    for (dac::Query* q : {FQueryGeom.get(), FQueryAtt.get(), FQueryView.get()})
        if (q && Editing(*q)) q->Cancel();
    if (FState == 3 && FHauptPending && FQueryHaupt && HasRow(*FQueryHaupt)) {
        // The main row Append wrote would stay behind inside a client's transaction.
        if (Editing(*FQueryHaupt)) FQueryHaupt->Cancel();
        if (FQueryHaupt->FieldByName("ID").AsString() == FHauptID) FQueryHaupt->Delete();
    }
    FHauptPending = false;
    SetInactive();
}

// While the edit object is active, fields are found by name through it; otherwise they are found
// by position in the plain query.
dac::Field* ReadColumn(TOrvadaEdit* Edit, dac::Query* Query, std::string_view Name, int32_t Index) {
    if (Edit && Edit->State() != 0) return Edit->FieldByName(Name);
    return QueryColumnAt(Query, Index);
}

// With an edit object, every write goes through it even while it is inactive, so managed columns
// come back null.
dac::Field* WriteColumn(TOrvadaEdit* Edit, dac::Query* Query, std::string_view Name, int32_t Index) {
    return Edit ? Edit->FieldByNameForAttEdit(Name) : QueryColumnAt(Query, Index);
}

// A null query or an index outside the field list gives null instead of failing.
dac::Field* QueryColumnAt(dac::Query* Query, int32_t Index) {
    if (!Query || Index < 0 || static_cast<std::size_t>(Index) >= Query->FieldCount()) return nullptr;
    return &Query->Fields(static_cast<std::size_t>(Index));
}

} // namespace qz
