// The temporal product's settings against registry fixtures: the defaults a first run
// writes, the kinds of value, the settings-version migration, once-per-process reading
// and values that fail.
#include "core/temporal/Orvada_Konstanten.h"

#include "platform/registry/Registry.h"
#include "platform/rtl/DateTime.h"
#include "tests/core/units/CaseName.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

using registry::HKey;
using registry::TRegistry;
using ::testing::ElementsAreArray;
using namespace OVSQLProvider;

// Every setting lives under HKEY_CURRENT_USER at this path plus a subkey; an empty subkey means
// the root key itself, where VERSION and PATH are kept.
const std::string kRoot = "\\SOFTWARE\\Brendholt\\Orvada\\";

// One expected registry value: its subkey under kRoot (empty for the root), the value name, and
// the text stored as a string.
struct Default {
    const char* subKey;
    const char* name;
    const char* text;
};

// What a first run leaves in the registry, key by key, in the order it is written.
const std::vector<Default> kDefaults = {
    {"", "VERSION", "9"},
    {"Forms", "MAX_COL_WIDTH", "100"},
    {"Forms", "FARBE_AKTUELL", "0"},
    {"Forms", "FARBE_ALT", "8421504"},
    {"Forms", "FARBE_NEU_VORGEMERKT", "255"},
    {"Forms", "FARBE_ALT_VORGEMERKT", "16711680"},
    {"Forms", "FARBE_FEHLER", "255"},
    {"Forms", "FARBE_NIE_WIRKSAM", "16776960"},
    {"Forms", "FARBE_KEINE_RASTERDATEI", "12632256"},
    {"Forms", "extAUSWAHLMENGE", "ovm"},
    {"Forms", "RASTER_VIEWER", "C:\\Programme\\XnView\\xnview.exe"},
    {"Forms", "RASTER_IRFANVIEW", "C:\\Programme\\IrfanView\\I_View32.exe"},
    {"Columns", "fldGDO_GID", "GDO_GID"},
    {"Columns", "fldID", "ID"},
    {"Columns", "fldVORGAENGER", "VORGAENGER"},
    {"Columns", "fldKENNUNG", "KENNUNG"},
    {"Columns", "fldFLAECHE", "FLAECHE"},
    {"Columns", "fldLAENGE", "LAENGE"},
    {"Columns", "fldPROJEKT", "PROJEKT"},
    {"Columns", "fldROWGUID", "ROWGUID"},
    {"Columns", "fldVON_DATUM", "VON_DATUM"},
    {"Columns", "fldBIS_DATUM", "BIS_DATUM"},
    {"Columns", "fldVON_AZ", "VON_AZ"},
    {"Columns", "fldBIS_AZ", "BIS_AZ"},
    {"Columns", "fldSYSVON_DATUM", "SYSVON_DATUM"},
    {"Columns", "fldSYSBIS_DATUM", "SYSBIS_DATUM"},
    {"Columns", "fldNUMMER", "NUMMER"},
    {"Columns", "fldTABELLE", "TABELLE"},
    {"Columns", "fldOBJEKT", "OBJEKT"},
    {"Columns", "fldHINWEIS", "HINWEIS"},
    {"Columns", "fldBEZ_KURZ", "BEZ_KURZ"},
    {"Columns", "fldBEZ_LANG", "BEZ_LANG"},
    {"Columns", "fldNUMMER_NOT_NULL", "NUMMER_NOT_NULL"},
    {"Columns", "fldFEATURENAME", "FeatureName"},
    {"Columns", "fldFEATUREDESCRIPTION", "FeatureDescription"},
    {"Columns", "fldGEOMETRY_COLUMN", "GEOMETRY_COLUMN"},
    {"Columns", "fldGEOMETRY_TYPE", "GEOMETRY_TYPE"},
    {"Columns", "fldORVADA_KENNUNG", "Orvada_Kennung"},
    {"Objektklassengenerator", "varLAYER", "layer"},
    {"Objektklassengenerator", "varBESCHREIBUNG", "beschreibung"},
    {"Objektklassengenerator", "varKOORDINATENSYSTEM", "koordinatensystem"},
    {"Objektklassengenerator", "varSCHEMA", "schema"},
    {"Objektklassengenerator", "cOV_tGANZZAHL", "Ganzzahl"},
    {"Objektklassengenerator", "cOV_tZAHL", "Zahl"},
    {"Objektklassengenerator", "cOV_tTEXT", "Text"},
    {"Objektklassengenerator", "cOV_tDATUM", "Datum"},
    {"Objektklassengenerator", "cOV_tZEIT", "Zeit"},
    {"Objektklassengenerator", "cOV_tEIGENSCHAFT", "Eigenschaft"},
    {"Objektklassengenerator", "cOV_tVIEW", "View"},
    {"AnalysePool", "cOV_plJEDERDATENSATZ", "jeder Datensatz"},
    {"AnalysePool", "cOV_plSTANDARD", "Standard"},
    {"AnalysePool", "cOV_plEINGABE", "Eingabe"},
    {"AnalysePool", "cOV_plEIG_MUSS", "muss vorhanden sein"},
    {"AnalysePool", "cOV_plEIG_DARF_NICHT", "darf nicht vorhanden sein"},
    {"Geometrie", "cOV_TOLERANZ", "0.01"},
    {"Geometrie", "cOV_KOMMA", "2"},
    {"Diverses", "cOV_AUTOREFRESH", "True"},
    {"Diverses", "cOV_TRENNER", "/"},
    {"Diverses", "cOV_VALUES_TRENNER", "\t"},
    {"Diverses", "cOV_VONMIN", "01.01.1901"},
    {"Diverses", "cOV_BISMAX", "31.12.2999"},
    {"Diverses", "cOV_NEU", "N"},
    {"Diverses", "cOV_ANPASSUNG", "A"},
    {"Diverses", "cOV_USERBERICHT", "ORVADA_BERICHT"},
    {"Diverses", "cOV_USERUPDATESTICHTAG", "ORVADA_UPDATESTICHTAG"},
    {"Diverses", "cOV_USERFELDREIHENFOLGE", "ORVADA_FELDREIHENFOLGE"},
    {"Diverses", "cOV_AUTOPSWD", "False"},
    {"Diverses", "cOV_DISCONNECTEDMODE", "False"},
    {"Diverses", "cOV_SQLPROVIDER", "prAuto"},
    {"Diverses", "cOV_SQLENCRYPT", "False"},
    {"Diverses", "cOV_SQLTRUSTSERVER", "True"},
    {"Diverses", "cOV_IMMER_FORM_A", "False"},
    {"Diverses", "cOV_TRANSACTIONEDIT", "False"},
    {"Diverses", "cOV_GEOM_MBR_FIELDS", "False"},
    {"Diverses", "cOV_COPYPLANIMAGE", "False"},
    {"Diverses", "cOV_CHANGEIMAGEPATH", "False"},
    {"Diverses", "cOV_CHANGEIMAGEPATH_S", ""},
    {"Diverses", "cOV_CHANGEIMAGEPATH_D", ""},
    {"Diverses", "cOV_DEBUG", "False"},
    {"Diverses", "cOV_DEFAULTHOST", "OSTREL"},
    {"Diverses", "cOV_GEOMETRY_COLUMNS_QGIS_FIX", "False"},
    {"Diverses", "cOV_ViewerTop", "75"},
    {"Diverses", "cOV_ViewerLeft", "10"},
};

