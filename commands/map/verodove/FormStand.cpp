/*
 * Shows how current the zoning and cadastral data are. When shown, the form tries the
 * application's connections in order and stops at the first one where both grids could be filled.
 * Changing the connection or table combo fills them again. FDatenGefunden is shared by these
 * steps: it ends the search loop, and it tells cbAZChange that the grids hold rows that must be
 * cleared first.
 */
#include "commands/map/verodove/FormStand.h"

#include "commands/map/verodove/SuchTexte.h"
#include "commands/map/verodove/VEROdoveHervorhebung.h"
#include "commands/support/GMUtilities.h"
#include "commands/support/VclGMComboBox.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/forms/Dialogs.h"
#include "platform/vcl/forms/UIResponder.h"

namespace qz {

namespace {

using ole::ComPtr;

// Tables without geometry.
constexpr TGeometrieTypSet cOhneGeometrie = 512;

// Leaves the header row and one blank row, the same size the constructor gives each grid.
void LeereGrid(vcl::TStringGrid& grid) {
    grid.SetRowCount(2);
    for (int c = 0; c < grid.ColCount(); ++c) grid.SetCell(c, 1, "");
}

} // namespace

TfrmStand::TfrmStand() : vcl::TForm("frmStand") {
    Caption = "Stand der dargestellten Widmungsdaten";
    for (vcl::TStringGrid* g : {&sgWidmung, &sgDKM}) {
        g->FixedCols = 0;
        g->FixedRows = 1;
    }
    sgWidmung.SetColCount(5);
    sgWidmung.SetRowCount(2);
    sgDKM.SetColCount(4);
    sgDKM.SetRowCount(2);
    lbWidmung.Caption = "Widmung:";
    lbDKM.Caption = "DKM:";
    btClose.Caption = "&Schließen";
    btClose.ModalResult = vcl::mrOk;
    OnCreate = [this](vcl::TComponent&) { FormCreate(); };
    OnShow = [this](vcl::TComponent&) { FormShow(); };
    OnDestroy = [this](vcl::TComponent&) { FormDestroy(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { cbConnectionChange(); };
    cbAZ.OnChange = [this](vcl::TComponent&) { cbAZChange(); };
}

void TfrmStand::FormCreate() {
    const char* widmung[] = {"Rechtskraft", "Typ", "Subtyp", "verordnet auf", "AZ"};
    const int widmungBreiten[] = {72, 91, 148, 133, 80};
    for (int c = 0; c < 5; ++c) {
        sgWidmung.SetCell(c, 0, widmung[c]);
        sgWidmung.SetColWidth(c, widmungBreiten[c]);
    }
    const char* dkm[] = {"Stichtag", "Typ", "Subtyp", "AZ"};
    const int dkmBreiten[] = {71, 93, 132, 93};
    for (int c = 0; c < 4; ++c) {
        sgDKM.SetCell(c, 0, dkm[c]);
        sgDKM.SetColWidth(c, dkmBreiten[c]);
    }
}

void TfrmStand::FormShow() {
    FDatenGefunden = false;
    TVclGMComboBox combo(cbConnection);
    FillConnectionCombo(FGeoMedia.get(), false, false, false, combo);
    // The loop stops as soon as a connection yields both grids; with no connections it never runs
    // and the warning below is shown.
    for (std::size_t i = 0; i < cbConnection.Items.Count() && !FDatenGefunden; ++i) {
        cbConnection.SetItemIndex(static_cast<int>(i));
        // Calls the automatic variant directly, which looks for "AZ" as a key part rather than as
        // an exact item.
        cbConnection1Change();
    }
    if (!FDatenGefunden)
        vcl::MessageBox("Die Tabelle mit den Metadaten konnten nicht automatisch ermittelt werden!", "Fehler",
                        vcl::MB_ICONWARNING);
}

void TfrmStand::FormDestroy() {
    FGeoMedia.Reset();
}

void TfrmStand::FuelleAZ(bool automatisch) {
    TVclGMComboBox connection(cbConnection), tabelle(cbAZ);
    FillFeatureClassCombo(FGeoMedia.get(), cOhneGeometrie, connection, tabelle,
                          [](const std::exception& e) { vcl::UIResponder::Instance().ShowException(e); });
    cbAZ.SetText("");
    // Automatic filling matches "AZ" as part of an entry, while a hand-picked connection needs an
    // exact "AZ" item; without a match nothing is selected and cbAZChange only clears.
    cbAZ.SetItemIndex(automatisch ? IndexOfKeyPart(cbAZ.Items, "AZ") : cbAZ.Items.IndexOf("AZ"));
    cbAZChange();
}

void TfrmStand::cbConnection1Change() {
    FuelleAZ(true);
}

void TfrmStand::cbConnectionChange() {
    FuelleAZ(false);
}

// Old rows are removed only when the last query found data. The DKM grid is queried only after the
// zoning query succeeded, so a true flag means both grids were filled.
void TfrmStand::cbAZChange() {
    if (FDatenGefunden) {
        LeereGrid(sgWidmung);
        LeereGrid(sgDKM);
        FDatenGefunden = false;
    }
    if (cbAZ.Text().empty()) return;
    FDatenGefunden = ZeigeWidmungsStand();
    if (FDatenGefunden) FDatenGefunden = ZeigeDKMStand();
}

bool TfrmStand::ZeigeWidmungsStand() {
    return ZeigeStand(sgWidmung, true);
}

bool TfrmStand::ZeigeDKMStand() {
    return ZeigeStand(sgDKM, false);
}

// Returns false only when the named connection can't be opened; a query with no rows still returns
// true.
bool TfrmStand::ZeigeStand(vcl::TStringGrid& grid, bool widmung) {
    ComPtr<gmapi::DGMConnection> connection;
    if (!OpenConnectionByName(FGeoMedia.get(), cbConnection.Text(), connection) || !connection) return false;
    ole::Bstr type;
    ole::OleCheck(connection->get_Type(type.out()));
    // The connection's type goes to the SQL builders, so the statement can match that kind of data
    // source.
    const std::string typ = ole::Utf8FromBstr(type.get());
    const std::string sql = widmung ? WidmungsStandSQL(cbAZ.Text(), typ) : DKMStandSQL(cbAZ.Text(), typ);
    ComPtr<gdo::GRecordset> rs = OeffneSQL(*connection, sql);
    // Rows start under the header and the grid grows by one row per record, so three records end
    // with RowCount 4.
    int row = 1;
    FuerJedenDatensatz(*rs, [&](gdo::GRecordset& r) {
        grid.SetRowCount(row + 1);
        for (int c = 0; c < grid.ColCount(); ++c) {
            // Fields are read by position, so the grid's column count decides how many fields are
            // shown; an empty value leaves its cell as it was.
            const ole::Variant v = FeldWert(r, c);
            if (!IstLeererWert(v)) grid.SetCell(c, row, WertAlsText(v));
        }
        ++row;
    });
    return true;
}

} // namespace qz
