/*
 * Stores an intersection's result. SchreibeFlaechen writes one record per area record and reads
 * back the ID the database gave it. It keeps that ID and the area layers' values in Ausgabe, keyed
 * by ring, and numbers the written rings in UserFlag. SchreibeLinien then takes each line side's
 * ID and values from Ausgabe, so it has to run afterwards. Both writers open their output with
 * TAusgang, read input attributes through TQuellen, and show progress with TSchreibFortschritt.
 */
#include "commands/topology/intersection/SchreibeAusgabe.h"

#include "commands/support/GMUtilities.h"
#include "commands/topology/base/ComWriterStruktur.h"
#include "commands/topology/intersection/SchreibeFeatureClass.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Pipes.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

#include <unordered_map>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// The progress display of a writer, about 50 steps; ended on every way out.
class TSchreibFortschritt {
public:
    // The position is sent only every Anzahl/50+1 records. For example, 1000 records give a step
    // of 21, so positions go out at 21, 42, and so on.
    TSchreibFortschritt(gmapi::DGMApplication& App, int32_t Anzahl) : FApp(App), FAnzahl(Anzahl) {
        ole::OleCheck(FApp.raw_ProgressBegin());
        ole::OleCheck(FApp.raw_ProgressRange(1, Anzahl));
        FSchritt = Anzahl / 50 + 1;
        FFaellig = FSchritt;
    }
    // Runs on every way out, including a throw; its results are not checked because a destructor
    // must not raise.
    ~TSchreibFortschritt() {
        FApp.raw_ProgressPosition(FAnzahl);
        FApp.raw_ProgressEnd();
    }
    TSchreibFortschritt(const TSchreibFortschritt&) = delete;
    TSchreibFortschritt& operator=(const TSchreibFortschritt&) = delete;

    void Position(int32_t i) {
        // After each send the due value moves on by one step only. When i jumps over several
        // steps, the following calls keep sending until the due value catches up.
        if (i < FFaellig) return;
        ole::OleCheck(FApp.raw_ProgressPosition(i));
        FFaellig += FSchritt;
    }

private:
    gmapi::DGMApplication& FApp;
    int32_t FAnzahl;
    int32_t FSchritt = 1;
    int32_t FFaellig = 1;
};

// An output class opened for adding records.
class TAusgang {
public:
    // Order of setup: the storage service, the connection found by name, an originating pipe on
    // the table with GEOMETRY as its geometry field, the output recordset and its fields, and last
    // the path from the document's coordinate system to the GEOMETRY field's. It raises if the
    // connection, the recordset or the document's coordinate system is missing.
    TAusgang(gmapi::DGMApplication& App, const TAusgabeZiel& Ziel) {
        ComPtr<IDispatch> made;
        ole::OleCheck(App.raw_CreateService(ole::Bstr("GeoMedia.GeometryStorageService").get(), made.out()));
        FStorage =
            ole::QueryOrThrow<gmapi::DGMGeometryStorageService>(made.get(), "not a geometry storage service");
        ComPtr<gmapi::DGMConnection> connection;
        if (!OpenConnectionByName(&App, Ziel.Connection, connection) || !connection)
            throw Exception("Verbindung \"" + Ziel.Connection + "\" nicht gefunden");
        ComPtr<IDispatch> pipe;
        ole::OleCheck(connection->raw_CreateOriginatingPipe(pipe.out()));
        auto originating = ole::QueryOrThrow<gmapi::OriginatingPipe>(pipe.get(), "not a originating pipe");
        ole::OleCheck(originating->put_Table(ole::Bstr(PipeTable(Ziel.Name)).get()));
        ole::OleCheck(originating->put_GeometryFieldName(ole::Bstr("GEOMETRY").get()));
        ole::OleCheck(originating->get_OutputRecordset(FRecordset.out()));
        if (!FRecordset) throw Exception("Objektklasse " + Ziel.Name + " kann nicht geöffnet werden");
        ole::OleCheck(FRecordset->get_GFields(FFelder.out()));
        // The result is in the document's system; the path takes it into the field's.
        ComPtr<IDispatch> trans;
        ole::OleCheck(App.raw_CreateService(ole::Bstr("GeoMedia.ServerTransService").get(), trans.out()));
        FTrans = ole::QueryOrThrow<gmapi::DGMServerTransService>(trans.get(),
                                                                 "not a server transformation service");
        ComPtr<IDispatch> document;
        ole::OleCheck(App.get_Document(document.out()));
        const Variant manager = ole::GetProperty(document.get(), "CoordSystemsMgr");
        if (manager.vt != VT_DISPATCH || !manager.pdispVal)
            throw Exception("Das Dokument hat kein Koordinatensystem");
        // Feld loads the GEOMETRY field here and caches it for Geometrie.
        ole::OleCheck(FTrans->raw_GetAltCoordSystemPath(manager.pdispVal, &Feld("GEOMETRY"), FPfad.out()));
    }

