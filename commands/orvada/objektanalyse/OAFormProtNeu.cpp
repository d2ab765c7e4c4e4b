/*
 * Builds the dialog asking for a new protocol's integer ID and its name. OK closes it with mrOk,
 * and Abbrechen closes it with mrCancel.
 */
#include "commands/orvada/objektanalyse/OAFormProtNeu.h"

namespace qz {

TfrmOAProtNeu::TfrmOAProtNeu() : vcl::TForm("frmOAProtNeu") {
    Caption = "neues Protokoll";
    Position = vcl::TPosition::poScreenCenter;
    edID.Kind = TEditKind::edkInteger;
    btOK.Caption = "OK";
    btOK.ModalResult = vcl::mrOk;
    btOK.Default = true;
    BitBtn2.Caption = "Abbrechen";
    BitBtn2.ModalResult = vcl::mrCancel;
    BitBtn2.Cancel = true;
}

} // namespace qz
