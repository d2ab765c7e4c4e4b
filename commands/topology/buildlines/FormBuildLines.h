#pragma once
// TfrmBuildLines, the form of the build-lines command: the input layers (each a connection's
// line or area class or a query, with its snap tolerance and copies), the output connection
// and the new class's name and attribute options, and the run.
#include "commands/topology/buildlines/BuildLinesRun.h"
#include "commands/topology/buildlines/FormSelectFeature.h"
#include "commands/topology/buildlines/LayerListe.h"
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <optional>
#include <string>
#include <vector>

namespace qz {

class TfrmBuildLines : public vcl::TForm {
public:
    TfrmBuildLines();

    vcl::TLabel lbAusgangsdaten{*this, "lbAusgangsdaten"};
    vcl::TListBox lbAusgang{*this, "lbAusgang"};
    vcl::TButton btLoeschen{*this, "btLoeschen"};
    vcl::TButton btBearbeiten{*this, "btBearbeiten"};
    vcl::TButton btNeu{*this, "btNeu"};
    vcl::TLabel lbErgebnisdaten{*this, "lbErgebnisdaten"};
    vcl::TLabel lbOutConnection{*this, "lbOutConnection"};
    vcl::TComboBox cbOutConnection{*this, "cbOutConnection"};
    vcl::TLabel lbOutFeature{*this, "lbOutFeature"};
    TEditVant edOutFeature{*this, "edOutFeature"};
    vcl::TLabel lbOptionen{*this, "lbOptionen"};
    vcl::TCheckBox btConnection{*this, "btConnection"};
    vcl::TCheckBox btFeature{*this, "btFeature"};
    vcl::TButton btClose{*this, "btClose"};
    vcl::TButton btStart{*this, "btStart"};

    std::string FFCName;
    ole::ComPtr<gmapi::DGMApplication> FGeoMedia;
    std::vector<TLinienLayer> FLayerTab;
    TLayerListe<TLinienLayer> FLayerListe{lbAusgang, btLoeschen, btBearbeiten, FLayerTab};
    vcl::FormPtr<TfrmSelectFeature> FfrmSelectFeature;

    void SetGeoMedia(ole::ComPtr<gmapi::DGMApplication> app) { FGeoMedia = std::move(app); }

    void FormShow();
    void cbOutConnectionChange();
    void edOutFeatureExit();
    void btStartClick();
    void UpdateStart();

private:
    // The layer dialog preset with an entry; its values after OK (raising for a tolerance or
    // offset that is no number), none after cancel.
    std::optional<TLinienLayer> ZeigeDialog(const TLinienLayer& entry);
};

} // namespace qz
