/*
 * One intersection run against the host happens here, inside a work bracket. Inputs are checked,
 * field names are assigned, every layer is loaded into a TVerschneidung, and the result areas are
 * formed. The output classes are then created and their records written in one output transaction,
 * which is committed at the end. Any std::exception rolls the transaction back, empties the layer
 * list, closes the bracket and shows the message with what remained. Areas written with errors
 * still count as success but bring a warning.
 */
#include "commands/topology/intersection/VerschneidungsLauf.h"

#include "commands/support/GMUtilities.h"
#include "commands/topology/base/AusgabeTransaktion.h"
#include "commands/topology/intersection/LadeFeatureClass.h"
#include "commands/topology/intersection/Layerliste.h"
#include "commands/topology/intersection/SchreibeAusgabe.h"
#include "commands/topology/intersection/VergibZielnamen.h"
#include "commands/topology/intersection/Verschneidung.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/forms/Dialogs.h"

#include <cmath>
#include <memory>
#include <string_view>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

void Status(gmapi::DGMApplication& App, const std::string& Text) {
    ole::OleCheck(App.raw_SetStatusText(ole::Bstr(Text).get(), 0));
}

// A class name goes into the database's schema: only what names a table plainly.
void PruefeName(const std::string& Name) {
    // Quotes, semicolons, backticks, brackets and whitespace are rejected. An empty name passes
    // here.
    for (const char ch : Name)
        if (ch == '"' || ch == '\'' || ch == ';' || ch == '`' || ch == '[' || ch == ']' ||
            std::string_view(" \t\r\n").find(ch) != std::string_view::npos)
            throw Exception("Ungültiger Name der Objektklasse: " + Name);
}

// Everything is checked before any layer is loaded. The negated comparisons also reject NaN. The
// merge limits are checked only when merging is on, and an empty line class name is allowed.
void PruefeEingaben(const TLayerliste& Liste, const TLaufOptionen& Optionen) {
    if (Liste.empty()) throw Exception("Keine Ausgangsdaten gewählt!");
    if (Liste.size() > std::size_t(cMaxAusgangsLayer)) throw Exception(cZuVieleLayer);
    for (const TAusgangsLayer& l : Liste)
        if (!std::isfinite(l.Toleranz) || !(l.Toleranz > 0.0))
            throw Exception("Die Toleranz muß größer 0 sein!");
    if (!std::isfinite(Optionen.ToleranzBogen) || !(Optionen.ToleranzBogen > 0.0))
        throw Exception("Die Toleranz Bogen muß größer 0 sein!");
    const TVerschmelzOptionen& v = Optionen.Verschmelzen;
    if (v.Aktiv && !(std::isfinite(v.Faktor) && std::isfinite(v.GrenzeFl) && std::isfinite(v.GrenzeFlAbs) &&
                     std::isfinite(v.GrenzeFlUmf)))
        throw Exception("Ungültige Grenze für kleine Flächen!");
    if (Optionen.OutAreaFC.empty()) throw Exception("Keine Flächen-Objektklasse angegeben!");
    PruefeName(Optionen.OutAreaFC);
    PruefeName(Optionen.OutLineFC);
}

// The host's state around a run: the work bracket, logging of the output connection.
class TLaufWache {
public:
    explicit TLaufWache(gmapi::DGMApplication& App) : FApp(App) {
        ole::OleCheck(FApp.raw_BeginWork());
        // FOffen is set only after BeginWork returned, so a failure there never leads to EndWork.
        FOffen = true;
    }
    ~TLaufWache() { Ende(); }
    TLaufWache(const TLaufWache&) = delete;
    TLaufWache& operator=(const TLaufWache&) = delete;

    void LoggingAus(const std::string& Connection) {
        FConnection = Connection;
        // The flag is set before the call, so a call that throws still gets its attempt to turn
        // logging on again in LoggingEin.
        FLoggingAus = true;
        SetDisableModificationLogging(&FApp, Connection, true);
    }
    // Logging on again; errors here must not hide the run's own.
    void LoggingEin() noexcept {
        if (FLoggingAus) {
            FLoggingAus = false;
            try {
                SetDisableModificationLogging(&FApp, FConnection, false);
            } catch (...) {
            }
        }
    }
    // Logging on again and the bracket closed.
    void Ende() noexcept {
        // Each flag is cleared before its action, so a second Ende, such as the destructor's after
        // an explicit one, does nothing.
        LoggingEin();
        if (FOffen) {
            FOffen = false;
            FApp.raw_EndWork();
        }
    }

private:
    gmapi::DGMApplication& FApp;
    std::string FConnection;
    bool FOffen = false;
    bool FLoggingAus = false;
};

} // namespace

