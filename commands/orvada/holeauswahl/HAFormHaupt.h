#pragma once
// TfrmHAHaupt: the dialog "wähle Tabelle/Verknüpfungsfeld" of the get-selection command. Page
// "SelectSet" pairs a GeoMedia recordset and its link field with a table and field of the
// temporal product; page "Query" a feature class (or query) and field with a table and field
// of the temporal product, for queries filed under "Queries". The choices are kept in nine
// values under HKEY_CURRENT_USER and offered again on the next run.
#include "dialogs/EditVant.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Application.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "platform/vcl/controls/ComCtrls.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <memory>
#include <string>

namespace qz {

namespace registry {
class TRegistry;
}

// The key of the dialog's settings below HKEY_CURRENT_USER.
inline constexpr const char* kHoleAuswahlKey = "\\SOFTWARE\\Brendholt\\Orvada\\DiversesHoleAuswahl";

class TfrmHAHaupt : public vcl::TForm {
public:
    TfrmHAHaupt();
    ~TfrmHAHaupt() override;

    // Set by the command before ShowModal.
    ole::ComPtr<gmapi::DGMApplication> GeoMedia;
    ole::ComPtr<IDispatch> ActiveWindow;
    ole::ComPtr<orvadaapi::IOV_HoleAuswahl> OV_HoleAuswahl;

    // The recordset chosen on page "SelectSet".
    ole::ComPtr<gdo::GRecordset> GRecordSet;

    vcl::TPageControl pgSelectTable{*this, "pgSelectTable"};
    vcl::TTabSheet tsSelectSet{pgSelectTable, "tsSelectSet"};
    vcl::TTabSheet tsQuery{pgSelectTable, "tsQuery"};
    vcl::TComboBox cbTableGM{tsSelectSet, "cbTableGM"};
    vcl::TComboBox cbFieldGM{tsSelectSet, "cbFieldGM"};
    vcl::TComboBox cbTableOV{tsSelectSet, "cbTableOV"};
    vcl::TComboBox cbFieldOV{tsSelectSet, "cbFieldOV"};
    vcl::TComboBox cbConnection{tsQuery, "cbConnection"};
    vcl::TComboBox cbFeatureClass{tsQuery, "cbFeatureClass"};
    vcl::TComboBox cbField{tsQuery, "cbField"};
    vcl::TComboBox cbTableOV_Q{tsQuery, "cbTableOV_Q"};
    vcl::TComboBox cbFieldOV_Q{tsQuery, "cbFieldOV_Q"};
    vcl::TCheckBox cbEinzeln{tsQuery, "cbEinzeln"};
    TEditVant edQueryName{tsQuery, "edQueryName"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton btAbbrechen{*this, "btAbbrechen"};

    void FormShow();
    void FormDestroy();
    void cbTableGMChange();
    void cbFieldGMChange();
    void cbTableOVChange();
    void cbFieldOVChange();
    void cbTableOV_QChange();
    void cbFieldOV_QChange();
    void cbConnectionChange();
    void cbFeatureClassChange();
    void cbFieldChange();
    void cbEinzelnClick();
    void edQueryNameExit();
    void btOKClick();
    void CheckOK();

    // A setting of the dialog, empty when it is not there.
    std::string ReadSetting(const std::string& name);
    void SaveSettings();

private:
    std::string WindowType() const;
    void FillOVFields(vcl::TComboBox& table, vcl::TComboBox& field, const char* tableSetting,
                      const char* fieldSetting);
    std::unique_ptr<registry::TRegistry> FReg;
};

} // namespace qz
