/*
 * Tests for the intersection run's layer list. FuegeLayerHinzu adds an entry keyed by workspace
 * and feature class, cuts its prefix to five characters, and refuses a key already listed or a
 * twenty-first entry. BearbeiteLayer replaces an entry in place unless the new key belongs to
 * another entry. LoescheLayer removes an entry by index. Each of these reports a TListenErgebnis.
 * IstTabelleVorhanden matches output names against existing tables without regard to letter case.
 */
#include "commands/topology/intersection/Layerliste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz {
namespace {

// Only the class, prefix and fields vary, so every entry's key is "Kataster." followed by the
// class, and two inputs collide exactly when their classes match.
TLayerEingabe Eingabe(std::string fc, std::string praefix = "", std::vector<std::string> felder = {"NAME"}) {
    return {"Kataster", std::move(fc), std::move(praefix), 0.05, false, std::move(felder)};
}

TEST(Layerliste, AddKeepsOrderCutsThePrefixAndIgnoresAListedEntry) {
    TLayerliste liste;
    EXPECT_EQ(FuegeLayerHinzu(liste, Eingabe("Parzellen", "PARZELL", {"GNR", "KG.Name"})),
              TListenErgebnis::Uebernommen);
    EXPECT_EQ(FuegeLayerHinzu(liste, Eingabe("Widmung", "Ü\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C")),
              TListenErgebnis::Uebernommen);
    // The class is already listed, so the new prefix "X" is dropped and entry 0 keeps "PARZELL",
    // stored as "PARZE".
    EXPECT_EQ(FuegeLayerHinzu(liste, Eingabe("Parzellen", "X")), TListenErgebnis::SchonVorhanden);
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[0].Schluessel(), "Kataster.Parzellen");
    EXPECT_EQ(liste[0].Praefix, "PARZE");
    EXPECT_EQ(liste[1].Praefix, "Ü\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C") << "five characters, not five bytes";
    ASSERT_EQ(liste[0].Felder.size(), 2u);
    EXPECT_EQ(liste[0].Felder[1].Name, "KG.Name");
    // A newly added field starts with QuellIndex -1 and an empty ZielName, and its dotted name is
    // kept as given.
    EXPECT_EQ(liste[0].Felder[1].QuellIndex, -1);
    EXPECT_EQ(liste[0].Felder[1].ZielName, "");
    EXPECT_EQ(LiesLayer(liste[0]).FieldList, (std::vector<std::string>{"GNR", "KG.Name"}));
}

TEST(Layerliste, TheTwentyFirstLayerIsRefused) {
    TLayerliste liste;
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(FuegeLayerHinzu(liste, Eingabe("K" + std::to_string(i))), TListenErgebnis::Uebernommen);
    // At twenty entries the next new key is refused; deleting entry 0 below frees the room, so the
    // same K21 is then accepted.
    EXPECT_EQ(FuegeLayerHinzu(liste, Eingabe("K21")), TListenErgebnis::ZuViele);
    // A listed entry is still only a listed entry, full or not.
    EXPECT_EQ(FuegeLayerHinzu(liste, Eingabe("K3")), TListenErgebnis::SchonVorhanden);
    EXPECT_EQ(liste.size(), 20u);
    LoescheLayer(liste, 0);
    EXPECT_EQ(FuegeLayerHinzu(liste, Eingabe("K21")), TListenErgebnis::Uebernommen);
}

TEST(Layerliste, EditingIntoAnotherEntryChangesNothing) {
    TLayerliste liste;
    FuegeLayerHinzu(liste, Eingabe("A", "a", {"X"}));
    FuegeLayerHinzu(liste, Eingabe("B", "b", {"Y"}));
    // Entry 1 may not take class "A", which entry 0 holds, so its class and prefix stay as they
    // were.
    EXPECT_EQ(BearbeiteLayer(liste, 1, Eingabe("A", "z")), TListenErgebnis::SchonVorhanden);
    EXPECT_EQ(liste[1].FeatureClass, "B");
    EXPECT_EQ(liste[1].Praefix, "b");
    // The same entry under its own name is edited, its fields made anew.
    EXPECT_EQ(BearbeiteLayer(liste, 1, Eingabe("B", "neu", {"Y", "Z"})), TListenErgebnis::Uebernommen);
    EXPECT_EQ(liste[1].Praefix, "neu");
    EXPECT_EQ(liste[1].Felder.size(), 2u);
    LoescheLayer(liste, 0);
    // Index 5 is out of range after the first delete; the list stays at one entry, "B".
    LoescheLayer(liste, 5);
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0].FeatureClass, "B");
}

TEST(Layerliste, OutputNamesMeetTablesWithoutLetterCase) {
    const std::vector<std::string> tabellen{"Parzellen", "GAliasTable", "Straße"};
    EXPECT_TRUE(IstTabelleVorhanden(tabellen, "PARZELLEN"));
    EXPECT_TRUE(IstTabelleVorhanden(tabellen, "galiastable"));
    // The match also holds for a name with a non-ASCII letter when only the ASCII letters differ
    // in case.
    EXPECT_TRUE(IstTabelleVorhanden(tabellen, "STRAßE"));
    EXPECT_FALSE(IstTabelleVorhanden(tabellen, "Parzellen2"));
}

} // namespace
} // namespace qz
