/*
 * Builds one SDO_GEOMETRY value at a time from the geometry stores and hands it to an object field
 * or to an own UPDATE. WriteGeometry runs three steps in a fixed order: Beginne resets the builder
 * and puts the dimension digits into FGType, the kind's SchreibeArt appends element triples and
 * ordinates and adds its kind digit, and Uebernimm checks the result and moves it into the object.
 * The SRID is asked of the database once per session and kept in FSRID. The UPDATE commands are
 * prepared on first use and dropped when the session changes.
 */
#include "backends/oracle/geometry/SpatialWriterStruktur.h"

#include "backends/oracle/geometry/OracleNamen.h"
#include "backends/oracle/geometry/SDOBogen.h"
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "foundation/blob/GeometrieSpalte.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/io/GMGeometrie.h"
#include "foundation/io/LoaderStruktur.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/CodePage.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace qz {

namespace {

// The last record of the run from Index whose records share Index's UserFlag, when that is
// above 0; Index alone otherwise.
template <class Flag> int32_t GruppenEnde(int32_t Index, int32_t Anzahl, Flag flag) {
    // Example with flags 5, 5, 5, 0 at records 1 to 4 and Index 1: the run ends at 3. A flag of 0
    // or below ends the run at Index at once, and the loop never reads past Anzahl.
    const int32_t erster = flag(Index);
    int32_t letzter = Index;
    if (erster <= 0) return letzter;
    while (letzter < Anzahl && flag(letzter + 1) == erster) ++letzter;
    return letzter;
}

// Bytes packed four to a number, lowest first, the last number padded with zero bytes.
template <class Ordinate> void PackeBytes(std::string_view bytes, Ordinate ordinate) {
    // Example with the five bytes "abcde": the first number is 0x64636261 (1684234849) and the
    // second is 0x65 (101). Going through int32_t makes a group whose top byte is 0x80 or more
    // negative.
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t vier = 0;
        for (std::size_t k = 0; k < 4 && i + k < bytes.size(); ++k)
            vier |= uint32_t(static_cast<uint8_t>(bytes[i + k])) << (8 * k);
        ordinate(static_cast<double>(static_cast<int32_t>(vier)));
    }
}

// Two bytes per UTF-16 unit, low byte first, so 'A' gives 0x41, 0x00.
std::string Utf16Bytes(const std::u16string& text) {
    std::string s;
    s.reserve(2 * text.size());
    for (char16_t c : text) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}

} // namespace

TSpatialWriterStruktur::TSpatialWriterStruktur() = default;
TSpatialWriterStruktur::~TSpatialWriterStruktur() = default;

// The prepared commands belong to the old connection, so both are dropped and are prepared again
// on the next use.
void TSpatialWriterStruktur::SetSession(dac::Connection* Value) {
    TOracleWriterStruktur::SetSession(Value);
    FUpdate.reset();
    FSelectSRID.reset();
}

std::string TSpatialWriterStruktur::UpdateSQL() const {
    return FUpdate ? FUpdate->SQL().Text() : std::string();
}

// FSRID of 0 or more counts as known and skips the query, so the metadata is read at most once per
// session unless a read fails.
void TSpatialWriterStruktur::StelleSRIDFest() {
    if (FSRID >= 0 || !FSession) return;
    try {
        if (!FSelectSRID) {
            FSelectSRID = std::make_unique<dac::Query>(*FSession);
            FSelectSRID->SQL().Add("SELECT SRID FROM USER_SDO_GEOM_METADATA");
            FSelectSRID->SQL().Add("WHERE TABLE_NAME = :0 AND COLUMN_NAME = :1");
        }
        FSelectSRID->Params().Items(0).SetAsString(OracleOhneSchema(FFeatureName));
        FSelectSRID->Params().Items(1).SetAsString(FGeomFieldName);
        FSelectSRID->Open();
        // No metadata row, or a NULL SRID, gives 0. That counts as known, and Uebernimm then
        // writes no SRID.
        const bool leer = FSelectSRID->Eof() || FSelectSRID->Fields(0).IsNull();
        FSRID = leer ? 0 : FSelectSRID->Fields(0).AsInteger();
        FSelectSRID->Close();
    } catch (const Exception&) {
        // Unknown for now; the next write asks again.
        FSRID = -1;
        // The query may have been opened before the exception, so it is closed to leave it
        // reusable for the next attempt.
        if (FSelectSRID) FSelectSRID->Close();
    }
}

