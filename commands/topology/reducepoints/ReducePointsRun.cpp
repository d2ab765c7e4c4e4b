/*
 * Checks the numbers and builds one point store that is shared by a segment network, a line store
 * and an area store. It loads each fixed-point layer and then the class to reduce. It removes
 * vertices from the class's lines or areas and flags every feature that has a structure-marked
 * point. It then walks the recordset in record order and writes back only the flagged records,
 * inside one transaction unless the class comes from a query.
 */
#include "commands/topology/reducepoints/ReducePointsRun.h"

#include "commands/support/GMUtilities.h"
#include "commands/topology/base/ComWriterStruktur.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/gdo/GField.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <cstdlib>

namespace qz {

namespace {

// A NaN or infinite value fails here, before any layer is opened or any status is shown.
void PruefeZahl(double wert) {
    if (!std::isfinite(wert)) throw Exception("Ungültige Toleranz!");
}

// Scans the point-table entries from anfang to ende inclusive. The index is taken as its absolute
// value because entries may store it negated.
bool HatStrukturBit(const TPunktArray& punkte, const TArray& punktTab, int32_t anfang, int32_t ende) {
    for (int32_t v = anfang; v <= ende; ++v) {
        const TPunktTabEintrag e = punktTab.Bereich<TPunktTabEintrag>(v, v)[0];
        if (punkte.GetPunkt(std::abs(e.PunktIndex)).StrukturBits != 0) return true;
    }
    return false;
}

// Lines already flagged are skipped, so their points are not scanned again.
void MarkiereLinien(TPolylineArray& linien, const TPunktArray& punkte) {
    for (int32_t i = 1; i <= linien.ArrayGr(); ++i) {
        TPolylineArrayLinie l = linien.GetLinie(i);
        if (!l.GeomMod && HatStrukturBit(punkte, linien.PunktTab(), l.Anfang, l.Ende)) {
            l.GeomMod = true;
            linien.SetItem(l, i);
        }
    }
}

void MarkiereFlaechen(TPolyArray& flaechen, const TPunktArray& punkte) {
    for (int32_t i = 1; i <= flaechen.ArrayGr(); ++i) {
        TPolyArrayPoly p = flaechen.GetPoly(i);
        if (!p.GeomMod && HatStrukturBit(punkte, flaechen.PunktTab(), p.Anfang, p.Ende)) {
            p.GeomMod = true;
            flaechen.SetItem(p, i);
        }
    }
    // A flagged polygon also flags the polygon at its MutterIndex, so that this one is written
    // back too. An index outside 1..ArrayGr is ignored.
    for (int32_t i = 1; i <= flaechen.ArrayGr(); ++i) {
        const TPolyArrayPoly p = flaechen.GetPoly(i);
        if (!p.GeomMod || p.MutterIndex < 1 || p.MutterIndex > flaechen.ArrayGr()) continue;
        TPolyArrayPoly mutter = flaechen.GetPoly(p.MutterIndex);
        if (!mutter.GeomMod) {
            mutter.GeomMod = true;
            flaechen.SetItem(mutter, p.MutterIndex);
        }
    }
}

// One line or polygon of the store: the record number it came from (taken as an absolute value)
// and whether it must be written.
struct TTeil {
    int32_t UserFlag;
    bool GeomMod;
};

// The result is in store order, so element k belongs to store index k + 1.
template <class Store, class Get> std::vector<TTeil> Teile(const Store& store, Get get) {
    std::vector<TTeil> teile;
    for (int32_t i = 1; i <= store.ArrayGr(); ++i) {
        const auto t = get(store, i);
        teile.push_back({std::abs(t.UserFlag), t.GeomMod});
    }
    return teile;
}

} // namespace

std::string EntferntText(int32_t entfernt) {
    return "Es wurden " + std::to_string(entfernt) + " Punkte entfernt!";
}

int32_t ReduzierePunkteLauf(gmapi::DGMApplication* app, const std::vector<TFixpunktLayer>& fixpunkte,
                            const TReduktion& reduktion, const TWarnung& warnung) {
    for (double wert : {reduktion.Toleranz, reduktion.MaxKnick, reduktion.GrenzeGleich}) PruefeZahl(wert);
    for (const TFixpunktLayer& l : fixpunkte) PruefeZahl(l.Toleranz);

    // This tolerance is overwritten per layer inside the load loop.
    TGeometrieSpeicher speicher(0.01);
    TPunktArray& punkte = speicher.PunktArray;
    TVektorArray netz(64, 100000, 0.01, false);
    netz.SetPunktArray(&punkte);
    TPolylineArray linien(64, 10000);
    TPolyArray flaechen(64, 10000);
    linien.SetPunktArray(&punkte);
    // Lines and areas share the network's point array and arc table, so a point moved in the
    // network is seen by both.
    linien.SetBogenTab(&netz.BogenTab());
    linien.SetSpatialIndex(false);
    flaechen.SetPunktArray(&punkte);
    flaechen.SetBogenTab(&netz.BogenTab());
    flaechen.SetSpatialIndex(false);

    TComLoaderStruktur loader;
    AttachLoader(loader, speicher, netz);
    loader.SetCheckPunktSnap(true);
    loader.SetGrenzePunktGleich(reduktion.GrenzeGleich);
    loader.SetVektorEinfuegeArt(reduktion.PunkteZuLinien ? cArtLinieZuPunkt : 0);

    // The class to reduce is appended as the last entry, with the form's tolerance. With two
    // fixed-point layers there are three loads, and only k = 2 is the target.
    std::vector<TFixpunktLayer> eintraege = fixpunkte;
    eintraege.push_back({reduktion.Connection, reduktion.FeatureClass, reduktion.Toleranz});
    TLayerDaten ziel;
    for (std::size_t k = 0; k < eintraege.size(); ++k) {
        const TFixpunktLayer& e = eintraege[k];
        const bool letzter = k + 1 == eintraege.size();
        ShowStatus(app, "Lade: " + e.FeatureClass);
        // Each layer snaps with its own tolerance.
        punkte.SetSnapToleranz(e.Toleranz);
        netz.SetSnapToleranz(e.Toleranz);
        TLayerDaten daten = OeffneLayer(app, e.Connection, e.FeatureClass, warnung);
        // The line or area store is attached only before the target loads, so it receives the
        // target's features. GeomTyp 1 goes to lines and any other value to areas.
        if (letzter) {
            if (daten.GeomTyp == 1)
                loader.SetPolylineArray(&linien);
            else
                loader.SetPolyArray(&flaechen);
            // The fixed-point layers' points: never removable. The count saturates.
            for (int32_t p = 1; p <= punkte.ArrayGr(); ++p) punkte.ErhoeheZaehler(p, 2);
        }
        if (reduktion.PunkteZuLinien) netz.ErzeugeMaxIndex();
        LadeLayer(
            app, daten, loader, e.Connection + "." + e.FeatureClass, [](int32_t n) { return n; }, true);
        if (letzter) ziel = std::move(daten);
    }

    int32_t entfernt = 0;
    // The kind of reduction follows the target's geometry type.
    const bool linear = ziel.GeomTyp == 1;
    if (linear) {
        entfernt = linien.ReduzierePunkte(reduktion.MaxKnick);
        MarkiereLinien(linien, punkte);
    } else {
        // For areas the network first marks the points that have no bend above MaxKnick, and the
        // area store then drops those points.
        netz.SetzeStrukturBitFuerPunkteOhneKnick(reduktion.MaxKnick, true);
        entfernt = flaechen.EntfernePunkteOhneKnickStruktur();
        MarkiereFlaechen(flaechen, punkte);
    }

    // Writing back in one transaction of the class's connection for the whole run, not a record
    // at a time: a failure must leave the layer as it was. The reduction is decided over the
    // whole network at once (a vertex two areas share goes from both, a vertex snapped onto a
    // fixed point moves in every feature that has it), so of a run cut short the features
    // written would no longer fit those left as they were. A query's own connection is not
    // known: the records of a query's class stand as each is written.
    std::unique_ptr<TSchreibTransaktion> transaktion;
    if (reduktion.Connection != cQueries)
        transaktion = std::make_unique<TSchreibTransaktion>(DatenbankVon(app, reduktion.Connection));
    ShowStatus(app, "Schreibe Daten...");
    gdo::GRecordset& rs = *ziel.Recordset;
    ole::ComPtr<gdo::GFields> fields;
    ole::OleCheck(rs.get_GFields(fields.out()));
    ole::ComPtr<gdo::GField> geometry;
    ole::OleCheck(fields->get_Item(ole::Variant::FromString(ziel.GeomFieldName), geometry.out()));
    if (!geometry) throw Exception("Kein Geometriefeld: " + reduktion.FeatureClass);
    // Built once and reused for every record written.
    const TGeometryWriteBack writeBack(app, geometry);

    std::unique_ptr<TComWriterStruktur> writer;
    if (linear) {
        writer = std::make_unique<TComWriterPolyline>();
        writer->SetPolylineArray(&linien);
    } else {
        writer = std::make_unique<TComWriterPoly>();
        writer->SetPolyArray(&flaechen);
    }
    writer->FGeoMedia = ole::ComPtr<gmapi::DGMApplication>(app);
    // Filled after the reduction, so the GeomMod flags set by the marking passes are included.
    const std::vector<TTeil> teile =
        linear ? Teile(linien, [](const TPolylineArray& s, int32_t i) { return s.GetLinie(i); })
               : Teile(flaechen, [](const TPolyArray& s, int32_t i) { return s.GetPoly(i); });

    ole::OleCheck(app->raw_ProgressBegin());
    ole::OleCheck(app->raw_ProgressRange(1, int32_t(teile.size())));
    VARIANT_BOOL eof = VARIANT_TRUE;
    LONG count = 0;
    ole::OleCheck(rs.get_RecordCount(&count));
    // MoveFirst is skipped on an empty recordset. The EOF test then ends the loop at once.
    if (count > 0) ole::OleCheck(rs.raw_MoveFirst());
    std::size_t k = 0;
    // r is the 1-based record number and is compared with the parts' UserFlag. With flags
    // [1,1,2,4] and r = 3, k moves on to the part with flag 4, no part matches 3, and the record
    // is left unchanged.
    for (int32_t r = 1;; ++r) {
        ole::OleCheck(rs.get_EOF(&eof));
        if (eof) break;
        // The parts are in record order: those of record r follow those of the records before.
        while (k < teile.size() && teile[k].UserFlag < r) ++k;
        bool geaendert = false;
        for (std::size_t j = k; j < teile.size() && teile[j].UserFlag == r; ++j)
            geaendert = geaendert || teile[j].GeomMod;
        if (geaendert) {
            // The writer gets the store index of the record's first part.
            ole::ComPtr<IDispatch> object = writer->Write(int32_t(k) + 1);
            if (!object) throw Exception("Geometrie nicht erzeugt: Datensatz " + std::to_string(r));
            writeBack.Transform(object.get());
            // Edit must come before the geometry is stored, and Update after it, so the change
            // reaches the record.
            ole::OleCheck(rs.raw_Edit());
            writeBack.Store(object.get());
            ole::OleCheck(rs.raw_Update());
        }
        ole::OleCheck(rs.raw_MoveNext());
        if (r % 100 == 0) ole::OleCheck(app->raw_ProgressPosition(r));
    }
    ole::OleCheck(app->raw_ProgressPosition(int32_t(teile.size())));
    ole::OleCheck(app->raw_ProgressEnd());
    rs.raw_Close();
    // Commit happens only after every record has been written and the recordset closed. An
    // exception anywhere above skips it.
    if (transaktion) transaktion->Commit();
    return entfernt;
}

} // namespace qz
