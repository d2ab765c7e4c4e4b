#pragma once
// TfrmReducePoints, the form of the reduce-points command: the fixed-point layers, the class to
// reduce with its snap tolerance, the largest bend removed, the snapping of points to lines and
// the distance up to which two points count as one, and the run.
#include "commands/topology/buildlines/LayerListe.h"
#include "commands/topology/reducepoints/FormSelectFeatureRP.h"
#include "commands/topology/reducepoints/ReducePointsRun.h"
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <optional>
#include <string>
#include <vector>

namespace qz {

class TfrmReducePoints : public vcl::TForm {
public:
    TfrmReducePoints();

    vcl::TLabel lbFixpunkte{*this, "lbFixpunkte"};
    vcl::TListBox lbAusgang{*this, "lbAusgang"};
    vcl::TButton btLoeschen{*this, "btLoeschen"};
    vcl::TButton btBearbeiten{*this, "btBearbeiten"};
    vcl::TButton btNeu{*this, "btNeu"};
    vcl::TLabel lbZuBearbeiten{*this, "lbZuBearbeiten"};
    vcl::TLabel lbConnection{*this, "lbConnection"};
    vcl::TComboBox cbConnection{*this, "cbConnection"};
    vcl::TLabel lbFeature{*this, "lbFeature"};
    vcl::TComboBox cbFeature{*this, "cbFeature"};
    vcl::TLabel lbToleranz{*this, "lbToleranz"};
    TEditVant edToleranz{*this, "edToleranz"};
    vcl::TLabel lbMaxKnick{*this, "lbMaxKnick"};
    TEditVant edMaxKnick{*this, "edMaxKnick"};
    vcl::TCheckBox cbPunkteZuLinien{*this, "cbPunkteZuLinien"};
    vcl::TLabel lbGrenzeGleich{*this, "lbGrenzeGleich"};
    TEditVant edGrenzeGleich{*this, "edGrenzeGleich"};
    vcl::TButton btClose{*this, "btClose"};
    vcl::TButton btStart{*this, "btStart"};

    ole::ComPtr<gmapi::DGMApplication> FGeoMedia;
    std::vector<TFixpunktLayer> FLayerTab;
    TLayerListe<TFixpunktLayer> FLayerListe{lbAusgang, btLoeschen, btBearbeiten, FLayerTab};
    vcl::FormPtr<TfrmSelectFeatureRP> FfrmSelectFeature;

    void SetGeoMedia(ole::ComPtr<gmapi::DGMApplication> app) { FGeoMedia = std::move(app); }

    void FormShow();
    void RefillFeatures();
    void UpdateStart();
    void btStartClick();

private:
    // The layer dialog preset with an entry; its values after OK, none after cancel.
    std::optional<TFixpunktLayer> ZeigeDialog(const TFixpunktLayer& entry);
};

} // namespace qz
