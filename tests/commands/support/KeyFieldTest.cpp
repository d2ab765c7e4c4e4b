// The key field of a feature class, strategy by strategy, with the statements each hands
// to the data server for a feature whose name holds a quote.
#include <gtest/gtest.h>

#include "tests/commands/support/UtilitiesFixture.h"

#include <ostream>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

// The statements for the feature PAR'CEL: its name a literal with the quote doubled.
const std::string kJoined =
    "Select FieldName from FieldLookup,AttributeProperties where IsKeyField = '-1' and "
    "FeatureName = 'PAR''CEL' and AttributeProperties.IndexID = FieldLookup.IndexID";
const std::string kKeyIds = "Select IndexID from AttributeProperties where IsKeyField = '-1'";
const std::string kLookup = "Select FieldName from FieldLookup where FeatureName = 'PAR''CEL' and IndexID = ";
const std::string kKeyIdsOld = "Select IndexID from AttributeProperties where Key = '-1'";
const std::string kLookupOld = "Select Field from FieldLookup where Table = 'PAR''CEL' and IndexID = ";

test::FakeTable Rows(const char* column, std::vector<Variant> values) {
    test::FakeTable t{"", {test::FakeColumn(column)}, {}, ""};
    for (Variant& v : values) t.rows.push_back({std::move(v)});
    return t;
}

struct KeyCase {
    const char* name;
    std::map<std::string, test::FakeTable> answers;
    std::string key;
    std::vector<std::string> statements; // as the data server received them: text | type | options
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyFieldTest : public UtilitiesTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyFieldTest, StrategiesFallBackInTurn) {
    auto connection = Connect("Acc", "Access.GDatabase", "parcel");
    auto store = test::FakeStoreAt("parcel");
    store->statements = GetParam().answers;
    store->log.clear();
    EXPECT_EQ(GetFeatureKeyField(connection.get(), "PAR'CEL"), GetParam().key);
    std::vector<std::string> received;
    for (const test::FakeRequest& r : store->log)
        received.push_back(r.text + " | " + r.type + " | " + r.options);
    EXPECT_EQ(received, GetParam().statements);
}

Variant I(LONG n) {
    return Variant::FromI4(n);
}
Variant T(const char* s) {
    return Variant::FromString(s);
}

INSTANTIATE_TEST_SUITE_P(
    Chain, KeyFieldTest,
    ::testing::Values(
        // Another data server has no GetPrimKeyFieldName: the joined query answers.
        KeyCase{
            "Joined", {{kJoined, Rows("FieldName", {T("PARCEL_ID")})}}, "PARCEL_ID", {kJoined + " |  | "}},
        KeyCase{"JoinedEmptyEndsWithNothing", {{kJoined, Rows("FieldName", {})}}, "", {kJoined + " |  | "}},
        // The joined query fails: the field lookup per key IndexID, the first non-empty answer.
        KeyCase{"FieldLookup",
                {{kKeyIds, Rows("IndexID", {I(3), I(7)})},
                 {kLookup + "3", Rows("FieldName", {})},
                 {kLookup + "7", Rows("FieldName", {T("PARCEL_ID")})}},
                "PARCEL_ID",
                {kJoined + " |  | ", kKeyIds + " |  | ", kLookup + "3 |  | ", kLookup + "7 |  | "}},
        // The field lookup fails too: the same through OpenRecordSet with 4 and 260.
        KeyCase{
            "ByIndexID",
            {{kKeyIdsOld, Rows("IndexID", {I(7)})}, {kLookupOld + "7", Rows("Field", {T("PARCEL_ID")})}},
            "PARCEL_ID",
            {kJoined + " |  | ", kKeyIds + " |  | ", kKeyIdsOld + " | 4 | 260", kLookupOld + "7 | 4 | 260"}},
        // An IndexID that is no integer ends that strategy: its text is never sent.
        KeyCase{"IndexIdAsText",
                {{kKeyIds, Rows("IndexID", {T("7 or 1=1")})}, {kKeyIdsOld, Rows("IndexID", {T("7 or 1=1")})}},
                "",
                {kJoined + " |  | ", kKeyIds + " |  | ", kKeyIdsOld + " | 4 | 260"}},
        KeyCase{
            "IndexIdWithAFraction",
            {{kKeyIds, Rows("IndexID", {Variant::FromR8(7.5)})},
             {kKeyIdsOld, Rows("IndexID", {Variant::FromR8(7.0)})},
             {kLookupOld + "7", Rows("Field", {T("PARCEL_ID")})}},
            "PARCEL_ID",
            {kJoined + " |  | ", kKeyIds + " |  | ", kKeyIdsOld + " | 4 | 260", kLookupOld + "7 | 4 | 260"}},
        KeyCase{
            "NothingAnswers", {}, "", {kJoined + " |  | ", kKeyIds + " |  | ", kKeyIdsOld + " | 4 | 260"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UtilitiesTest, TheDataServersOwnKeyFieldComesFirst) {
    auto kataster = Connect("Kataster", "QZGDO.SQLServer", "kataster");
    auto store = test::FakeStoreAt("kataster");
    store->log.clear();
    EXPECT_EQ(GetFeatureKeyField(kataster.get(), "PARZELLE"), "ID");
    EXPECT_TRUE(store->log.empty()); // no statement needed
    // Its "Kein Primärschlüssel!" sends the chain on; the metadata tables carry the schema prefix.
    store->statements
        ["Select FieldName from dbo.FieldLookup,dbo.AttributeProperties where IsKeyField = '-1' and "
         "FeatureName = 'LISTE' and AttributeProperties.IndexID = FieldLookup.IndexID"] =
        Rows("FieldName", {Variant::FromString("ID")});
    EXPECT_EQ(GetFeatureKeyField(kataster.get(), "LISTE"), "ID");
    EXPECT_EQ(GetSchemaPrefix(kataster.get()), "dbo.");
    EXPECT_EQ(CallGetOrvadaKennung(kataster.get(), "PARZELLE"), "Orvada_Table");
}

} // namespace
} // namespace qz
