// The searches of the parcel search window: the parcels' and addresses' highlight, the
// zoning list and its copy, and the street and house-number lists.
#include "commands/map/verodove/FormVEROdove.h"
#include "commands/map/verodove/SuchTexte.h"
#include "commands/map/verodove/VEROdoveHervorhebung.h"
#include "commands/support/GMUtilities.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Geometries.h"
#include "platform/gmapi/Windows.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/forms/Clipboard.h"

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// Half the side of an address's square, in map units.
constexpr double cHalbeSeite = 2.5;

// A square of side 5 centred on (x, y), its first point repeated at the end.
ComPtr<IDispatch> Quadrat(gmapi::DGMApplication& app, double x, double y) {
    // Builds the polygon from a single Point object whose X and Y are reset before each Add, with
    // positions 1 to 5. For example, x = 100 and y = 200 give (97.5, 197.5), (97.5, 202.5),
    // (102.5, 202.5), (102.5, 197.5) and (97.5, 197.5) again, which closes the ring.
    ComPtr<IDispatch> polygon = ErzeugeService(app, "GeoMedia.PolygonGeometry");
    auto poly =
        ole::QueryOrThrow<gmapi::DGMPolygonGeometry>(polygon, "Kein gültiges Objekt: PolygonGeometry");
    auto punkt = ole::QueryOrThrow<gmapi::_DGMPoint>(ErzeugeService(app, "GeoMedia.Point"),
                                                     "Kein gültiges Objekt: Point");
    ComPtr<IDispatch> points;
    ole::OleCheck(poly->get_Points(points.out()));
    auto punkte = ole::QueryOrThrow<gmapi::DGMPoints>(points, "Kein gültiges Objekt: Points");
    const double ecken[5][2] = {{x - cHalbeSeite, y - cHalbeSeite},
                                {x - cHalbeSeite, y + cHalbeSeite},
                                {x + cHalbeSeite, y + cHalbeSeite},
                                {x + cHalbeSeite, y - cHalbeSeite},
                                {x - cHalbeSeite, y - cHalbeSeite}};
    for (int i = 0; i < 5; ++i) {
        ole::OleCheck(punkt->put_X(ecken[i][0]));
        ole::OleCheck(punkt->put_Y(ecken[i][1]));
        ole::OleCheck(punkte->raw_Add(punkt.get(), Variant::FromI4(i + 1)));
    }
    return polygon;
}

} // namespace

// Every step must succeed: an active window exists, its Type equals the map window type, and its
// MapView and that view's Dispatch are non-null objects. Any failure throws the same "Kein
// MapWindow aktiv!" so callers see one error whatever went wrong.
ComPtr<IDispatch> TfrmVEROdove::HoleMapView() {
    ComPtr<IDispatch> window;
    ole::OleCheck(GeoMedia()->get_ActiveWindow(window.out()));
    if (!window) throw Exception("Kein MapWindow aktiv!");
    const Variant type = ole::GetProperty(window.get(), "Type");
    if (type.vt != VT_BSTR || ole::Utf8FromBstr(type.bstrVal) != gmapi::kMapWindowType)
        throw Exception("Kein MapWindow aktiv!");
    const Variant view = ole::GetProperty(window.get(), "MapView");
    if (view.vt != VT_DISPATCH || !view.pdispVal) throw Exception("Kein MapWindow aktiv!");
    const Variant dispatch = ole::GetProperty(view.pdispVal, "Dispatch");
    if (dispatch.vt != VT_DISPATCH || !dispatch.pdispVal) throw Exception("Kein MapWindow aktiv!");
    return ComPtr<IDispatch>(dispatch.pdispVal);
}

// Reads colour, weight and pattern from the style form on each call, so every highlight uses the
// style as it is set at that moment.
ComPtr<IDispatch> TfrmVEROdove::ErzeugeStyle() {
    return qz::ErzeugeStyle(*GeoMedia(), FfrmGMStyle->Color(), FfrmGMStyle->Weight(), FfrmGMStyle->Pattern());
}

