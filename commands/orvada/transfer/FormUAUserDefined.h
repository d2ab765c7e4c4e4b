#pragma once
// TfrmUAUserDefined: the dialog "wähle Verknüpfungsparameter", in which the user links a
// field of the host's selection to a feature class and key field of a data-server connection
// (user-defined link parameters), optionally naming the selection's OBJEKT and NUMMER
// fields. The choices are offered again the next time the same dialog is shown.
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <string>

namespace qz {

class TfrmUAUserDefined : public vcl::TForm {
public:
    TfrmUAUserDefined();

    ole::ComPtr<gmapi::DGMApplication> GeoMedia;
    ole::ComPtr<gdo::GRecordset> GRecordSet;

    vcl::TLabel Label1{*this, "Label1"};
    vcl::TLabel lbGMFieldName{*this, "lbGMFieldName"};
    vcl::TComboBox cbGMFieldName{*this, "cbGMFieldName"};
    vcl::TLabel lbGMObjectField{*this, "lbGMObjectField"};
    vcl::TComboBox cbGMObjectField{*this, "cbGMObjectField"};
    vcl::TLabel lbGMNummerField{*this, "lbGMNummerField"};
    vcl::TComboBox cbGMNummerField{*this, "cbGMNummerField"};
    vcl::TLabel Label3{*this, "Label3"};
    vcl::TLabel lbConnection{*this, "lbConnection"};
    vcl::TComboBox cbConnection{*this, "cbConnection"};
    vcl::TLabel lbFeatureName{*this, "lbFeatureName"};
    vcl::TComboBox cbFeatureName{*this, "cbFeatureName"};
    vcl::TLabel lbKeyField{*this, "lbKeyField"};
    vcl::TComboBox cbKeyField{*this, "cbKeyField"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton BitBtn2{*this, "BitBtn2"};

    // Handlers bound in the form.
    void FormShow();
    void FormDestroy();
    void cbConnectionChange();
    void cbFeatureNameChange();
    void cbGMFieldNameChange();
    void cbKeyFieldChange();
    void btOKClick();

private:
    void CheckOK();
    void ChooseKeyFieldLikeGMField();

    std::string FGMFieldNameAlt, FGMObjectFieldAlt, FGMNummerFieldAlt;
    std::string FConnectionAlt, FFeatureNameAlt, FKeyFieldAlt;
};

} // namespace qz
