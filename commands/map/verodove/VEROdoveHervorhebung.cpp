/*
 * Holds the helpers the search form uses to highlight and read data. A geometry's extent is read
 * by loading it into a point store, and TZoomBox merges such extents. New host objects come
 * through ErzeugeService, and ErzeugeStyle assembles an any-style from line and area styles.
 * OeffneSQL opens a recordset over a connection's database, and small wrappers test, move and read
 * it field by field. Each failed HRESULT is turned into an exception by OleCheck.
 */
#include "commands/map/verodove/VEROdoveHervorhebung.h"

#include "commands/support/ComLoaderStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// The snapping tolerance of the point store the extent is read through.
constexpr double cToleranz = 0.01;
// A user flag for the loaded geometry.
constexpr int32_t cGeladen = 1;

// Calls the given VARIANT_BOOL getter through the member pointer; any value other than
// VARIANT_FALSE counts as true.
bool Flag(gdo::GRecordset& rs, HRESULT (gdo::GRecordset::*get)(VARIANT_BOOL*)) {
    VARIANT_BOOL b = VARIANT_FALSE;
    ole::OleCheck((rs.*get)(&b));
    return b != VARIANT_FALSE;
}

// The member counts as present when its DISPID can be looked up; any std::exception from that
// lookup means absent.
bool HatMitglied(IDispatch* object, const char* name) {
    try {
        ole::DispIdOf(object, name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The key variant selects the field either by position or by name, as the two FeldWert overloads
// pass it.
Variant FeldWertBei(gdo::GRecordset& rs, const Variant& key) {
    ComPtr<gdo::GFields> fields;
    ole::OleCheck(rs.get_GFields(fields.out()));
    ComPtr<gdo::GField> field;
    ole::OleCheck(fields->get_Item(key, field.out()));
    Variant v;
    ole::OleCheck(field->get_Value(&v));
    return v;
}

} // namespace

// If the store holds any polygon, only the points of its first ring (point-table entries Anfang to
// Ende) are used; otherwise every stored point from 1 to ArrayGr is used. For example, points (3,
// 7) and (1, 9) give min (1, 7) and max (3, 9). Returns false, leaving the outputs unchanged, when
// no point was found.
bool HoleGeometrieAusdehnung(IDispatch* geometry, double& MinX, double& MinY, double& MaxX, double& MaxY) {
    TGeometrieSpeicher speicher(cToleranz);
    TComLoaderStruktur loader;
    loader.Attach(speicher);
    loader.SetCanHole(true);
    loader.SetCanLine(true);
    loader.Load(geometry, cGeladen);

    bool found = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto take = [&](double x, double y) {
        if (!found) {
            x0 = x1 = x;
            y0 = y1 = y;
            found = true;
            return;
        }
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    };
    if (speicher.PolyArray.ArrayGr() >= 1) {
        const TPolyArrayPoly ring = speicher.PolyArray.GetPoly(1);
        for (int32_t i = ring.Anfang; i <= ring.Ende; ++i) {
            const TPunktArrayPunkt p =
                speicher.PunktArray.GetPunkt(speicher.PolyArray.GetPunktTab(i).PunktIndex);
            take(p.Rechts, p.Hoch);
        }
    } else {
        for (int32_t i = 1; i <= speicher.PunktArray.ArrayGr(); ++i) {
            const TPunktArrayPunkt p = speicher.PunktArray.GetPunkt(i);
            take(p.Rechts, p.Hoch);
        }
    }
    if (!found) return false;
    MinX = x0;
    MinY = y0;
    MaxX = x1;
    MaxY = y1;
    return true;
}

// VT_BYREF is masked off first, so a by-reference empty, null or error variant also counts as
// empty.
bool IstLeererWert(const VARIANT& v) {
    const VARTYPE t = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
    return t == VT_EMPTY || t == VT_NULL || t == VT_ERROR;
}

// Empty values give an empty string. Others are converted to BSTR and then to UTF-8, and a value
// that cannot be converted throws.
std::string WertAlsText(const VARIANT& v) {
    if (IstLeererWert(v)) return {};
    Variant text;
    ole::OleCheck(VariantChangeType(&text, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(text.bstrVal);
}

// The first call adopts the box unchanged; later calls widen it. For example, (0, 0, 5, 5) and
// then (3, -2, 8, 4) give (0, -2, 8, 5).
void TZoomBox::Erweitere(double minX, double minY, double maxX, double maxY) {
    if (FLeer) {
        MinX = minX;
        MinY = minY;
        MaxX = maxX;
        MaxY = maxY;
        FLeer = false;
        return;
    }
    MinX = std::min(MinX, minX);
    MinY = std::min(MinY, minY);
    MaxX = std::max(MaxX, maxX);
    MaxY = std::max(MaxY, maxY);
}

// Throws, naming the ProgId, also when the call succeeds but yields no object.
ComPtr<IDispatch> ErzeugeService(gmapi::DGMApplication& app, const char* progId) {
    ComPtr<IDispatch> service;
    ole::OleCheck(app.raw_CreateService(ole::Bstr(progId).get(), service.out()));
    if (!service) throw Exception(std::string("Kein gültiges Objekt: ") + progId);
    return service;
}

// The line and point style is drawn 10 units wider than the given weight, while the area outline
// uses the weight itself; weight 2 gives 12 and 2. One linear style object serves as both line and
// point style.
ComPtr<IDispatch> ErzeugeStyle(gmapi::DGMApplication& app, int32_t color, double weight, int16_t pattern) {
    auto linie = ole::QueryOrThrow<gmapi::DGMLinearStyle2>(ErzeugeService(app, "Geomedia.LinearStyle"),
                                                           "Kein gültiges Objekt: LinearStyle");
    ole::OleCheck(linie->put_Units(2));
    ole::OleCheck(linie->put_Pattern(pattern));
    ole::OleCheck(linie->put_Color(color));
    ole::OleCheck(linie->put_Width(weight + 10.0));

    auto flaeche = ole::QueryOrThrow<gmapi::DGMAreaStyle>(ErzeugeService(app, "Geomedia.AreaStyle"),
                                                          "Kein gültiges Objekt: AreaStyle");
    ole::OleCheck(flaeche->put_Units(2));
    ComPtr<IDispatch> rand;
    ole::OleCheck(flaeche->get_BoundaryStyle(rand.out()));
    if (!rand) throw Exception("Kein gültiges Objekt: BoundaryStyle");
    ole::PutProperty(rand.get(), "Color", Variant::FromI4(color));
    // Not every outline style has a line kind to set; the solid line is its default.
    if (HatMitglied(rand.get(), "LineStyle")) ole::PutProperty(rand.get(), "LineStyle", Variant::FromI4(0));
    ole::PutProperty(rand.get(), "Width", Variant::FromR8(weight));
    ole::OleCheck(flaeche->put_Translucency(0));
    ole::OleCheck(flaeche->put_Pattern(pattern));
    ole::OleCheck(flaeche->put_Color(color));
    ole::OleCheck(flaeche->put_BackColor(-2));

    auto any = ole::QueryOrThrow<gmapi::DGMAnyStyle>(ErzeugeService(app, "Geomedia.AnyStyle"),
                                                     "Kein gültiges Objekt: AnyStyle");
    ole::OleCheck(any->putref_AreaStyle(flaeche.get()));
    ole::OleCheck(any->putref_LineStyle(linie.get()));
    ole::OleCheck(any->putref_PointStyle(linie.get()));
    return ComPtr<IDispatch>(static_cast<IDispatch*>(any.get()));
}

// OpenRecordSet is called late-bound with the SQL text. A result that is not an object, or does
// not support GRecordset, throws instead of returning null.
ComPtr<gdo::GRecordset> OeffneSQL(gmapi::DGMConnection& connection, const std::string& sql) {
    ComPtr<IDispatch> database;
    ole::OleCheck(connection.get_Database(database.out()));
    if (!database) throw Exception("Die Verbindung hat keine Datenbank");
    Variant rs = ole::CallMethod(database.get(), "OpenRecordSet", {Variant::FromString(sql)});
    ComPtr<gdo::GRecordset> recordset;
    if (rs.vt == VT_DISPATCH && rs.pdispVal)
        ole::OleCheck(rs.pdispVal->QueryInterface(ole::IidOf<gdo::GRecordset>(), recordset.outVoid()));
    if (!recordset) throw Exception("Die Abfrage lieferte kein Recordset");
    return recordset;
}

// A recordset counts as empty only when it is at EOF and BOF at once.
bool IstLeer(gdo::GRecordset& rs) {
    return Flag(rs, &gdo::GRecordset::get_EOF) && Flag(rs, &gdo::GRecordset::get_BOF);
}
bool AmEnde(gdo::GRecordset& rs) {
    return Flag(rs, &gdo::GRecordset::get_EOF);
}
void Naechster(gdo::GRecordset& rs) {
    ole::OleCheck(rs.raw_MoveNext());
}
void Erster(gdo::GRecordset& rs) {
    ole::OleCheck(rs.raw_MoveFirst());
}

// The index overload and the name overload both end in FeldWertBei, so a field that is missing or
// a failed read throws in either case.
Variant FeldWert(gdo::GRecordset& rs, LONG index) {
    return FeldWertBei(rs, Variant::FromI4(index));
}
Variant FeldWert(gdo::GRecordset& rs, const std::string& name) {
    return FeldWertBei(rs, Variant::FromString(name));
}

} // namespace qz
