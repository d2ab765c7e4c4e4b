#pragma once
// The data navigator: buttons that move through a dataset and edit it. Its buttons take
// no focus when clicked.
#include "platform/vcl/data/DB.h"

namespace qz::vcl {

enum class TNavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh
};

class TDBNavigator : public TWinControl, public TDataLink {
public:
    TDBNavigator(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {}
    bool ConfirmDelete = true;
    std::vector<TNavigateBtn> VisibleButtons{
        TNavigateBtn::nbFirst,  TNavigateBtn::nbPrior,  TNavigateBtn::nbNext, TNavigateBtn::nbLast,
        TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit, TNavigateBtn::nbPost,
        TNavigateBtn::nbCancel, TNavigateBtn::nbRefresh};
    void BtnClick(TNavigateBtn button); // as the click on that button does

protected:
    void UserClick(std::string_view button) override; // "nbFirst" ... "nbRefresh"
    bool TakesFocusOnClick() const override { return false; }
};

} // namespace qz::vcl