void TSpatialWriterStruktur::Beginne() {
    StelleSRIDFest();
    FGeomArea = 0.0;
    FGeomLength = 0.0;
    FElemInfo.clear();
    FOrdinaten.clear();
    FHatPunkt = false;
    // Example with Z and M: dimension 4 gives 4000 + 400 = 4400, and SetzeArt later adds the kind
    // digit. Without either, the start is 2000.
    const int32_t dimension = 2 + int32_t(FWriteZ) + int32_t(FWriteM);
    FGType = dimension * 1000 + (FWriteM ? dimension * 100 : 0);
    // The arrays leave with each value: room for every vertex of the stores at once, rather
    // than growing vertex by vertex.
    if (FPunktTab) FOrdinaten.reserve(static_cast<std::size_t>(FPunktTab->NumItems() * dimension));
    FElemInfo.reserve(12);
}

// Each kind class overrides this. Calling WriteGeometry on the base class throws before Uebernimm,
// so no object is touched.
void TSpatialWriterStruktur::SchreibeArt(int32_t) {
    throw EAbstractError();
}

// Beginne must come first because SchreibeArt adds to the FGType it sets. Uebernimm must come last
// because it checks the whole built value.
void TSpatialWriterStruktur::WriteGeometry(std::shared_ptr<dac::ObjectValue>& GeomField, int32_t Index) {
    Beginne();
    SchreibeArt(Index);
    Uebernimm(GeomField);
}

void TSpatialWriterStruktur::Uebernimm(std::shared_ptr<dac::ObjectValue>& GeomField) {
    // Every check runs before GeomField is created or changed, so a refused value leaves the
    // caller's object as it was.
    if (FOrdinaten.size() > kSDOMaxOrdinaten) throw ESDOGeometry(kSDOZuVieleKoordinaten);
    for (const std::optional<double>& o : FOrdinaten)
        if (o && !std::isfinite(*o)) throw ESDOGeometry(kSDOUngueltigeKoordinate);
    if (FHatPunkt && (!std::isfinite(FPunkt.Rechts) || !std::isfinite(FPunkt.Hoch) ||
                      (FWriteZ && FPunkt.Z != kSDOKeinZ && !std::isfinite(FPunkt.Z))))
        throw ESDOGeometry(kSDOUngueltigeKoordinate);

    // Room for the five attributes set below: gtype, SRID, point, element info and ordinates.
    if (!GeomField) {
        GeomField = std::make_shared<dac::ObjectValue>(SDOName::Geometry);
        GeomField->Reserve(5);
    }
    dac::ObjectValue& g = *GeomField;
    g.Set(SDOName::GType, dac::DbValue::Int(FGType));
    // An SRID of 0, or one still unknown (negative), leaves the object's SRID attribute as it is.
    if (FSRID > 0) g.Set(SDOName::SRID, dac::DbValue::Int(FSRID));
    if (FHatPunkt) {
        auto punkt = std::make_shared<dac::ObjectValue>(SDOName::PointType);
        punkt->Reserve(3);
        punkt->Set(SDOName::X, dac::DbValue::Float(FPunkt.Rechts));
        punkt->Set(SDOName::Y, dac::DbValue::Float(FPunkt.Hoch));
        // Z goes to the point only when Z is written and the point carries one; otherwise it is
        // NULL.
        const bool mitZ = FWriteZ && FPunkt.Z != kSDOKeinZ;
        punkt->Set(SDOName::Z, mitZ ? dac::DbValue::Float(FPunkt.Z) : dac::DbValue());
        g.Set(SDOName::Point, dac::DbValue::Object(std::move(punkt)));
    } else {
        // A value written over keeps no point of the one before.
        g.Set(SDOName::Point, dac::DbValue());
    }
    // The arrays go to the value; the next geometry starts them afresh.
    g.SetArray(SDOName::ElemInfo, std::move(FElemInfo));
    g.SetArray(SDOName::Ordinates, std::move(FOrdinaten));
    // After the move the vectors hold unspecified contents, so they are cleared for the next
    // value.
    FElemInfo.clear();
    FOrdinaten.clear();
}

