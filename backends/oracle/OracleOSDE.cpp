// TOracleO's ArcSDE registration: when GPARAMETERS' DoSDEMetadata is "TRUE", every schema
// change is reported to the database's ArcSDE package, which keeps ArcSDE's own view of the
// feature classes. The package is the database's; only the calls are this server's.
#include "backends/oracle/OracleO.h"

#include "backends/oracle/geometry/OracleNamen.h"
#include "core/base/SQLNames.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"

#include <optional>

namespace qz {

namespace {

// Procedure names given to SDECall begin with ".", so appending one to this gives the
// package-qualified name, as in kPackage + ".Insert_Feature".
constexpr const char* kPackage = "SDE.Orvada_SDE_Utilities";
// Sent as the third argument of every Insert_FeatureKey call, the same text for each key column.
constexpr const char* kKeyDescription = "Primärschlüssel";

// A procedure argument: text, number, or NULL.
struct Argument {
    // The factories set at most one of text and number; SDECall tests text first, and with neither
    // set it clears the parameter.
    std::optional<std::string> text;
    std::optional<int32_t> number;
};
Argument Text(std::string value) {
    return {std::move(value), std::nullopt};
}
Argument Number(int32_t value) {
    return {std::nullopt, value};
}
Argument Null() {
    return {};
}

// The column the package is told about: the field's source field, or its own name when the source
// field is empty.
std::string SourceField(TGFieldQZ& Field) {
    ole::Bstr column;
    ole::OleCheck(Field.get_SourceField(column.out()));
    return column.utf8().empty() ? Field.Name() : column.utf8();
}

bool IsAutoIncrement(TGFieldQZ& Field) {
    LONG attributes = 0;
    ole::OleCheck(Field.get_Attributes(&attributes));
    return gdo::IsAutoIncrAttribute(attributes);
}

// One procedure of the package, its arguments by position from 0.
void SDECall(dac::Connection& Session, const char* Procedure, const std::vector<Argument>& Arguments) {
    dac::StoredProc proc(Session);
    proc.SetStoredProcName(std::string(kPackage) + Procedure);
    // Prepared first, so the arguments take the types the package declares.
    proc.Prepare();
    dac::ParamList& params = proc.Params();
    // Fewer declared parameters than arguments fails before anything is bound; declared parameters
    // beyond the arguments are left as Prepare set them.
    if (params.Count() < Arguments.size())
        throw Exception(std::string(kPackage) + Procedure + ": " + std::to_string(Arguments.size()) +
                        " parameters expected");
    for (std::size_t i = 0; i < Arguments.size(); ++i) {
        dac::Param& p = params.Items(i);
        if (Arguments[i].text)
            p.SetAsString(*Arguments[i].text);
        else if (Arguments[i].number)
            p.SetAsInteger(*Arguments[i].number);
        else
            p.Clear();
    }
    // Failures here reach the caller; only SDEDeleteMetadata catches them.
    proc.ExecProc();
}

} // namespace

bool TOracleO::SDEOn() {
    // Compared after upper-casing, so "true" also counts; a missing key or GPARAMETERS table gives
    // empty text and turns registration off. Each public SDE method reads it afresh.
    return rtl::AnsiUpperCase(GetGParameter("DoSDEMetadata")) == "TRUE";
}

void TOracleO::SDEDeleteMetadata(const std::string& Table) {
    try {
        SDECall(Session(), ".Delete_Metadata", {Text(Table)});
    } catch (const std::exception&) {
        // Nothing registered yet, or the package does not know the table.
    }
}

void TOracleO::SDEInsertFeature(const std::string& Table) {
    // A feature without geometry: no column, NULL third and fifth arguments, and -1 where
    // SDEInsertGeomFeature passes the field's subtype.
    SDECall(Session(), ".Insert_Feature", {Text(Table), Null(), Null(), Number(-1), Null()});
}

void TOracleO::SDEInsertGeomFeature(const std::string& Table, TGFieldQZ& Field) {
    std::string csName;
    // Looked up by the field's GUID; with no coordinate-system table, no row, a NULL name or a
    // failing query the name stays empty and is sent as empty text, not NULL.
    if (!FGCoordSysT.empty()) {
        try {
            std::unique_ptr<dac::Query> q = NewQuery();
            q->SQL().SetText(
                FormatSQL("SELECT Name from " + CheckTableName(FGCoordSysT) + " where CSGUID = :1", false));
            q->ParamByName("1").SetAsString(Field.CoordSystemGUID());
            q->Open();
            if (!q->Eof() && !q->Fields(0).IsNull()) csName = q->Fields(0).AsString();
        } catch (const std::exception&) {
            csName.clear();
        }
    }
    SDECall(Session(), ".Insert_Feature",
            {Text(Table), Text(SourceField(Field)), Null(), Number(Field.SubType()), Text(csName)});
}

void TOracleO::SDEInsertFeatureKey(const std::string& Table, TGFieldQZ& Field) {
    SDECall(Session(), ".Insert_FeatureKey", {Text(Table), Text(SourceField(Field)), Text(kKeyDescription)});
}

void TOracleO::SDEInsertFeatureOf(const std::string& Table, TGTableDefQZ& TableDef) {
    // Only the first spatial geometry field with a coordinate system GUID is registered; a table
    // with none, or whose geometries lack one, is registered as a feature without geometry.
    const ole::ComPtr<TGFieldsQZ>& fields = TableDef.Fields();
    for (std::size_t i = 0; i < fields->Count(); ++i) {
        TGFieldQZ& f = *fields->At(i);
        if (f.Type() == gdo::GdoType::SpatialGeometry && !f.CoordSystemGUID().empty()) {
            SDEInsertGeomFeature(Table, f);
            return;
        }
    }
    SDEInsertFeature(Table);
}

void TOracleO::SDEInsertKeysOf(const std::string& Table, TGTableDefQZ& TableDef) {
    const ole::ComPtr<TGFieldsQZ>& fields = TableDef.Fields();
    for (std::size_t i = 0; i < fields->Count(); ++i)
        if (IsAutoIncrement(*fields->At(i))) SDEInsertFeatureKey(Table, *fields->At(i));
}

void TOracleO::SDERegisterTable(TGTableDefQZ& TableDef) {
    if (!SDEOn()) return;
    const std::string table = OracleOhneSchema(TableDef.Name());
    // Existing metadata is deleted first, so registering a table again rebuilds its entries from
    // the current definition.
    SDEDeleteMetadata(table);
    SDEInsertFeatureOf(table, TableDef);
    SDEInsertKeysOf(table, TableDef);
}

void TOracleO::SDEUpdateGeomField(TGTableDefQZ& TableDef, TGFieldQZ& Field) {
    if (!SDEOn()) return;
    const std::string table = OracleOhneSchema(TableDef.Name());
    // The feature is rebuilt around Field, whichever geometry the definition lists first, and then
    // every key of the definition is entered again.
    SDEDeleteMetadata(table);
    SDEInsertGeomFeature(table, Field);
    SDEInsertKeysOf(table, TableDef);
}

void TOracleO::SDEUpdateKeyField(TGTableDefQZ& TableDef, TGFieldQZ& Field) {
    if (!SDEOn()) return;
    const std::string table = OracleOhneSchema(TableDef.Name());
    SDEDeleteMetadata(table);
    // The feature comes from the definition, but only Field's key entry is inserted after it, not
    // those of the definition's other auto-increment fields.
    SDEInsertFeatureOf(table, TableDef);
    SDEInsertFeatureKey(table, Field);
}

void TOracleO::SDEDropTable(TGTableDefQZ& TableDef) {
    if (SDEOn()) SDEDeleteMetadata(OracleOhneSchema(TableDef.Name()));
}

} // namespace qz
