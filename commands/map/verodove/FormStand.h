#pragma once
// TfrmStand, "Stand der dargestellten Widmungsdaten": the rows of the metadata table "AZ"
// that tell how current the zoning plans and the cadastral map are, newest first. The form
// finds the table itself, trying the open connections in turn.
#include "platform/gmapi/Application.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/Grids.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

namespace qz {

class TfrmStand : public vcl::TForm {
public:
    TfrmStand();

    vcl::TGroupBox paWidmung{*this, "paWidmung"};
    vcl::TLabel lbWidmung{paWidmung, "lbWidmung"};
    // "Rechtskraft", "Typ", "Subtyp", "verordnet auf", "AZ".
    vcl::TStringGrid sgWidmung{paWidmung, "sgWidmung"};

    vcl::TGroupBox paDKM{*this, "paDKM"};
    vcl::TLabel lbDKM{paDKM, "lbDKM"};
    // "Stichtag", "Typ", "Subtyp", "AZ".
    vcl::TStringGrid sgDKM{paDKM, "sgDKM"};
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
    bool ZeigeStand(vcl::TStringGrid& grid, bool widmung);
};

} // namespace qz
