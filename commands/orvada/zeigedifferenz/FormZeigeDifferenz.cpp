/*
 * Lets the user compare the geometries of two features vertex by vertex. Take and
 * TakeSelectedGeometry copy the first selected feature's geometry into slot 1 or 2. btZeigeClick
 * loads both into one geometry store with the given tolerance, flags each point by the geometry it
 * came from, and lets MarkSharedPoints flag the points both use as shared. Every unshared point is
 * then drawn through the edit service in its geometry's colour. FGeoMedia and FMapView must be set
 * before the window is shown.
 */
#include "commands/orvada/zeigedifferenz/FormZeigeDifferenz.h"

#include "commands/support/ComLoaderStruktur.h"
#include "commands/support/FormNumber.h"
#include "commands/support/GMFormOwner.h"
#include "commands/support/GMUtilities.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Geometries.h"
#include "platform/gmapi/SelectSet.h"
#include "platform/gmapi/Windows.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"

#include <algorithm>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

constexpr const char* cKeinGueltigesObjekt = "Kein gültiges Objekt ausgewählt!";
// The user flags of the points: loaded from geometry 1, from geometry 2, shared by both.
constexpr int32_t cGeometrie1 = 1, cGeometrie2 = 2, cGemeinsam = 3;
// Units of a linear style's width that draw points at a size independent of the map's scale.
constexpr LONG cStyleUnits = 3;

// Creates a host service by its ProgID; a null result throws "<progId> fehlt" even when the call
// itself succeeded.
ComPtr<IDispatch> Service(gmapi::DGMApplication& app, const char* progId) {
    ComPtr<IDispatch> service;
    ole::OleCheck(app.raw_CreateService(ole::Bstr(progId).get(), service.out()));
    if (!service) throw Exception(std::string(progId) + " fehlt");
    return service;
}

// Only a point still flagged 1 becomes 3; points flagged 2 or already 3 stay as they are, so
// marking one point twice changes nothing.
void MarkiereGemeinsam(TPunktArray& punkte, int32_t index) {
    TPunktArrayPunkt p = punkte.GetPunkt(index);
    if (p.UserFlag != cGeometrie1) return;
    p.UserFlag = cGemeinsam;
    punkte.SetItem(p, index);
}

} // namespace

// Goes over every part and record flagged 2: polygon and polyline vertices from Anfang to Ende
// inclusive, oriented points and text anchors. A point index there that still carries flag 1 is a
// point of geometry 1 that geometry 2 uses as well. All tables are indexed from 1.
void MarkSharedPoints(TGeometrieSpeicher& Speicher) {
    TPunktArray& punkte = Speicher.PunktArray;
    auto vertices = [&](const TArray& tab, int32_t anfang, int32_t ende) {
        for (int32_t k = anfang; k <= ende; ++k)
            MarkiereGemeinsam(punkte, tab.Item<TPunktTabEintrag>(k).PunktIndex);
    };
    for (int32_t i = 1; i <= Speicher.PolyArray.ArrayGr(); ++i) {
        const TPolyArrayPoly p = Speicher.PolyArray.GetPoly(i);
        if (p.UserFlag == cGeometrie2) vertices(Speicher.PolyArray.PunktTab(), p.Anfang, p.Ende);
    }
    for (int32_t i = 1; i <= Speicher.PolylineArray.ArrayGr(); ++i) {
        const TPolylineArrayLinie l = Speicher.PolylineArray.GetLinie(i);
        if (l.UserFlag == cGeometrie2) vertices(Speicher.PolylineArray.PunktTab(), l.Anfang, l.Ende);
    }
    for (int32_t i = 1; i <= Speicher.OrientedPointTab.NumItems(); ++i) {
        const auto e = Speicher.OrientedPointTab.Item<TOrientedPointEintrag>(i);
        if (e.UserFlag == cGeometrie2) MarkiereGemeinsam(punkte, e.PunktIndex);
    }
    for (int32_t i = 1; i <= Speicher.TextTab.NumItems(); ++i) {
        const auto e = Speicher.TextTab.Item<TTextEintrag>(i);
        if (e.UserFlag == cGeometrie2) MarkiereGemeinsam(punkte, e.PunktIndex);
    }
}

