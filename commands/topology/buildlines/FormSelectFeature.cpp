/*
 * Adds the copy options to the shared layer dialog. The check box enables or disables the count
 * and offset edits, the setters write the values as text, and the getters parse that text back.
 */
#include "commands/topology/buildlines/FormSelectFeature.h"

#include "platform/rtl/Numbers.h"

#include <string>

namespace qz {

// Line, area and any-kind classes.
TfrmSelectFeature::TfrmSelectFeature() : TLayerDialog("frmSelectFeature", "frmSelectFeature", 0x000E) {
    cbDuplizieren.Caption = "Linien vervielfachen";
    lbAnzahl.Caption = "Anzahl";
    edAnzahl.Kind = TEditKind::edkInteger;
    edAnzahl.SetText("1");
    lbOffset.Caption = "Beginn verkürzen um:";
    edOffset.Kind = TEditKind::edkDefault;
    edOffset.SetText("0");
    // Both edits start off, matching the unchecked box.
    edAnzahl.SetEnabled(false);
    edOffset.SetEnabled(false);

    cbDuplizieren.OnClick = [this](vcl::TComponent&) { cbDuplizierenClick(); };
}

void TfrmSelectFeature::SetDuplizieren(bool v) {
    cbDuplizieren.SetChecked(v);
    // Called directly so that the two edits follow a preset value as they would follow a click.
    cbDuplizierenClick();
}
int32_t TfrmSelectFeature::Anzahl() const {
    return rtl::StrToInt(edAnzahl.Text());
}
void TfrmSelectFeature::SetAnzahl(int32_t v) {
    edAnzahl.SetText(std::to_string(v));
}
double TfrmSelectFeature::Offset() const {
    // Parsed through EndlicheZahl, so NaN, infinity or a non-number raises instead of reaching the
    // run.
    return EndlicheZahl(edOffset.Text());
}
void TfrmSelectFeature::SetOffset(double v) {
    edOffset.SetText(rtl::FloatToStr(v));
}

void TfrmSelectFeature::cbDuplizierenClick() {
    edAnzahl.SetEnabled(cbDuplizieren.Checked());
    edOffset.SetEnabled(cbDuplizieren.Checked());
}

} // namespace qz
