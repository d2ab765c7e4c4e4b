#pragma once
// TfrmGMStyle, the dialog "Style": colour, line weight and fill pattern of the parcel
// search's highlight. The properties change only when the user confirms with OK.
#include "commands/support/ColorButton.h"
#include "dialogs/EditVant.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <cstdint>

namespace qz {

class TfrmGMStyle : public vcl::TForm {
public:
    TfrmGMStyle();

    vcl::TLabel lbColor{*this, "lbColor"};
    TColorButton cbColor{*this, "cbColor"};
    vcl::TLabel lbWeight{*this, "lbWeight"};
    TEditVant edWeight{*this, "edWeight"};
    vcl::TLabel lbPattern{*this, "lbPattern"};
    TEditVant edPattern{*this, "edPattern"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton btCancel{*this, "btCancel"};

    vcl::TColor Color() const { return FColor; }
    void SetColor(vcl::TColor c) { FColor = c; }
    double Weight() const { return FWeight; }
    void SetWeight(double w) { FWeight = w; }
    int16_t Pattern() const { return FPattern; }
    void SetPattern(int16_t p) { FPattern = p; }

    void FormCreate();
    void FormShow();
    void btOKClick();

private:
    // The controls into the properties in this order; a failing conversion keeps what was
    // taken before it.
    void UebernehmeWerte();

    vcl::TColor FColor = vcl::clRed;
    double FWeight = 0;
    int16_t FPattern = 0;
};

} // namespace qz
