#pragma once
// TfrmSelectFeatureRP, the layer dialog of reduce points: a connection (or "Queries"), one of
// its classes of any kind whose points are to stay fixed, and the snap tolerance.
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/ComPtr.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

namespace qz {

class TfrmSelectFeatureRP : public vcl::TForm {
public:
    TfrmSelectFeatureRP();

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
};

} // namespace qz