// The settings are read once per process, so the fixture clears that state after the base SetUp
// and again before the base TearDown; without it a read in one test would make every later
// ReadOrvadaSettings return at once.
class OrvadaSettingsTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        ResetOrvadaSettings();
    }
    void TearDown() override {
        ResetOrvadaSettings();
        TempRegistry::TearDown();
    }
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void; the opened key is returned by value for a single read or write.
    static TRegistry Key(const std::string& subKey) {
        TRegistry reg(HKey::CurrentUser);
        EXPECT_TRUE(reg.OpenKey(kRoot + subKey, true));
        return reg;
    }
    // Every value, numbers and booleans included, is written as text, the form the first run
    // leaves behind.
    static void Store(const std::string& subKey, const char* name, const char* text) {
        Key(subKey).WriteString(name, text);
    }
    // The settings read again as a new process would.
    static const TOrvadaSettings& ReadAfresh() {
        // The reset is needed because a second ReadOrvadaSettings in the same process returns
        // without reading, as SettingsAreReadOncePerProcess shows.
        ResetOrvadaSettings();
        ReadOrvadaSettings();
        return OrvadaSettings();
    }
};

// On an empty registry the first read writes every default, and within each subkey the value names
// must come back exactly in kDefaults order.
TEST_F(OrvadaSettingsTest, FirstRunWritesEveryDefaultKeyByKeyInTableOrder) {
    ReadOrvadaSettings();

    std::map<std::string, std::vector<std::string>> namesPerKey;
    for (const Default& d : kDefaults) {
        // The map sorts the subkeys, but each vector keeps the kDefaults order, so
        // ElementsAreArray below checks the write order within one key.
        namesPerKey[d.subKey].push_back(d.name);
        EXPECT_EQ(Key(d.subKey).ReadString(d.name), d.text) << d.subKey << "\\" << d.name;
    }
    for (const auto& [subKey, names] : namesPerKey)
        EXPECT_THAT(Key(subKey).GetValueNames(), ElementsAreArray(names)) << "key " << subKey;
    // Formulare is the old key that MigrationTest expects removed below version 8; a first run
    // must not create it.
    EXPECT_FALSE(Key("").KeyExists("Formulare"));
}

