/*
 * Supplies the writer base's store selection and its summaries of the last write. Attach hands the
 * polyline store and then the area store to the setters, and each setter copies its store's vertex
 * table, arc table and point store into fields that both share, so the area store's tables hold
 * after Attach. Attach then sets the point store again to the one of Speicher. Write raises
 * EAbstractError. Area and length are rounded to two decimals when read, and bounds come from a
 * store's kept box or from a scan of vertex records.
 */
#include "foundation/io/WriterStruktur.h"

#include "foundation/io/LoaderStruktur.h"

#include <cmath>

namespace qz {

namespace {

// Two decimals, halves to the even neighbour as the runtime's decimal rounding does.
double AufZweiStellen(double wert) {
    // std::nearbyint rounds in the current rounding mode, which by default is to nearest with
    // halves to even: a quotient of 12.5 hundredths gives 12 and 13.5 gives 14.
    return std::nearbyint(wert / 0.01) * 0.01;
}

} // namespace

int32_t PackeTextFormat(uint8_t Byte1, uint8_t Byte2, uint8_t Byte3, uint8_t Byte4) {
    // Each byte is widened to unsigned before shifting, so a fourth byte of 0x80 or more doesn't
    // shift into a signed int's sign bit. Bytes 1, 2, 3, 4 give 0x04030201.
    return static_cast<int32_t>(uint32_t(Byte1) | uint32_t(Byte2) << 8 | uint32_t(Byte3) << 16 |
                                uint32_t(Byte4) << 24);
}

TWriterStruktur::TWriterStruktur() = default;
TWriterStruktur::~TWriterStruktur() = default;

void TWriterStruktur::Attach(TGeometrieSpeicher& Speicher) {
    SetPolylineArray(&Speicher.PolylineArray);
    SetPolyArray(&Speicher.PolyArray);
    // This runs after both setters, so the point store is Speicher's own and not the one the area
    // store gave.
    FPunktArray = &Speicher.PunktArray;
    FOrientedPointTab = &Speicher.OrientedPointTab;
    FTextTab = &Speicher.TextTab;
    FRasterTab = &Speicher.RasterTab;
    FGliedTab = &Speicher.GliedTab;
}

void TWriterStruktur::SetPolyArray(TPolyArray* Value) {
    FPolyArray = Value;
    // A null store leaves the vertex table, arc table and point store from the earlier selection
    // in place.
    if (!Value) return;
    FBogenTab = Value->BogenTab();
    FPunktTab = &Value->PunktTab();
    FPunktArray = Value->PunktArray();
}

void TWriterStruktur::SetPolylineArray(TPolylineArray* Value) {
    FPolylineArray = Value;
    if (!Value) return;
    FBogenTab = Value->BogenTab();
    FPunktTab = &Value->PunktTab();
    FPunktArray = Value->PunktArray();
}

void TWriterStruktur::Write(int32_t, int32_t, int32_t) {
    throw EAbstractError();
}

double TWriterStruktur::GeomArea() const {
    return AufZweiStellen(FGeomArea);
}
double TWriterStruktur::GeomLength() const {
    return AufZweiStellen(FGeomLength);
}

void TWriterStruktur::GetXYBounds(double& XMin, double& YMin, double& XMax, double& YMax) const {
    // The point store is checked first. After Attach it is always set, so its box is the one that
    // answers.
    const TStrukturArray* store = FPunktArray      ? static_cast<const TStrukturArray*>(FPunktArray)
                                  : FPolylineArray ? static_cast<const TStrukturArray*>(FPolylineArray)
                                                   : static_cast<const TStrukturArray*>(FPolyArray);
    if (!store) return;
    XMin = store->RechtsMin();
    YMin = store->HochMin();
    XMax = store->RechtsMax();
    YMax = store->HochMax();
}

void TWriterStruktur::GetXYBoundsPunktTab(int32_t Anfang, int32_t Ende, double& XMin, double& YMin,
                                          double& XMax, double& YMax) const {
    if (!FPunktTab || !FPunktArray) return;
    auto punkt = [&](int32_t k) {
        return FPunktArray->GetPunkt(FPunktTab->Item<TPunktTabEintrag>(k).PunktIndex);
    };
    // Record Anfang is read without a check and must exist. With Ende below Anfang, the box is
    // that one point.
    const TPunktArrayPunkt erster = punkt(Anfang);
    XMin = XMax = erster.Rechts;
    YMin = YMax = erster.Hoch;
    for (int32_t k = Anfang + 1; k <= Ende; ++k) {
        const TPunktArrayPunkt p = punkt(k);
        if (p.Rechts < XMin) XMin = p.Rechts;
        if (p.Rechts > XMax) XMax = p.Rechts;
        if (p.Hoch < YMin) YMin = p.Hoch;
        if (p.Hoch > YMax) YMax = p.Hoch;
    }
}

} // namespace qz