TfrmZeigeDifferenz::TfrmZeigeDifferenz(TGMFormOwner* Owner) : vcl::TForm("frmZeigeDifferenz") {
    // Without an owner, FParentWindowHdl keeps 0.
    if (Owner) FParentWindowHdl = Owner->FParentWindowHdl;
    Caption = "zeige Differenz";
    AutoSize = true;
    Font.Name = "MS Sans Serif";
    Font.Size = 8;
    stG1.Caption = "Geometrie 1";
    stG2.Caption = "Geometrie 2";
    btG1.Hint = btG2.Hint = "Übernehme Punkt";
    edG1.ReadOnly = edG2.ReadOnly = true;
    edG2.Kind = TEditKind::edkInteger;
    clStyle1.SetColor(clFuchsia);
    clStyle2.SetColor(clAqua);
    StaticText1.Caption = "Größe";
    edGroesse.Kind = TEditKind::edkInteger;
    // Point size 300 and tolerance 0.001, written with three decimals, are the defaults; both
    // fields are parsed as numbers at each drawing.
    edGroesse.SetText("300");
    stToleranz.Caption = "Toleranz";
    edToleranz.Kind = TEditKind::edkReal;
    edToleranz.SetText(FormNumber(0.001, 3));
    btZeige.Caption = "zeige Differenz";
    // Stays disabled until both geometries are taken, which UpdateZeige checks.
    btZeige.SetEnabled(false);
    btLoescheAnzeige.Caption = "lösche Anzeige";
    BitBtn1.Caption = "&Schließen";

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    OnHide = [this](vcl::TComponent&) { FormHide(); };
    OnDestroy = [this](vcl::TComponent&) { FormDestroy(); };
    btG1.OnClick = [this](vcl::TComponent&) { btG1Click(); };
    btG2.OnClick = [this](vcl::TComponent&) { btG2Click(); };
    btZeige.OnClick = [this](vcl::TComponent&) { btZeigeClick(); };
    btLoescheAnzeige.OnClick = [this](vcl::TComponent&) { btLoescheAnzeigeClick(); };
    BitBtn1.OnClick = [this](vcl::TComponent&) { Close(); };
}

void TfrmZeigeDifferenz::FormShow() {
    // Showing fails unless the owner set FGeoMedia; FMapView is handed to the edit service as it
    // is.
    if (!FGeoMedia) throw Exception("Das Fenster kennt die Anwendung nicht");
    FEditService = ole::QueryOrThrow<gmapi::_DGMGeometryEditService>(
        Service(*FGeoMedia, "GeoMedia.GeometryEditService").get(), cKeinGueltigesObjekt);
    ole::OleCheck(FEditService->putref_MapView(FMapView.get()));
    btZeige.SetEnabled(false);
}

void TfrmZeigeDifferenz::FormHide() {
    // The drawing is removed before the edit service is released, because ClearDifferenceDisplay
    // needs it; the taken geometries are dropped, so each showing starts with both slots empty.
    ClearDifferenceDisplay();
    FGeometry1.Reset();
    FGeometry2.Reset();
    FEditService.Reset();
    FMapView.Reset();
}

void TfrmZeigeDifferenz::FormDestroy() {
    // The styles live until destruction, so their colour and width survive hiding the window.
    FPointStyle1.Reset();
    FPointStyle2.Reset();
    FMapView.Reset();
    FGeoMedia.Reset();
}

void TfrmZeigeDifferenz::ClearDifferenceDisplay() {
    // Without an edit service there is nothing to remove; RemoveAllGeometries is called only when
    // at least one geometry is drawn.
    if (!FEditService) return;
    LONG n = 0;
    ole::OleCheck(FEditService->get_GeometryCount(&n));
    if (n > 0) ole::OleCheck(FEditService->raw_RemoveAllGeometries());
}

void TfrmZeigeDifferenz::btLoescheAnzeigeClick() {
    ClearDifferenceDisplay();
}

void TfrmZeigeDifferenz::UpdateZeige() {
    btZeige.SetEnabled(FGeometry1 && FGeometry2);
}

void TfrmZeigeDifferenz::Take(ComPtr<IDispatch>& Geometry, TEditVant& Edit) {
    // The slot and its field are emptied first, so a failed take leaves that slot empty and the
    // draw button disabled, and no stale drawing remains.
    ClearDifferenceDisplay();
    Geometry.Reset();
    Edit.SetText("");
    UpdateZeige();
    TakeSelectedGeometry(Geometry, Edit);
    UpdateZeige();
}

void TfrmZeigeDifferenz::btG1Click() {
    Take(FGeometry1, edG1);
}

void TfrmZeigeDifferenz::btG2Click() {
    Take(FGeometry2, edG2);
}

