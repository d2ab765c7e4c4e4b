// Table definitions: prepared once on first use, never when pending, columns created through
// them.
#include "ObjectsFixture.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GIndexQZ.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace qz {
namespace {

// The ways a client (or the data server) reaches a definition's fields or indexes.
struct AccessCase {
    // Label used as the test's name.
    const char* name;
    // Reaches the definition in one way; the ASSERT inside returns only from the lambda.
    void (*access)(TGTableDefQZ&);
};
void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.name;
}

// Two ways go through COM getters and one calls Fields() directly; this table is both the
// parameter list and the loop in the first test.
const AccessCase kAccesses[] = {
    {"GFields",
     [](TGTableDefQZ& t) {
         ole::ComPtr<gdo::GFields> f;
         ASSERT_EQ(t.get_GFields(f.out()), S_OK);
     }},
    {"GIndexes",
     [](TGTableDefQZ& t) {
         ole::ComPtr<gdo::GIndexes> i;
         ASSERT_EQ(t.get_GIndexes(i.out()), S_OK);
     }},
    {"Fields", [](TGTableDefQZ& t) { t.Fields(); }},
};

class TableDefAccess : public DatabaseFixture, public ::testing::WithParamInterface<AccessCase> {};

// Adding a definition logs nothing. Two uses the same way, then all three ways, still leave
// exactly one PrepareTableDef.
TEST_P(TableDefAccess, PreparesTheDefinitionOnceOnFirstUse) {
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    EXPECT_THAT(db->calls, IsEmpty());
    GetParam().access(*tableDef);
    GetParam().access(*tableDef);
    for (const AccessCase& other : kAccesses) other.access(*tableDef);
    EXPECT_THAT(db->calls, ElementsAre("PrepareTableDef Parzellen"));
}

