#include "commands/topology/intersection/BildeFlaechen.h"

#include "commands/topology/intersection/Struktur_Utilities.h"
#include "foundation/formation/Bildung.h"

#include <cstdlib>

namespace qz {

namespace {

std::unique_ptr<TPolyArray> NeueFlaechen(int32_t BlockSize) {
    auto r = std::make_unique<TPolyArray>(64, BlockSize);
    r->SetZentrumSuche(TZentrumSuche::Raster);
    return r;
}

} // namespace

void BildeFlaechen(TVektorArray& Netz, bool FliegendeIgnorieren, const TVerschmelzOptionen& Verschmelzen,
                   TFlaechenStrukturen& Strukturen) {
    const TPolygonOptionen erste{.ResetFlag = true,
                                 .BereinigeBogen = true,
                                 .OpenGIS = true,
                                 .BereinigeFliegende =
                                     FliegendeIgnorieren ? cFliegendeKetten : cFliegendeBehalten,
                                 .PruefeAufSchnittPunkt = true};
    Strukturen.Flaechen = NeueFlaechen(1000);
    if (!Verschmelzen.Aktiv) {
        BildePolygon(Netz, Strukturen.Flaechen.get(), erste);
        return;
    }
    Strukturen.Vorflaechen = NeueFlaechen(1000);
    BildePolygon(Netz, Strukturen.Vorflaechen.get(), erste);
    BereinigeLinksRechts(Netz);
    Strukturen.Verschmolzen = NeueFlaechen(100);
    Strukturen.Verschmolzen->SetPunktArray(Strukturen.Vorflaechen->PunktArray());
    Strukturen.Verschmolzen->SetBogenTab(Strukturen.Vorflaechen->BogenTab());
    KleineFlaechenZuNachbar(Verschmelzen.Mode, *Strukturen.Vorflaechen, *Strukturen.Verschmolzen, Netz,
                            Verschmelzen.GrenzeFlUmf, Verschmelzen.GrenzeFl, Verschmelzen.GrenzeFlAbs,
                            Verschmelzen.Faktor);
    // The borders the merge gave one area on both sides are left out of the second
    // formation. The sides of the others are cleared: the tracing takes a ring number
    // found on the far side of a segment for a ring that runs along both of its sides.
    for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
        TVektorArrayVektor v = Netz.GetVektor(i);
        if (v.StrukturFlag < 0) continue;
        v.StrukturFlag = v.Links == v.Rechts || v.Pkt1 == v.Pkt2 ? cVektorEntfernt : cBeideSeitenOffen;
        v.Links = 0;
        v.Rechts = 0;
        Netz.SetItem(v, i);
    }
    BildePolygon(Netz, Strukturen.Flaechen.get(),
                 {.ResetFlag = false,
                  .BereinigeBogen = true,
                  .OpenGIS = true,
                  .BereinigeFliegende = cFliegendeBehalten,
                  .PruefeAufSchnittPunkt = true});
}

std::unique_ptr<TPolylineArray> BildeLinien(TVektorArray& Netz, bool NurAusLinien, int32_t LinienBits) {
    auto linien = std::make_unique<TPolylineArray>(64, 1000);
    for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
        TVektorArrayVektor v = Netz.GetVektor(i);
        const int64_t bits = std::llabs(int64_t{v.UserFlag});
        v.StrukturFlag = !NurAusLinien || (bits & LinienBits) != 0 ? cBeideSeitenOffen : cVektorEntfernt;
        Netz.SetItem(v, i);
    }
    BildePolyline(Netz, *linien, true, true, false);
    return linien;
}

} // namespace qz
