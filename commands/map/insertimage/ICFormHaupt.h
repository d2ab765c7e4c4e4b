#pragma once
// The image form of the image insertion command: the image, its world file ("header") or its
// corner coordinates, the warehouse and the image feature class; "OK" inserts the image,
// "alle im Ordner" every other image of the same kind below the folder.
#include "commands/map/insertimage/HeaderDatei.h"
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Dialogs.h"
#include "platform/vcl/forms/Forms.h"

#include <string>

namespace qz {

class TfrmICHaupt : public vcl::TForm {
public:
    explicit TfrmICHaupt(ole::ComPtr<gmapi::DGMApplication> app);

    vcl::TLabel lbImage{*this, "lbImage"};
    vcl::TEdit edImage{*this, "edImage"};
    vcl::TButton btBrowseImage{*this, "btBrowseImage"};
    vcl::TLabel lbHeader{*this, "lbHeader"};
    vcl::TEdit edHeader{*this, "edHeader"};
    vcl::TButton btBrowseHeader{*this, "btBrowseHeader"};
    vcl::TLabel lbPfad{*this, "lbPfad"};
    vcl::TEdit edPfad{*this, "edPfad"};
    vcl::TLabel lbAufloesungTitel{*this, "lbAufloesungTitel"};
    vcl::TLabel lbAufloesung{*this, "lbAufloesung"};
    vcl::TLabel lbOben{*this, "lbOben"};
    TEditVant edObenRechts{*this, "edObenRechts"};
    TEditVant edObenHoch{*this, "edObenHoch"};
    vcl::TLabel lbUnten{*this, "lbUnten"};
    TEditVant edUntenRechts{*this, "edUntenRechts"};
    TEditVant edUntenHoch{*this, "edUntenHoch"};
    vcl::TButton btAlle{*this, "btAlle"};
    vcl::TLabel lbConnection{*this, "lbConnection"};
    vcl::TComboBox cbConnection{*this, "cbConnection"};
    vcl::TLabel lbFeatureClass{*this, "lbFeatureClass"};
    vcl::TComboBox cbFeatureClass{*this, "cbFeatureClass"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton btAbbruch{*this, "btAbbruch"};
    // The image and world-file pickers of the two "Browse..." buttons.
    vcl::TOpenDialog odImage, odHeader;

    // The values of the last world file read.
    bool HasWorldFile() const { return FHasWorldFile; }
    const THeaderWerte& World() const { return FWorld; }
    const std::string& HeaderExt() const { return FHeaderExt; }
    long BildBreite() const { return FBreite; }
    long BildHoehe() const { return FHoehe; }
    // How often the form's activation work ran, for a test of "once per showing".
    int Aktivierungen() const { return FAktivierungen; }

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDestroy();
    void cbConnectionChange();
    void cbFeatureClassExit();
    void btBrowseImageClick();
    void edImageExit();
    void btBrowseHeaderClick();
    void edHeaderExit();
    void SetzeBtOK();
    void btAlleClick();
    void btOKClick();

private:
    void LeereEcken();
    struct TFeatureClassInfo {
        std::string geometryField, keyField;
        bool cornerFieldsOk = false;
    };
    TFeatureClassInfo PruefeFeatureClass();
    // The image class of the name typed: key "ID", image geometry "Geometry" in the
    // connection's default coordinate system, the four corner fields, the primary index
    // name + "PrimKey", and its metadata ("Bilddaten").
    void ErzeugeFeatureClass();

    ole::ComPtr<gmapi::DGMApplication> FGeoMedia;
    ole::ComPtr<IDispatch> FMetadataService, FTableProperty, FFieldProperty;
    bool FNeueFC = false;
    bool FHasWorldFile = false;
    bool FAktiviert = false; // the activation work ran for this showing
    int FAktivierungen = 0;
    std::string FHeaderExt;
    THeaderWerte FWorld{};
    long FBreite = 0, FHoehe = 0;
};

} // namespace qz
