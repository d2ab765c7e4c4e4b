/*
 * Checks VergibZielnamen, which gives every field of a layer list a target name. Each case
 * describes its layers compactly, Liste turns them into a TLayerliste, and the test compares every
 * resulting ZielName with the expected one, layer by layer and field by field. The cases cover
 * clashes between layers, reserved names, letter case, dots, prefixes and 100-character cuts. A
 * separate test checks KuerzeZielName and PunkteErsetzen directly.
 */
#include "commands/topology/intersection/VergibZielnamen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

// Linie and Punkt become the IstLinie and IstPunkt flags of the layer; Flaeche sets neither flag.
enum class Art { Flaeche, Linie, Punkt };

struct Layer {
    Art art = Art::Flaeche;
    std::string praefix;
    std::vector<std::string> felder;
};

struct NamensFall {
    const char* name;
    std::vector<Layer> layer;
    // The outer index follows layer and the inner index follows that layer's felder.
    std::vector<std::vector<std::string>> erwartet; // per layer, per field
};

// Gives gtest a readable name to print for a failing parameter.
void PrintTo(const NamensFall& f, std::ostream* os) {
    *os << f.name;
}

// Only Praefix, the two kind flags and each field's Name are filled in; ZielName is left for
// VergibZielnamen to set.
TLayerliste Liste(const std::vector<Layer>& layer) {
    TLayerliste r(layer.size());
    for (std::size_t i = 0; i < layer.size(); ++i) {
        r[i].Praefix = layer[i].praefix;
        r[i].IstLinie = layer[i].art == Art::Linie;
        r[i].IstPunkt = layer[i].art == Art::Punkt;
        for (const std::string& f : layer[i].felder) {
            TAusgangsFeld feld;
            feld.Name = f;
            r[i].Felder.push_back(feld);
        }
    }
    return r;
}

// Both strings are 105 characters long and agree in their first 100, so cutting them to 100 makes
// them equal.
const std::string k105a = std::string(100, 'x') + "aaaaa";
const std::string k105b = std::string(100, 'x') + "bbbbb";

// For example, in FallbackCountsOnWhenTaken the first layer already uses B_AREA and B1_AREA, so
// the second layer's AREA goes past both to B2_AREA; in the last case the second name becomes "A_"
// plus 98 x, which is again 100 characters.
const NamensFall kFaelle[] = {
    {"SameNameInThreeLayers",
     {{Art::Flaeche, "", {"NAME"}}, {Art::Flaeche, "", {"NAME"}}, {Art::Flaeche, "", {"NAME"}}},
     {{"NAME"}, {"B_NAME"}, {"C_NAME"}}},
    {"ReservedNameTakesTheLayerLetter",
     {{Art::Flaeche, "", {"AREA"}}, {Art::Flaeche, "", {"AREA"}}},
     {{"A_AREA"}, {"B_AREA"}}},
    {"FallbackCountsOnWhenTaken",
     {{Art::Flaeche, "", {"AREA", "B_AREA", "B1_AREA"}}, {Art::Flaeche, "", {"AREA"}}},
     {{"A_AREA", "B_AREA", "B1_AREA"}, {"B2_AREA"}}},
    {"ReservedNamesIgnoreLetterCase",
     {{Art::Flaeche, "", {"area", "Geometry", "error_code"}}},
     {{"A_area", "A_Geometry", "A_error_code"}}},
    {"LineClassNamesAreReservedToo",
     {{Art::Linie, "", {"length", "l_id", "ID"}}},
     {{"A_length", "A_l_id", "A_ID"}}},
    {"NamesOfTwoLayersCollideWithoutCase",
     {{Art::Flaeche, "", {"NAME"}}, {Art::Punkt, "", {"name"}}},
     {{"NAME"}, {"B_name"}}},
    {"DotsReplacedInFirstChoiceAndFallback",
     {{Art::Flaeche, "X", {"Name.Teil"}}, {Art::Flaeche, "X", {"Name.Teil"}}},
     {{"XName_Teil"}, {"B_Name_Teil"}}},
    {"EarlierFieldOfTheSameLayer", {{Art::Linie, "", {"a.b", "a_b"}}}, {{"a_b", "A_a_b"}}},
    {"LeftAndRightFormsOfAnAreaField",
     {{Art::Flaeche, "", {"X"}}, {Art::Linie, "", {"L_X", "r_x"}}},
     {{"X"}, {"B_L_X", "B_r_x"}}},
    {"AreaFieldWhoseLeftFormIsTaken",
     {{Art::Linie, "", {"L_Y"}}, {Art::Flaeche, "", {"Y"}}},
     {{"L_Y"}, {"B_Y"}}},
    {"PrefixedNameIsCheckedAsWell",
     {{Art::Flaeche, "ARE", {"A"}}, {Art::Flaeche, "", {"Area"}}},
     {{"A_A"}, {"B_Area"}}},
    {"HundredCharacterCutClashes",
     {{Art::Punkt, "", {k105a, k105b}}},
     {{std::string(100, 'x'), "A_" + std::string(98, 'x')}}},
};

class Zielnamen : public ::testing::TestWithParam<NamensFall> {};

TEST_P(Zielnamen, EveryNameIsUniqueInBothClasses) {
    const NamensFall& fall = GetParam();
    TLayerliste liste = Liste(fall.layer);
    VergibZielnamen(liste);
    for (std::size_t i = 0; i < liste.size(); ++i) {
        // ASSERT ends the test on a count mismatch before erwartet could be indexed past its end.
        ASSERT_EQ(liste[i].Felder.size(), fall.erwartet[i].size());
        for (std::size_t k = 0; k < liste[i].Felder.size(); ++k)
            EXPECT_EQ(liste[i].Felder[k].ZielName, fall.erwartet[i][k])
                << "layer " << i + 1 << " field " << k + 1;
    }
}

// Each case's name becomes its test name, so the names must be unique and consist only of letters.
INSTANTIATE_TEST_SUITE_P(Faelle, Zielnamen, ::testing::ValuesIn(kFaelle),
                         [](const ::testing::TestParamInfo<NamensFall>& i) {
                             return std::string(i.param.name);
                         });

TEST(ZielnamenKuerzung, CutsCharactersNotBytes) {
    std::string umlaute;
    // 101 two-byte characters make 202 bytes; cutting to 100 characters leaves exactly 200 bytes,
    // with no character split.
    for (int i = 0; i < 101; ++i) umlaute += "\xC3\xA4"; // ä
    const std::string kurz = KuerzeZielName(umlaute);
    EXPECT_EQ(kurz.size(), 200u);
    EXPECT_EQ(KuerzeZielName("abc"), "abc");
    EXPECT_EQ(PunkteErsetzen("a.b.c"), "a_b_c");
}

} // namespace
} // namespace qz
