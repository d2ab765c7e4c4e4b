/*
 * Keeps the highlight style in three properties and copies them between the controls and the
 * properties. Creation takes the constructor's control values, each show writes the properties
 * back into the controls, and after that only OK reads them again, so Cancel leaves the properties
 * unchanged.
 */
#include "commands/map/verodove/FormGMStyle.h"

#include "platform/rtl/Numbers.h"

#include <string>

namespace qz {

TfrmGMStyle::TfrmGMStyle() : vcl::TForm("frmGMStyle") {
    Caption = "Style";
    lbColor.Caption = "Farbe:";
    lbWeight.Caption = "Linienstärke:";
    edWeight.Kind = TEditKind::edkInteger;
    // FormCreate takes this text, so a new dialog's Weight is 50 until SetWeight or OK changes it.
    edWeight.SetText("50");
    lbPattern.Caption = "Füllmuster:";
    edPattern.Kind = TEditKind::edkInteger;
    edPattern.SetText("2");
    btOK.Caption = "OK";
    btOK.Default = true;
    btOK.ModalResult = vcl::mrOk;
    btCancel.Caption = "Abbrechen";
    btCancel.Cancel = true;
    btCancel.ModalResult = vcl::mrCancel;

    OnCreate = [this](vcl::TComponent&) { FormCreate(); };
    OnShow = [this](vcl::TComponent&) { FormShow(); };
    btOK.OnClick = [this](vcl::TComponent&) { btOKClick(); };
}

void TfrmGMStyle::UebernehmeWerte() {
    FColor = cbColor.Color();
    FWeight = rtl::StrToInt(edWeight.Text());
    FPattern = static_cast<int16_t>(rtl::StrToInt(edPattern.Text()));
}

void TfrmGMStyle::FormCreate() {
    UebernehmeWerte();
}

void TfrmGMStyle::FormShow() {
    cbColor.SetColor(FColor);
    // FWeight is a double and is cut to a whole number here, so a Weight of 2.7 is shown as "2".
    edWeight.SetText(std::to_string(static_cast<long long>(FWeight)));
    edPattern.SetText(std::to_string(FPattern));
}

void TfrmGMStyle::btOKClick() {
    UebernehmeWerte();
}

} // namespace qz