    ComPtr<gdo::GRecordset> Recordset() const { return FRecordset; }

    void Neu() { ole::OleCheck(FRecordset->raw_AddNew()); }
    void Speichere() { ole::OleCheck(FRecordset->raw_Update()); }
    // Stands on the record stored last, to read what the database gave it.
    void AufLetztem() {
        Variant bookmark;
        ole::OleCheck(FRecordset->get_LastModified(&bookmark));
        ole::OleCheck(FRecordset->put_Bookmark(bookmark));
    }

    gdo::GField& Feld(const std::string& Name) {
        // operator[] makes an empty cache entry on first use, and get_Item fills it. A missing
        // field raises, and its empty entry is tried again the next time.
        ComPtr<gdo::GField>& f = FCache[Name];
        if (!f) ole::OleCheck(FFelder->get_Item(Variant::FromString(Name), f.out()));
        if (!f) throw Exception("Feld " + Name + " fehlt");
        return *f;
    }
    void Setze(const std::string& Name, const VARIANT& Wert) { ole::OleCheck(Feld(Name).put_Value(Wert)); }
    Variant Lies(const std::string& Name) {
        Variant v;
        ole::OleCheck(Feld(Name).get_Value(&v));
        return v;
    }
    // The object is transformed in place into the field's system and then converted to the storage
    // value. A null object raises.
    void Geometrie(IDispatch* Objekt) {
        if (!Objekt) throw Exception("Geometrie kann nicht gebildet werden");
        ole::OleCheck(FTrans->raw_TransformGeometry(FPfad.get(), Objekt));
        Variant wert;
        ole::OleCheck(FStorage->raw_GeometryToStorage(Objekt, &wert));
        Setze("GEOMETRY", wert);
    }

private:
    ComPtr<gmapi::DGMGeometryStorageService> FStorage;
    ComPtr<gmapi::DGMServerTransService> FTrans;
    ComPtr<IDispatch> FPfad;
    ComPtr<gdo::GRecordset> FRecordset;
    ComPtr<gdo::GFields> FFelder;
    std::unordered_map<std::string, ComPtr<gdo::GField>> FCache;
};

// The input records, each recordset moved only relatively from where it stands.
class TQuellen {
public:
    TQuellen(TLayerliste& Liste, TLayerTabellen& Tabellen) : FListe(Liste), FTabellen(Tabellen) {}

    // SetzeLayerAufAnfang.
    void AufAnfang() {
        // Must run before Wert, which moves each recordset relative to AktuellerSatz. MoveFirst is
        // skipped only when BOF and EOF are both set, which means the recordset is empty.
        for (std::size_t l = 0; l < FListe.size(); ++l) {
            gdo::GRecordset* rs = FTabellen.Recordset(int32_t(l) + 1);
            if (!rs) continue;
            VARIANT_BOOL bof = VARIANT_FALSE, eof = VARIANT_FALSE;
            ole::OleCheck(rs->get_BOF(&bof));
            ole::OleCheck(rs->get_EOF(&eof));
            if (bof == VARIANT_FALSE || eof == VARIANT_FALSE) ole::OleCheck(rs->raw_MoveFirst());
            FListe[l].AktuellerSatz = 1;
        }
    }

