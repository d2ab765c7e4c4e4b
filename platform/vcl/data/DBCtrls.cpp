/*
 * Maps a navigator button, by name or by value, onto the dataset's own calls for moving,
 * inserting, editing, posting, cancelling, refreshing and deleting.
 */
#include "platform/vcl/data/DBCtrls.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/vcl/forms/Dialogs.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qz::vcl {

namespace {
// Button names as the user addresses them, each with its button.
constexpr std::array<std::pair<std::string_view, TNavigateBtn>, 10> kButtons{{
    {"nbFirst", TNavigateBtn::nbFirst},
    {"nbPrior", TNavigateBtn::nbPrior},
    {"nbNext", TNavigateBtn::nbNext},
    {"nbLast", TNavigateBtn::nbLast},
    {"nbInsert", TNavigateBtn::nbInsert},
    {"nbDelete", TNavigateBtn::nbDelete},
    {"nbEdit", TNavigateBtn::nbEdit},
    {"nbPost", TNavigateBtn::nbPost},
    {"nbCancel", TNavigateBtn::nbCancel},
    {"nbRefresh", TNavigateBtn::nbRefresh},
}};
} // namespace

void TDBNavigator::BtnClick(TNavigateBtn button) {
    dac::DataSet* ds = DataSet();
    // Without a dataset, or with a closed one, every button does nothing.
    if (!ds || !ds->Active()) return;
    switch (button) {
    case TNavigateBtn::nbFirst: ds->First(); break;
    case TNavigateBtn::nbPrior: ds->Prior(); break;
    case TNavigateBtn::nbNext: ds->Next(); break;
    case TNavigateBtn::nbLast: ds->Last(); break;
    case TNavigateBtn::nbInsert: ds->Insert(); break;
    case TNavigateBtn::nbEdit: ds->Edit(); break;
    case TNavigateBtn::nbPost: ds->Post(); break;
    case TNavigateBtn::nbCancel: ds->Cancel(); break;
    case TNavigateBtn::nbRefresh:
        ds->Refresh();
        // Refresh re-reads the data, so the data source tells its linked controls to start over.
        if (DataSource()) DataSource()->ActiveChanged();
        break;
    case TNavigateBtn::nbDelete:
        // An empty dataset is skipped. The user is asked first only when ConfirmDelete is set, and
        // any answer but OK keeps the record.
        if (ds->IsEmpty()) break;
        if (!ConfirmDelete || MessageDlg("Delete record?", TMsgDlgType::mtConfirmation,
                                         {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk)
            ds->Delete();
        break;
    }
}

void TDBNavigator::UserClick(std::string_view button) {
    for (const auto& [name, value] : kButtons) {
        // Names are compared with rtl::SameText; a known button that is not in VisibleButtons is
        // refused.
        if (!rtl::SameText(name, button)) continue;
        if (std::find(VisibleButtons.begin(), VisibleButtons.end(), value) == VisibleButtons.end())
            Refuse(std::string(name) + " (not shown)");
        BtnClick(value);
        return;
    }
    // A name that matches no button is refused.
    Refuse("button '" + std::string(button) + "'");
}

} // namespace qz::vcl