// ---- building blocks ----

void TSpatialWriterStruktur::Tripel(int32_t Typ, int32_t Interpretation) {
    // The offset is the 1-based position of the next ordinate. Example: with 6 ordinates already
    // written, the element starts at 7.
    FElemInfo.emplace_back(static_cast<double>(FOrdinaten.size() + 1));
    FElemInfo.emplace_back(Typ);
    FElemInfo.emplace_back(Interpretation);
}

void TSpatialWriterStruktur::Vertex(double X, double Y, double Z, double M) {
    FOrdinaten.emplace_back(X);
    FOrdinaten.emplace_back(Y);
    // The -1e40 marker becomes a NULL ordinate instead of a number.
    if (FWriteZ) FOrdinaten.push_back(Z == kSDOKeinZ ? std::nullopt : std::optional<double>(Z));
    if (FWriteM) FOrdinaten.push_back(M == cKeinM ? std::nullopt : std::optional<double>(M));
}

void TSpatialWriterStruktur::VertexPunkt(int32_t PunktIndex, double M) {
    const TPunktArrayPunkt p = FPunktArray->GetPunkt(PunktIndex);
    // An M of cKeinM takes the stored point's own M.
    Vertex(p.Rechts, p.Hoch, p.Z, M == cKeinM ? p.M : M);
}

void TSpatialWriterStruktur::SetzeSDOPunkt(const TPunktArrayPunkt& Punkt) {
    FHatPunkt = true;
    FPunkt = Punkt;
}

// Both ends are inclusive.
void TSpatialWriterStruktur::EinfacheFolge(int32_t Anfang, int32_t Ende) {
    for (int32_t k = Anfang; k <= Ende; ++k) {
        const auto e = FPunktTab->Item<TPunktTabEintrag>(k);
        VertexPunkt(e.PunktIndex, e.M);
    }
}

// Records with the same effective arc index form one piece. A straight piece writes every vertex,
// while an arc writes only its start, its computed middle and its end, where the next piece
// starts. Example with A(0), B(0), C(2), D(2), E(0): a straight triple, then A and B; an arc
// triple, then C, the middle of C to E, and E. D is skipped, and the result is 2 pieces.
int32_t TSpatialWriterStruktur::VerbundFolge(int32_t Anfang, int32_t Ende) {
    // An arc the loader found no circle for (radius 0) is known only by its chord.
    const auto bogenIndex = [&](const TPunktTabEintrag& e) {
        if (e.BogenIndex == 0 || !FBogenTab) return 0;
        return FBogenTab->Item<TBogenEintrag>(std::abs(e.BogenIndex)).Radius > 0.0 ? e.BogenIndex : 0;
    };
    TPunktTabEintrag letzter = FPunktTab->Item<TPunktTabEintrag>(Anfang);
    int32_t vorher = bogenIndex(letzter);
    Tripel(SDOElement::Linie, vorher != 0 ? SDOInterpretation::Bogen : SDOInterpretation::Gerade);
    VertexPunkt(letzter.PunktIndex, letzter.M);
    int32_t stuecke = 1;
    for (int32_t k = Anfang + 1; k <= Ende; ++k) {
        const auto e = FPunktTab->Item<TPunktTabEintrag>(k);
        const int32_t bogen = bogenIndex(e);
        if (bogen == vorher) {
            // The vertices inside an arc are its densification, not part of the value.
            if (vorher == 0) {
                VertexPunkt(e.PunktIndex, e.M);
                letzter = e;
            }
            continue;
        }
        if (vorher != 0) {
            // A negative index points at the same arc-table record run the other way, so the
            // direction is flipped. The radius is passed negative unless the arc spans more than
            // pi.
            const TBogenEintrag b = FBogenTab->Item<TBogenEintrag>(std::abs(vorher));
            const TPunktArrayPunkt a = FPunktArray->GetPunkt(letzter.PunktIndex);
            const TPunktArrayPunkt z = FPunktArray->GetPunkt(e.PunktIndex);
            const int richtung = vorher < 0 ? -b.Richtung : b.Richtung;
            const Punkt mitte = BogenMitte({a.Rechts, a.Hoch}, {z.Rechts, z.Hoch}, {b.Rechts, b.Hoch},
                                           richtung, b.GreaterThanPi ? b.Radius : -b.Radius);
            // The middle vertex is written with Z and M of 0.0, not as NULL ordinates.
            Vertex(mitte.Rechts, mitte.Hoch, 0.0, 0.0);
        }
        // The last record only closes the current piece, so no new triple starts there.
        if (k != Ende) {
            Tripel(SDOElement::Linie, bogen != 0 ? SDOInterpretation::Bogen : SDOInterpretation::Gerade);
            ++stuecke;
        }
        VertexPunkt(e.PunktIndex, e.M);
        letzter = e;
        vorher = bogen;
    }
    return stuecke;
}

