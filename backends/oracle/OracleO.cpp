#include "backends/oracle/OracleO.h"

#include "core/GdoArguments.h"
#include "core/Orvada_Konstanten.h"
#include "core/PropertyCaches.h"
#include "core/SQLNames.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/OracleDialect.h"
#include "platform/rtl/AnsiStrings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace qz {

namespace {
// Nothing to read, for the optional arguments of GDO: missing, empty or Null.
bool NotGiven(const VARIANT& v) {
    return VarIstLeer(HoleVarDaten(v));
}
} // namespace

TOracleO::TOracleO() {
    FName = "QZGDO.OracleO";
    FTypeName = "QZGDO.OracleO";
    ReadOrvadaSettings();
    FSchemaUpdatable = true;
    FUpdateable = true;
    FOrvadaKennungT = "ORVADA.ORVADA_KENNUNG";
}

void TOracleO::OpenDatabase(const std::string& Name, const VARIANT&, const VARIANT& ReadOnly, const VARIANT&,
                            const VARIANT& Connect) {
    try {
        if (!NotGiven(Connect)) FConnect = VarAlsText(Connect);
        FName = Name;
        if (!NotGiven(ReadOnly)) FReadOnly = VarAlsBool(ReadOnly);
        ConnectSession(FConnect);
        std::unique_ptr<dac::Query> q = NewQuery();
        q->SQL().SetText("Select USER from DUAL");
        q->Open();
        if (!q->Eof()) FUser = q->Fields(0).AsString();
        q->Close();
        if (FSchema.empty()) FSchema = FUser;
        FDefaultSchema = FUser;
        InitAfterConnect();
        FSchemaUpdatable = FSchema == FDefaultSchema;
    } catch (const std::exception& e) {
        RaiseError(-1, Clean(e.what()), ClassName(), false);
    }
}

std::string TOracleO::KeySequenceName(const std::string& Table, const std::string& Field) {
    return ("SEQ_" + Table + "_" + Field).substr(0, dac::kOracleNameLimit);
}

std::string TOracleO::SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) {
    TAttProp prop;
    if (GetAttProp(TableName, FieldName, prop))
        // A key record without a sequence names none: never ".NEXTVAL" alone.
        return prop.Sequence.empty() ? std::string() : CheckTableName(prop.Sequence) + ".NEXTVAL";
    if (!FHasKennung) return {};
    const std::vector<std::string> parts = SplitTableName(TableName);
    const std::string schema = parts.size() >= 2 ? parts[0] : std::string("ORVADA");
    const std::string table = parts.empty() ? std::string() : parts.back();
    return OraName(schema) + "." + OraName(KeySequenceName(table, FieldName)) + ".NEXTVAL";
}

bool TOracleO::NextAutoIncr(const std::string& TableName, const std::string& FieldName, int32_t& NextNumber) {
    const std::string expr = SQLNextAutoIncr(TableName, FieldName);
    if (expr.empty()) return false;
    const std::string sql = "SELECT " + expr + " FROM DUAL";
    if (!FSelectSEQ) FSelectSEQ = NewQuery();
    if (FSelectSEQ->SQL().Text() != sql) FSelectSEQ->SQL().SetText(sql);
    FSelectSEQ->Open();
    const bool found = !FSelectSEQ->Eof();
    if (found) NextNumber = FSelectSEQ->Fields(0).AsInteger();
    FSelectSEQ->Close();
    return found;
}

int32_t TOracleO::SRIDFromEPSGText(std::string_view Text) {
    const std::string upper = rtl::AnsiUpperCase(std::string(Text));
    const std::size_t at = upper.find("EPSG");
    if (at == std::string::npos) return -1;
    std::size_t p = at + 4;
    while (p < upper.size() && (upper[p] == ':' || upper[p] == ' ')) ++p;
    int64_t value = 0;
    std::size_t digits = 0;
    while (p < upper.size() && std::isdigit(static_cast<unsigned char>(upper[p])) && digits < 9) {
        value = value * 10 + (upper[p++] - '0');
        ++digits;
    }
    if (digits == 0 || (p < upper.size() && std::isdigit(static_cast<unsigned char>(upper[p])))) return -1;
    return static_cast<int32_t>(value);
}