bool FuehreVerschneidungAus(gmapi::DGMApplication& App, TLayerliste& Liste, const TLaufOptionen& Optionen) {
    TLaufWache wache(App);
    // The output classes and their records: one change of the output store.
    std::unique_ptr<TAusgabeTransaktion> ausgabe;
    bool fehlerhaft = false;
    try {
        ole::OleCheck(App.put_Working(VARIANT_TRUE));
        Status(App, "Initialisierung...");
        PruefeEingaben(Liste, Optionen);
        auto lauf = std::make_unique<TVerschneidung>();
        TLayerTabellen tabellen;
        // The layers' structures use the run's stores: they go first, on every way out.
        struct TStrukturWache {
            TLayerliste& Liste;
            ~TStrukturWache() {
                for (TAusgangsLayer& l : Liste) l.Struktur = {};
            }
        } strukturWache{Liste};
        // Every field has its ZielName before the list goes to loading and class creation.
        VergibZielnamen(Liste);

        TLadeOptionen laden;
        laden.BogenAufl = Optionen.BogenAufl;
        laden.ErsteFehlerfrei = Optionen.ErsteFehlerfrei;
        laden.ToleranzBogen = Optionen.ToleranzBogen;
        for (std::size_t i = 0; i < Liste.size(); ++i) {
            Status(App, "Lade: " + Liste[i].FeatureClass);
            // Layer indices are 1-based, as LayerBit requires.
            LadeAusgangsLayer(Liste, int32_t(i) + 1, *lauf, laden, App, tabellen);
        }
        Status(App, "Bilde Polygon...");
        lauf->BildeFlaechen(Optionen.FliegendeIgnorieren, Optionen.Verschmelzen);

        // Both classes before the first record, in the transaction that writes the records.
        Status(App, "Erzeuge Feature Class...");
        ausgabe = std::make_unique<TAusgabeTransaktion>(DatenbankVon(&App, Optionen.OutConnection));
        TAusgabeZiel flaechenZiel{Optionen.OutConnection, Optionen.OutAreaFC};
        ausgabe->Erzeuge(flaechenZiel.Name, [&] {
            ErzeugeFlaechenKlasse(App, Optionen.OutConnection, flaechenZiel.Name, Optionen.Masse, Liste,
                                  tabellen);
            return flaechenZiel.Name;
        });
        // Lines are made only when asked for and a line class is named. An empty OutLineFC skips
        // them without an error.
        const bool mitLinien = Optionen.LinienErzeugen && !Optionen.OutLineFC.empty();
        TAusgabeZiel linienZiel{Optionen.OutConnection, Optionen.OutLineFC};
        if (mitLinien)
            ausgabe->Erzeuge(linienZiel.Name, [&] {
                ErzeugeLinienKlasse(App, Optionen.OutConnection, linienZiel.Name, Optionen.MitLaenge, Liste,
                                    tabellen);
                return linienZiel.Name;
            });

        Status(App, "Schreibe Flächen...");
        // Logging goes off only after both classes exist, just before the first record, and stays
        // off until the run ends.
        wache.LoggingAus(Optionen.OutConnection);
        TFlaechenAusgabe flaechen;
        // The error flag and the area records collected in flaechen come from writing the areas.
        // The line records are written against those same area records.
        fehlerhaft =
            SchreibeFlaechen(App, flaechenZiel, Optionen.Masse, Optionen.BogenAufl, lauf->Strukturen(), Liste,
                             tabellen, lauf->ToleranzMax(), lauf->ToleranzMin(), flaechen);
        if (mitLinien) {
            Status(App, "Bilde Polyline...");
            // Lines are formed only after the areas are written, from the same network.
            lauf->BildeLinien(Optionen.NurAusLinien, Liste);
            Status(App, "Schreibe Linien...");
            SchreibeLinien(App, linienZiel, Optionen.MitLaenge, lauf->Netz(), *lauf->Strukturen().Flaechen,
                           *lauf->Linien(), Liste, tabellen, lauf->ToleranzMax(), lauf->ToleranzMin(),
                           flaechen);
        }
        ausgabe->Commit();
        ausgabe.reset();
        tabellen.GibFrei();
    } catch (const std::exception& e) {
        // What remained in the output store is read from the transaction before it is dropped, and
        // it is appended to the message.
        const std::string verbleib = ausgabe ? ausgabe->Verbleib() : std::string();
        ausgabe.reset(); // rolled back before anything else
        // The list is emptied on the error return as on the normal one.
        Liste.clear();
        // The bracket is closed and logging restored before the dialog blocks.
        wache.Ende();
        vcl::MessageDlg(e.what() + verbleib, vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
        App.raw_SetStatusText(ole::Bstr("Bearbeitung abgebrochen").get(), 0);
        return false;
    }
    Liste.clear();
    // Faulty areas do not fail the run: the records are already committed, and only a warning
    // follows.
    if (fehlerhaft)
        vcl::MessageDlg(cFehlerhafteFlaechen, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    wache.LoggingEin();
    App.raw_SetStatusText(ole::Bstr("Bearbeitung abgeschlossen").get(), 0);
    wache.Ende();
    return true;
}

} // namespace qz
