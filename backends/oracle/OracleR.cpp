#include "backends/oracle/OracleR.h"

#include "backends/oracle/GFieldOra.h"
#include "backends/oracle/GRecordSetOra.h"
#include "core/base/GdoArguments.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/Globals.h"
#include "core/metadata/PropertyCaches.h"
#include "core/settings/ServerSettings.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/Bstr.h"
#include "platform/qtapi/QT_TLB.h"
#include "platform/rtl/AnsiStrings.h"

#include <array>

namespace qz {

namespace {

// The identifiers of the relational model's metadata tables, in the order they are quoted.
// KeyValue1 and KeyField1 come before their two-digit fellows; whole words keep them apart.
const std::vector<std::string>& MetadataIdentifiers() {
    // The lambda builds the list once, on first use, and later calls get it by reference;
    // FormatSQL walks it in this order for every statement.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w{"GAliasTable",
                                   "TableType",
                                   "TableName",
                                   "GFeatures",
                                   "GeometryType",
                                   "PrimaryGeometryFieldName",
                                   "FeatureDescription",
                                   "FeatureName",
                                   "Orvada_Kennung",
                                   "FieldLookup",
                                   "IndexID",
                                   "FieldName",
                                   "GeometryProperties",
                                   "GCoordSystemGUID",
                                   "PrimaryGeometryFlag",
                                   "FieldDescription",
                                   "AttributeProperties",
                                   "IsKeyField",
                                   "FieldFormat",
                                   "FieldType",
                                   "IsFieldDisplayable",
                                   "FieldPrecision",
                                   "GCoordSystem",
                                   "ColumnMetadata",
                                   "ModificationLog",
                                   "Type",
                                   "ModificationNumber"};
        // KeyValue1 to KeyValue16 are added in rising order. Quoting KeyValue10 first would leave
        // "\"KeyValue10\"" in the text, which contains "\"KeyValue1", so QuoteIdentifier would
        // then leave every KeyValue1 unquoted.
        for (int i = 1; i <= 16; ++i) w.push_back("KeyValue" + std::to_string(i));
        w.insert(w.end(), {"ModifiedTables", "ModifiedTableID", "TableName"});
        for (int i = 1; i <= 16; ++i) w.push_back("KeyField" + std::to_string(i));
        return w;
    }();
    return words;
}

} // namespace

// Name and type name start out equal; OpenDatabase later replaces FName with the name it is given.
TOracleR::TOracleR() {
    FName = "QZGDO.OracleR";
    FTypeName = "QZGDO.OracleR";
    FOrvadaKennungT = "ORVADA.\"Orvada_Kennung\"";
}

// The sequence query is dropped first. The component's release method is then invoked through its
// dispatch interface; only std::exception from that call is swallowed, and the pointer is reset
// afterwards.
TOracleR::~TOracleR() {
    FSEQ.reset();
    if (FcQT) {
        try {
            ole::DispatchInvoke(FcQT.get(), qtapi::kQTRelease, DISPATCH_METHOD, {});
        } catch (const std::exception&) {
            // The component is let go either way.
        }
        FcQT.Reset();
    }
}

// Exclusive and ModTrack are not read. A given Connect replaces the stored connect text, and an
// omitted one reuses it. After the session is up, FUser is upper-cased and serves as both schema
// and default schema. ReadOnly is taken only when given; otherwise the flag keeps its value. Any
// std::exception is raised again through RaiseError, with its message passed through Clean and
// this class's name.
void TOracleR::OpenDatabase(const std::string& Name, const VARIANT&, const VARIANT& ReadOnly, const VARIANT&,
                            const VARIANT& Connect) {
    try {
        if (!NotGiven(Connect)) FConnect = VarAlsText(Connect);
        FName = Name;
        ConnectSession(FConnect);
        FUser = rtl::AnsiUpperCase(FUser);
        FSchema = FUser;
        FDefaultSchema = FUser;
        if (!NotGiven(ReadOnly)) FReadOnly = VarAlsBool(ReadOnly);
        FModLogSequece = "GDOO_MODLOGSEQUENCE";
        InitAfterConnect();
    } catch (const std::exception& e) {
        RaiseError(-1, Clean(e.what()), ClassName(), false);
    }
}

// The tile component is looked for only after the base class's set-up has run.
void TOracleR::InitAfterConnect() {
    TGDatabaseOra::InitAfterConnect();
    InitQT();
}

