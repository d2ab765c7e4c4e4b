/*
 * Loads one input layer of an intersection into the run's shared point store and segment network,
 * and into the layer's own geometry stores. LadeAusgangsLayer opens the layer's recordset, or a
 * query's output, in the document's coordinate system. It keeps that recordset in Tabellen for the
 * later output class creation and maps the carried fields to their source indexes. It then
 * converts each record's stored geometry and passes it to a TLayerLoader, wrapping any failure
 * with the class name and record number. Progress is shown every 100 records and is ended by
 * TFortschritt on every exit path.
 */
#include "commands/topology/intersection/LadeFeatureClass.h"

#include "commands/support/ComLoaderStruktur.h"
#include "commands/support/GMUtilities.h"
#include "commands/support/PumpMessages.h"
#include "commands/topology/base/TopologyLayerLoad.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/forms/Dialogs.h"

#include <cmath>
#include <string>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// Progress is shown every this many records.
constexpr int32_t cAnzeigeSchritt = 100;

// The loader of one layer: the shared stores of the run and the layer's own structure.
class TLayerLoader final : public TComLoaderStruktur {
public:
    TLayerLoader(TVerschneidung& Lauf, TAusgangsLayer& Layer, int32_t Art, const TLadeOptionen& Optionen) {
        FPunktArray = &Lauf.Punkte();
        FVektorArray = &Lauf.Netz();
        // Without the arc table arcs enter as vertex sequences.
        FBogenTab = Optionen.BogenAufl ? nullptr : &Lauf.Netz().BogenTab();
        FPolyArray = Layer.Struktur.Flaechen.get();
        FPolylineArray = Layer.Struktur.Linien.get();
        FOrientedPointTab = Layer.Struktur.Punkte.get();
        SetVektorEinfuegeArt(Art);
        // Holes are kept only for layers that are not to be cleaned.
        SetCanHole(!Layer.Bereinigen);
        SetCanLine(Layer.IstLinie);
        SetToleranzBogen(Optionen.ToleranzBogen);
    }

    // A coordinate that is no number would poison the network's searches: it is refused
    // before its segment goes in.
    void InsertSegment(int32_t Pkt1, int32_t Pkt2, int32_t BogenIndex) override {
        if (!IstZahl(Pkt1) || !IstZahl(Pkt2)) throw Exception(cKeineZahl);
        // Both end points are checked, so a segment with a non-finite end never reaches the
        // network.
        TComLoaderStruktur::InsertSegment(Pkt1, Pkt2, BogenIndex);
    }

    static constexpr const char* cKeineZahl = "Koordinate ist keine Zahl";

private:
    bool IstZahl(int32_t Punkt) const {
        const TPunktArrayPunkt p = FPunktArray->GetPunkt(Punkt);
        return std::isfinite(p.Rechts) && std::isfinite(p.Hoch);
    }
};

