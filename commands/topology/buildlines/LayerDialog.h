#pragma once
// TLayerDialog, what the layer dialogs of build lines and reduce points share: a connection
// (or "Queries"), one of its classes of the kinds the dialog offers, the snap tolerance, and
// the OK button that waits for both names.
#include "commands/support/GMUtilities.h"
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <cstdint>
#include <string>

namespace qz {

class TLayerDialog : public vcl::TForm {
public:
    vcl::TLabel lbConnection{*this, "lbConnection"};
    vcl::TComboBox cbConnection{*this, "cbConnection"};
    vcl::TLabel lbFeature{*this, "lbFeature"};
    vcl::TComboBox cbFeature{*this, "cbFeature"};
    vcl::TLabel lbToleranz{*this, "lbToleranz"};
    TEditVant edToleranz{*this, "edToleranz"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton btAbbruch{*this, "btAbbruch"};

    ole::ComPtr<gmapi::DGMApplication> GeoMedia;

    std::string Connection() const { return cbConnection.Text(); }
    void SetConnection(const std::string& v) { cbConnection.SetText(v); }
    std::string Feature() const { return cbFeature.Text(); }
    void SetFeature(const std::string& v) { cbFeature.SetText(v); }
    // Raises for a text that gives no finite number (EndlicheZahl).
    double Toleranz() const;
    void SetToleranz(double v);

    void FormActivate();
    void RefillFeatures();
    void UpdateOK();

protected:
    // Name and caption of the form; Arten: the geometry-type set of the class list.
    TLayerDialog(const std::string& Name, const std::string& Titel, TGeometrieTypSet Arten);

private:
    TGeometrieTypSet FArten;
};

// A number of a form's edit: read by the process's format settings; NaN, infinity or a text
// that is none raises EConvertError naming the text (NaN or infinity would switch snapping
// off or merge everything).
double EndlicheZahl(const std::string& text);

} // namespace qz