// Only the first MSGIS row counts. Its first four columns become 4-byte integers and the last five
// become strings, kept in the SELECT's column order, and these nine values are the init call's
// arguments. With no row the method returns early and FcQT stays as it was; any std::exception on
// the way resets FcQT.
void TOracleR::InitQT() {
    try {
        std::unique_ptr<dac::Query> q = NewQuery();
        q->SQL().SetText("SELECT SINDEXML,SINDEXTX,SINDEXTY,SINDEXDT,SINDEXFN,SMERLLXFN,SMERLLYFN,SMERURXFN,"
                         "SMERURYFN FROM MSGIS");
        q->Open();
        if (q->Eof()) return;
        std::array<ole::Variant, 9> values;
        for (std::size_t i = 0; i < 4; ++i) values[i] = ole::Variant::FromI4(q->Fields(i).AsInteger());
        for (std::size_t i = 4; i < values.size(); ++i)
            values[i] = ole::Variant::FromString(q->Fields(i).AsString());
        q->Close();
        std::array<VARIANT, 9> args; // views of the values, which keep owning them
        for (std::size_t i = 0; i < args.size(); ++i) args[i] = values[i];
        ole::ComPtr<IDispatch> qt;
        ole::OleCheck(CoCreateInstance(qtapi::CLSID_cQT, nullptr, CLSCTX_INPROC_SERVER, qtapi::_cQT::kIid,
                                       reinterpret_cast<void**>(qt.out())));
        // The component reaches FcQT only after its init call returned, so an init that fails
        // never leaves a component stored.
        ole::DispatchInvoke(qt.get(), qtapi::kQTInit, DISPATCH_METHOD, args);
        FcQT = std::move(qt);
    } catch (const std::exception&) {
        // The component is optional: the recordsets then filter on their own.
        FcQT.Reset();
    }
}

// Without the component, the result is an empty string and nothing is called. The window goes over
// as R minimum, H minimum, R maximum, H maximum, and the returned variant becomes text through
// VarAlsText.
std::string TOracleR::GetQTWhere(double RMin, double HMin, double RMax, double HMax) {
    if (!FcQT) return {};
    std::array<VARIANT, 4> args{ole::Variant::FromR8(RMin), ole::Variant::FromR8(HMin),
                                ole::Variant::FromR8(RMax), ole::Variant::FromR8(HMax)};
    const ole::Variant where = ole::DispatchInvoke(FcQT.get(), qtapi::kQTWhereFor, DISPATCH_METHOD, args);
    return VarAlsText(where);
}

// The metadata model's own table definitions come first, then one definition per GFeatures row
// with its feature name and description; FormatSQL quotes the identifiers in the statement.
void TOracleR::FillTableDefs() {
    FillMDTableDefs();
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText(FormatSQL("Select FeatureName, FeatureDescription from GFeatures", false));
    q->Open();
    for (; !q->Eof(); q->Next())
        FTableDefs->Append(
            ole::MakeComObject<TGTableDefQZ>(this, q->Fields(0).AsString(), q->Fields(1).AsString()));
}

// Three passes fill the property caches, each entry keyed as feature or table name, cKeyTrenner,
// field name. The first pass takes FieldLookup joined with AttributeProperties on IndexID, with
// Attributes set to -1.
void TOracleR::FillProp() {
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText("Select a.\"FeatureName\", a.\"FieldName\", b.\"IsKeyField\", b.\"FieldType\" from "
                     "\"FieldLookup\" a, \"AttributeProperties\" b where a.\"IndexID\" = b.\"IndexID\"");
    q->Open();
    for (; !q->Eof(); q->Next()) {
        TAttProp prop;
        prop.ID = q->Fields(0).AsString() + cKeyTrenner + q->Fields(1).AsString();
        prop.IsKey = q->Fields(2).AsInteger();
        prop.Typ = q->Fields(3).AsInteger();
        prop.Attributes = -1; // not known: the field keeps its own
        PropCaches()->InsertAttProp(prop);
    }
    q->Close();

    // This pass must follow the first. A ColumnMetadata column that is already cached keeps its
    // key flag and type and only gets Attributes 17. A column not yet cached is added with key
    // flag 0 and the row's own type and attributes.
    q->SQL().SetText("Select \"TableName\", \"ColumnName\", \"ColumnType\", \"Attributes\" from "
                     "\"ColumnMetadata\" where \"ColumnType\" = 4 and \"Attributes\" = 17");
    q->Open();
    for (; !q->Eof(); q->Next()) {
        const std::string table = q->Fields(0).AsString();
        const std::string column = q->Fields(1).AsString();
        TAttProp prop;
        if (PropCaches()->GetAttProp(table, column, prop)) {
            prop.Attributes = 17;
            PropCaches()->SetAttProp(prop);
        } else {
            prop.ID = table + cKeyTrenner + column;
            prop.IsKey = 0;
            prop.Typ = q->Fields(2).AsInteger();
            prop.Attributes = q->Fields(3).AsInteger();
            PropCaches()->InsertAttProp(prop);
        }
    }
    q->Close();

    // Geometry properties come from FieldLookup joined with GeometryProperties on IndexID:
    // geometry type, coordinate-system GUID and primary flag per feature field, with SRID always
    // 0.
    q->SQL().SetText(
        FormatSQL("Select FeatureName,FieldName,GeometryType,GCoordSystemGUID,PrimaryGeometryFlag "
                  "from FieldLookup, GeometryProperties where FieldLookup.IndexID = "
                  "GeometryProperties.IndexID",
                  false));
    q->Open();
    for (; !q->Eof(); q->Next()) {
        TGeomProp prop;
        prop.ID = q->Fields(0).AsString() + cKeyTrenner + q->Fields(1).AsString();
        prop.GeomTyp = q->Fields(2).AsInteger();
        prop.GUID = q->Fields(3).AsString();
        prop.PrimGeom = q->Fields(4).AsInteger();
        prop.SRID = 0;
        PropCaches()->InsertGeomProp(prop);
    }
}