// The layer's recordset in the document's coordinate system and its geometry field. A
// system the host cannot transform from is not fatal: the user is warned and the layer is
// loaded as it is stored.
ComPtr<gdo::GRecordset> OeffneLayer(gmapi::DGMApplication& App, const TAusgangsLayer& Layer,
                                    std::string& GeometrieFeld) {
    ComPtr<gdo::GRecordset> plain;
    // The literal cQueries name switches to a query of the document, whose FeatureClass holds the
    // query name.
    if (Layer.Connection != cQueries) {
        OpenFeatureClassPipe(&App, Layer.Connection, Layer.FeatureClass, {}, true, GeometrieFeld, plain);
        if (!plain) throw Exception("Verbindung \"" + Layer.Connection + "\" ist nicht geöffnet");
    } else {
        ComPtr<gmapi::_DGMQuery> query;
        if (!FindQueryByName(&App, Layer.FeatureClass, query) || !query)
            throw Exception("Abfrage \"" + Layer.FeatureClass + "\" nicht gefunden");
        ComPtr<IDispatch> output;
        ole::OleCheck(query->get_OutputRecordset(output.out()));
        plain = ole::QueryOrThrow<gdo::GRecordset>(output.get(), "not a recordset");
        GetGeometryFieldInfo(plain.get(), GeometrieFeld);
    }
    // Without a geometry field the untransformed recordset is returned. LadeAusgangsLayer then
    // raises its own no-geometry error.
    if (GeometrieFeld.empty()) return plain;
    ComPtr<gdo::GRecordset> recordset;
    if (!TryWrapInCSSTransformPipe(&App, GeometrieFeld, plain.get(), recordset))
        vcl::MessageDlg(cFehlerhaftesKoordinatensystem, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    return recordset;
}

void SucheQuellFelder(gdo::GRecordset& Recordset, TAusgangsLayer& Layer) {
    for (TAusgangsFeld& f : Layer.Felder) f.QuellIndex = GetFieldIndexByName(&Recordset, f.Name);
}

// Points of a point layer make no segment: they are checked once loaded.
void PruefePunkte(const TPunktArray& Punkte, int32_t Von) {
    // Checks only the points from Von onward, which are the ones the current record added.
    for (int32_t i = Von; i <= Punkte.ArrayGr(); ++i) {
        const TPunktArrayPunkt p = Punkte.GetPunkt(i);
        if (!std::isfinite(p.Rechts) || !std::isfinite(p.Hoch)) throw Exception(TLayerLoader::cKeineZahl);
    }
}

// Ends the progress display and shows the last position on every way out of a load.
class TFortschritt {
public:
    explicit TFortschritt(gmapi::DGMApplication& App) : FApp(App) {}
    // The destructor does nothing if progress was never begun, and it ignores the HRESULTs of
    // these calls.
    ~TFortschritt() {
        if (!FBegonnen) return;
        FApp.raw_ProgressPosition(FPosition);
        FApp.raw_ProgressEnd();
    }
    TFortschritt(const TFortschritt&) = delete;
    TFortschritt& operator=(const TFortschritt&) = delete;

    void Beginne(LONG Anzahl) {
        ole::OleCheck(FApp.raw_ProgressBegin());
        // FBegonnen is set before the range call, so a failing range still gets ProgressEnd from
        // the destructor.
        FBegonnen = true;
        ole::OleCheck(FApp.raw_ProgressRange(0, Anzahl));
    }
    void Zeige(LONG Position) { ole::OleCheck(FApp.raw_ProgressPosition(Position)); }
    // Merke only records the position. The destructor shows the last recorded value.
    void Merke(LONG Position) { FPosition = Position; }

private:
    gmapi::DGMApplication& FApp;
    bool FBegonnen = false;
    LONG FPosition = 0;
};

bool AmEnde(gdo::GRecordset& Recordset) {
    // The flag starts as true, so only a value the recordset actually reports can mean "not at
    // end".
    VARIANT_BOOL eof = VARIANT_TRUE;
    ole::OleCheck(Recordset.get_EOF(&eof));
    return eof != VARIANT_FALSE;
}

} // namespace

TLayerTabellen::~TLayerTabellen() {
    GibFrei();
}

void TLayerTabellen::Setze(int32_t Slot, ComPtr<gdo::GRecordset> Recordset) {
    const auto s = std::size_t(Slot);
    // at() range-checks the slot. An earlier recordset in the slot is closed before being
    // replaced.
    if (FRecordsets.at(s)) FRecordsets[s]->raw_Close();
    FFelder[s].Reset();
    FRecordsets[s] = std::move(Recordset);
    if (FRecordsets[s]) ole::OleCheck(FRecordsets[s]->get_GFields(FFelder[s].out()));
}

gdo::GRecordset* TLayerTabellen::Recordset(int32_t Slot) const {
    return FRecordsets.at(std::size_t(Slot)).get();
}

gdo::GFields* TLayerTabellen::Felder(int32_t Slot) const {
    return FFelder.at(std::size_t(Slot)).get();
}

void TLayerTabellen::GibFrei() {
    for (std::size_t s = 0; s < FRecordsets.size(); ++s) {
        if (FRecordsets[s]) FRecordsets[s]->raw_Close();
        FRecordsets[s].Reset();
        FFelder[s].Reset();
    }
}

