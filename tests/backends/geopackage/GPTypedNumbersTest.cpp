// A number a user types into a field of a GeoPackage table, a text handed to the field's Value,
// is read with the separators of the user's locale: stored as the number meant, or refused
// when its separators do not fit the locale with a message naming the field, the text and the
// separators the settings expect; never stored as another number.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/VariantText.h"

#include <gtest/gtest.h>

#include <string>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using test::LocaleVariables;

constexpr const char* unset = nullptr;
// The environment of a shell whose user set no locale of their own.
constexpr LocaleVariables kDefault{unset, unset, unset, unset, "C.UTF-8"};
constexpr LocaleVariables kAustrian{unset, unset, unset, unset, "de_AT.UTF-8"};
constexpr LocaleVariables kC{unset, unset, unset, unset, "C"};
constexpr LocaleVariables kEnglish{unset, unset, unset, unset, "en_US.UTF-8"};
constexpr LocaleVariables kSwiss{unset, unset, unset, unset, "de_CH.UTF-8"};

struct TypedCase {
    const char* what;
    LocaleVariables locale; // QZ_LOCALE, LC_ALL, LC_NUMERIC, LC_TIME, LANG
    const char* text;
    const char* column; // area DOUBLE, rooms MEDIUMINT, price MONEY
    // What the file then holds, as sqlite3 shows typeof(column) and the value; or, when empty,
    // what the message the update is refused with says the settings expect.
    const char* stored;
    const char* expected = "";
};

class GPTypedNumbersTest : public test::GPRecordsetFixture {
protected:
    void SetUp() override {
        gpkg_ = folder_.Dir() + "typed.gpkg";
        folder_.AddLayer(gpkg_, "parcels", "fid,WKT,name\n1,\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a\n");
        const test::CommandResult added = SqlResult("ALTER TABLE parcels ADD COLUMN area DOUBLE;"
                                                    "ALTER TABLE parcels ADD COLUMN rooms MEDIUMINT;"
                                                    "ALTER TABLE parcels ADD COLUMN price MONEY;");
        ASSERT_EQ(added.status, 0) << added.output;
    }

    // A row added with the text typed into the column, as a client sets a field's Value.
    void Check(const TypedCase& c) {
        SCOPED_TRACE(c.what);
        const test::ScopedLocale locale(c.locale);
        ComPtr<TGeoPackage> db = Open();
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
        ASSERT_EQ(rs->raw_AddNew(), S_OK);
        ASSERT_EQ(Field(*rs, "name").put_Value(Variant::FromString(c.what)), S_OK);
        ASSERT_EQ(Field(*rs, c.column).put_Value(Variant::FromString(c.text)), S_OK);
        const HRESULT updated = rs->raw_Update();
        const std::string message = updated == S_OK ? "" : test::LastError().description;
        if (updated != S_OK) {
            ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);
        }
        rs->Close();
        db->Close();
        const std::string held = Sql(std::string("SELECT typeof(") + c.column + ") || ' ' || " + c.column +
                                     " FROM parcels WHERE name = '" + c.what + "'");
        EXPECT_EQ(message, *c.expected ? std::string("Der Text '") + c.text + "' ist kein Wert des Feldes " +
                                             c.column + ": erwartet wird " + c.expected
                                       : std::string());
        EXPECT_EQ(held, *c.stored ? std::string(c.stored) + "\n" : "");
    }
};

constexpr const char* kEnglishNumber =
    "eine Zahl mit '.' als Dezimaltrennzeichen und ',' zwischen den Tausendern";
constexpr const char* kGermanNumber =
    "eine Zahl mit ',' als Dezimaltrennzeichen und '.' zwischen den Tausendern";
constexpr const char* kSwissNumber =
    "eine Zahl mit '.' als Dezimaltrennzeichen und Apostroph zwischen den Tausendern";

TEST_F(GPTypedNumbersTest, TypedNumbersFollowTheUserLocale) {
    const TypedCase cases[] = {
        {"default: decimal point", kDefault, "1234.5", "area", "real 1234.5"},
        {"default: points between single digits", kDefault, "1.2.3.4", "area", "", kEnglishNumber},
        {"default: German grouping", kDefault, "1.234,5", "area", "", kEnglishNumber},
        {"default: decimal point into currency", kDefault, "1234.5", "price", "real 1234.5"},
        {"default: grouped integer", kDefault, "1,234", "rooms", "integer 1234"},
        {"default: a lone 0 grouped into an integer", kDefault, "0,001", "rooms", "", kEnglishNumber},
        {"default: a lone 0 grouped into currency", kDefault, "0,001", "price", "", kEnglishNumber},
        {"de_AT: a lone 0 grouped into an integer", kAustrian, "0.005", "rooms", "", kGermanNumber},
        {"de_AT: German grouping", kAustrian, "1.234,5", "area", "real 1234.5"},
        {"de_AT: German grouping into currency", kAustrian, "1.234,5", "price", "real 1234.5"},
        {"de_AT: decimal point", kAustrian, "1234.5", "area", "", kGermanNumber},
        {"de_AT: points between single digits", kAustrian, "1.2.3.4", "area", "", kGermanNumber},
        {"de_AT: points between single digits into an integer", kAustrian, "1.2.3.4", "rooms", "",
         kGermanNumber},
        {"C: English grouping", kC, "1,234.5", "area", "real 1234.5"},
        {"C: misplaced group", kC, "1,23", "area", "", kEnglishNumber},
        {"C: misplaced group into an integer", kC, "1,23", "rooms", "", kEnglishNumber},
        {"C: misplaced group into currency", kC, "1,23", "price", "", kEnglishNumber},
        {"en: many groups", kEnglish, "12,345,678.9", "area", "real 12345678.9"},
        {"de_CH: apostrophe groups", kSwiss, "1'234.5", "area", "real 1234.5"},
        {"de_CH: German grouping", kSwiss, "1.234,5", "area", "", kSwissNumber},
        {"LC_ALL overrides LANG",
         {unset, "de_AT.UTF-8", unset, unset, "en_US.UTF-8"},
         "1.234,5",
         "area",
         "real 1234.5"},
        {"LC_ALL English over a German LANG",
         {unset, "en_US.UTF-8", unset, unset, "de_AT.UTF-8"},
         "1.234,5",
         "area",
         "",
         kEnglishNumber},
        {"LC_NUMERIC when LC_ALL is unset",
         {unset, unset, "de_AT.UTF-8", unset, "en_US.UTF-8"},
         "2,5",
         "area",
         "real 2.5"},
        {"unknown locale reads as English",
         {unset, unset, unset, unset, "sv_SE.UTF-8"},
         "2.5",
         "area",
         "real 2.5"},
        {"QZ_LOCALE over the environment",
         {"de_AT", "en_US.UTF-8", unset, unset, unset},
         "2,5",
         "area",
         "real 2.5"},
    };
    for (const TypedCase& c : cases) Check(c);
}

} // namespace
} // namespace qz
