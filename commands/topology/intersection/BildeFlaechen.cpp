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
    // formation. Every side is cleared, as the ring numbers of the first formation mean
    // nothing in Flaechen: the tracing would take a number found on the far side of a
    // segment for a ring running along both of its sides. A border left out gets -1 on
    // both sides, like a free segment, so that the lines find the area around it.
    for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
        TVektorArrayVektor v = Netz.GetVektor(i);
        if (v.StrukturFlag < 0) continue;
        const bool weg = v.Links == v.Rechts || v.Pkt1 == v.Pkt2;
        v.StrukturFlag = weg ? cVektorEntfernt : cBeideSeitenOffen;
        v.Links = weg ? -1 : 0;
        v.Rechts = v.Links;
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
