#pragma once
// TfrmSelectFeature, the layer dialog of build lines: a connection (or "Queries") and one of
// its line or area classes, the snap tolerance, and whether and how the lines are copied.
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/ComPtr.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

namespace qz {

class TfrmSelectFeature : public vcl::TForm {
public:
    TfrmSelectFeature();

    vcl::TLabel lbConnection{*this, "lbConnection"};
    vcl::TComboBox cbConnection{*this, "cbConnection"};
    vcl::TLabel lbFeature{*this, "lbFeature"};
    vcl::TComboBox cbFeature{*this, "cbFeature"};
    vcl::TLabel lbToleranz{*this, "lbToleranz"};
    TEditVant edToleranz{*this, "edToleranz"};
    vcl::TCheckBox cbDuplizieren{*this, "cbDuplizieren"};
    vcl::TLabel lbAnzahl{*this, "lbAnzahl"};
    TEditVant edAnzahl{*this, "edAnzahl"};
    vcl::TLabel lbOffset{*this, "lbOffset"};
    TEditVant edOffset{*this, "edOffset"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton btAbbruch{*this, "btAbbruch"};

    ole::ComPtr<gmapi::DGMApplication> GeoMedia;

    std::string Connection() const { return cbConnection.Text(); }
    void SetConnection(const std::string& v) { cbConnection.SetText(v); }
    std::string Feature() const { return cbFeature.Text(); }
    void SetFeature(const std::string& v) { cbFeature.SetText(v); }
    // The texts read by the process's format settings; a text that gives no finite number raises.
    double Toleranz() const;
    void SetToleranz(double v);
    bool Duplizieren() const { return cbDuplizieren.Checked(); }
    void SetDuplizieren(bool v);
    int32_t Anzahl() const;
    void SetAnzahl(int32_t v);
    double Offset() const;
    void SetOffset(double v);

    void FormActivate();
    void RefillFeatures();
    void UpdateOK();
    void cbDuplizierenClick();
};

// A number of a form's edit: read by the process's format settings; NaN, infinity or a text
// that is none raises EConvertError naming the text (NaN or infinity would switch snapping
// off or merge everything).
double EndlicheZahl(const std::string& text);

} // namespace qz
