/*
 * Builds the point, vector, area, line, arc, oriented-point, text and raster stores once, links
 * the areas, lines and vectors to the shared points and the areas and lines to the arcs, and hands
 * the same objects to a TLoaderStruktur or TWriterStruktur through their setters. Tests then read
 * areas and lines back as coordinate lists through Ring. The links are pointers to members of this
 * object, so it must not be moved away from what it was attached to.
 */
#pragma once
// One full set of stores and side tables, attached to a loader or writer the way the
// back ends attach theirs.
#include "foundation/LoaderStruktur.h"
#include "foundation/PolyArray.h"
#include "foundation/PolylineArray.h"
#include "foundation/PunktArray.h"
#include "foundation/StrukturEintraege.h"
#include "foundation/TArray.h"
#include "foundation/TArrayWithString.h"
#include "foundation/VektorArray.h"
#include "foundation/WinkelDrehen.h"
#include "foundation/WriterStruktur.h"

#include <string>
#include <vector>

namespace qz::test {

struct TestStores {
    // toleranz reaches only the point and vector stores; the body runs after every member is
    // built, so the addresses it passes are of live objects.
    explicit TestStores(double toleranz = 0.01)
        : Punkte(48, 100, toleranz), Vektoren(64, 100, toleranz, false), Flaechen(64, 5), Linien(64, 5),
          Boegen(sizeof(TBogenEintrag), 5), OrientedPoints(sizeof(TOrientedPointEintrag), 5),
          Texte(sizeof(TTextEintrag), 5), Raster(sizeof(TRasterEintrag), 5) {
        Flaechen.SetPunktArray(&Punkte);
        Flaechen.SetBogenTab(&Boegen);
        Linien.SetPunktArray(&Punkte);
        Linien.SetBogenTab(&Boegen);
        Vektoren.SetPunktArray(&Punkte);
    }

    // The vector store is attached only when asked for, else the loader gets null.
    void Attach(TLoaderStruktur& loader, bool mitVektoren = false) {
        loader.SetPunktArray(&Punkte);
        loader.SetPolyArray(&Flaechen);
        loader.SetPolylineArray(&Linien);
        loader.SetBogenTab(&Boegen);
        loader.SetOrientedPointTab(&OrientedPoints);
        loader.SetTextTab(&Texte);
        loader.SetRasterTab(&Raster);
        loader.SetVektorArray(mitVektoren ? &Vektoren : nullptr);
    }

    // The writer gets neither the arc table nor the vectors.
    void Attach(TWriterStruktur& writer) {
        writer.SetPunktArray(&Punkte);
        writer.SetPolylineArray(&Linien);
        writer.SetPolyArray(&Flaechen);
        writer.SetOrientedPointTab(&OrientedPoints);
        writer.SetTextTab(&Texte);
        writer.SetRasterTab(&Raster);
    }

    void Clear() {
        Flaechen.Clear(); // also the points and arcs
        Linien.Clear();
        OrientedPoints.Clear();
        Texte.Clear();
        Raster.Clear();
        Vektoren.Clear();
    }

    // The coordinates of the vertices Anfang..Ende of a vertex table.
    std::vector<Punkt> Ring(const TArray& punktTab, int32_t anfang, int32_t ende) const {
        // Anfang and Ende are both included; each entry's PunktIndex is looked up in Punkte, and
        // Rechts, Hoch become x, y.
        std::vector<Punkt> out;
        for (int32_t k = anfang; k <= ende; ++k) {
            const TPunktArrayPunkt p = Punkte.GetPunkt(punktTab.Item<TPunktTabEintrag>(k).PunktIndex);
            out.push_back({p.Rechts, p.Hoch});
        }
        return out;
    }
    std::vector<Punkt> Flaeche(int32_t i) const {
        const TPolyArrayPoly p = Flaechen.GetPoly(i);
        return Ring(Flaechen.PunktTab(), p.Anfang, p.Ende);
    }
    std::vector<Punkt> Linie(int32_t i) const {
        const TPolylineArrayLinie l = Linien.GetLinie(i);
        return Ring(Linien.PunktTab(), l.Anfang, l.Ende);
    }

    // Declared first, so it is destroyed last, after the stores that point to it.
    TPunktArray Punkte;
    TVektorArray Vektoren;
    TPolyArray Flaechen;
    TPolylineArray Linien;
    TArray Boegen;
    TArray OrientedPoints;
    TArrayWithString Texte;
    TArrayWithString Raster;
};

} // namespace qz::test