void TSpatialWriterStruktur::Kette(int32_t Anfang, int32_t Ende, bool HatArc, int32_t Typ,
                                   int32_t Verbundtyp) {
    if (!HatArc) {
        Tripel(Typ, SDOInterpretation::Gerade);
        return EinfacheFolge(Anfang, Ende);
    }
    // The compound header is written before its pieces with a piece count of 0, and the count is
    // patched in afterwards at kopf + 2.
    const std::size_t kopf = FElemInfo.size();
    Tripel(Verbundtyp, 0);
    const int32_t stuecke = VerbundFolge(Anfang, Ende);
    // Removing the header is safe because the header and its first piece share one offset. Rings
    // keep their header even with one piece.
    if (Verbundtyp == SDOElement::VerbundLinie && stuecke == 1) {
        // A line of one piece is that piece.
        FElemInfo.erase(FElemInfo.begin() + static_cast<std::ptrdiff_t>(kopf),
                        FElemInfo.begin() + static_cast<std::ptrdiff_t>(kopf + 3));
        return;
    }
    FElemInfo[kopf + 2] = stuecke;
}

// ---- the kinds ----

template <class Eintrag, class Tabelle>
int32_t TSpatialWriterStruktur::PunktGruppe(const Tabelle* Tab, int32_t Index) {
    // Index must lie in 1..NumItems, and a missing table is refused the same way.
    if (!Tab || Tab->NumItems() < Index || Index < 1) throw Exception(cGeometriePasstNicht);
    const int32_t letzter = GruppenEnde(Index, Tab->NumItems(),
                                        [&](int32_t i) { return Tab->template Item<Eintrag>(i).UserFlag; });
    if (letzter == Index) {
        SetzeArt(SDOArt::Punkt);
        // A lone point also fills SDO_POINT. The subclass still writes its own element triples and
        // vertex.
        SetzeSDOPunkt(FPunktArray->GetPunkt(Tab->template Item<Eintrag>(Index).PunktIndex));
    } else {
        SetzeArt(SDOArt::MultiPunkt);
    }
    return letzter;
}

void TStrukturToSpatialOrientedPoint::SchreibeArt(int32_t Index) {
    const auto eintrag = [&](int32_t i) { return FOrientedPointTab->Item<TOrientedPointEintrag>(i); };
    const int32_t letzter = PunktGruppe<TOrientedPointEintrag>(FOrientedPointTab, Index);
    for (int32_t i = Index; i <= letzter; ++i) {
        const TOrientedPointEintrag o = eintrag(i);
        // FRotation ends as the rotation of the group's last record.
        FRotation = o.Rotation;
        // Exactly three numbers, whatever the vertices carry; a quarter turn is exact.
        const Vektor richtung = DreheVektor({1.0, 0.0}, Grad(o.Rotation));
        Tripel(SDOElement::Eigenes, SDOInterpretation::EigeneOrientierung);
        Ordinate(richtung.dX + 0.0);
        Ordinate(richtung.dY + 0.0);
        Ordinate(0.0);
        Tripel(SDOElement::Punkt, 1);
        VertexPunkt(o.PunktIndex, cKeinM);
    }
}