TEST_P(TableDefAccess, NeverPreparesThePendingDefinition) {
    // A definition made pending with SetPending is never prepared, however often it is reached.
    ole::ComPtr<TGTableDefQZ> pending = ole::MakeComObject<TGTableDefQZ>(db.get(), "Neu", "");
    db->SetPending(pending);
    GetParam().access(*pending);
    GetParam().access(*pending);
    EXPECT_THAT(db->calls, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(FirstUse, TableDefAccess, ::testing::ValuesIn(kAccesses), CaseName());

// With primaryKeyOnPrepare set, the first Fields() call prepares the definition, appending "ID"
// and the key index "INDXParzellenID".
TEST_F(DatabaseFixture, PreparingFillsFieldsAndThePrimaryKeyIndex) {
    db->primaryKeyOnPrepare = true;
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    ASSERT_EQ(tableDef->Fields()->Count(), 1u);
    EXPECT_EQ(tableDef->Fields()->At(0)->Name(), "ID");
    ASSERT_EQ(tableDef->Indexes()->Count(), 1u);
    EXPECT_EQ(tableDef->Indexes()->At(0)->Name(), "INDXParzellenID");
}

// CreateField calls the database's CreateField at once.
TEST_F(DatabaseFixture, CreateFieldCreatesTheColumnAtOnceAndCountsAsPrepared) {
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    ole::ComPtr<gdo::GField> field;
    ASSERT_EQ(tableDef->raw_CreateField(Text("Flaeche"), ole::Variant::FromI4(gdo::GdoType::Double),
                                        ole::Variant(), field.out()),
              S_OK);
    EXPECT_THAT(db->calls, ElementsAre("CreateField Parzellen.Flaeche"));

    // Not filled from the catalogue afterwards, and the new field is not added by itself.
    EXPECT_EQ(tableDef->Fields()->Count(), 0u);
    // Afterwards Fields() neither prepares nor lists the new field: the count stays 0 and no
    // PrepareTableDef is logged.
    EXPECT_THAT(db->calls, ElementsAre("CreateField Parzellen.Flaeche"));

    ole::Bstr sourceTable, sourceField;
    SHORT type = 0;
    LONG size = -1;
    field->get_SourceTable(sourceTable.out());
    field->get_SourceField(sourceField.out());
    field->get_Type(&type);
    field->get_Size(&size);
    EXPECT_EQ(sourceTable.utf8(), "Parzellen");
    EXPECT_EQ(sourceField.utf8(), "Flaeche");
    EXPECT_EQ(type, gdo::GdoType::Double);
    // An empty size variant gives a size of 0.
    EXPECT_EQ(size, 0); // a size that is no number
}

TEST_F(DatabaseFixture, CreateFieldCutsTheNameToTheRecordLength) {
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    ole::ComPtr<gdo::GField> field;
    // 99 'x' + "äb" is 101 characters and is cut to 100, i.e. 99 'x' + "ä", counting characters.
    // The size 50 passes through unchanged.
    ASSERT_EQ(tableDef->raw_CreateField(Text(std::string(99, 'x') + "äb"), ole::Variant::FromI4(10),
                                        ole::Variant::FromI4(50), field.out()),
              S_OK);
    ole::Bstr name;
    LONG size = 0;
    field->get_Name(name.out());
    field->get_Size(&size);
    EXPECT_EQ(name.utf8(), std::string(99, 'x') + "ä");
    EXPECT_EQ(size, 50);
}

TEST_F(DatabaseFixture, CreateFieldPassesTheDatabasesFailureOn) {
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    ole::ComPtr<gdo::GField> field;
    // A type given as text fails with E_UNEXPECTED before the database is called.
    EXPECT_EQ(tableDef->raw_CreateField(Text("X"), Text("Zahl"), ole::Variant(), field.out()), E_UNEXPECTED);
    EXPECT_THAT(db->calls, IsEmpty()); // a type that is no number creates nothing

    // When the database raises, its description reaches the client and the out field stays null.
    db->failCreateField = true;
    EXPECT_EQ(tableDef->raw_CreateField(Text("X"), ole::Variant::FromI4(4), ole::Variant(), field.out()),
              E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Spalte nicht angelegt");
    EXPECT_FALSE(field);
}

TEST_F(DatabaseFixture, CreateIndexMakesAnUnattachedIndex) {
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    ole::ComPtr<gdo::GIndex> index;
    // The name argument is not used: the index is called "Index" and is not added to the
    // definition's indexes.
    ASSERT_EQ(tableDef->raw_CreateIndex(Text("Unbenutzt"), index.out()), S_OK);
    ole::Bstr name;
    index->get_Name(name.out());
    EXPECT_EQ(name.utf8(), "Index");
    EXPECT_EQ(tableDef->Indexes()->Count(), 0u);
}

// The date every definition reports, also when the process's date format is another.
class TableDefDates : public DatabaseFixture {
protected:
    // Restores the format settings captured when the fixture was built, so the locale changes stay
    // out of later tests.
    void TearDown() override { rtl::FormatSettings() = saved; }
    rtl::TFormatSettings saved = rtl::FormatSettings();
};

TEST_F(TableDefDates, AreTheFirstOfJanuary2000InAnyDateFormat) {
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    // Whatever the locale and short date format, both dates are a VT_DATE equal to
    // EncodeDate(2000, 1, 1), which is 36526.0 in OLE date days.
    for (const char* locale : {"de_AT", "en_US", "C"}) {
        rtl::FormatSettings() = rtl::FormatSettingsForLocale(locale);
        rtl::FormatSettings().ShortDateFormat = "yyyy/MM/dd";
        ole::Variant created, updated;
        ASSERT_EQ(tableDef->get_DateCreated(&created), S_OK);
        ASSERT_EQ(tableDef->get_LastUpdated(&updated), S_OK);
        EXPECT_EQ(created.vt, VT_DATE) << locale;
        EXPECT_EQ(created.date, rtl::EncodeDate(2000, 1, 1)) << locale;
        EXPECT_EQ(created.date, 36526.0) << locale;
        EXPECT_EQ(updated.date, created.date) << locale;
    }
}

TEST_F(DatabaseFixture, RecordCountUpdatableAndNameComeFromTheDatabaseAndTheDefinition) {
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    LONG count = 0;
    VARIANT_BOOL updatable = VARIANT_TRUE;
    // The record count comes from the database's GetTableRecordCount, which is 70000 here.
    ASSERT_EQ(tableDef->get_RecordCount(&count), S_OK);
    EXPECT_EQ(count, 70000);
    EXPECT_THAT(db->calls, ElementsAre("GetTableRecordCount Parzellen"));
    // Updatable follows the database's schema flag: false until SetSchemaUpdatable(true).
    tableDef->get_Updatable(&updatable);
    EXPECT_EQ(updatable, VARIANT_FALSE);
    db->SetSchemaUpdatable(true);
    tableDef->get_Updatable(&updatable);
    EXPECT_EQ(updatable, VARIANT_TRUE);

    // After a rename the new name is found by Find, whose case does not matter.
    ASSERT_EQ(tableDef->put_Name(ole::Bstr("Grundstuecke").get()), S_OK);
    EXPECT_EQ(tableDef->Name(), "Grundstuecke");
    EXPECT_EQ(db->TableDefs().Find("GRUNDSTUECKE"), tableDef);
}

// Lookups by name, once the collection has answered one, follow every later change: an
// append, a rename of any definition, a deletion; the first definition of a name is found.
TEST_F(DatabaseFixture, LookupsByNameFollowAppendsRenamesAndDeletions) {
    // Find ignores case. After the first lookup it sees an append ("Brunnen") and a rename
    // ("Strassen" gone, "Wege" found). With two "Parzellen" the first is found until it is
    // deleted, then the second. get_Item by name agrees, and fails for a name renamed away.
    ole::ComPtr<TGTableDefQZ> parcels = db->AddTableDef("Parzellen");
    ole::ComPtr<TGTableDefQZ> streets = db->AddTableDef("Strassen");
    TGTableDefsQZ& defs = db->TableDefs();
    EXPECT_EQ(defs.Find("strassen"), streets);

    ole::ComPtr<TGTableDefQZ> wells = db->AddTableDef("Brunnen");
    EXPECT_EQ(defs.Find("BRUNNEN"), wells);

    ASSERT_EQ(streets->put_Name(ole::Bstr("Wege").get()), S_OK);
    EXPECT_FALSE(defs.Find("Strassen"));
    EXPECT_EQ(defs.Find("wege"), streets);

    ole::ComPtr<TGTableDefQZ> secondParcels = db->AddTableDef("PARZELLEN");
    EXPECT_EQ(defs.Find("parzellen"), parcels);
    ASSERT_EQ(db->GTableDefs()->raw_Delete(ole::Bstr("Parzellen").get()), S_OK);
    EXPECT_EQ(defs.Find("parzellen"), secondParcels);

    ole::ComPtr<gdo::GTableDef> item;
    ASSERT_EQ(db->GTableDefs()->get_Item(ole::Variant::FromString("Brunnen"), item.out()), S_OK);
    EXPECT_EQ(item.get(), static_cast<gdo::GTableDef*>(wells.get()));
    EXPECT_EQ(db->GTableDefs()->get_Item(ole::Variant::FromString("Strassen"), item.out()), E_UNEXPECTED);
}

// The extension name must match exactly. A miss answers E_NOTIMPL and leaves the out pointer null,
// and "Errors" is not offered by definitions.
TEST_F(DatabaseFixture, TableDefGetExtensionAnswersOnlyItsPropertySet) {
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    ole::ComPtr<IDispatch> value;
    ASSERT_EQ(tableDef->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), value.out()), S_OK);
    EXPECT_TRUE(value.As<gdo::ExtendedPropertySet>());
    EXPECT_EQ(tableDef->raw_GetExtension(ole::Bstr("extendedPropertySet").get(), value.out()), E_NOTIMPL);
    EXPECT_FALSE(value);
    EXPECT_EQ(tableDef->raw_GetExtension(ole::Bstr("Errors").get(), value.out()), E_NOTIMPL);
}

} // namespace
} // namespace qz
