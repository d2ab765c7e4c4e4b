// The input-layer list that build lines and reduce points share: an entry is known by its
// "connection.class" text, an edit never makes two entries alike, and after every change the
// selection is gone and the delete and edit buttons with it.
#include "commands/topology/buildlines/LayerListe.h"
#include "platform/vcl/forms/Forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

struct Layer {
    std::string Connection, FeatureClass;
    double Toleranz = 0.01;
};

class ListForm : public vcl::TForm {
public:
    ListForm() : vcl::TForm("frmListe") {}
    vcl::TListBox lbAusgang{*this, "lbAusgang"};
    vcl::TButton btLoeschen{*this, "btLoeschen"};
    vcl::TButton btBearbeiten{*this, "btBearbeiten"};
    std::vector<Layer> tab;
    TLayerListe<Layer> liste{lbAusgang, btLoeschen, btBearbeiten, tab};
};

// One step of the user: "new C F T" and "edit I C F T" answer the dialog with OK and that
// entry (I: the item selected first), "cancel-new" and "cancel-edit I" close it cancelled,
// "delete I" removes item I.
struct Step {
    const char* action;
    int item = -1;
    Layer answer{};
};

struct ListCase {
    const char* name;
    std::vector<Step> steps;
    // The list afterwards, each item with its entry's tolerance: "C.F@T".
    std::vector<std::string> expected;
    // What the dialog was preset with, in order ("C.F@T").
    std::vector<std::string> presets;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Show(const Layer& l) {
    return l.Connection + "." + l.FeatureClass + "@" + std::to_string(l.Toleranz).substr(0, 4);
}

class LayerListeTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(LayerListeTest, KeepsListAndEntriesAlikeAndClearsTheSelection) {
    const ListCase& c = GetParam();
    auto form = vcl::CreateForm<ListForm>();
    std::vector<std::string> presets;
    for (const Step& s : c.steps) {
        const std::string action = s.action;
        const bool ok = action.rfind("cancel", 0) != 0;
        const auto dialog = [&](const Layer& preset) -> std::optional<Layer> {
            presets.push_back(Show(preset));
            return ok ? std::optional<Layer>(s.answer) : std::nullopt;
        };
        if (s.item >= 0) {
            form->lbAusgang.SetItemIndex(s.item);
            form->liste.AuswahlFolgen();
            EXPECT_TRUE(form->btLoeschen.Enabled() && form->btBearbeiten.Enabled()) << action;
        }
        if (action == "new" || action == "cancel-new")
            form->liste.Neu({"", "", 0.01}, dialog);
        else if (action == "edit" || action == "cancel-edit")
            form->liste.Bearbeiten(dialog);
        else
            form->liste.Loeschen();
        EXPECT_EQ(form->lbAusgang.ItemIndex(), -1) << action;
        EXPECT_FALSE(form->btLoeschen.Enabled() || form->btBearbeiten.Enabled()) << action;
    }
    std::vector<std::string> shown;
    ASSERT_EQ(form->lbAusgang.Items.Count(), form->tab.size());
    for (std::size_t i = 0; i < form->tab.size(); ++i) {
        EXPECT_EQ(form->lbAusgang.Items[i], form->tab[i].Connection + "." + form->tab[i].FeatureClass);
        shown.push_back(Show(form->tab[i]));
    }
    EXPECT_EQ(shown, c.expected);
    EXPECT_EQ(presets, c.presets);
}

const Layer kFlaechen{"Q", "flaechen", 0.5}, kWege{"Q", "wege", 0.25};

INSTANTIATE_TEST_SUITE_P(
    TopologyForms, LayerListeTest,
    ::testing::Values(
        ListCase{"SameTextTwiceKeptOnce",
                 {{"new", -1, kFlaechen}, {"new", -1, {"Q", "flaechen", 2.0}}},
                 {"Q.flaechen@0.50"},
                 {".@0.01", ".@0.01"}},
        ListCase{"EditIntoAnotherEntrysTextChangesNeither",
                 {{"new", -1, kFlaechen}, {"new", -1, kWege}, {"edit", 1, {"Q", "flaechen", 3.0}}},
                 {"Q.flaechen@0.50", "Q.wege@0.25"},
                 {".@0.01", ".@0.01", "Q.wege@0.25"}},
        ListCase{"EditKeepingItsTextTakesTheNewValues",
                 {{"new", -1, kFlaechen}, {"new", -1, kWege}, {"edit", 0, {"Q", "flaechen", 3.0}}},
                 {"Q.flaechen@3.00", "Q.wege@0.25"},
                 {".@0.01", ".@0.01", "Q.flaechen@0.50"}},
        ListCase{"EditToANewTextReplacesInPlace",
                 {{"new", -1, kFlaechen}, {"new", -1, kWege}, {"edit", 0, {"R", "punkte", 1.0}}},
                 {"R.punkte@1.00", "Q.wege@0.25"},
                 {".@0.01", ".@0.01", "Q.flaechen@0.50"}},
        ListCase{"CancelledDialogsChangeNothing",
                 {{"new", -1, kFlaechen}, {"cancel-new", -1, kWege}, {"cancel-edit", 0, kWege}},
                 {"Q.flaechen@0.50"},
                 {".@0.01", ".@0.01", "Q.flaechen@0.50"}},
        ListCase{"DeleteTakesTheSelectedItemAndItsEntry",
                 {{"new", -1, kFlaechen}, {"new", -1, kWege}, {"delete", 0}},
                 {"Q.wege@0.25"},
                 {".@0.01", ".@0.01"}},
        ListCase{"EditOrDeleteWithoutSelectionDoNothing",
                 {{"new", -1, kFlaechen}, {"edit", -1, kWege}, {"delete", -1}},
                 {"Q.flaechen@0.50"},
                 {".@0.01"}}),
    [](const auto& fall) { return std::string(fall.param.name); });

} // namespace
} // namespace qz