// The values in effect after a first run: text defaults such as "Ganzzahl" come back upper-cased,
// dates are parsed from dd.mm.yyyy, and cOV_SQLServerList, which has no default entry, reads as
// empty.
TEST_F(OrvadaSettingsTest, FirstRunLeavesTheDefaultsInEffect) {
    ReadOrvadaSettings();
    const TOrvadaSettings& s = OrvadaSettings();
    EXPECT_EQ(s.VERSION, 7) << "a missing version reads as its default";
    EXPECT_EQ(s.FARBE_ALT_VORGEMERKT, 16711680);
    EXPECT_EQ(s.cOV_tGANZZAHL, "GANZZAHL");
    // An exact compare of doubles holds because parsing "0.01" yields the same nearest double as
    // the literal.
    EXPECT_EQ(s.cOV_TOLERANZ, 0.01);
    EXPECT_EQ(s.cOV_KOMMA, 2);
    EXPECT_TRUE(s.cOV_AUTOREFRESH);
    EXPECT_EQ(s.cOV_TRENNER, '/');
    EXPECT_EQ(s.cOV_VALUES_TRENNER, '\t');
    EXPECT_EQ(s.cOV_VONMIN, rtl::EncodeDate(1901, 1, 1));
    EXPECT_EQ(s.cOV_BISMAX, rtl::EncodeDate(2999, 12, 31));
    EXPECT_TRUE(s.cOV_SQLTRUSTSERVER);
    EXPECT_FALSE(s.cOV_TRANSACTIONEDIT);
    EXPECT_EQ(s.cOV_ViewerTop, 75);
    EXPECT_EQ(s.cOV_SQLServerList, "");
    // GetSQLProvider answers with the same code as the cOV_SQLPROVIDER field.
    EXPECT_EQ(GetSQLProvider(), prAuto);
}