// Replaces the previous highlight with one shape per record: the geometry itself, or with quadrate
// a 5-unit square. It then zooms to the union of the extents, widened by rand on every side. The
// edit service is created once and bound to the map view active then; later calls reuse that
// binding and zoom through it.
void TfrmVEROdove::HervorhebenUndZoomen(gdo::GRecordset& rs, const std::string& geometryField, bool quadrate,
                                        double rand) {
    gmapi::DGMApplication& app = *GeoMedia();
    if (!FEditService) {
        FEditService = ole::QueryOrThrow<gmapi::_DGMGeometryEditService>(
            ErzeugeService(app, "GeoMedia.GeometryEditService"), "Kein gültiges Objekt: EditService");
        ole::OleCheck(FEditService->putref_MapView(HoleMapView().get()));
    }
    // Clearing first makes each search replace the earlier highlight instead of adding to it.
    ole::OleCheck(FEditService->raw_RemoveAllGeometries());
    const ComPtr<IDispatch> style = ErzeugeStyle();
    auto storage = ole::QueryOrThrow<gmapi::DGMGeometryStorageService>(
        ErzeugeService(app, "GeoMedia.GeometryStorageService"), "Kein gültiges Objekt: Storage");

    TZoomBox box;
    bool gelesen = false;
    const Variant missing = Variant::Missing();
    FuerJedenDatensatz(rs, [&](gdo::GRecordset& r) {
        gelesen = true;
        const Variant wert = FeldWert(r, geometryField);
        ComPtr<IDispatch> geometrie;
        ole::OleCheck(storage->raw_StorageToGeometry(wert, geometrie.out()));
        // With squares (addresses) a record without geometry aborts the whole highlight; parcels
        // are skipped one by one instead.
        if (!geometrie) {
            if (quadrate) throw Exception("Keine Geometrie gefunden!");
            return; // a parcel without geometry has nothing to draw
        }
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        const bool ausdehnung = HoleGeometrieAusdehnung(geometrie.get(), minX, minY, maxX, maxY);
        // A geometry whose extent cannot be read is still drawn as a parcel but does not widen the
        // zoom box.
        if (ausdehnung) box.Erweitere(minX, minY, maxX, maxY);
        if (!quadrate) {
            ole::OleCheck(FEditService->raw_AddGeometry(geometrie.get(), style.get(), missing, missing));
        } else if (ausdehnung) {
            // The square is centred on the extent's lower-left corner, not on its middle.
            const ComPtr<IDispatch> quadrat = Quadrat(app, minX, minY);
            ole::OleCheck(FEditService->raw_AddGeometry(quadrat.get(), style.get(), missing, missing));
        }
    });
    // When the recordset had no rows the view is left unzoomed, but the earlier highlight is
    // already removed.
    if (!gelesen) return;
    ComPtr<IDispatch> view;
    ole::OleCheck(FEditService->get_MapView(view.out()));
    if (!view) throw Exception("Kein MapWindow aktiv!");
    // For example, a box of x 1000..1010 and y 500..520 with rand 50 zooms to x 950..1060 and y
    // 450..570; both z values are 0.
    ole::CallMethod(view.get(), "ZoomArea",
                    {Variant::FromR8(box.MinX - rand), Variant::FromR8(box.MinY - rand), Variant::FromR8(0.0),
                     Variant::FromR8(box.MaxX + rand), Variant::FromR8(box.MaxY + rand),
                     Variant::FromR8(0.0)});
    ole::CallMethod(view.get(), "Refresh");
}

// Keeps row 0 (the header) and one blank data row, clearing that row's five columns.
void TfrmVEROdove::LeereWidmungsGrid() {
    sgWi.SetRowCount(2);
    for (int c = 0; c < 5; ++c) sgWi.SetCell(c, 1, "");
}

// The grid is emptied before any early return, so an empty parcel number or a failed connection
// leaves no rows from the previous parcel.
void TfrmVEROdove::btSucheWiClick() {
    LeereWidmungsGrid();
    if (edQueryGST.Text().empty()) return;
    const TfrmVEROdoveEinst& e = *FEinst;
    ComPtr<gmapi::DGMConnection> connection;
    if (!OpenConnectionByName(GeoMedia(), e.cbConnectionWi.Text(), connection) || !connection) return;
    const TWidmungsFelder felder{e.cbWi.Text(),          e.cbWi_KG.Text(),      e.cbWi_Nummer.Text(),
                                 e.cbWi_Bez_Lang.Text(), e.cbWi_Flaeche.Text(), e.cbWi_Von_Datum.Text()};
    ComPtr<gdo::GRecordset> rs =
        OeffneSQL(*connection, WidmungSQL(felder, cbKGNummern.Text(), edQueryGST.Text()));
    sgWi.SetRowCount(2);
    int row = 1;
    FuerJedenDatensatz(*rs, [&](gdo::GRecordset& r) {
        // The row count always stays one ahead of the next free row: after three records it is 4,
        // with data in rows 1 to 3.
        sgWi.SetRowCount(row + 1);
        // Field indices 0 to 4 follow the SELECT order of WidmungSQL: number, long name, summed
        // area, date, municipality.
        for (int c = 0; c < 5; ++c) sgWi.SetCell(c, row, WertAlsText(FeldWert(r, c)));
        ++row;
    });
}

