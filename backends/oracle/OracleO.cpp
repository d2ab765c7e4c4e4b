#include "backends/oracle/OracleO.h"

#include "core/GdoArguments.h"
#include "core/Orvada_Konstanten.h"
#include "core/PropertyCaches.h"
#include "core/SQLNames.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/OracleDialect.h"
#include "platform/rtl/AnsiStrings.h"

#include <cctype>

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

} // namespace qz