void TStrukturToSpatialText::SchreibeArt(int32_t Index) {
    const int32_t letzter = PunktGruppe<TTextEintrag>(FTextTab, Index);
    for (int32_t i = Index; i <= letzter; ++i) {
        TTextEintrag t;
        // FText is passed to GetItem, and the lines after it read FText as this record's text.
        FTextTab->GetItem(&t, FText, i);
        FRotation = t.Rotation;
        const std::string bytes =
            t.Format[2] == 2 ? Utf16Bytes(ole::Utf8ToUtf16(FText)) : rtl::Utf8ToAnsi(FText);
        Tripel(SDOElement::Eigenes, SDOInterpretation::EigenerText);
        Ordinate(t.Rotation);
        Ordinate(0.0);
        Ordinate(0.0);
        Ordinate(1.0);
        Ordinate(PackeTextFormat(t.Format[0], t.Format[1], t.Format[2], t.Format[3]));
        // The count is in bytes, not in packed numbers. Example: 5 bytes give a count of 5
        // followed by 2 numbers.
        Ordinate(static_cast<double>(bytes.size()));
        PackeBytes(bytes, [&](double v) { Ordinate(v); });
        Tripel(SDOElement::Punkt, 1);
        // The position comes from the text record itself, not from the point store.
        Vertex(t.Rechts, t.Hoch, 0.0, 0.0);
    }
}

void TStrukturToSpatialPolyline::SchreibeArt(int32_t Index) {
    if (!FPolylineArray || FPolylineArray->ArrayGr() < Index || Index < 1)
        throw Exception(cGeometriePasstNicht);
    // Kette and VerbundFolge read the vertex and arc tables through these members, so they must be
    // set before the loop.
    FPunktTab = &FPolylineArray->PunktTab();
    FBogenTab = FPolylineArray->BogenTab();
    const int32_t letzter = GruppenEnde(Index, FPolylineArray->ArrayGr(),
                                        [&](int32_t i) { return FPolylineArray->GetLinie(i).UserFlag; });
    SetzeArt(letzter == Index ? SDOArt::Linie : SDOArt::MultiLinie);
    for (int32_t i = Index; i <= letzter; ++i) {
        const TPolylineArrayLinie l = FPolylineArray->GetLinie(i);
        // The length is the sum over all lines of the group.
        FGeomLength += l.Laenge;
        Kette(l.Anfang, l.Ende, l.HatArc, SDOElement::Linie, SDOElement::VerbundLinie);
    }
}

void TStrukturToSpatialPoly::SchreibeArt(int32_t Index) {
    if (!FPolyArray || FPolyArray->ArrayGr() < Index || Index < 1) throw Exception(cGeometriePasstNicht);
    FPunktTab = &FPolyArray->PunktTab();
    FBogenTab = FPolyArray->BogenTab();
    // The exteriors of the group; holes between them are passed over.
    std::vector<int32_t> aussen{Index};
    const int32_t flag = FPolyArray->GetPoly(Index).UserFlag;
    // A flag of 0 or below keeps the group to Index. Otherwise the scan stops at the first
    // exterior with a different flag.
    for (int32_t i = Index + 1; flag > 0 && i <= FPolyArray->ArrayGr(); ++i) {
        const TPolyArrayPoly p = FPolyArray->GetPoly(i);
        if (p.LochIndex < 0) continue;
        if (p.UserFlag != flag) break;
        aussen.push_back(i);
    }
    SetzeArt(aussen.size() == 1 ? SDOArt::Polygon : SDOArt::MultiPolygon);
    const auto ring = [&](int32_t r, int32_t basis) {
        const TPolyArrayPoly p = FPolyArray->GetPoly(r);
        // The ring is turned in the store itself before its records are read, so the store keeps
        // the new orientation.
        if (FCheckDrehung) {
            if (basis == SDOElement::Aussen)
                FPolyArray->SetzePolyLinksdrehend(p.Anfang, p.Ende, p.HatArc);
            else
                FPolyArray->SetzePolyRechtsdrehend(p.Anfang, p.Ende, p.HatArc);
        }
        // The element type is the exterior or interior base plus the ring or compound ring offset.
        Kette(p.Anfang, p.Ende, p.HatArc, basis + SDOElement::Ring, basis + SDOElement::VerbundRing);
    };
    for (int32_t a : aussen) {
        ring(a, SDOElement::Aussen);
        // Only exteriors add to the area, each with its absolute value.
        FGeomArea += std::fabs(FPolyArray->GetPoly(a).Flaeche);
        // Each hole FuerLochKette yields for a is written right after its exterior, before the
        // next exterior.
        FuerLochKette(*FPolyArray, a, [&](int32_t loch) { ring(loch, SDOElement::Innen); });
    }
}

