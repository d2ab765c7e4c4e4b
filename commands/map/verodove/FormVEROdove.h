#pragma once
// TfrmVEROdove, the window "Grundstückssuche" of the parcel search: a cadastral municipality
// and a parcel number are looked up and highlighted in the active map view, the parcel's
// zoning is listed, and an address (street, house number) is highlighted as a small square.
// Which connection, feature classes and fields hold the data is set in the settings form it
// owns; the highlight's look comes from its style dialog.
#include "commands/map/verodove/FormGMStyle.h"
#include "commands/map/verodove/FormVEROdoveEinst.h"
#include "dialogs/EditVant.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Application.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/ComCtrls.h"
#include "platform/vcl/controls/Grids.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <array>
#include <string>
#include <vector>

namespace qz {

class TfrmVEROdove : public vcl::TForm, public TVEROdoveSuche {
public:
    TfrmVEROdove();

    vcl::TButton btClose{*this, "btClose"};
    vcl::TButton btOptionen{*this, "btOptionen"};
    vcl::TButton btStyle{*this, "btStyle"};
    vcl::TButton btStand{*this, "btStand"};
    vcl::TPageControl PgSuche{*this, "PgSuche"};
    vcl::TTabSheet tsKataster{PgSuche, "tsKataster"};
    vcl::TTabSheet tsAdresse{PgSuche, "tsAdresse"};
    vcl::TTabSheet tsEZ{PgSuche, "tsEZ"};

    vcl::TLabel lbSuchwerteKataster{tsKataster, "lbSuchwerteKataster"};
    vcl::TLabel lbKG{tsKataster, "lbKG"};
    vcl::TComboBox cbKGNummern{tsKataster, "cbKGNummern"};
    vcl::TComboBox cbKGNamen{tsKataster, "cbKGNamen"};
    vcl::TLabel lbGST{tsKataster, "lbGST"};
    TEditVant edQueryGST{tsKataster, "edQueryGST"};
    vcl::TButton btSucheGST{tsKataster, "btSucheGST"};
    vcl::TButton btSucheWi{tsKataster, "btSucheWi"};
    vcl::TButton Button1{tsKataster, "Button1"};
    // The zoning grid: 5 columns, one header row.
    vcl::TStringGrid sgWi{tsKataster, "sgWi"};

    vcl::TLabel lbSuchwerteAdresse{tsAdresse, "lbSuchwerteAdresse"};
    vcl::TLabel lbStrasse{tsAdresse, "lbStrasse"};
    vcl::TComboBox cbStrassen{tsAdresse, "cbStrassen"};
    vcl::TLabel lbHausnummer{tsAdresse, "lbHausnummer"};
    vcl::TComboBox cbHausnummern{tsAdresse, "cbHausnummern"};
    vcl::TButton btSucheAdr{tsAdresse, "btSucheAdr"};

    vcl::TLabel lbGrundbuch{tsEZ, "lbGrundbuch"};
    vcl::TComboBox cbGrundbuch{tsEZ, "cbGrundbuch"};
    vcl::TLabel lbEZ{tsEZ, "lbEZ"};
    vcl::TComboBox cbEZ{tsEZ, "cbEZ"};
    vcl::TButton btSucheEZ{tsEZ, "btSucheEZ"};

    // The settings form and the style dialog, owned by this form.
    vcl::FormPtr<TfrmVEROdoveEinst> FEinst;
    vcl::FormPtr<TfrmGMStyle> FfrmGMStyle;
    bool FIsIntern = false;
    ole::ComPtr<gmapi::_DGMGeometryEditService> FEditService;

    // Hands the form the application; the settings form keeps it.
    void SetGeoMedia(ole::ComPtr<gmapi::DGMApplication> app);
    gmapi::DGMApplication* GeoMedia() const;

    void FormCreate();
    void FormShow();
    // The close handling, then the form is hidden (ending the command's loop).
    void FormClose();
    void FormDestroy();
    void btOptionenClick();
    void btStyleClick();
    void btStandClick();
    void PgSucheChange();
    void cbKGNummernChange();
    void cbKGNamenChange();
    void btSucheGSTClick();
    void btSucheWiClick();
    void Button1Click();
    void cbStrassenChange();
    void cbStrassenExit();
    void btSucheAdrClick();

    void SetzeBtSucheGST() override;
    void SetzeBtSucheWi() override;
    void SetzeBtSucheAdr() override;
    void PrepareKGValues() override;
    void PrepareStrassenValues() override;

    void LeereWidmungsGrid();

private:
    ole::ComPtr<IDispatch> HoleMapView();
    ole::ComPtr<IDispatch> ErzeugeStyle();
    // The highlight of a search's recordset: Quadrate draws a square at each hit's lower-left
    // corner instead of the hit, and Rand widens the zoom box on every side.
    void HervorhebenUndZoomen(gdo::GRecordset& rs, const std::string& geometryField, bool quadrate,
                              double rand);
    void SyncKG(vcl::TComboBox& from, vcl::TComboBox& to);
};

// The search settings from the per-user registry into the settings form's fields: a value
// that is missing is written with its default.
void LeseEinstellungen(TfrmVEROdoveEinst& einst);
// The key written anew from the settings combos' texts.
void SchreibeEinstellungen(TfrmVEROdoveEinst& einst);

} // namespace qz