// Values already stored win over the defaults; some text settings (cOV_tZAHL, cOV_USERBERICHT) are
// upper-cased in memory while others (varLAYER, image path, server list) are kept exactly as
// stored.
TEST_F(OrvadaSettingsTest, StoredValuesAreReadByTheirKind) {
    Store("Forms", "MAX_COL_WIDTH", "250");
    Store("Objektklassengenerator", "varLAYER", "Ebene");
    Store("Objektklassengenerator", "cOV_tZAHL", "größe");
    Store("Geometrie", "cOV_TOLERANZ", "0.005"); // "." whatever the locale's separator
    Store("Diverses", "cOV_VONMIN", "24.12.2020");
    Store("Diverses", "cOV_USERBERICHT", "mein_bericht");
    // A negative viewer offset is accepted as it stands.
    Store("Diverses", "cOV_ViewerLeft", "-20");
    Store("Diverses", "cOV_CHANGEIMAGEPATH_S", "\\\\server\\bilder");
    Store("Diverses", "cOV_SQLServerList", "SRV1|SRV2");

    const TOrvadaSettings& s = ReadAfresh();
    EXPECT_EQ(s.MAX_COL_WIDTH, 250);
    EXPECT_EQ(s.varLAYER, "Ebene");
    // Upper-casing reaches letters beyond ASCII: ö becomes Ö, while ß stays as it is.
    EXPECT_EQ(s.cOV_tZAHL, "GRÖßE");
    EXPECT_EQ(s.cOV_TOLERANZ, 0.005);
    EXPECT_EQ(s.cOV_VONMIN, rtl::EncodeDate(2020, 12, 24));
    EXPECT_EQ(s.cOV_USERBERICHT, "MEIN_BERICHT");
    EXPECT_EQ(s.cOV_ViewerLeft, -20);
    EXPECT_EQ(s.cOV_CHANGEIMAGEPATH_S, "\\\\server\\bilder");
    EXPECT_EQ(s.cOV_SQLServerList, "SRV1|SRV2");
    EXPECT_EQ(Key("Objektklassengenerator").ReadString("cOV_tZAHL"), "größe") << "stored text unchanged";
}

// Two boolean rules side by side: cOV_TRANSACTIONEDIT is true for "true" in any letter case,
// cOV_AUTOREFRESH only for exactly "True"; "1" and the empty text are false for both.
TEST_F(OrvadaSettingsTest, BooleansFollowUpperCaseExceptAutoRefreshWhichWantsExactlyTrue) {
    struct Case {
        const char* text;
        bool general;
        bool autoRefresh;
    };
    for (const Case c : {Case{"True", true, true}, Case{"tRuE", true, false}, Case{"TRUE", true, false},
                         Case{"true", true, false}, Case{"False", false, false}, Case{"1", false, false},
                         Case{"", false, false}}) {
        Store("Diverses", "cOV_TRANSACTIONEDIT", c.text);
        Store("Diverses", "cOV_AUTOREFRESH", c.text);
        // Each case needs a fresh read, since the cached settings would otherwise keep the first
        // case's values.
        const TOrvadaSettings& s = ReadAfresh();
        EXPECT_EQ(s.cOV_TRANSACTIONEDIT, c.general) << '"' << c.text << '"';
        EXPECT_EQ(s.cOV_AUTOREFRESH, c.autoRefresh) << '"' << c.text << '"';
    }
}

// A character setting takes the first byte of the stored text, without trimming, so " /" gives a
// blank; only an empty text or a text whose first character is not a single byte keeps the default
// '/'.
TEST_F(OrvadaSettingsTest, CharacterSettingsKeepTheFirstCharacter) {
    struct Case {
        const char* text;
        char expected;
    };
    for (const Case c : {Case{"|", '|'}, Case{";;", ';'}, Case{"#x", '#'}, Case{" /", ' '},
                         Case{"", '/'},     // nothing to take: the default stays
                         Case{"§", '/'}}) { // not one byte: no separator for the splitting routines
        Store("Diverses", "cOV_TRENNER", c.text);
        EXPECT_EQ(ReadAfresh().cOV_TRENNER, c.expected) << '"' << c.text << '"';
    }
}

// One provider name case: the label, the text stored for cOV_SQLPROVIDER, and the provider code
// expected back.
struct ProviderCase {
    const char* name;
    const char* text;
    int32_t code;
};

void PrintTo(const ProviderCase& c, std::ostream* os) {
    *os << c.name;
}

// Combining the registry fixture with WithParamInterface gives each provider case its own clean
// registry and unread settings.
class ProviderTest : public OrvadaSettingsTest, public ::testing::WithParamInterface<ProviderCase> {};