std::string TOracleO::GeomIndexName(const std::string& Table, const std::string& Column) {
    const std::string name = "GIDX_" + Table + "_" + Column;
    if (name.size() <= dac::kOracleNameLimit) return name;
    uint32_t hash = 2166136261u; // FNV-1a: two long names that share their start still differ
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%08X", hash);
    return name.substr(0, dac::kOracleNameLimit - 9) + suffix;
}

std::string TOracleO::SQLNumber(double Value) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, Value);
    if (ec != std::errc() || !std::isfinite(Value)) throw Exception("Ungültige Zahl für SQL");
    return std::string(text, end);
}

void TOracleO::RegisterGeomColumn(const std::string& Table, const std::string& Column, int32_t SRID,
                                  const std::vector<TDimElement>& Dims) {
    std::unique_ptr<dac::SqlCommand> insert = NewSQL();
    insert->SQL().Add("insert into USER_SDO_GEOM_METADATA(TABLE_NAME, COLUMN_NAME, DIMINFO, SRID)");
    insert->SQL().Add("VALUES");
    insert->SQL().Add("(");
    insert->SQL().Add(":TableName,");
    insert->SQL().Add(":ColumnName,");
    insert->SQL().Add("MDSYS.SDO_DIM_ARRAY(");
    for (std::size_t i = 0; i < Dims.size(); ++i)
        insert->SQL().Add(std::string(i ? "," : "") + "SDO_DIM_ELEMENT('" + Dims[i].Name + "', " +
                          SQLNumber(Dims[i].Min) + ", " + SQLNumber(Dims[i].Max) + ", " +
                          SQLNumber(Dims[i].Tolerance) + ")");
    insert->SQL().Add("),");
    insert->SQL().Add(":SRID");
    insert->SQL().Add(")");
    insert->Params().ParamByName("TableName").SetAsString(Table);
    insert->Params().ParamByName("ColumnName").SetAsString(Column);
    if (SRID >= 1) {
        insert->Params().ParamByName("SRID").SetAsInteger(SRID);
    } else {
        insert->Params().ParamByName("SRID").Clear();
    }
    insert->Execute();
    std::unique_ptr<dac::SqlCommand> index = NewSQL();
    index->SQL().Add("Create Index " + OraName(GeomIndexName(Table, Column)));
    index->SQL().Add("on " + OraName(Table) + "(" + OraName(Column) + ")");
    index->SQL().Add("IndexType is MDSYS.SPATIAL_INDEX");
    index->Execute();
}

void TOracleO::UnregisterGeomColumn(const std::string& Table, const std::string& Column) {
    std::unique_ptr<dac::Query> q = NewQuery();
    q->SQL().SetText("Select a.Index_Name from All_Indexes a, All_Ind_Columns b where a.Owner = :Owner and "
                     "b.Index_Owner = :Owner and a.Index_Name = b.Index_Name and a.Index_Type = 'DOMAIN' and "
                     "b.Table_Name = :TableName and b.Column_Name = :ColumnName");
    q->ParamByName("Owner").SetAsString(FDefaultSchema);
    q->ParamByName("TableName").SetAsString(Table);
    q->ParamByName("ColumnName").SetAsString(Column);
    q->Open();
    std::vector<std::string> indexes;
    for (; !q->Eof(); q->Next()) indexes.push_back(q->Fields(0).AsString());
    for (const std::string& index : indexes) ExecSQL("drop Index " + OraName(index));
    std::unique_ptr<dac::SqlCommand> remove = NewSQL();
    remove->SQL().Add(
        "delete from USER_SDO_GEOM_METADATA where TABLE_NAME = :TableName AND COLUMN_NAME = :ColumnName");
    remove->Params().ParamByName("TableName").SetAsString(Table);
    remove->Params().ParamByName("ColumnName").SetAsString(Column);
    remove->Execute();
}

} // namespace qz