void TfrmZeigeDifferenz::TakeSelectedGeometry(ComPtr<IDispatch>& Geometry, TEditVant& Edit) {
    ComPtr<IDispatch> geometry;
    std::string table;
    try {
        auto view = ole::QueryOrThrow<gmapi::_DMapview>(FMapView.get(), cKeinGueltigesObjekt);
        ComPtr<IDispatch> selected;
        ole::OleCheck(view->get_SelectedObjects(selected.out()));
        auto set = ole::QueryOrThrow<gmapi::DGMSelectSet>(selected.get(), cKeinGueltigesObjekt);
        Variant first;
        // Asks the select set for its item 1, the first selected feature.
        first.vt = VT_UI1;
        first.bVal = 1;
        ComPtr<IDispatch> itemObject;
        ole::OleCheck(set->get_Item(first, itemObject.out()));
        auto item = ole::QueryOrThrow<gmapi::DGMRecordObject>(itemObject.get(), cKeinGueltigesObjekt);
        ComPtr<IDispatch> rsObject;
        ole::OleCheck(item->get_Recordset(rsObject.out()));
        auto rs = ole::QueryOrThrow<gdo::GRecordset>(rsObject.get(), cKeinGueltigesObjekt);

        std::string fieldName;
        GetGeometryFieldInfo(rs.get(), fieldName);
        if (fieldName.empty()) throw Exception(cKeinGueltigesObjekt);
        ComPtr<gdo::GFields> fields;
        ole::OleCheck(rs->get_GFields(fields.out()));
        ComPtr<gdo::GField> field;
        ole::OleCheck(fields->get_Item(Variant::FromString(fieldName), field.out()));
        ole::Bstr source;
        ole::OleCheck(field->get_SourceTable(source.out()));
        table = source.utf8();

        // Moves the recordset to the selected record's bookmark, so that the geometry field read
        // below holds this feature's geometry.
        Variant bookmark;
        ole::OleCheck(item->get_Bookmark(&bookmark));
        ole::OleCheck(rs->put_Bookmark(bookmark));

        auto storage = ole::QueryOrThrow<gmapi::DGMGeometryStorageService>(
            Service(*FGeoMedia, "GeoMedia.GeometryStorageService").get(), cKeinGueltigesObjekt);
        ole::OleCheck(storage->raw_StorageToGeometry(Variant::FromDispatch(field.get()), geometry.out()));
    } catch (const std::exception&) {
        // Any failure on the way becomes the single message cKeinGueltigesObjekt.
        throw Exception(cKeinGueltigesObjekt);
    }
    // A feature without geometry gives no object.
    if (!geometry) throw Exception(cKeinGueltigesObjekt);
    // The field shows the geometry field's source table, and the slot is filled only after every
    // step succeeded.
    Edit.SetText(table);
    Geometry = std::move(geometry);
}

void TfrmZeigeDifferenz::PrepareDifferenceStyles() {
    auto prepare = [&](ComPtr<gmapi::DGMLinearStyle2>& style, vcl::TColor color) {
        // Each style is created once with its units fixed; its colour is set at each drawing, so a
        // colour chosen on the buttons applies at the next one.
        if (!style) {
            style = ole::QueryOrThrow<gmapi::DGMLinearStyle2>(
                Service(*FGeoMedia, "GeoMedia.LinearStyle").get(), cKeinGueltigesObjekt);
            ole::OleCheck(style->put_Units(cStyleUnits));
        }
        ole::OleCheck(style->put_Color(color));
    };
    prepare(FPointStyle1, clStyle1.Color());
    prepare(FPointStyle2, clStyle2.Color());
    // Both styles get the width from edGroesse, 300 by default.
    const double groesse = rtl::StrToFloat(edGroesse.Text());
    ole::OleCheck(FPointStyle1->put_Width(groesse));
    ole::OleCheck(FPointStyle2->put_Width(groesse));
}

void TfrmZeigeDifferenz::btZeigeClick() {
    ClearDifferenceDisplay();
    PrepareDifferenceStyles();
    // This value becomes the store's tolerance, 0.001 by default.
    const double toleranz = rtl::StrToFloat(edToleranz.Text());
    if (!FGeometry1 || !FGeometry2 || !FEditService) throw Exception(cKeinGueltigesObjekt);
    // The stores live for this drawing only; a failure on the way frees them too.
    TGeometrieSpeicher speicher(toleranz);
    TComLoaderStruktur loader;
    loader.Attach(speicher);
    loader.SetCanHole(true);
    loader.SetCanLine(true);
    // Geometry 1 is loaded first with flag 1 and geometry 2 after it with flag 2; MarkSharedPoints
    // depends on this order, since it looks for flag-1 points referenced by flag-2 parts.
    loader.Load(FGeometry1.get(), cGeometrie1);
    loader.Load(FGeometry2.get(), cGeometrie2);
    MarkSharedPoints(speicher);

    const Variant missing = Variant::Missing();
    for (int32_t i = 1; i <= speicher.PunktArray.ArrayGr(); ++i) {
        const TPunktArrayPunkt p = speicher.PunktArray.GetPunkt(i);
        // Shared points (flag 3) are skipped, so only the vertices that one geometry alone has are
        // drawn.
        if (p.UserFlag != cGeometrie1 && p.UserFlag != cGeometrie2) continue;
        auto punkt = ole::QueryOrThrow<gmapi::DGMPointGeometry>(
            Service(*FGeoMedia, "GeoMedia.PointGeometry").get(), cKeinGueltigesObjekt);
        ComPtr<IDispatch> origin;
        ole::OleCheck(punkt->get_Origin(origin.out()));
        auto o = ole::QueryOrThrow<gmapi::_DGMPoint>(origin.get(), cKeinGueltigesObjekt);
        // Each drawn vertex gets a new point geometry at (Rechts, Hoch) with Z set to 0, in the
        // style of the geometry it came from.
        ole::OleCheck(o->put_X(p.Rechts));
        ole::OleCheck(o->put_Y(p.Hoch));
        ole::OleCheck(o->put_Z(0.0));
        gmapi::DGMLinearStyle2* style = p.UserFlag == cGeometrie1 ? FPointStyle1.get() : FPointStyle2.get();
        ole::OleCheck(FEditService->raw_AddGeometry(punkt.get(), style, missing, missing));
    }
}

} // namespace qz