TEST_P(ProviderTest, ProviderNamesMapToTheirCodeInAnyCase) {
    Store("Diverses", "cOV_SQLPROVIDER", GetParam().text);
    EXPECT_EQ(ReadAfresh().cOV_SQLPROVIDER, GetParam().code);
    EXPECT_EQ(GetSQLProvider(), GetParam().code);
}

// Names match in any letter case but only whole; an unknown name, a trailing blank or an empty
// text all fall back to prAuto.
INSTANTIATE_TEST_SUITE_P(Names, ProviderTest,
                         ::testing::Values(ProviderCase{"Auto", "prAuto", prAuto},
                                           ProviderCase{"Sql", "prSQL", prSQL},
                                           ProviderCase{"NativeClient", "PrNativeClient", prNativeClient},
                                           ProviderCase{"Compact", "prcompact", prCompact},
                                           ProviderCase{"DirectUpper", "PRDIRECT", prDirect},
                                           ProviderCase{"DirectMixed", "pRdIrEcT", prDirect},
                                           ProviderCase{"MsOleDb", "prMSOLEDB", prMSOLEDB},
                                           ProviderCase{"Unknown", "prODBC", prAuto},
                                           ProviderCase{"WithBlank", "prDirect ", prAuto},
                                           ProviderCase{"Empty", "", prAuto}),
                         test::CaseName<ProviderCase>);

// One migration case: the stored VERSION text, whether the old Formulare key survives the read,
// and whether FARBE_ALT and FARBE_KEINE_RASTERDATEI are reset to their defaults.
struct MigrationCase {
    const char* name;
    const char* version;
    bool formulareKept;
    bool coloursRewritten;
};

void PrintTo(const MigrationCase& c, std::ostream* os) {
    *os << c.name;
}

class MigrationTest : public OrvadaSettingsTest, public ::testing::WithParamInterface<MigrationCase> {};

// Whatever version is stored, the read leaves VERSION at "9", so a stored "10" is written back as
// "9"; Formulare is dropped for versions 6 and 7, and only version 8 resets the two colours, in
// memory and in the registry alike.
TEST_P(MigrationTest, OlderSettingsAreBroughtToVersion9) {
    const MigrationCase& c = GetParam();
    Store("", "VERSION", c.version);
    // Formulare gets a subkey with a value, so its removal has to take a key that is not empty.
    Store("Formulare\\Alt", "Breite", "1");
    Store("Forms", "FARBE_ALT", "1");
    Store("Forms", "FARBE_KEINE_RASTERDATEI", "2");
    Store("Forms", "FARBE_AKTUELL", "3");

    const TOrvadaSettings& s = ReadAfresh();
    EXPECT_EQ(Key("").ReadString("VERSION"), "9");
    EXPECT_EQ(Key("").KeyExists("Formulare"), c.formulareKept);
    EXPECT_EQ(s.FARBE_ALT, c.coloursRewritten ? 8421504 : 1);
    EXPECT_EQ(s.FARBE_KEINE_RASTERDATEI, c.coloursRewritten ? 12632256 : 2);
    EXPECT_EQ(Key("Forms").ReadString("FARBE_ALT"), c.coloursRewritten ? "8421504" : "1");
    // FARBE_AKTUELL is stored as 3 in every case and must stay 3, so the migration touches only
    // the two named colours.
    EXPECT_EQ(s.FARBE_AKTUELL, 3) << "other colours stay";
}

INSTANTIATE_TEST_SUITE_P(Versions, MigrationTest,
                         ::testing::Values(MigrationCase{"Version6", "6", false, false},
                                           MigrationCase{"Version7", "7", false, false},
                                           MigrationCase{"Version8", "8", true, true},
                                           MigrationCase{"Version9", "9", true, false},
                                           MigrationCase{"Version10", "10", true, false}),
                         test::CaseName<MigrationCase>);

