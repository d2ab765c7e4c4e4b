// The error object and the GErrors collection.
#include "ObjectsFixture.h"
#include "core/database/GErrorsQZ.h"

namespace qz {
namespace {

// Reads the description through the GError interface. A result other than S_OK is a non-fatal
// failure, so the text is still returned for comparison.
std::string Description(gdo::GError* error) {
    ole::Bstr text;
    EXPECT_EQ(error->get_Description(text.out()), S_OK);
    return text.utf8();
}

TEST(GError, AnswersWhatItWasMadeWith) {
    // The arguments are, in order: number, description, help context, help file and source. The
    // assertions below trace each one: -1 is Number, the German text is Description, -1 is
    // HelpContext, "" is HelpFile and "TSQLServer" is Source. The umlauts check that the
    // description survives the BSTR round trip as UTF-8.
    ole::ComPtr<TGErrorQZ> error =
        ole::MakeComObject<TGErrorQZ>(-1, "Schemaänderungen sind nicht möglich!", -1, "", "TSQLServer");
    LONG number = 0, helpContext = 0;
    ole::Bstr helpFile, source;
    ASSERT_EQ(error->get_Number(&number), S_OK);
    ASSERT_EQ(error->get_HelpContext(&helpContext), S_OK);
    ASSERT_EQ(error->get_HelpFile(helpFile.out()), S_OK);
    ASSERT_EQ(error->get_Source(source.out()), S_OK);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(helpContext, -1);
    EXPECT_EQ(helpFile.utf8(), "");
    EXPECT_EQ(source.utf8(), "TSQLServer");
    EXPECT_EQ(Description(error.get()), "Schemaänderungen sind nicht möglich!");
}

class GErrorsFixture : public ::testing::Test {
protected:
    // Two entries, so index 0 is "eins" and index 1 is "zwei"; every test starts from this pair.
    void SetUp() override {
        errors->Append(ole::MakeComObject<TGErrorQZ>(1, "eins", 0, "", ""));
        errors->Append(ole::MakeComObject<TGErrorQZ>(2, "zwei", 0, "", ""));
    }
    // Each test gets a fresh collection. collection() hands out the gdo::GErrors view so that Item
    // is called through the interface, not the class.
    ole::ComPtr<TGErrorsQZ> errors = ole::MakeComObject<TGErrorsQZ>();
    gdo::GErrors* collection() { return errors.get(); }
};

TEST_F(GErrorsFixture, ItemTakesTheIndexAsAnIntegerOnly) {
    ole::ComPtr<gdo::GError> item;
    // Index 1 gives the second entry, so positions count from zero.
    ASSERT_EQ(collection()->get_Item(ole::Variant::FromI4(1), item.out()), S_OK);
    EXPECT_EQ(Description(item.get()), "zwei");
    ASSERT_EQ(collection()->get_Item(Text("1"), item.out()), S_OK); // a text is a number, not a name
    EXPECT_EQ(Description(item.get()), "zwei");
    // An empty variant is taken as position 0.
    ASSERT_EQ(collection()->get_Item(ole::Variant(), item.out()), S_OK);
    EXPECT_EQ(Description(item.get()), "eins");

    // "zwei" is the description of an entry but is not read as a name, so it fails. Position 2 is
    // one past the last of two entries and fails with the index in the message.
    EXPECT_EQ(collection()->get_Item(Text("zwei"), item.out()), E_UNEXPECTED);
    EXPECT_EQ(collection()->get_Item(ole::Variant::FromI4(2), item.out()), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "List index out of bounds (2)");
}

TEST_F(GErrorsFixture, AppendAndClearThroughTheInterface) {
    // The collection also answers IGErrorsQZ, whose raw_ methods are tested here.
    ole::ComPtr<QZGDO_TLB::IGErrorsQZ> own = errors.As<QZGDO_TLB::IGErrorsQZ>();
    ASSERT_TRUE(own);
    ole::ComPtr<TGErrorQZ> third = ole::MakeComObject<TGErrorQZ>(3, "drei", 0, "", "");
    ASSERT_EQ(own->raw_Append(third.get()), S_OK);
    LONG count = 0;
    own->get_Count(&count);
    EXPECT_EQ(count, 3);

    // Another errors collection can be passed as an IGErrorsQZ but is not a GError, so Append
    // refuses it and the count stays at 3.
    ole::ComPtr<TGErrorsQZ> notAnError = ole::MakeComObject<TGErrorsQZ>();
    EXPECT_EQ(own->raw_Append(ole::ComPtr<QZGDO_TLB::IGErrorsQZ>(notAnError).get()), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Interface not supported");

    // Clear empties the collection; the count is read through the class afterwards.
    ASSERT_EQ(own->raw_Clear(), S_OK);
    EXPECT_EQ(errors->Count(), 0u);
}

// A collection made with no arguments starts with zero entries.
TEST(GErrors, CanBeCreatedAlone) {
    ole::ComPtr<TGErrorsQZ> errors = ole::MakeComObject<TGErrorsQZ>();
    LONG count = -1;
    ASSERT_EQ(errors->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace qz
