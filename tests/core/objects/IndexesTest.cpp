// Indexes: the collection, an index, and the primary-key index the back ends build.
#include "ObjectsFixture.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GIndexQZ.h"
#include "platform/gdo/GdoTypes.h"

#include <gmock/gmock.h>

using ::testing::IsEmpty;

namespace qz {
namespace {

// One naming case: the table and column handed to the key index, the index name it must produce,
// and a label that becomes the test's name.
struct KeyNameCase {
    const char* name;
    std::string table;
    std::string column;
    std::string expected;
};
// Lets gtest show a failing parameter by its label instead of dumping the struct's bytes.
void PrintTo(const KeyNameCase& c, std::ostream* os) {
    *os << c.name;
}

class PrimaryKeyIndex : public DatabaseFixture, public ::testing::WithParamInterface<KeyNameCase> {};

TEST_P(PrimaryKeyIndex, IsNamedAfterTableAndColumnWithinItsLengths) {
    // The table travels in the attribute's SourceTable. The name is "INDX" + table + column, so
    // the Short case "Parzellen" and "ID" gives "INDXParzellenID".
    ole::ComPtr<TGIndexPrimKey> index = ole::MakeComObject<TGIndexPrimKey>(
        db.get(), BasicAtt(GetParam().column, gdo::GdoType::Long, GetParam().table));
    EXPECT_EQ(index->Name(), GetParam().expected);
}

// Worked cases: a 120-character table keeps 100 characters, and so does a 120-character column, so
// each part is cut to 100 on its own. In CutInCharacters, 99 't' + "ÄÖ" is 101 characters and
// keeps 99 't' + "Ä", so the cut counts characters, not UTF-8 bytes. "Schlüssel" is under the
// limit and stays whole.
INSTANTIATE_TEST_SUITE_P(
    Names, PrimaryKeyIndex,
    ::testing::Values(KeyNameCase{"Short", "Parzellen", "ID", "INDXParzellenID"},
                      KeyNameCase{"LongTable", std::string(120, 't'), "ID",
                                  "INDX" + std::string(100, 't') + "ID"},
                      KeyNameCase{"LongBoth", std::string(120, 't'), std::string(120, 'k'),
                                  "INDX" + std::string(100, 't') + std::string(100, 'k')},
                      KeyNameCase{"CutInCharacters", std::string(99, 't') + "ÄÖ", "Schlüssel",
                                  "INDX" + std::string(99, 't') + "ÄSchlüssel"}),
    CaseName());

TEST_F(DatabaseFixture, PrimaryKeyIndexIsPrimaryUniqueRequiredWithOneKeyField) {
    ole::ComPtr<TGIndexPrimKey> index =
        ole::MakeComObject<TGIndexPrimKey>(db.get(), BasicAtt("ID", gdo::GdoType::Long, "Parzellen"));
    // Each flag starts as the opposite of the expected value, so a getter that never writes its
    // out-parameter fails the check.
    VARIANT_BOOL primary = VARIANT_FALSE, unique = VARIANT_FALSE, required = VARIANT_FALSE,
                 ignoreNulls = VARIANT_TRUE;
    index->get_Primary(&primary);
    index->get_Unique(&unique);
    index->get_Required(&required);
    index->get_IgnoreNulls(&ignoreNulls);
    EXPECT_EQ(primary, VARIANT_TRUE);
    EXPECT_EQ(unique, VARIANT_TRUE);
    EXPECT_EQ(required, VARIANT_TRUE);
    EXPECT_EQ(ignoreNulls, VARIANT_FALSE);

    // The key index holds exactly one field, named after the column. That field is of the
    // index-field type, not only a plain TGFieldQZ.
    ASSERT_EQ(index->Fields()->Count(), 1u);
    const TGFieldQZ& key = *index->Fields()->At(0);
    EXPECT_EQ(key.Name(), "ID");
    EXPECT_NE(dynamic_cast<const TGFieldIndex*>(&key), nullptr);
}

TEST_F(DatabaseFixture, APlainIndexStartsNamedIndexWithNoFlagSet) {
    ole::ComPtr<TGIndexQZ> index = ole::MakeComObject<TGIndexQZ>(db.get());
    EXPECT_EQ(index->Name(), "Index");
    EXPECT_FALSE(index->Primary() || index->Unique() || index->Required() || index->IgnoreNulls());
    // The setter is stored: put_Unique answers S_OK and the flag then reads back true.
    ASSERT_EQ(index->put_Unique(VARIANT_TRUE), S_OK);
    EXPECT_TRUE(index->Unique());
}

TEST_F(DatabaseFixture, IndexCreateFieldReachesOnlyTheIndexsOwnFields) {
    ole::ComPtr<TGIndexQZ> index = ole::MakeComObject<TGIndexQZ>(db.get());
    ole::ComPtr<gdo::GField> field;
    // The type "kein Typ" is no number, yet CreateField on an index succeeds and asks nothing of
    // the database. The name is upper-cased with "ß" kept as is, the source table is the index's
    // own name, and the type reads -1.
    ASSERT_EQ(index->raw_CreateField(Text("Straße"), Text("kein Typ"), ole::Variant(), field.out()), S_OK);
    EXPECT_THAT(db->calls, IsEmpty());
    ASSERT_EQ(index->Fields()->Count(), 1u);
    ole::Bstr name, sourceTable;
    SHORT type = 0;
    field->get_Name(name.out());
    field->get_SourceTable(sourceTable.out());
    field->get_Type(&type);
    EXPECT_EQ(name.utf8(), "STRAßE");
    EXPECT_EQ(sourceTable.utf8(), "Index");
    EXPECT_EQ(type, -1);
}

class IndexesFixture : public DatabaseFixture {
protected:
    void SetUp() override {
        // Fixed order: position 0 is the key index "INDXParzellenID" (BasicAtt's default table is
        // "Parzellen"), and position 1 is the plain "Index".
        indexes->Append(ole::MakeComObject<TGIndexPrimKey>(db.get(), BasicAtt("ID", gdo::GdoType::Long)));
        indexes->Append(ole::MakeComObject<TGIndexQZ>(db.get()));
    }
    // Folds both outcomes into one string: the found index's name, or "failure: " plus the last
    // error's description.
    std::string Item(const VARIANT& index) {
        ole::ComPtr<gdo::GIndex> item;
        if (FAILED(indexes->get_Item(index, item.out()))) return "failure: " + LastError().description;
        ole::Bstr name;
        item->get_Name(name.out());
        return name.utf8();
    }
    ole::ComPtr<TGIndexesQZ> indexes = ole::MakeComObject<TGIndexesQZ>(db.get());
};

// Names must match exactly, so the lower-case spelling fails. Positions start at 0, so 1 is the
// second index. 2 (the count), -1 and an empty variant all fail with the same message.
TEST_F(IndexesFixture, ItemFindsExactNamesAndPositionsInTheList) {
    EXPECT_EQ(Item(Text("INDXParzellenID")), "INDXParzellenID");
    EXPECT_EQ(Item(Text("Index")), "Index");
    EXPECT_EQ(Item(ole::Variant::FromI4(1)), "Index");
    EXPECT_EQ(Item(Text("indxparzellenid")), "failure: Index not found!");
    EXPECT_EQ(Item(ole::Variant::FromI4(2)), "failure: Index not found!"); // Count
    EXPECT_EQ(Item(ole::Variant::FromI4(-1)), "failure: Index not found!");
    EXPECT_EQ(Item(ole::Variant()), "failure: Index not found!");
    ole::Bstr source;
    // The first entry in the database's error collection names the collection class as its source.
    db->Errors().At(0)->get_Source(source.out());
    EXPECT_EQ(source.utf8(), "TGIndexesQZ");
}

// An existing name and a missing one get the same E_UNEXPECTED and the same schema-change message.
TEST_F(IndexesFixture, DeleteAlwaysFailsAndRemovesNothing) {
    for (const char* name : {"INDXParzellenID", "Fehlt"}) {
        EXPECT_EQ(indexes->raw_Delete(ole::Bstr(name).get()), E_UNEXPECTED);
        EXPECT_EQ(LastError().description, "Schemaänderungen sind nicht möglich!");
    }
    // Both failed deletes leave the two appended indexes in place.
    LONG count = 0;
    indexes->get_Count(&count);
    EXPECT_EQ(count, 2);
}

} // namespace
} // namespace qz
