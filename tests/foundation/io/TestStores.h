#pragma once
// One full set of stores and side tables with a segment network, for the tests of the
// loaders, the writers and the blob builders.
#include "foundation/arrays/TArray.h"
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/io/LoaderStruktur.h"
#include "foundation/io/WriterStruktur.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/PunktArray.h"
#include "foundation/stores/StrukturEintraege.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace qz::test {

// Stores whose points snap within the tolerance, under short names, and a segment
// network over them that a loader is given when segments are wanted:
// loader.Attach(s.Speicher, &s.Vektoren).
struct TestStores {
    explicit TestStores(double toleranz = 0.01) : Speicher(toleranz), Vektoren(64, 100, toleranz, false) {
        Vektoren.SetPunktArray(&Punkte);
    }

    void Clear() {
        Speicher.Clear();
        Vektoren.Clear();
    }

    // Records put in by hand, for the builders and writers.
    int32_t NeuerPunkt(double x, double y, int32_t userFlag, double z = 0.0, double m = 0.0) {
        TPunktArrayPunkt p;
        p.Rechts = x;
        p.Hoch = y;
        p.Z = z;
        p.M = m;
        p.UserFlag = userFlag;
        const int32_t i = Punkte.InsertItem(p);
        return i < 0 ? -i : i;
    }
    // A part of the area store over the points, with an arc index per vertex when given.
    int32_t NeuerRing(std::initializer_list<Punkt> punkte, int32_t userFlag, int32_t lochIndex = 0,
                      std::initializer_list<int32_t> boegen = {}) {
        TPolyArrayPoly poly;
        poly.Anfang = Flaechen.PunktTab().NumItems() + 1;
        auto bogen = boegen.begin();
        for (const Punkt& p : punkte) {
            const TPunktTabEintrag e{NeuerPunkt(p.Rechts, p.Hoch, userFlag),
                                     bogen != boegen.end() ? *bogen++ : 0, 0.0};
            Flaechen.PunktTab().Insert(&e);
        }
        poly.Ende = Flaechen.PunktTab().NumItems();
        poly.UserFlag = userFlag;
        poly.LochIndex = lochIndex;
        poly.HatArc = boegen.size() > 0;
        Flaechen.InsertItem(poly);
        return Flaechen.ArrayGr();
    }
    int32_t NeueLinie(std::initializer_list<Punkt> punkte, int32_t userFlag) {
        TPolylineArrayLinie l;
        l.Anfang = Linien.PunktTab().NumItems() + 1;
        for (const Punkt& p : punkte) {
            const TPunktTabEintrag e{NeuerPunkt(p.Rechts, p.Hoch, userFlag), 0, 0.0};
            Linien.PunktTab().Insert(&e);
        }
        l.Ende = Linien.PunktTab().NumItems();
        l.UserFlag = userFlag;
        Linien.BerechneMBR(l.Anfang, l.Ende, l.RechtsMin, l.HochMin, l.RechtsMax, l.HochMax);
        Linien.InsertItem(l);
        return Linien.ArrayGr();
    }

    // The coordinates of the vertices Anfang..Ende of a vertex table.
    std::vector<Punkt> Ring(const TArray& punktTab, int32_t anfang, int32_t ende) const {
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

    TGeometrieSpeicher Speicher;
    TPunktArray& Punkte = Speicher.PunktArray;
    TPolyArray& Flaechen = Speicher.PolyArray;
    TPolylineArray& Linien = Speicher.PolylineArray;
    TArray& Boegen = Speicher.BogenTab;
    TArray& OrientedPoints = Speicher.OrientedPointTab;
    TArrayWithString& Texte = Speicher.TextTab;
    TArrayWithString& Raster = Speicher.RasterTab;
    TVektorArray Vektoren;
};

} // namespace qz::test