void TStrukturToSpatialRaster::SchreibeArt(int32_t Index) {
    if (!FRasterTab || FRasterTab->NumItems() < Index || Index < 1 || !FPolyArray)
        throw Exception(cGeometriePasstNicht);
    // The corner ring's vertices come from the area store's vertex table.
    FPunktTab = &FPolyArray->PunktTab();
    TRasterEintrag r;
    FRasterTab->GetItem(&r, FRasterFile, Index);
    SetzeArt(SDOArt::Polygon);
    const int32_t letzter = GruppenEnde(Index, FRasterTab->NumItems(), [&](int32_t i) {
        return FRasterTab->Item<TRasterEintrag>(i).UserFlag;
    });
    for (int32_t i = Index; i <= letzter; ++i) {
        std::string datei;
        FRasterTab->GetItem(&r, datei, i);
        Tripel(SDOElement::Eigenes, SDOInterpretation::EigenesRaster);
        // The raster element's ordinates are the matrix numbers, then the length of the name in
        // UTF-16 units, then the packed name bytes.
        for (double m : r.Matrix) Ordinate(m);
        const std::u16string name = ole::Utf8ToUtf16(datei);
        Ordinate(static_cast<double>(name.size()));
        // Example: a name of 5 units gives a length of 5 and 10 bytes, packed into 3 numbers.
        PackeBytes(Utf16Bytes(name), [&](double v) { Ordinate(v); });
        // A throw here happens before Uebernimm, so the target object is unchanged even though
        // ordinates were already appended.
        if (r.PolyIndex < 1 || r.PolyIndex > FPolyArray->ArrayGr()) throw Exception(cGeometriePasstNicht);
        const TPolyArrayPoly p = FPolyArray->GetPoly(r.PolyIndex);
        Tripel(SDOElement::Aussen + SDOElement::Ring, SDOInterpretation::Gerade);
        // The ring is always written as straight vertices; arcs in the store are not turned into
        // arc pieces here.
        EinfacheFolge(p.Anfang, p.Ende);
    }
}

// ---- writing by own UPDATE ----

void TSpatialWriterStruktur::Write(int32_t ArrayIndex, int32_t, int32_t) {
    if (!FQuery) return;
    dac::Field& feld = FQuery->FieldByName(FGeomFieldName);
    // A copy is built on, so a refused value leaves the field's own object as it was.
    std::shared_ptr<dac::ObjectValue> wert = feld.IsNull() ? nullptr : feld.AsObject()->Clone();
    WriteGeometry(wert, ArrayIndex);
    // The field is set only after WriteGeometry succeeded.
    feld.SetAsObject(std::move(wert));
}

void TSpatialWriterStruktur::PrepareUpdate() {
    FUpdate = std::make_unique<dac::SqlCommand>(*FSession);
    dac::SqlLines& sql = FUpdate->SQL();
    // The AREA and LENGTH lines are added only when their columns are named. SchreibeMitUpdate
    // finds the parameters by name, so only those present are set.
    sql.Add("update " + OracleTabellenname(FFeatureName) + " set");
    sql.Add(OracleNamensteil(FGeomFieldName) + " = :GEOMETRY");
    if (!FAreaFieldName.empty()) sql.Add("," + OracleNamensteil(FAreaFieldName) + " = :AREA");
    if (!FLengthFieldName.empty()) sql.Add("," + OracleNamensteil(FLengthFieldName) + " = :LENGTH");
    sql.Add("where " + OracleNamensteil(FKeyFieldName) + " = :KEY");
    if (!FKeyFieldName2.empty()) sql.Add("and " + OracleNamensteil(FKeyFieldName2) + " = :KEY2");
    FUpdate->Prepare();
}

