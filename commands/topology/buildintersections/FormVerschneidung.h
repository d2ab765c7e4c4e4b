#pragma once
// TfrmVerschneidung, the intersection form: the input layers (added, edited and removed
// through the input layer dialog), the run's options, the output connection and class
// names, and the Start button that runs the intersection and closes the form.
#include "commands/topology/buildintersections/FeatureSelect.h"
#include "commands/topology/intersection/AusgangsLayer.h"
#include "commands/topology/intersection/VerschneidungsLauf.h"
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/ExtCtrls.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <memory>
#include <string>

namespace qz {

class TfrmVerschneidung : public vcl::TForm {
public:
    TfrmVerschneidung();

    // Set by the command before the form is shown.
    ole::ComPtr<gmapi::DGMApplication> GeoMedia;

    vcl::TLabel stAusgang{*this, "stAusgang"};
    vcl::TListBox lbAusgang{*this, "lbAusgang"};
    vcl::TButton btNeu{*this, "btNeu"};
    vcl::TButton btBearbeiten{*this, "btBearbeiten"};
    vcl::TButton btLoeschen{*this, "btLoeschen"};
    vcl::TLabel stToleranzBogen{*this, "stToleranzBogen"};
    TEditVant edToleranzBogen{*this, "edToleranzBogen"};
    vcl::TCheckBox cbErsteFCfehlerfrei{*this, "cbErsteFCfehlerfrei"};
    vcl::TLabel stErgebnis{*this, "stErgebnis"};
    vcl::TLabel stVerbindung{*this, "stVerbindung"};
    vcl::TComboBox cbOutConnection{*this, "cbOutConnection"};
    vcl::TLabel stOptionen{*this, "stOptionen"};
    vcl::TCheckBox cbBogenAufl{*this, "cbBogenAufl"};
    vcl::TCheckBox cbFliegendeV{*this, "cbFliegendeV"};
    vcl::TLabel stOutAreaFC{*this, "stOutAreaFC"};
    TEditVant edOutAreaFC{*this, "edOutAreaFC"};
    vcl::TCheckBox cbFlaeche{*this, "cbFlaeche"};
    vcl::TCheckBox cbUmfang{*this, "cbUmfang"};
    vcl::TCheckBox cbFlaecheUmfang{*this, "cbFlaecheUmfang"};
    vcl::TCheckBox cbBereinigePoly{*this, "cbBereinigePoly"};
    vcl::TRadioGroup rgTyp{*this, "rgTyp"};
    vcl::TLabel stFaktor{*this, "stFaktor"};
    TEditVant edFaktor{*this, "edFaktor"};
    vcl::TLabel stGrenzeFlAbs{*this, "stGrenzeFlAbs"};
    TEditVant edGrenzeFlAbs{*this, "edGrenzeFlAbs"};
    vcl::TLabel stOder{*this, "stOder"};
    vcl::TLabel stGrenzeFl{*this, "stGrenzeFl"};
    TEditVant edGrenzeFl{*this, "edGrenzeFl"};
    vcl::TLabel stUnd{*this, "stUnd"};
    vcl::TLabel stGrenzeFlUmf{*this, "stGrenzeFlUmf"};
    TEditVant edGrenzeFlUmf{*this, "edGrenzeFlUmf"};
    vcl::TCheckBox btLinienErzeugen{*this, "btLinienErzeugen"};
    vcl::TLabel stOutLineFC{*this, "stOutLineFC"};
    TEditVant edOutLineFC{*this, "edOutLineFC"};
    vcl::TCheckBox cbLaenge{*this, "cbLaenge"};
    vcl::TRadioGroup rgLinienTyp{*this, "rgLinienTyp"};
    vcl::TButton btStart{*this, "btStart"};
    vcl::TButton BitBtn1{*this, "BitBtn1"};

    // The layer list while the form is open.
    TLayerliste* Layerliste() const { return FLayerliste.get(); }
    TfrmSelect& Auswahl() const { return *FSelect; }

    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void btNeuClick();
    void btBearbeitenClick();
    void btLoeschenClick();
    void lbAusgangClick();
    void btStartClick();
    void PruefeStart();
    void cbOutConnectionChange();
    void edOutFeatureClassExit();
    void edOutAreaFCExit();
    void edOutLineFCExit();
    void btLinienErzeugenClick();
    void cbBereinigePolyClick();
    void rgTypClick();

    // The run's options as the controls give them; a number text that is not one raises.
    TLaufOptionen LiesOptionen() const;

private:
    // Warns and empties the edit when its name is a table of the output connection.
    void PruefeName(TEditVant& Edit);
    void ZeigeDialog(bool Neu);

    vcl::FormPtr<TfrmSelect> FSelect;
    std::unique_ptr<TLayerliste> FLayerliste;
};

} // namespace qz
