#pragma once
// TfrmSelectFeature, the layer dialog of build lines: a connection (or "Queries") and one of
// its line or area classes, the snap tolerance, and whether and how the lines are copied.
#include "commands/topology/buildlines/LayerDialog.h"

#include <cstdint>

namespace qz {

class TfrmSelectFeature : public TLayerDialog {
public:
    TfrmSelectFeature();

    vcl::TCheckBox cbDuplizieren{*this, "cbDuplizieren"};
    vcl::TLabel lbAnzahl{*this, "lbAnzahl"};
    TEditVant edAnzahl{*this, "edAnzahl"};
    vcl::TLabel lbOffset{*this, "lbOffset"};
    TEditVant edOffset{*this, "edOffset"};

    // The texts read by the process's format settings; a text that gives no finite number raises.
    bool Duplizieren() const { return cbDuplizieren.Checked(); }
    void SetDuplizieren(bool v);
    int32_t Anzahl() const;
    void SetAnzahl(int32_t v);
    double Offset() const;
    void SetOffset(double v);

    void cbDuplizierenClick();
};

} // namespace qz
