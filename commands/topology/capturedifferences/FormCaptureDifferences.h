#pragma once
// TfrmCaptureDifferences: the form "Differenzen erfassen", in which the user chooses a
// source class (the difference data) and a target class, their key fields and special
// fields, the attribute pairs to carry over, the geometry kind and the options, and runs the
// difference engine. It stays open after a run, so that several runs can follow.
//
// The attribute pairs can be saved to and loaded from text files: one pair "source/target"
// a line, lines ended by CR LF, in the ANSI code page.
#include "commands/support/GMUtilities.h"
#include "commands/topology/capturedifferences/FormCaptureDifferencesAttribute.h"
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/ExtCtrls.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Dialogs.h"
#include "platform/vcl/forms/Forms.h"

#include <string>
#include <vector>

namespace qz {

// The pairs of a pair file. Refused with a message naming the file and the line, before
// anything is replaced: a file larger than 1 MiB, a line longer than 1024 bytes, a control
// character other than tab, CR and LF (a binary file), a line without "/". Empty lines are
// skipped.
std::vector<std::string> LiesAttributpaare(const std::string& Datei);
void SchreibeAttributpaare(const std::string& Datei, const std::vector<std::string>& Paare);
// The name a pair file is saved under: ".txt" appended when the name has no extension.
std::string PaarDateiName(const std::string& Datei);
// Source and target field of a pair: the text before the first "/", and after it up to a
// second "/" or the end.
std::string PaarQuelle(const std::string& Paar);
std::string PaarZiel(const std::string& Paar);

class TfrmCaptureDifferences : public vcl::TForm {
public:
    TfrmCaptureDifferences();

    ole::ComPtr<gmapi::DGMApplication> GeoMedia;

    vcl::TLabel lbQuelle{*this, "lbQuelle"};
    vcl::TLabel lbConnectionQ{*this, "lbConnectionQ"};
    vcl::TComboBox cbConnectionQ{*this, "cbConnectionQ"};
    vcl::TLabel lbFeatureClassQ{*this, "lbFeatureClassQ"};
    vcl::TComboBox cbFeatureClassQ{*this, "cbFeatureClassQ"};
    vcl::TLabel lbKeyQ{*this, "lbKeyQ"};
    vcl::TComboBox cbKeyQ{*this, "cbKeyQ"};
    vcl::TLabel lbOrvadaQ{*this, "lbOrvadaQ"};
    vcl::TComboBox cbOrvadaQ{*this, "cbOrvadaQ"};
    vcl::TLabel lbZiel{*this, "lbZiel"};
    vcl::TLabel lbConnectionZ{*this, "lbConnectionZ"};
    vcl::TComboBox cbConnectionZ{*this, "cbConnectionZ"};
    vcl::TLabel lbFeatureClassZ{*this, "lbFeatureClassZ"};
    vcl::TComboBox cbFeatureClassZ{*this, "cbFeatureClassZ"};
    vcl::TLabel lbKeyZ{*this, "lbKeyZ"};
    vcl::TComboBox cbKeyZ{*this, "cbKeyZ"};
    vcl::TLabel lbOrvadaZ{*this, "lbOrvadaZ"};
    vcl::TComboBox cbOrvadaZ{*this, "cbOrvadaZ"};
    vcl::TLabel lbAttributpaare{*this, "lbAttributpaare"};
    vcl::TListBox lbAttribute{*this, "lbAttribute"};
    vcl::TButton btWeg{*this, "btWeg"};
    vcl::TButton btBearbeiten{*this, "btBearbeiten"};
    vcl::TButton btHinzu{*this, "btHinzu"};
    vcl::TButton btSpeichern{*this, "btSpeichern"};
    vcl::TButton btLaden{*this, "btLaden"};
    vcl::TCheckBox cbDelete{*this, "cbDelete"};
    vcl::TLabel lbToleranz{*this, "lbToleranz"};
    TEditVant edToleranz{*this, "edToleranz"};
    vcl::TCheckBox cbInsert{*this, "cbInsert"};
    vcl::TCheckBox cbDisableModificationLog{*this, "cbDisableModificationLog"};
    vcl::TRadioGroup rgGeometrieTyp{*this, "rgGeometrieTyp"};
    vcl::TButton btStart{*this, "btStart"};
    vcl::TButton btAbbrechen{*this, "btAbbrechen"};
    vcl::TSaveDialog SaveDialog;
    vcl::TOpenDialog OpenDialog;

    TfrmCaptureDifferencesAttribute& frmAttribute() { return *FfrmAttribute; }
    TGeometrieTypSet GeometryTypes() const { return FGeometryTypes; }

    // Handlers bound in the form.
    void FormShow();
    void cbConnectionQChange();
    void cbConnectionZChange();
    void cbFeatureClassQChange();
    void cbFeatureClassZChange();
    void cbKeyChange();
    void rgGeometrieTypClick();
    void lbAttributeClick();
    void btHinzuClick();
    void btBearbeitenClick();
    void btWegClick();
    void btLadenClick();
    void btSpeichernClick();
    void btStartClick();

private:
    void KlasseGeaendert(vcl::TComboBox& Connection, vcl::TComboBox& FeatureClass, vcl::TComboBox& Key,
                         vcl::TComboBox& Orvada);
    void SeiteFuellen(vcl::TComboBox& Connection, vcl::TComboBox& FeatureClass, vcl::TComboBox& Key,
                      vcl::TComboBox& Orvada);
    void PaareZuruecksetzen();
    void StartRegel();

    vcl::FormPtr<TfrmCaptureDifferencesAttribute> FfrmAttribute;
    TGeometrieTypSet FGeometryTypes = 0;
};

} // namespace qz