// Settings already brought to the current version, PATH included, must be read without any change:
// the hive file's bytes are compared before and after the second read.
TEST_F(OrvadaSettingsTest, ASecondProcessOnCurrentSettingsChangesNothing) {
    ReadOrvadaSettings("/opt/orvada");
    const std::string before = ReadFile(HiveFile("HKEY_CURRENT_USER"));
    ReopenFromCopy();
    ReadAfresh();
    EXPECT_EQ(ReadFile(HiveFile("HKEY_CURRENT_USER")), before);
}

// The first read starts with no edit transaction running but leaves ChangesPending as it was; a
// second call neither picks up the newly stored 42, nor clears the flag again, nor writes the path
// it was given.
TEST_F(OrvadaSettingsTest, SettingsAreReadOncePerProcess) {
    EditTransactionRunning() = true;
    ChangesPending() = true;
    ReadOrvadaSettings();
    EXPECT_FALSE(EditTransactionRunning()) << "the first read starts idle";
    EXPECT_TRUE(ChangesPending());

    Store("Forms", "MAX_COL_WIDTH", "42");
    EditTransactionRunning() = true;
    ReadOrvadaSettings("/opt/orvada");
    EXPECT_EQ(OrvadaSettings().MAX_COL_WIDTH, 100) << "a later call returns at once";
    EXPECT_TRUE(EditTransactionRunning());
    EXPECT_FALSE(Key("").ValueExists("PATH"));

    // Only after a reset does a read see the value stored in between.
    EXPECT_EQ(ReadAfresh().MAX_COL_WIDTH, 42);
}

// PATH is written only when ReadOrvadaSettings is given a path; a call without one leaves the root
// key without that value.
TEST_F(OrvadaSettingsTest, APathIsWrittenOnlyWhenGiven) {
    ReadOrvadaSettings();
    EXPECT_FALSE(Key("").ValueExists("PATH"));
    ResetOrvadaSettings();
    ReadOrvadaSettings("C:\\Orvada\\bin");
    EXPECT_EQ(Key("").ReadString("PATH"), "C:\\Orvada\\bin");
}

// A value of the wrong registry type throws ERegistryException and a non-numeric text throws
// EConvertError; MAX_COL_WIDTH stays 100 though 42 is stored, so nothing from the failed read is
// kept, and since the failure does not count as the one read per process, the next call reads
// everything.
TEST_F(OrvadaSettingsTest, AFailedReadKeepsThePreviousValuesAndIsTriedAgain) {
    struct Case {
        const char* name;
        void (*spoil)(TRegistry&);
        const char* fix;
    };
    const Case cases[] = {
        {"not a string", [](TRegistry& reg) { reg.WriteInteger("cOV_KOMMA", 3); }, "3"},
        {"not a number", [](TRegistry& reg) { reg.WriteString("cOV_KOMMA", "drei"); }, "3"},
    };
    for (const Case& c : cases) {
        ResetOrvadaSettings();
        // The Geometrie key is kept open so the same handle can both spoil and repair cOV_KOMMA.
        TRegistry geometrie = Key("Geometrie");
        c.spoil(geometrie);
        Store("Forms", "MAX_COL_WIDTH", "42");
        // The exception type is chosen by case name because EXPECT_THROW needs the type at compile
        // time.
        if (std::string(c.name) == "not a string")
            EXPECT_THROW(ReadOrvadaSettings(), registry::ERegistryException) << c.name;
        else
            EXPECT_THROW(ReadOrvadaSettings(), EConvertError) << c.name;
        EXPECT_EQ(OrvadaSettings().MAX_COL_WIDTH, 100) << c.name;

        geometrie.WriteString("cOV_KOMMA", c.fix);
        ReadOrvadaSettings();
        EXPECT_EQ(OrvadaSettings().cOV_KOMMA, 3) << c.name;
        EXPECT_EQ(OrvadaSettings().MAX_COL_WIDTH, 42) << c.name;
    }
}

// Dates must be in the dd.mm.yyyy form of the defaults; the ISO form is not converted and the read
// throws.
TEST_F(OrvadaSettingsTest, ADateInAnotherFormFails) {
    Store("Diverses", "cOV_BISMAX", "2999-12-31");
    EXPECT_THROW(ReadOrvadaSettings(), EConvertError);
}

} // namespace
} // namespace qz