void TSpatialWriterStruktur::SchreibeMitUpdate(int32_t ArrayIndex, int32_t Key, int32_t Key2) {
    if (!FSession) throw Exception("TSpatialWriterStruktur: keine Session");
    // The command is prepared on the first write, and again after SetSession dropped it.
    if (!FUpdate) PrepareUpdate();
    dac::ParamList& p = FUpdate->Params();
    std::shared_ptr<dac::ObjectValue> wert;
    // The value is built, and may be refused, before any parameter is set or Execute runs.
    WriteGeometry(wert, ArrayIndex);
    p.ParamByName("GEOMETRY").SetAsObject(std::move(wert));
    p.ParamByName("KEY").SetAsInteger(Key);
    // Each optional parameter is set only when the prepared SQL holds it. The base UPDATE has no
    // ROTATION or TEXT, and the point UPDATEs have no LENGTH or AREA.
    if (dac::Param* k2 = p.FindParam("KEY2")) k2->SetAsInteger(Key2);
    if (dac::Param* r = p.FindParam("ROTATION")) r->SetAsFloat(FRotation);
    if (dac::Param* t = p.FindParam("TEXT")) t->SetAsString(FText);
    if (dac::Param* l = p.FindParam("LENGTH")) l->SetAsFloat(GeomLength());
    if (dac::Param* a = p.FindParam("AREA")) a->SetAsFloat(GeomArea());
    FUpdate->Execute();
}

namespace {

// The UPDATE of a point kind: the rotation (and text) columns, then the geometry.
void PunktUpdate(dac::SqlCommand& update, const TOracleWriterStruktur& w, bool mitText) {
    dac::SqlLines& sql = update.SQL();
    sql.Add("update " + OracleTabellenname(w.FeatureName()) + " set");
    // The trailing commas are valid because the geometry assignment always follows.
    if (!w.RotationFieldName().empty()) sql.Add(OracleNamensteil(w.RotationFieldName()) + " = :ROTATION,");
    if (mitText && !w.TextFieldName().empty()) sql.Add(OracleNamensteil(w.TextFieldName()) + " = :TEXT,");
    sql.Add(OracleNamensteil(w.GeomFieldName()) + " = :GEOMETRY");
    sql.Add("where " + OracleNamensteil(w.KeyFieldName()) + " = :KEY");
    if (!w.KeyFieldName2().empty()) sql.Add("and " + OracleNamensteil(w.KeyFieldName2()) + " = :KEY2");
    update.Prepare();
}

} // namespace

// The point kinds replace the area and length columns with the rotation column.
void TSpatialWriterStrukturOrientedPoint::PrepareUpdate() {
    FUpdate = std::make_unique<dac::SqlCommand>(*FSession);
    PunktUpdate(*FUpdate, *this, false);
}

void TSpatialWriterStrukturOrientedPoint::Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) {
    SchreibeMitUpdate(ArrayIndex, Key, Key2);
}

// The same statement as for oriented points, with the text column added.
void TSpatialWriterStrukturText::PrepareUpdate() {
    FUpdate = std::make_unique<dac::SqlCommand>(*FSession);
    PunktUpdate(*FUpdate, *this, true);
}

void TSpatialWriterStrukturText::Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) {
    SchreibeMitUpdate(ArrayIndex, Key, Key2);
}

// The line, area and raster classes keep the base PrepareUpdate with its area and length columns.
void TSpatialWriterStrukturPolyline::Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) {
    SchreibeMitUpdate(ArrayIndex, Key, Key2);
}

void TSpatialWriterStrukturPoly::Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) {
    SchreibeMitUpdate(ArrayIndex, Key, Key2);
}

void TSpatialWriterStrukturRaster::Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) {
    SchreibeMitUpdate(ArrayIndex, Key, Key2);
}

} // namespace qz
