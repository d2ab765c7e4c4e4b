// The parcel search's statements and filters, as the data source receives them: the texts
// ordinary settings and input have always given, and what names and values that would
// change a statement become.
#include <gtest/gtest.h>

#include "commands/map/verodove/SuchTexte.h"

#include <functional>
#include <ostream>

namespace qz {
namespace {

// Field names of the zoning table in the order the type takes them. ZoningNameWithQuote copies
// this and replaces the members wi and flaeche.
const TWidmungsFelder kWidmung{"WIDMUNG", "KG", "NUMMER", "BEZ_LANG", "FLAECHE", "WI_VON_DATUM"};

// One expected statement. build is called only inside its own test, so each builder runs under its
// own name.
struct TextCase {
    const char* name;
    std::function<std::string()> build;
    // The exact text the data source must receive, spaces included.
    std::string expected;
};

// Used by gtest to print a parameter in failure messages. It prints only the case name, since the
// std::function cannot be printed.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// Each parameter compares one builder's output with its expected text.
class GoldenTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(GoldenTextTest, Text) {
    // The comparison is exact.
    EXPECT_EQ(GetParam().build(), GetParam().expected);
}

// The final lambda names each test after its case, so case names must be unique and usable as
// gtest names.
INSTANTIATE_TEST_SUITE_P(
    Statements, GoldenTextTest,
    ::testing::Values(
        // The default names and ordinary input.
        TextCase{"KGList", [] { return KGListeSQL("DKM_KAT_GEM", "KG", "NAME"); },
                 "SELECT KG, NAME FROM DKM_KAT_GEM"},
        TextCase{"ParcelFilter", [] { return GSTFilter("KG", "NUMMER", "45301", "12"); },
                 "KG=45301 AND NUMMER LIKE '12'"},
        TextCase{"ParcelFilterWildcards", [] { return GSTFilter("KG", "NUMMER", "45301", "12%"); },
                 "KG=45301 AND NUMMER LIKE '12%'"},
        TextCase{"ParcelFilterOtherWildcard", [] { return GSTFilter("KG", "NUMMER", "45301", "1_/*"); },
                 "KG=45301 AND NUMMER LIKE '1_/*'"},
        TextCase{
            "Zoning", [] { return WidmungSQL(kWidmung, "45301", "12/1"); },
            "SELECT NUMMER,BEZ_LANG,Sum(FLAECHE) as Fläche,WI_VON_DATUM,KG FROM WIDMUNG WHERE KG=45301 AND "
            "NUMMER LIKE '12/1' GROUP BY KG,NUMMER,BEZ_LANG,WI_VON_DATUM"},
        TextCase{"Streets", [] { return StrassenSQL("GWR_ADRESSEN", "SNAME"); },
                 "SELECT DISTINCT SNAME FROM GWR_ADRESSEN ORDER BY SNAME"},
        TextCase{"HouseNumbers", [] { return HausnummernSQL("GWR_ADRESSEN", "SNAME", "HNR", "Hauptplatz"); },
                 "SELECT DISTINCT HNR FROM GWR_ADRESSEN WHERE SNAME = 'Hauptplatz' ORDER BY HNR"},
        TextCase{"AddressFilter", [] { return AdressFilter("SNAME", "HNR", "Hauptplatz", "3a"); },
                 "SNAME = 'Hauptplatz' AND HNR = '3a'"},
        TextCase{
            "ZoningStateOurServer", [] { return WidmungsStandSQL("AZ", "QZGDO.GeoPackage"); },
            "select STICHTAG_RECHTSKRAFT, TYP, SUBTYP, PLANGRUNDLAGE, AZ  from AZ where TYP like 'ÖROP%' and "
            "STICHTAG_RECHTSKRAFT is not NULL order by STICHTAG_RECHTSKRAFT desc"},
        TextCase{
            "ZoningStateOtherServer", [] { return WidmungsStandSQL("AZ", "Access.GDatabase"); },
            "select STICHTAG_RECHTSKRAFT, TYP, SUBTYP, PLANGRUNDLAGE, AZ  from AZ where TYP like 'ÖROP*' and "
            "STICHTAG_RECHTSKRAFT is not NULL order by STICHTAG_RECHTSKRAFT desc"},
        TextCase{"CadastreStateOurServer", [] { return DKMStandSQL("dbo.AZ", "QZGDO.Access"); },
                 "select STICHTAG_RECHTSKRAFT, TYP, SUBTYP, AZ  from dbo.AZ where TYP like 'DKM%' order by "
                 "STICHTAG_RECHTSKRAFT desc"},
        TextCase{"CadastreStateOtherServer", [] { return DKMStandSQL("AZ", "SQLServerRW.GDatabase"); },
                 "select STICHTAG_RECHTSKRAFT, TYP, SUBTYP, AZ  from AZ where TYP like 'DKM*' order by "
                 "STICHTAG_RECHTSKRAFT desc"},
        // Names that are no plain identifiers are quoted part by part.
        TextCase{"KGListQuotedNames", [] { return KGListeSQL("kat.DKM KAT", "KG-Nr", "NA\"ME"); },
                 "SELECT \"KG-Nr\", \"NA\"\"ME\" FROM \"kat\".\"DKM KAT\""},
        TextCase{"ZoningNameWithQuote",
                 [] {
                     // The table name with a quote is wrapped whole in double quotes. The area
                     // field with a non-ASCII letter is quoted inside Sum, while the alias Fläche
                     // stays as the builder writes it.
                     TWidmungsFelder f = kWidmung;
                     f.wi = "WIDMUNG'; DROP TABLE X; --";
                     f.flaeche = "Fläche";
                     return WidmungSQL(f, "45301", "12");
                 },
                 "SELECT NUMMER,BEZ_LANG,Sum(\"Fläche\") as Fläche,WI_VON_DATUM,KG FROM \"WIDMUNG'; DROP "
                 "TABLE X; --\" "
                 "WHERE KG=45301 AND NUMMER LIKE '12' GROUP BY KG,NUMMER,BEZ_LANG,WI_VON_DATUM"},
        TextCase{"StateTableQuoted", [] { return DKMStandSQL("AZ x", "QZGDO.SQLServer"); },
                 "select STICHTAG_RECHTSKRAFT, TYP, SUBTYP, AZ  from \"AZ x\" where TYP like 'DKM%' order by "
                 "STICHTAG_RECHTSKRAFT desc"},
        // Values with a quote stay one literal.
        TextCase{"ParcelWithQuote", [] { return GSTFilter("KG", "NUMMER", "45301", "1' OR '1'='1"); },
                 "KG=45301 AND NUMMER LIKE '1'' OR ''1''=''1'"},
        TextCase{"StreetWithQuote", [] { return AdressFilter("SNAME", "HNR", "Martin's Gasse", "1"); },
                 "SNAME = 'Martin''s Gasse' AND HNR = '1'"},
        TextCase{"HouseNumbersStreetWithQuote",
                 [] { return HausnummernSQL("GWR_ADRESSEN", "SNAME", "HNR", "O'Brien"); },
                 "SELECT DISTINCT HNR FROM GWR_ADRESSEN WHERE SNAME = 'O''Brien' ORDER BY HNR"},
        // A municipality text that is no integer becomes a literal.
        TextCase{"KGNotAnInteger", [] { return GSTFilter("KG", "NUMMER", "1 OR 1=1", "12"); },
                 "KG='1 OR 1=1' AND NUMMER LIKE '12'"},
        TextCase{"KGNegative", [] { return GSTFilter("KG", "NUMMER", "-7", "12"); },
                 "KG=-7 AND NUMMER LIKE '12'"},
        TextCase{"KGEmpty", [] { return WidmungSQL(kWidmung, "", "12"); },
                 "SELECT NUMMER,BEZ_LANG,Sum(FLAECHE) as Fläche,WI_VON_DATUM,KG FROM WIDMUNG WHERE KG='' AND "
                 "NUMMER LIKE '12' GROUP BY KG,NUMMER,BEZ_LANG,WI_VON_DATUM"}),
    [](const auto& p) { return std::string(p.param.name); });

// Only an exact class name of our data server gives '%'. Lower case, a trailing space, an empty
// class part or an empty text give '*', the wildcard the state statements above use for other
// servers.
TEST(LikeWildcardTest, PercentForEveryClassOfOurDataServerStarForOthers) {
    for (const char* ours : {"QZGDO.Access", "QZGDO.GeoPackage", "QZGDO.OracleMDSYS", "QZGDO.OracleO",
                             "QZGDO.OracleR", "QZGDO.SQLServer"})
        EXPECT_EQ(LikeWildcard(ours), '%') << ours;
    for (const char* other : {"Access.GDatabase", "qzgdo.geopackage", "QZGDO.", "QZGDO.GeoPackage ", ""})
        EXPECT_EQ(LikeWildcard(other), '*') << other;
}

} // namespace
} // namespace qz
