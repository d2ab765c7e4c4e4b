#pragma once
// TfrmSelect, the input layer dialog of the intersection: one entry of the layer list
// (connection or "Queries", feature class or query, carried fields, tolerance, prefix,
// hole cleaning), edited modally. The caller sets the published values, shows the
// dialog and reads them back after it closed with OK.
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/ComPtr.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>
#include <vector>

namespace qz {

class TfrmSelect : public vcl::TForm {
public:
    TfrmSelect();

    // Published: set before ShowModal, read after it.
    ole::ComPtr<gmapi::DGMApplication> GeoMedia;
    std::string Connection;
    std::string FeatureClass;
    std::string Praefix;
    double Toleranz = 0.01;
    bool Bereinigen = false;
    bool FlagNeu = true;
    std::vector<std::string> FieldList; // the checked fields

    vcl::TLabel lbConnection{*this, "lbConnection"};
    vcl::TComboBox cbConnection{*this, "cbConnection"};
    vcl::TLabel lbFeatureClass{*this, "lbFeatureClass"};
    vcl::TComboBox cbFeatureClass{*this, "cbFeatureClass"};
    vcl::TLabel lbField{*this, "lbField"};
    vcl::TCheckListBox clbField{*this, "clbField"};
    vcl::TButton btAlle{*this, "btAlle"};
    vcl::TButton btKeines{*this, "btKeines"};
    vcl::TLabel lbToleranz{*this, "lbToleranz"};
    TEditVant edToleranz{*this, "edToleranz"};
    vcl::TLabel lbPraefix{*this, "lbPraefix"};
    TEditVant edPraefix{*this, "edPraefix"};
    vcl::TCheckBox cbBereinigen{*this, "cbBereinigen"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton btAbbruch{*this, "btAbbruch"};

    void FormShow();
    void FormDeactivate();
    void cbConnectionChange();
    void cbFeatureClassChange();
    void clbFieldClickCheck(int Index);
    void btAlleClick();
    void btKeinesClick();
    void PruefeEingaben();

private:
    void NimmInListe(const std::string& Name, bool Drin);

    int FKeyIndex = -1;
    bool FRestoreConnection = false;
    bool FRestoreFields = false;
};

} // namespace qz