void TOracleR::FillDummyCS() {
    FDummyCS = std::make_unique<TDummyCS>();
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText("Select * from \"GCoordSystem\"");
    q->Open();
    if (!q->Eof()) FDummyCS->FillCoordSystemTable(*q);
}

// The base rule runs first. Each metadata identifier is then quoted in the list's order, each pass
// working on the text the pass before left.
std::string TOracleR::FormatSQL(const std::string& SQL, bool AddSelect) {
    std::string text = TGDatabaseOra::FormatSQL(SQL, AddSelect);
    for (const std::string& word : MetadataIdentifiers()) text = QuoteIdentifier(text, word);
    return text;
}

// An empty Word returns the text unchanged.
std::string TOracleR::QuoteIdentifier(const std::string& SQL, std::string_view Word) {
    if (Word.empty()) return SQL;
    // A word already shown quoted (a double quote right before or after it, also as the end of
    // a longer quoted name) or beginning a literal leaves the whole text as it is.
    const std::string word(Word);
    if (SQL.find("\"" + word) != std::string::npos || SQL.find(word + "\"") != std::string::npos ||
        SQL.find("'" + word) != std::string::npos)
        return SQL;
    // Only tokens the lexer marks as words and whose text equals Word are replaced, so with Word
    // "FieldName" a token FieldNames stays whole. The begin and end offsets of each match go to
    // ReplaceSqlRanges together with Word in quotes.
    const dac::SqlTokens tokens(SQL);
    std::vector<std::pair<std::size_t, std::size_t>> words;
    for (std::size_t i = 0; i < tokens.Count(); ++i)
        if (tokens[i].kind == dac::SqlTokenKind::Word && tokens.Text(i) == Word)
            words.emplace_back(tokens[i].begin, tokens[i].end);
    return dac::ReplaceSqlRanges(SQL, words, dac::QuoteIdentifier(Word));
}

// Table and field are ignored: every key comes from GEOMEDIA_SEQ.
std::string TOracleR::SQLNextAutoIncr(const std::string&, const std::string&) {
    return "Select GEOMEDIA_SEQ.NEXTVAL from DUAL";
}

// The query is prepared on the first call with that call's table and field, which also suits every
// later call because the SQL ignores both. Each call opens the query afresh, reads its first
// column and closes it again. With no row the result is false and NextNumber is left untouched.
bool TOracleR::NextAutoIncr(const std::string& TableName, const std::string& FieldName, int32_t& NextNumber) {
    if (!FSEQ) {
        FSEQ = NewQuery();
        FSEQ->SQL().SetText(SQLNextAutoIncr(TableName, FieldName));
    }
    FSEQ->Open();
    const bool found = !FSEQ->Eof();
    if (found) NextNumber = FSEQ->Fields(0).AsInteger();
    FSEQ->Close();
    return found;
}

// All arguments go to OpenRecordsetOf, with TGRecordSetOraR as the recordset type.
ole::ComPtr<gdo::GRecordset> TOracleR::OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                                     const VARIANT& Options, const VARIANT& SpatialOp,
                                                     const VARIANT& SpatialGeometryFilter,
                                                     const VARIANT& GeometryFieldName) {
    return OpenRecordsetOf<TGRecordSetOraR>(this, Name, Type_, Options, SpatialOp, SpatialGeometryFilter,
                                            GeometryFieldName);
}

// The geometry property is looked up by source table and field name; without one, an exception
// naming the field is raised. Both field kinds get the index of the GDO_GID column in
// NativeFields, plus the geometry type, GUID and GeomFieldAtt's attributes. A GraphicsText field
// also gets the index of its own column named FieldName. KeyFieldName and TableDef are not read.
void TOracleR::AddGeomField(TGRecordSetDAC* RecordSet, const std::string& SourceTable,
                            const std::string& SourceField, const std::string& FieldName, const std::string&,
                            dac::DataSet& NativeFields, TGFieldsQZ& GFields, TGTableDefQZ*) {
    TGeomProp prop;
    if (!GetGeomProp(SourceTable, FieldName, prop)) throw Exception("Keine Geometrie: " + FieldName);
    const int32_t gid = ColumnIndex(NativeFields, "GDO_GID");
    const TFieldBasicAtt att = GeomFieldAtt(FieldName, SourceTable, SourceField);
    if (prop.GeomTyp == GDOGeometryType::GraphicsText)
        GFields.Append(ole::MakeComObject<TGFieldOraSDOTextGeom>(
            this, ColumnIndex(NativeFields, FieldName), gid, prop.GUID, prop.GeomTyp, att, RecordSet));
    else
        GFields.Append(
            ole::MakeComObject<TGFieldOraSDOGeom>(this, gid, prop.GUID, prop.GeomTyp, att, RecordSet));
}

} // namespace qz