// Copies every row, header included, with column 4 (municipality) moved to the front. A row ["12",
// "Bauland", "350", "2020", "51234"] becomes "51234\t12\tBauland\t350\t2020\r\n".
void TfrmVEROdove::Button1Click() {
    std::string text;
    for (int row = 0; row < sgWi.RowCount(); ++row)
        text += sgWi.Cells(4, row) + "\t" + sgWi.Cells(0, row) + "\t" + sgWi.Cells(1, row) + "\t" +
                sgWi.Cells(2, row) + "\t" + sgWi.Cells(3, row) + "\r\n";
    vcl::Clipboard().Clear();
    vcl::Clipboard().SetAsText(std::move(text));
}

// Both combos are cleared and disabled on every call. The street list is filled only when the
// address search button is enabled and the address tab is showing, and both combos are enabled
// again only if at least one non-empty street was found.
void TfrmVEROdove::PrepareStrassenValues() {
    SetzeBtSucheAdr();
    for (vcl::TComboBox* c : {&cbStrassen, &cbHausnummern}) {
        c->Items.Clear();
        c->SetText("");
        c->SetEnabled(false);
    }
    if (!btSucheAdr.Enabled() || PgSuche.ActivePage() != &tsAdresse) return;
    const TfrmVEROdoveEinst& e = *FEinst;
    ComPtr<gmapi::DGMConnection> connection;
    if (OpenConnectionByName(GeoMedia(), e.cbConnectionADR.Text(), connection) && connection) {
        ComPtr<gdo::GRecordset> rs = OeffneSQL(*connection, StrassenSQL(e.cbAdr.Text(), e.cbStrasse.Text()));
        FuerJedenDatensatz(*rs, [&](gdo::GRecordset& r) {
            const Variant v = FeldWert(r, 0);
            if (!IstLeererWert(v)) cbStrassen.Items.Add(WertAlsText(v));
        });
    }
    if (cbStrassen.Items.Count() > 0) {
        cbStrassen.SetEnabled(true);
        cbHausnummern.SetEnabled(true);
    }
}

// Only the typed house number is cleared here; its list is rebuilt when the street combo is left.
void TfrmVEROdove::cbStrassenChange() {
    cbHausnummern.SetText("");
}

// House numbers are loaded only when the typed street matches an item of the street list exactly;
// any other text leaves the list empty.
void TfrmVEROdove::cbStrassenExit() {
    cbHausnummern.Items.Clear();
    cbHausnummern.SetText("");
    if (cbStrassen.Items.IndexOf(cbStrassen.Text()) < 0) return;
    const TfrmVEROdoveEinst& e = *FEinst;
    ComPtr<gmapi::DGMConnection> connection;
    if (!OpenConnectionByName(GeoMedia(), e.cbConnectionADR.Text(), connection) || !connection) return;
    ComPtr<gdo::GRecordset> rs =
        OeffneSQL(*connection, HausnummernSQL(e.cbAdr.Text(), e.cbStrasse.Text(), e.cbHausnummer.Text(),
                                              cbStrassen.Text()));
    FuerJedenDatensatz(*rs, [&](gdo::GRecordset& r) {
        const Variant v = FeldWert(r, 0);
        if (!IstLeererWert(v)) cbHausnummern.Items.Add(WertAlsText(v));
    });
}

// Needs a house number. The matching address records are highlighted as squares, and the zoom
// keeps a 50-unit margin around them.
void TfrmVEROdove::btSucheAdrClick() {
    if (cbHausnummern.Text().empty()) return;
    const TfrmVEROdoveEinst& e = *FEinst;
    const std::string filter =
        AdressFilter(e.cbStrasse.Text(), e.cbHausnummer.Text(), cbStrassen.Text(), cbHausnummern.Text());
    ComPtr<gdo::GRecordset> rs;
    std::string geometrie;
    OpenTransformedRecordset(GeoMedia(), e.cbConnectionADR.Text(), e.cbAdr.Text(), rs, geometrie, true,
                             filter);
    if (!rs) return;
    HervorhebenUndZoomen(*rs, geometrie, true, 50.0);
}

} // namespace qz
