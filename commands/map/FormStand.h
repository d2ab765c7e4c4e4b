#pragma once
// TfrmStand, "Stand der dargestellten Widmungsdaten": the rows of the metadata table "AZ"
// that tell how current the zoning plans and the cadastral map are, newest first. The form
// finds the table itself, trying the open connections in turn.
#include "commands/map/FormVEROdove.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/ComPtr.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace qz {

class TfrmStand : public vcl::TForm {
public:
    TfrmStand();

    vcl::TLabel lbWidmung{*this, "lbWidmung"};
    // sgWidmung: "Rechtskraft", "Typ", "Subtyp", "verordnet auf", "AZ".
    TZellenZeilen sgWidmung{5};
    vcl::TLabel lbDKM{*this, "lbDKM"};
    // sgDKM: "Stichtag", "Typ", "Subtyp", "AZ".
    TZellenZeilen sgDKM{4};
    vcl::TComboBox cbConnection{*this, "cbConnection"};
    vcl::TComboBox cbAZ{*this, "cbAZ"};
    vcl::TButton btClose{*this, "btClose"};

    ole::ComPtr<gmapi::DGMApplication> FGeoMedia;
    bool FDatenGefunden = false;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void cbConnectionChange();
    void cbConnection1Change();
    void cbAZChange();

private:
    void FuelleAZ(bool automatisch);
    bool ZeigeWidmungsStand();
    bool ZeigeDKMStand();
    bool ZeigeStand(TZellenZeilen& grid, bool widmung);
};

} // namespace qz