    // The value of field Feld of record Satz of layer l.
    Variant Wert(std::size_t l, int32_t Satz, const TAusgangsFeld& Feld) {
        TAusgangsLayer& layer = FListe[l];
        gdo::GRecordset* rs = FTabellen.Recordset(int32_t(l) + 1);
        if (!rs) throw Exception("Objektklasse " + layer.Schluessel() + " ist nicht geladen");
        // Satz is a 1-based record number. Going from record 3 to record 7 moves +4, and going
        // from 7 back to 2 moves -5.
        if (Satz != layer.AktuellerSatz) {
            Variant start = Variant::Missing();
            ole::OleCheck(rs->raw_Move(Satz - layer.AktuellerSatz, &start));
            layer.AktuellerSatz = Satz;
        }
        // This is checked after the move, so AktuellerSatz already matches where the recordset
        // stands.
        if (Feld.QuellIndex < 0)
            throw Exception("Das Feld " + Feld.Name + " fehlt in " + layer.Schluessel() + "!");
        ComPtr<gdo::GField> f;
        ole::OleCheck(FTabellen.Felder(int32_t(l) + 1)->get_Item(Variant::FromI4(Feld.QuellIndex), f.out()));
        Variant v;
        ole::OleCheck(f->get_Value(&v));
        return v;
    }

private:
    TLayerliste& FListe;
    TLayerTabellen& FTabellen;
};

// Builds a line part from a range of the polyline store's vertex entries.
class TLinienteilWriter final : public TComWriterStruktur {
public:
    using TComWriterStruktur::Write;
    // Only Teil builds geometry here. MitBogen picks the composite build for lines that carry
    // arcs.
    ole::ComPtr<IDispatch> Write(int32_t) override { return {}; }
    ole::ComPtr<IDispatch> Teil(int32_t Anfang, int32_t Ende, bool MitBogen) {
        ErgaenzeVerweise();
        return MitBogen ? BaueZusammengesetzt(Anfang, Ende, false) : BaueLinie(Anfang, Ende);
    }
};

Variant Zahl(double v) {
    return Variant::FromR8(v);
}

} // namespace

bool SchreibeFlaechen(gmapi::DGMApplication& App, const TAusgabeZiel& Ziel, const TFlaechenMasse& Masse,
                      bool BogenAufl, const TFlaechenStrukturen& Strukturen, TLayerliste& Liste,
                      TLayerTabellen& Tabellen, double ToleranzMax, double ToleranzMin,
                      TFlaechenAusgabe& Ausgabe) {
    TPolyArray& flaechen = *Strukturen.Flaechen;
    // The area records are worked out before the output is opened, so a failure at this point
    // leaves no output open.
    const std::vector<TFlaechenSatz> saetze =
        ErmittleFlaechenSaetze(Strukturen, Liste, ToleranzMax, ToleranzMin);
    TAusgang aus(App, Ziel);
    // The output recordset is kept in slot cFlaechenSlot, so it stays open in Tabellen after this
    // returns.
    Tabellen.Setze(cFlaechenSlot, aus.Recordset());
    TQuellen quellen(Liste, Tabellen);
    quellen.AufAnfang();

    TComWriterPoly writer;
    writer.FGeoMedia = ComPtr<gmapi::DGMApplication>(&App);
    writer.SetPolyArray(&flaechen);
    writer.SetDoCollection(false);
    writer.SetBogenAufl(BogenAufl);

    bool fehler = false;
    TSchreibFortschritt fortschritt(App, int32_t(saetze.size()));
    int32_t nummer = 0;
    for (const TFlaechenSatz& s : saetze) {
        aus.Neu();
        aus.Geometrie(writer.Write(s.Ring).get());
        aus.Setze("ERROR_CODE", Variant::FromI4(s.ErrorCode));
        // Any negative ERROR_CODE makes the function return true; a zero or positive code does
        // not.
        if (s.ErrorCode < 0) fehler = true;
        if (s.MitMassen) {
            if (Masse.MitFlaeche) aus.Setze("AREA", Zahl(s.Area));
            if (Masse.MitUmfang) aus.Setze("PERIMETER", Zahl(s.Perimeter));
            // A ring without perimeter has no ratio: Null, never a division by 0.
            if (Masse.MitVerhaeltnis)
                aus.Setze("AREA_PERIMETER_RATIO", s.Ratio ? Zahl(*s.Ratio) : Variant::Null());
        }
        TFlaechenWerte werte;
        for (std::size_t l = 0; l < Liste.size(); ++l) {
            const TAusgangsLayer& layer = Liste[l];
            if (layer.IstLinie) continue;
            for (const TAusgangsFeld& f : layer.Felder) {
                // A value is read only when the area has a source record in layer l, and only then
                // is the output field set. For area layers the value, or Null, is also pushed into
                // werte in layer and field order; the line writer's index k depends on that order.
                Variant v = s.Quelle[l] >= 1 ? quellen.Wert(l, s.Quelle[l], f) : Variant::Null();
                if (s.Quelle[l] >= 1) aus.Setze(f.ZielName, v);
                if (layer.IstFlaeche()) werte.Werte.push_back(std::move(v));
            }
        }
        aus.Speichere();
        // After Update, the recordset is moved onto the stored record so the ID the database gave
        // it can be read.
        aus.AufLetztem();
        werte.ID = aus.Lies("ID");
        TPolyArrayPoly ring = flaechen.GetPoly(s.Ring);
        // Rings are numbered 1, 2, 3 in write order, and holes get no number.
        ring.UserFlag = ++nummer;
        flaechen.SetItem(ring, s.Ring);
        Ausgabe[s.Ring] = std::move(werte);
        fortschritt.Position(nummer);
    }
    return fehler;
}

