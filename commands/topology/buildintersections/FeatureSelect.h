#pragma once
// TfrmSelect, the input layer dialog of the intersection: one entry of the layer list
// (connection or "Queries", feature class or query, carried fields, tolerance, prefix,
// hole cleaning), edited modally. The caller sets the published values, shows the
// dialog and reads them back after it closed with OK.
#include "dialogs/EditVant.h"
#include "platform/gmapi/Application.h"
#include "platform/gmapi/QueryFolders.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/Buttons.h"
#include "platform/vcl/controls/CheckLst.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <string>
#include <vector>

namespace qz {

// The feature classes a layer may come from, by the metadata's geometry type: linear (1),
// areal (2), any spatial (3) and point (10). A query's first geometry field of one of these
// sub-types makes it a layer too.
constexpr bool IstErlaubterGeometrieTyp(long Typ) {
    return Typ == 1 || Typ == 2 || Typ == 3 || Typ == 10;
}

// The text between a sub-folder's name and its query's in the list of queries. The run
// looks queries up in "Queries" itself by their plain names, so an entry of a sub-folder is
// offered but finds no query there.
inline constexpr const char* cAbfrageTrenner = "cQTrenner";

class TfrmSelect : public vcl::TForm {
public:
    TfrmSelect();

    // Published: set before ShowModal, read after it.
    ole::ComPtr<gmapi::DGMApplication> GeoMedia;
    std::string Connection;
    std::string FeatureClass;
    std::string Praefix;
    double Toleranz = 0.01;
    bool Bereinigen = false;
    bool FlagNeu = true;
    std::vector<std::string> FieldList; // the checked fields

    vcl::TLabel lbConnection{*this, "lbConnection"};
    vcl::TComboBox cbConnection{*this, "cbConnection"};
    vcl::TLabel lbFeatureClass{*this, "lbFeatureClass"};
    vcl::TComboBox cbFeatureClass{*this, "cbFeatureClass"};
    vcl::TLabel lbField{*this, "lbField"};
    vcl::TCheckListBox clbField{*this, "clbField"};
    vcl::TSpeedButton btAlle{*this, "btAlle"};
    vcl::TSpeedButton btKeines{*this, "btKeines"};
    vcl::TLabel lbToleranz{*this, "lbToleranz"};
    TEditVant edToleranz{*this, "edToleranz"};
    vcl::TLabel lbPraefix{*this, "lbPraefix"};
    TEditVant edPraefix{*this, "edPraefix"};
    vcl::TCheckBox cbBereinigen{*this, "cbBereinigen"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton btAbbruch{*this, "btAbbruch"};

    void FormShow();
    void FormDestroy();
    void FormDeactivate();
    void cbConnectionChange();
    void cbFeatureClassChange();
    void clbFieldClickCheck(int Index);
    void btAlleClick();
    void btKeinesClick();
    void PruefeEingaben();

private:
    void NimmInListe(const std::string& Name, bool Drin);
    // The queries of Folder and, first, of its sub-folders, each named Prefix + its name.
    void FuelleAbfragen(gmapi::DGMQueryFolder& Folder, const std::string& Prefix);

    // Made by the first showing, kept until the dialog goes.
    ole::ComPtr<gmapi::DGMMetadataService> FMetadataService;
    ole::ComPtr<gmapi::DGMTableProperty> FTableProperty;
    ole::ComPtr<gmapi::DGMFieldProperty> FFieldProperty;

    int FKeyIndex = -1;
    bool FRestoreConnection = false;
    bool FRestoreFields = false;
};

} // namespace qz
