#pragma once
// The stores and side tables one geometry passes through on its way between two storage
// formats (a database's geometry and the GeoMedia blob): wired to each other once, emptied
// for every value, and handed to a loader or writer in one call.
#include "foundation/arrays/TArray.h"
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/io/LoaderStruktur.h"
#include "foundation/io/WriterStruktur.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/PunktArray.h"
#include "foundation/stores/StrukturEintraege.h"

namespace qz {

struct TGeometrieSpeicher {
    TArray BogenTab{sizeof(TBogenEintrag), 5};
    TArray OrientedPointTab{sizeof(TOrientedPointEintrag), 5};
    TArrayWithString TextTab{sizeof(TTextEintrag), 5};
    TArrayWithString RasterTab{sizeof(TRasterEintrag), 5};
    TPunktArrayohneIndex PunktArray{sizeof(TPunktArrayPunkt), 5000, 0.0001};
    TPolylineArray PolylineArray{sizeof(TPolylineArrayLinie), 5000};
    TPolyArray PolyArray{sizeof(TPolyArrayPoly), 5000};

    TGeometrieSpeicher() {
        PolylineArray.SetSpatialIndex(false);
        PolylineArray.SetPunktArray(&PunktArray);
        PolylineArray.SetBogenTab(&BogenTab);
        PolyArray.SetSpatialIndex(false);
        PolyArray.SetPunktArray(&PunktArray);
        PolyArray.SetBogenTab(&BogenTab);
    }
    TGeometrieSpeicher(const TGeometrieSpeicher&) = delete;
    TGeometrieSpeicher& operator=(const TGeometrieSpeicher&) = delete;

    // The area and polyline stores empty the shared point store and arc table with their own records.
    void Clear() {
        PolyArray.Clear();
        PolylineArray.Clear();
        OrientedPointTab.Clear();
        TextTab.Clear();
        RasterTab.Clear();
    }

    // A loader fills every store and side table, holes and lines included, arcs densified
    // with the given tolerance.
    void HaengeAn(TLoaderStruktur& l, double ToleranzBogen) {
        l.SetCanHole(true);
        l.SetCanLine(true);
        l.SetCheckDrehung(true);
        l.SetPunktArray(&PunktArray);
        l.SetPolylineArray(&PolylineArray);
        l.SetPolyArray(&PolyArray);
        l.SetBogenTab(&BogenTab);
        l.SetOrientedPointTab(&OrientedPointTab);
        l.SetTextTab(&TextTab);
        l.SetRasterTab(&RasterTab);
        l.SetToleranzBogen(ToleranzBogen);
    }

    // A writer reads the stores and the side tables it writes out.
    void HaengeAn(TWriterStruktur& w) {
        w.SetPunktArray(&PunktArray);
        w.SetPolylineArray(&PolylineArray);
        w.SetPolyArray(&PolyArray);
        w.SetOrientedPointTab(&OrientedPointTab);
        w.SetTextTab(&TextTab);
        w.SetRasterTab(&RasterTab);
    }
};

} // namespace qz