void LadeAusgangsLayer(TLayerliste& Liste, int32_t Index, TVerschneidung& Lauf, const TLadeOptionen& Optionen,
                       gmapi::DGMApplication& App, TLayerTabellen& Tabellen) {
    // Index is 1-based and is bounded both by the layer bit limit and by the list's length.
    if (Index < 1 || Index > cMaxAusgangsLayer || std::size_t(Index) > Liste.size())
        throw Exception("Objektklasse " + std::to_string(Index) + " ist nicht in der Liste");
    TAusgangsLayer& layer = Liste[std::size_t(Index) - 1];
    // Clearing the slot first closes any recordset from an earlier load of this layer before the
    // layer is opened again.
    Tabellen.Setze(Index, {});

    std::string geometrieFeld;
    ComPtr<gdo::GRecordset> recordset = OeffneLayer(App, layer, geometrieFeld);
    // The recordset stays in Tabellen, so the class creation can later read the types and sizes of
    // its fields.
    Tabellen.Setze(Index, recordset);
    const int art = GetGeometryFieldInfo(recordset.get(), geometrieFeld);
    // GetGeometryFieldInfo's kind decides the layer type: 1 makes it a line layer, 0 a point
    // layer, 9 means there is no geometry field, and any other value makes it an area layer.
    if (art == 9) throw Exception("Objektklasse " + layer.FeatureClass + " hat kein Geometriefeld");
    layer.IstLinie = art == 1;
    layer.IstPunkt = art == 0;
    SucheQuellFelder(*recordset, layer);

    ComPtr<gdo::GField> geometrie;
    ole::OleCheck(Tabellen.Felder(Index)->get_Item(Variant::FromString(geometrieFeld), geometrie.out()));
    ComPtr<IDispatch> made;
    ole::OleCheck(App.raw_CreateService(ole::Bstr("GeoMedia.GeometryStorageService").get(), made.out()));
    auto storage =
        ole::QueryOrThrow<gmapi::DGMGeometryStorageService>(made.get(), "not a geometry storage service");

    const int32_t einfuegeArt = Lauf.BereiteLayerVor(layer, Index, Optionen.ErsteFehlerfrei);
    TFortschritt fortschritt(App);
    {
        TLayerLoader loader(Lauf, layer, einfuegeArt, Optionen);
        // Moves to the last record so that RecordCount covers every record, then returns to the
        // first. An empty recordset skips the move.
        if (!AmEnde(*recordset)) ole::OleCheck(recordset->raw_MoveLast());
        LONG anzahl = 0;
        ole::OleCheck(recordset->get_RecordCount(&anzahl));
        fortschritt.Beginne(anzahl);
        ole::OleCheck(recordset->raw_MoveFirst());
        int32_t faellig = cAnzeigeSchritt;
        // n is the 1-based record number. It is passed to the loader and used in error messages.
        int32_t n = 1;
        for (; !AmEnde(*recordset); ++n) {
            try {
                Variant wert;
                ole::OleCheck(geometrie->get_Value(&wert));
                // Records with an empty or null geometry are skipped without error, but they still
                // count in n.
                if (wert.vt != VT_EMPTY && wert.vt != VT_NULL) {
                    ComPtr<IDispatch> objekt;
                    ole::OleCheck(storage->raw_StorageToGeometry(wert, objekt.out()));
                    if (objekt) {
                        // erster is the index the next added point will get, so PruefePunkte
                        // checks only this record's points.
                        const int32_t erster = Lauf.Punkte().ArrayGr() + 1;
                        loader.Load(objekt.get(), n);
                        PruefePunkte(Lauf.Punkte(), erster);
                    }
                }
            } catch (const std::exception& e) {
                // The original message is kept behind the location, for example "Objektklasse
                // Strassen, Datensatz 37: Koordinate ist keine Zahl".
                throw Exception("Objektklasse " + layer.FeatureClass + ", Datensatz " + std::to_string(n) +
                                ": " + e.what());
            }
            fortschritt.Merke(n);
            if (n >= faellig) {
                fortschritt.Zeige(n);
                PumpMessages();
                PumpMessages();
                // The next display is 100 records later, so progress shows at 100, 200, and so on.
                faellig = n + cAnzeigeSchritt;
            }
            ole::OleCheck(recordset->raw_MoveNext());
        }
    }
    // An area layer's holes become rings of their own while its bits are set.
    if (!layer.IstLinie && !layer.IstPunkt && layer.Bereinigen)
        ole::OleCheck(App.raw_SetStatusText(ole::Bstr("Bereinige: " + layer.FeatureClass).get(), 0));
    // The loader's block has already ended when SchliesseLayerAb runs.
    Lauf.SchliesseLayerAb(layer, Index);
    // AktuellerSatz is reset to 0 after every completed load.
    layer.AktuellerSatz = 0;
}

} // namespace qz
