#pragma once
// TfrmVEROdoveEinst, the parcel search's settings "Einstellungen": which connection, feature
// classes and fields hold the cadastre, the zoning and the addresses. The fields are the
// remembered names (kept in the per-user registry between uses of the command), the combos
// the current choice; the search form is told whenever a choice changes.
#include "platform/gmapi/Application.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/ComCtrls.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <array>
#include <string>

namespace qz {

// What the settings form asks of the search form that owns it.
class TVEROdoveSuche {
public:
    virtual void SetzeBtSucheGST() = 0;
    virtual void SetzeBtSucheWi() = 0;
    virtual void SetzeBtSucheAdr() = 0;
    virtual void PrepareKGValues() = 0;
    virtual void PrepareStrassenValues() = 0;

protected:
    ~TVEROdoveSuche() = default;
};

class TfrmVEROdoveEinst;

// One remembered name: its registry value, its default, its field and the combo showing it.
struct TEinstellung {
    const char* wert;
    const char* vorgabe;
    std::string TfrmVEROdoveEinst::*feld;
    vcl::TComboBox TfrmVEROdoveEinst::*combo;
};

// The per-user registry key of the settings.
inline constexpr const char* cVEROdoveSchluessel = "\\SOFTWARE\\Brendholt\\VER-Odove";

class TfrmVEROdoveEinst : public vcl::TForm {
public:
    explicit TfrmVEROdoveEinst(TVEROdoveSuche& owner);

    vcl::TPageControl PgEinst{*this, "PgEinst"};
    vcl::TTabSheet tsKataster{PgEinst, "tsKataster"};
    vcl::TTabSheet tsAdresse{PgEinst, "tsAdresse"};

    vcl::TLabel lbConnectionDKM{tsKataster, "lbConnectionDKM"};
    vcl::TComboBox cbConnectionDKM{tsKataster, "cbConnectionDKM"};
    vcl::TLabel lbKG{tsKataster, "lbKG"};
    vcl::TComboBox cbKG{tsKataster, "cbKG"};
    vcl::TLabel lbKG_Nummer{tsKataster, "lbKG_Nummer"};
    vcl::TComboBox cbKG_Nummer{tsKataster, "cbKG_Nummer"};
    vcl::TLabel lbKG_Name{tsKataster, "lbKG_Name"};
    vcl::TComboBox cbKG_Name{tsKataster, "cbKG_Name"};
    vcl::TLabel lbGST{tsKataster, "lbGST"};
    vcl::TComboBox cbGST{tsKataster, "cbGST"};
    vcl::TLabel lbGST_KG{tsKataster, "lbGST_KG"};
    vcl::TComboBox cbGST_KG{tsKataster, "cbGST_KG"};
    vcl::TLabel lbGST_Nummer{tsKataster, "lbGST_Nummer"};
    vcl::TComboBox cbGST_Nummer{tsKataster, "cbGST_Nummer"};
    vcl::TLabel lbGST_GB{tsKataster, "lbGST_GB"};
    vcl::TComboBox cbGST_GB{tsKataster, "cbGST_GB"};
    vcl::TLabel lbGST_EZ{tsKataster, "lbGST_EZ"};
    vcl::TComboBox cbGST_EZ{tsKataster, "cbGST_EZ"};
    vcl::TLabel lbConnectionWi{tsKataster, "lbConnectionWi"};
    vcl::TComboBox cbConnectionWi{tsKataster, "cbConnectionWi"};
    vcl::TLabel lbWi{tsKataster, "lbWi"};
    vcl::TComboBox cbWi{tsKataster, "cbWi"};
    vcl::TLabel lbWi_KG{tsKataster, "lbWi_KG"};
    vcl::TComboBox cbWi_KG{tsKataster, "cbWi_KG"};
    vcl::TLabel lbWi_Nummer{tsKataster, "lbWi_Nummer"};
    vcl::TComboBox cbWi_Nummer{tsKataster, "cbWi_Nummer"};
    vcl::TLabel lbWi_Bez_Lang{tsKataster, "lbWi_Bez_Lang"};
    vcl::TComboBox cbWi_Bez_Lang{tsKataster, "cbWi_Bez_Lang"};
    vcl::TLabel lbWi_Flaeche{tsKataster, "lbWi_Flaeche"};
    vcl::TComboBox cbWi_Flaeche{tsKataster, "cbWi_Flaeche"};
    vcl::TLabel lbWi_Von_Datum{tsKataster, "lbWi_Von_Datum"};
    vcl::TComboBox cbWi_Von_Datum{tsKataster, "cbWi_Von_Datum"};
    vcl::TLabel lbConnectionADR{tsAdresse, "lbConnectionADR"};
    vcl::TComboBox cbConnectionADR{tsAdresse, "cbConnectionADR"};
    vcl::TLabel lbAdr{tsAdresse, "lbAdr"};
    vcl::TComboBox cbAdr{tsAdresse, "cbAdr"};
    vcl::TLabel lbStrasse{tsAdresse, "lbStrasse"};
    vcl::TComboBox cbStrasse{tsAdresse, "cbStrasse"};
    vcl::TLabel lbHausnummer{tsAdresse, "lbHausnummer"};
    vcl::TComboBox cbHausnummer{tsAdresse, "cbHausnummer"};
    vcl::TButton btClose{*this, "btClose"};
    vcl::TButton Button1{*this, "Button1"};

    ole::ComPtr<gmapi::DGMApplication> FGeoMedia;
    std::string FConnectionDKM, FKG, FKG_Nummer, FKG_Name, FGST, FGST_KG, FGST_Nummer, FGST_GB, FGST_EZ;
    std::string FConnectionWi, FWi, FWi_KG, FWi_Nummer, FWi_Bez_Lang, FWi_Flaeche, FWi_Von_Datum;
    std::string FConnectionADR, FADR, FStrasse, FHausnummer;

    // The 17 remembered names in the order of the registry.
    static const std::array<TEinstellung, 17>& Einstellungen();

    void cbConnectionDKMChange();
    void cbConnectionWiChange();
    void cbConnectionADRChange();
    void cbKGChange();
    void cbGSTChange();
    void cbWiChange();
    void cbAdrChange();
    void cbStrasseChange();
    void Button1Click();
    void FormDestroy();

private:
    void FuelleFeld(vcl::TComboBox& connection, vcl::TComboBox& feature, vcl::TComboBox& field,
                    const std::string& remembered);
    void FuelleFeatureClass(vcl::TComboBox& connection, vcl::TComboBox& feature, uint16_t kinds,
                            const std::string& remembered);

    TVEROdoveSuche& FSuche;
};

} // namespace qz
