#pragma once
// TfrmOAHaupt: the dialog "Objekt-Analyse". The user picks the objects to check (a feature
// class or query and its field holding the object ID) and the check's parameters (a
// data-server connection, one of its analysis pools and protocols, the options and the key
// date), and starts the outside object analysis: in the database itself when the objects lie
// in that connection, else object by object with GeoMedia's progress bar.
#include "dialogs/EditVant.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Application.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <string>
#include <vector>

namespace qz {

// The statements that read the pools and protocols of the temporal product.
inline constexpr const char* kPoolSQL = "SELECT ID, BESCHREIBUNG, OBJEKTTYP from ORVADA_POOL";
inline constexpr const char* kProtokollSQL = "SELECT ID, NAME from ORVADA_PROT order by ID";

class TfrmOAHaupt : public vcl::TForm {
public:
    // Creating the form creates the outside object analysis (FormCreate): it fails, naming
    // the component, when that is not installed.
    TfrmOAHaupt();

    ole::ComPtr<gmapi::DGMApplication> GeoMedia;

    vcl::TLabel Label7{*this, "Label7"};
    vcl::TComboBox cbConnection{*this, "cbConnection"};
    vcl::TComboBox cbFeature{*this, "cbFeature"};
    vcl::TComboBox cbField{*this, "cbField"};
    vcl::TLabel Label8{*this, "Label8"};
    vcl::TComboBox cbOracleCon{*this, "cbOracleCon"};
    vcl::TComboBox cbPool{*this, "cbPool"};
    vcl::TComboBox cbProtokoll{*this, "cbProtokoll"};
    vcl::TButton btNeu{*this, "btNeu"};
    vcl::TCheckBox cbLoeschen{*this, "cbLoeschen"};
    vcl::TCheckBox cbFehlende{*this, "cbFehlende"};
    vcl::TCheckBox cbDoppelt{*this, "cbDoppelt"};
    TEditVant edStichtag{*this, "edStichtag"};
    vcl::TButton btStart{*this, "btStart"};
    vcl::TButton BitBtn2{*this, "BitBtn2"};

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void cbConnectionChange();
    void cbFeatureChange();
    void cbOracleConChange();
    void CheckStart();
    void edStichtagExit();
    void btNeuClick();
    void btStartClick();

    // Pool IDs (as text) and object types, one per cbPool item.
    std::vector<std::string> FPoolID, FPoolTyp;
    ole::ComPtr<orvadaapi::IOV_ObjektAnalyse> FObjektAnalyse;

private:
    bool QueriesChosen() const;
    // The connection's credentials to the outside component.
    void HandOverConnection(IDispatch* connection);
    void AnalyseInDatabase(LONG poolId, LONG protId, VARIANT_BOOL fehlende, VARIANT_BOOL doppelt,
                           const std::string& poolTyp, LONG& n);
    void AnalyseObjectByObject(LONG poolId, LONG protId, VARIANT_BOOL fehlende, VARIANT_BOOL doppelt,
                               const std::string& poolTyp, LONG& n);
};

} // namespace qz
