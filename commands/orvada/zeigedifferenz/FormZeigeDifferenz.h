#pragma once
// TfrmZeigeDifferenz, the tool window "zeige Differenz": the user takes two selected features
// as geometry 1 and 2, and the map view shows the vertices in which they differ, those only
// geometry 1 has in one colour, those only geometry 2 has in another. Vertices within the
// tolerance of each other count as shared. The drawing is temporary highlighting through the
// host's geometry edit service; nothing is written anywhere.
#include "commands/support/ColorButton.h"
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

namespace qz {

class TGMFormOwner;
class TPunktArray;
class TGeometrieSpeicher;

inline constexpr vcl::TColor clFuchsia = 0xFF00FF, clAqua = 0xFFFF00;

class TfrmZeigeDifferenz : public vcl::TForm {
public:
    explicit TfrmZeigeDifferenz(TGMFormOwner* Owner = nullptr);

    vcl::TLabel stG1{*this, "stG1"};
    vcl::TLabel stG2{*this, "stG2"};
    vcl::TButton btG1{*this, "btG1"};
    vcl::TButton btG2{*this, "btG2"};
    TEditVant edG1{*this, "edG1"};
    TEditVant edG2{*this, "edG2"};
    TColorButton clStyle1{*this, "clStyle1"};
    TColorButton clStyle2{*this, "clStyle2"};
    vcl::TLabel StaticText1{*this, "StaticText1"};
    TEditVant edGroesse{*this, "edGroesse"};
    vcl::TLabel stToleranz{*this, "stToleranz"};
    TEditVant edToleranz{*this, "edToleranz"};
    vcl::TButton btZeige{*this, "btZeige"};
    vcl::TButton btLoescheAnzeige{*this, "btLoescheAnzeige"};
    vcl::TButton BitBtn1{*this, "BitBtn1"};

    ole::ComPtr<gmapi::DGMApplication> FGeoMedia;
    ole::ComPtr<IDispatch> FMapView;
    ole::ComPtr<gmapi::_DGMGeometryEditService> FEditService;
    ole::ComPtr<IDispatch> FGeometry1, FGeometry2;
    ole::ComPtr<gmapi::DGMLinearStyle2> FPointStyle1, FPointStyle2;
    // The main window the tool window stays on top of (its owner's).
    int FParentWindowHdl = 0;

    void FormShow();
    void FormHide();
    void FormDestroy();
    void btG1Click();
    void btG2Click();
    void btZeigeClick();
    void btLoescheAnzeigeClick();

private:
    void ClearDifferenceDisplay();
    // Geometry 1 or 2 from the first selected feature of the map view.
    void TakeSelectedGeometry(ole::ComPtr<IDispatch>& Geometry, TEditVant& Edit);
    void Take(ole::ComPtr<IDispatch>& Geometry, TEditVant& Edit);
    void PrepareDifferenceStyles();
    void UpdateZeige();
};

// Marks as shared (UserFlag 3) every point of geometry 1 (UserFlag 1) that geometry 2 (the
// parts and records of UserFlag 2) also uses: each of geometry 2's vertices, oriented points
// and text anchors that found one of geometry 1's points when it was loaded.
void MarkSharedPoints(TGeometrieSpeicher& Speicher);

} // namespace qz