void SchreibeLinien(gmapi::DGMApplication& App, const TAusgabeZiel& Ziel, bool MitLaenge, TVektorArray& Netz,
                    TPolyArray& Flaechen, TPolylineArray& Linien, TLayerliste& Liste,
                    TLayerTabellen& Tabellen, double ToleranzMax, double ToleranzMin,
                    const TFlaechenAusgabe& Ausgabe) {
    TAusgang aus(App, Ziel);
    TQuellen quellen(Liste, Tabellen);
    // Positions are reset here, wherever the area writer left the shared input recordsets.
    quellen.AufAnfang();
    // Besides returning the records, this gives sideless network segments a ring, which changes
    // Netz.
    const std::vector<TLinienSatz> saetze =
        ErmittleLinienSaetze(Netz, Flaechen, Linien, Liste, ToleranzMax, ToleranzMin);

    TLinienteilWriter writer;
    writer.FGeoMedia = ComPtr<gmapi::DGMApplication>(&App);
    writer.SetPolylineArray(&Linien);

    // One side: the area record there, or the input areas at the side point.
    const auto seite = [&](const TLinienSeite& Seite, const char* Vorsilbe, const char* IdFeld) {
        // With no ring, or a ring that has no area record, the side falls back to the input
        // records found at its side point.
        const auto it = Seite.Ring >= 1 ? Ausgabe.find(Seite.Ring) : Ausgabe.end();
        if (it != Ausgabe.end()) aus.Setze(IdFeld, it->second.ID);
        std::size_t k = 0;
        for (std::size_t l = 0; l < Liste.size(); ++l) {
            if (!Liste[l].IstFlaeche()) continue;
            for (const TAusgangsFeld& f : Liste[l].Felder) {
                const std::string name = Vorsilbe + f.ZielName;
                if (it != Ausgabe.end()) {
                    // k counts the area layers' fields in the same order SchreibeFlaechen pushed
                    // their values, and at() raises if the counts differ. A Null value leaves the
                    // field unset.
                    const Variant& v = it->second.Werte.at(k);
                    if (v.vt != VT_NULL) aus.Setze(name, v);
                } else if (l < Seite.Quelle.size() && Seite.Quelle[l] >= 1) {
                    aus.Setze(name, quellen.Wert(l, Seite.Quelle[l], f));
                }
                ++k;
            }
        }
    };

    // The progress range is the number of polylines and the position is the line number, so all
    // parts of one line report the same position.
    TSchreibFortschritt fortschritt(App, Linien.ArrayGr());
    for (const TLinienSatz& s : saetze) {
        aus.Neu();
        seite(s.Links, "L_", "L_ID");
        seite(s.Rechts, "R_", "R_ID");
        for (std::size_t l = 0; l < Liste.size(); ++l) {
            // Line and point layers fill the unprefixed fields from the part's own source records.
            if (Liste[l].IstFlaeche() || s.Quelle[l] < 1) continue;
            for (const TAusgangsFeld& f : Liste[l].Felder)
                aus.Setze(f.ZielName, quellen.Wert(l, s.Quelle[l], f));
        }
        if (MitLaenge) aus.Setze("LENGTH", Zahl(s.Laenge));
        aus.Geometrie(writer.Teil(s.Anfang, s.Ende, Linien.GetLinie(s.Linie).HatArc).get());
        aus.Speichere();
        fortschritt.Position(s.Linie);
    }
}

} // namespace qz
