#include "backends/oracle/geometry/SDOLoaderBlob.h"

#include "backends/oracle/geometry/OracleNamen.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/io/GMGeometrie.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PunktArray.h"

#include <cmath>
#include <limits>
#include <new>

namespace qz {

namespace {

constexpr int32_t kFuellSchritt = 524288;
constexpr int32_t kEinzelSchritt = 2048;
// The snap tolerance of the exact window test.
constexpr double kExaktToleranz = 0.01;

namespace Art = GDOAttributArt;

// Rows that do not form the layout of one feature.
struct KeinLayout {};

} // namespace

// One walk over the rows: column positions, the feature being read, the window filter.
class TSDOLoaderBlob::Leser {
public:
    Leser(const TSDOLoaderBlob& l, TSDOZeilen& z) : FL(l), FZ(z) {
        fldGID = z.Spalte("SDO_GID");
        fldESEQ = z.Spalte("SDO_ESEQ");
        fldSEQ = z.Spalte("SDO_SEQ");
        fldETYPE = z.Spalte("SDO_ETYPE");
        fldAttributes = z.Spalte("GDO_ATTRIBUTES");
        fldRadius = z.Spalte("GDO_RADIUS");
        fldNormal[0] = z.Spalte("GDO_NORMAL1");
        fldNormal[1] = z.Spalte("GDO_NORMAL2");
        fldNormal[2] = z.Spalte("GDO_NORMAL3");
        fldOrientation = z.Spalte("SDO_ORIENTATION");
        for (int k = 1;; ++k) {
            const int32_t x = z.Spalte("SDO_X" + std::to_string(k));
            const int32_t y = z.Spalte("SDO_Y" + std::to_string(k));
            if (x < 0 || y < 0) break;
            fldX.push_back(x);
            fldY.push_back(y);
        }
        // A column of one kind beyond the last pair leaves the pairs unequal.
        const std::size_t n = fldX.size() + 1;
        const bool ungleich =
            z.Spalte("SDO_X" + std::to_string(n)) >= 0 || z.Spalte("SDO_Y" + std::to_string(n)) >= 0;
        if (fldX.empty() || ungleich || fldGID < 0 || fldESEQ < 0)
            throw EFehler(kFehlerhafteTabellenstruktur);
    }

    // The GID of the current row; nothing for NULL.
    std::optional<double> ZeilenGid() const { return FZ.Wert(fldGID); }

    // Reads the feature of the current row, and every row of its GID; true when it is one
    // geometry that the filter lets in. Its blob is in Bytes().
    bool Merkmal() {
        FFeatureGid = *ZeilenGid();
        FW.Clear();
        FErster = true;
        FInnen = FAussen = FAuf = false;
        bool geometrie = false;
        try {
            while (GleicheGid()) {
                if (Parent() > 0) throw KeinLayout{};
                const std::size_t vorher = FW.Size();
                Element(0);
                if (FW.Size() == vorher) continue;
                if (geometrie) throw KeinLayout{};
                geometrie = true;
            }
        } catch (const KeinLayout&) {
            geometrie = false;
        }
        while (GleicheGid()) FZ.Next();
        return geometrie && Bestanden();
    }

    const std::string& Bytes() const { return FW.Bytes(); }

private:
    bool GleicheGid() const {
        if (FZ.Eof()) return false;
        const std::optional<double> g = ZeilenGid();
        return g && *g == FFeatureGid;
    }

    bool GleichesElement(double eseq) const {
        if (!GleicheGid()) return false;
        const std::optional<double> e = FZ.Wert(fldESEQ);
        return e && *e == eseq;
    }

    std::optional<double> Wert(int32_t spalte) const {
        if (spalte < 0) return std::nullopt;
        return FZ.Wert(spalte);
    }

    double Endlich(const std::optional<double>& v) const {
        if (!v || !std::isfinite(*v)) throw KeinLayout{};
        return *v;
    }

    // GDO_ATTRIBUTES when it is above 0; nothing for NULL or 0 (read by SDO_ETYPE).
    std::optional<int64_t> Attribute() const {
        const std::optional<double> a = Wert(fldAttributes);
        if (!a || !(*a > 0.0)) return std::nullopt;
        if (!(*a <= std::numeric_limits<int32_t>::max()) || std::trunc(*a) != *a) throw KeinLayout{};
        return static_cast<int64_t>(*a);
    }

    // The parent of the element at the current row; -1 when its row carries none.
    int64_t Parent() const {
        const std::optional<int64_t> a = Attribute();
        return a ? *a & 0xFFFF : -1;
    }

    int32_t ArtDerZeile() const {
        if (const std::optional<int64_t> a = Attribute()) return static_cast<int32_t>(*a >> 16);
        const std::optional<double> etype = Wert(fldETYPE);
        if (!etype) return Art::Keine;
        if (*etype == 1) return Art::Punkt;
        if (*etype == 2) return Art::Linie;
        if (*etype == 3) return Art::Ring;
        return Art::Keine;
    }

    void Element(int tiefe) {
        if (tiefe > kMaxBlobTiefe) throw KeinLayout{};
        const std::optional<double> eseq = FZ.Wert(fldESEQ);
        if (!eseq || std::trunc(*eseq) != *eseq || !(std::fabs(*eseq) < 1e15)) throw KeinLayout{};
        switch (ArtDerZeile()) {
        case Art::Punkt:
        case Art::Textpunkt: return Punkt(*eseq);
        case Art::Linie: return Folge(BlobGeometryType::Polyline, *eseq);
        case Art::Ring: return Folge(BlobGeometryType::Polygon, *eseq);
        case Art::Bogen: return Bogen(*eseq);
        case Art::Sammlung: return Kopf(BlobGeometryType::Collection, *eseq, tiefe);
        case Art::VerbundLinie: return Kopf(BlobGeometryType::CompositePolyline, *eseq, tiefe);
        case Art::VerbundRing: return Kopf(BlobGeometryType::CompositePolygon, *eseq, tiefe);
        case Art::Umring: return Umring(*eseq, tiefe);
        default:
            // Kinds without a reading are passed over.
            while (GleichesElement(*eseq)) FZ.Next();
        }
    }

    void Punkt(double eseq) {
        const double x = Endlich(Wert(fldX[0]));
        const double y = Endlich(Wert(fldY[0]));
        const std::optional<double> t = Wert(fldOrientation);
        OrientedPointBlob(FW, x, y, 0.0, t ? RadToGrad(Endlich(t)) : 0.0);
        Klassifiziere(x, y);
        FZ.Next();
        // A point is one row.
        if (GleichesElement(eseq)) throw KeinLayout{};
    }

    // The vertices of the element's rows: every pair of the first row, from the second pair
    // on of every further row (its first repeats the last one before), up to the first pair
    // with a NULL in it, which ends the element. Each vertex goes to `vertex`.
    template <class Vertex> int32_t Vertices(double eseq, Vertex vertex) {
        int32_t anzahl = 0;
        for (std::size_t ab = 0;; ab = 1) {
            bool ende = false;
            for (std::size_t k = ab; k < fldX.size(); ++k) {
                const std::optional<double> x = FZ.Wert(fldX[k]);
                const std::optional<double> y = FZ.Wert(fldY[k]);
                if (!x || !y) {
                    ende = true;
                    break;
                }
                vertex(Endlich(x), Endlich(y));
                ++anzahl;
            }
            FZ.Next();
            if (!GleichesElement(eseq)) break;
            // A row that was not full is the element's last.
            if (ende) throw KeinLayout{};
        }
        return anzahl;
    }

    void Folge(BlobGeometryType typ, double eseq) {
        FW.WriteType(typ);
        const std::size_t anzahlPos = FW.Size();
        FW.WriteInt32(0);
        const int32_t n = Vertices(eseq, [&](double x, double y) {
            FW.WriteXYZ(x, y, 0.0);
            Klassifiziere(x, y);
        });
        if (n == 0) throw KeinLayout{};
        FW.PatchInt32(anzahlPos, n);
    }

    void Bogen(double eseq) {
        XYZ normale;
        normale.X = Wert(fldNormal[0]) ? Endlich(Wert(fldNormal[0])) : 0.0;
        normale.Y = Wert(fldNormal[1]) ? Endlich(Wert(fldNormal[1])) : 0.0;
        normale.Z = Wert(fldNormal[2]) ? Endlich(Wert(fldNormal[2])) : 0.0;
        const double radius = Wert(fldRadius) ? Endlich(Wert(fldRadius)) : 0.0;
        XYZ anfang, ende;
        int32_t k = 0;
        Vertices(eseq, [&](double x, double y) { (k++ == 0 ? anfang : ende) = XYZ{x, y, 0.0}; });
        if (k < 2) throw KeinLayout{};
        FW.WriteType(BlobGeometryType::Arc);
        FW.WriteXYZ(anfang);
        FW.WriteXYZ(ende);
        FW.WriteXYZ(normale);
        FW.WriteDouble(radius);
        Klassifiziere(anfang.X, anfang.Y);
        Klassifiziere(ende.X, ende.Y);
    }

    bool IstGlied(int64_t parent) const { return GleicheGid() && Parent() == parent; }

    // The members of the header at the current row: the elements after it that name it as
    // their parent.
    void Kopf(BlobGeometryType typ, double eseq, int tiefe) {
        const bool verbund = typ != BlobGeometryType::Collection;
        FW.WriteType(typ);
        MemberList glieder(FW);
        const int64_t parent = static_cast<int64_t>(eseq) & 0xFFFF;
        FZ.Next();
        // A header is one row.
        if (GleichesElement(eseq)) throw KeinLayout{};
        int32_t anzahl = 0;
        while (IstGlied(parent)) {
            // The pieces of a composite are lines and arcs.
            const int32_t art = ArtDerZeile();
            if (verbund && art != Art::Linie && art != Art::Bogen) throw KeinLayout{};
            glieder.Add([&] { Element(tiefe + 1); });
            ++anzahl;
        }
        if (anzahl == 0) throw KeinLayout{};
        glieder.End();
    }

    bool IstRing() const {
        const int32_t art = ArtDerZeile();
        return art == Art::Ring || art == Art::VerbundRing;
    }

    // A boundary: its exterior, then the header of its holes (which may have none) and the holes.
    void Umring(double eseq, int tiefe) {
        FW.WriteType(BlobGeometryType::Boundary);
        const int64_t parent = static_cast<int64_t>(eseq) & 0xFFFF;
        FZ.Next();
        if (GleichesElement(eseq)) throw KeinLayout{};
        if (!IstGlied(parent) || !IstRing()) throw KeinLayout{};
        std::size_t pos = FW.BeginMember();
        Element(tiefe + 1);
        if (FW.Size() == pos + 4) throw KeinLayout{};
        FW.EndMember(pos);
        if (!IstGlied(parent) || ArtDerZeile() != Art::Sammlung) throw KeinLayout{};
        const double lochEseq = *FZ.Wert(fldESEQ);
        if (std::trunc(lochEseq) != lochEseq || !(std::fabs(lochEseq) < 1e15)) throw KeinLayout{};
        const int64_t lochParent = static_cast<int64_t>(lochEseq) & 0xFFFF;
        FZ.Next();
        if (GleichesElement(lochEseq)) throw KeinLayout{};
        pos = FW.BeginMember();
        FW.WriteType(BlobGeometryType::Collection);
        MemberList loecher(FW);
        while (IstGlied(lochParent)) {
            if (!IstRing()) throw KeinLayout{};
            loecher.Add([&] { Element(tiefe + 2); });
        }
        loecher.End();
        FW.EndMember(pos);
    }

    // ---- the window filter ----

    void Klassifiziere(double x, double y) {
        if (FL.FSpatialOp <= 0) return;
        const double rMin = FL.FFilterRMin, rMax = FL.FFilterRMax, hMin = FL.FFilterHMin,
                     hMax = FL.FFilterHMax;
        if (rMin < x && x < rMax && hMin < y && y < hMax)
            FInnen = true;
        else if (((x == rMin || x == rMax) && hMin <= y && y <= hMax) ||
                 ((y == hMin || y == hMax) && rMin <= x && x <= rMax))
            FAuf = true;
        else
            FAussen = true;
        if (FErster) {
            FErster = false;
            FRechtsMin = FRechtsMax = x;
            FHochMin = FHochMax = y;
            return;
        }
        FRechtsMin = std::min(FRechtsMin, x);
        FRechtsMax = std::max(FRechtsMax, x);
        FHochMin = std::min(FHochMin, y);
        FHochMax = std::max(FHochMax, y);
    }

    bool Ueberlappt() const {
        return !FErster && FRechtsMin <= FL.FFilterRMax && FRechtsMax >= FL.FFilterRMin &&
               FHochMin <= FL.FFilterHMax && FHochMax >= FL.FFilterHMin;
    }

    bool Bestanden() const {
        switch (FL.FSpatialOp) {
        case 1: return !FAussen;
        case 3: return FInnen || FAuf || (Ueberlappt() && Exakt());
        case 5: return Ueberlappt();
        default: return true;
        }
    }

    // The geometry in the stores with its segments, the window against it: a corner not
    // outside one of its areas, or an edge of the window snapping to or crossing it. A
    // geometry the stores cannot hold or intersect does not meet the window, and the other
    // features still read: one beyond the stores' scale (where neighbouring numbers lie
    // farther apart than the snap tolerance, so crossings never settle onto the segments),
    // or one whose crossing is no finite number.
    bool Exakt() const {
        constexpr double kMassstab = kExaktToleranz / std::numeric_limits<double>::epsilon();
        for (const double v : {FRechtsMin, FRechtsMax, FHochMin, FHochMax, FL.FFilterRMin, FL.FFilterRMax,
                               FL.FFilterHMin, FL.FFilterHMax})
            if (!(std::fabs(v) < kMassstab)) return false;
        try {
            return ExaktInDenSpeichern();
        } catch (const Exception&) {
            return false;
        }
    }

    bool ExaktInDenSpeichern() const {
        TGeometrieSpeicher speicher(kExaktToleranz);
        TVektorArray vektoren(sizeof(TVektorArrayVektor), 100, kExaktToleranz, false);
        vektoren.SetPunktArray(&speicher.PunktArray);
        TBlobLoaderStruktur loader;
        loader.Attach(speicher, &vektoren);
        loader.SetCanLine(true);
        TPolyArray& flaechen = speicher.PolyArray;
        loader.LoadPGeomBuffer(FW.Bytes(), 0, 1);
        const double rMin = FL.FFilterRMin, rMax = FL.FFilterRMax, hMin = FL.FFilterHMin,
                     hMax = FL.FFilterHMax;
        const qz::Punkt ecken[4] = {{rMin, hMin}, {rMin, hMax}, {rMax, hMax}, {rMax, hMin}};
        if (flaechen.ArrayGr() > 0)
            for (const qz::Punkt& e : ecken)
                if (flaechen.SucheNichtAussen(e.Rechts, e.Hoch) > 0) return true;
        // Otherwise, for areas too (a strip across the window has no vertex and no corner
        // in it): the edges of the window.
        vektoren.SetKannSchneiden(true);
        vektoren.SetDidSnap(false);
        int32_t p[4];
        for (int i = 0; i < 4; ++i) {
            const int32_t r = speicher.PunktArray.InsertRechtsHoch(ecken[i].Rechts, ecken[i].Hoch);
            if (r > 0) return true; // on a point of the geometry
            p[i] = -r;
        }
        for (int i = 0; i < 4; ++i) {
            vektoren.VektorEinbauenPkt(p[i], p[(i + 1) % 4], 0, cArtLinieZuPunkt);
            if (vektoren.DidSnap()) return true;
        }
        return false;
    }

    const TSDOLoaderBlob& FL;
    TSDOZeilen& FZ;
    int32_t fldGID = -1, fldESEQ = -1, fldSEQ = -1, fldETYPE = -1, fldAttributes = -1, fldRadius = -1,
            fldOrientation = -1;
    int32_t fldNormal[3] = {-1, -1, -1};
    std::vector<int32_t> fldX, fldY;
    double FFeatureGid = 0.0;
    GeometryBlobWriter FW;
    bool FInnen = false, FAussen = false, FAuf = false, FErster = true;
    double FRechtsMin = 0.0, FHochMin = 0.0, FRechtsMax = 0.0, FHochMax = 0.0;
};

TSDOLoaderBlob::TSDOLoaderBlob() = default;

TSDOLoaderBlob::~TSDOLoaderBlob() {
    if (FGeometry) SafeArrayDestroy(FGeometry);
}

void TSDOLoaderBlob::SetSpatialFilter(double RMin, double HMin, double RMax, double HMax) {
    FFilterRMin = RMin;
    FFilterHMin = HMin;
    FFilterRMax = RMax;
    FFilterHMax = HMax;
}

void TSDOLoaderBlob::ResetCache() {
    FIndex = std::make_unique<TBlobIndex>();
    if (FGeometry) SafeArrayDestroy(FGeometry);
    FGeometry = nullptr;
    FPuffer.Zuordnen(nullptr);
    FOffset = 0;
    FMaxLength = 0;
}

std::string TSDOLoaderBlob::Tabelle() const {
    return OracleTabellenname(FLayer + "_SDOGEOM");
}

void TSDOLoaderBlob::OpenQuery() {
    if (!FSession) throw Exception("TSDOLoaderBlob: keine Session");
    FQuery = std::make_unique<dac::Query>(*FSession);
    FQuery->Options().uniDirectional = true;
    FQuery->SetReadOnly(true);
    std::string sql = "Select * from " + Tabelle() + " " + "where SDO_GID in " + "(" +
                      "select GDO_GID from " + OracleTabellenname(FLayer);
    if (!FSQLWhere.empty()) sql += " where (" + FSQLWhere + ")";
    sql += std::string(") ") + "order by SDO_GID, SDO_ESEQ, SDO_SEQ";
    FQuery->SQL().SetText(sql);
    FQuery->Open();
}

void TSDOLoaderBlob::CloseQuery() {
    FQuery.reset();
}

void TSDOLoaderBlob::FillCache() {
    FIncreaseSize = kFuellSchritt;
    ResetCache();
    struct Schliessen {
        TSDOLoaderBlob& l;
        ~Schliessen() { l.CloseQuery(); }
    } schliessen{*this};
    OpenQuery();
    TSDODatenZeilen zeilen(*FQuery);
    Lies(zeilen);
}

void TSDOLoaderBlob::FillCache(TSDOZeilen& Zeilen) {
    FIncreaseSize = kFuellSchritt;
    ResetCache();
    Lies(Zeilen);
}

void TSDOLoaderBlob::Lies(TSDOZeilen& Zeilen) {
    Leser leser(*this, Zeilen);
    // The buffer is locked while blobs are appended, and unlocked however the walk ends.
    struct Entsperren {
        TSDOLoaderBlob& l;
        ~Entsperren() {
            if (l.FGeometry) SafeArrayUnlock(l.FGeometry);
            l.FPuffer.Zuordnen(nullptr);
        }
    } entsperren{*this};
    if (FGeometry) {
        SafeArrayLock(FGeometry);
        FPuffer.Zuordnen(FGeometry);
    }
    FPuffer.SetzeWachstum(FIncreaseSize);
    while (!Zeilen.Eof()) {
        const std::optional<double> gid = leser.ZeilenGid();
        if (!gid || !std::isfinite(*gid)) {
            // A row of no feature.
            Zeilen.Next();
            continue;
        }
        const bool geometrie = leser.Merkmal();
        // A GID that is no 32-bit integer names no feature row.
        if (!geometrie || std::trunc(*gid) != *gid || !(std::fabs(*gid) < 9e15)) continue;
        FGid = static_cast<int64_t>(*gid);
        const std::optional<int32_t> gid32 = GidAls32Bit(FGid);
        if (!gid32 || !FIndex || FIndex->Suche(FGid)) continue;
        const std::string& bytes = leser.Bytes();
        if (!FGeometry) {
            const auto groesse = std::max<std::size_t>(bytes.size(), static_cast<std::size_t>(FIncreaseSize));
            FGeometry = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(groesse));
            if (!FGeometry) throw std::bad_alloc();
            SafeArrayLock(FGeometry);
            FPuffer.Zuordnen(FGeometry);
        }
        FPuffer.Beginne(FOffset);
        FPuffer.Bytes(bytes.data(), bytes.size());
        FIndex->Einfuegen({FOffset, *gid32, FPuffer.Offset() - FOffset});
        FOffset = FPuffer.Offset();
        FMaxLength = FPuffer.Groesse();
    }
}

bool TSDOLoaderBlob::GetItem(int64_t Gid, int32_t& Offset, int32_t& Len) {
    Offset = FOffset;
    Len = 0;
    const auto nachschlagen = [&] {
        const std::optional<TBlobIndexEintrag> e = FIndex ? FIndex->Suche(Gid) : std::nullopt;
        if (!e) return false;
        Offset = e->Offset;
        Len = e->Len;
        return true;
    };
    if (nachschlagen()) return Len > 0;
    if (!FSession || !GidAls32Bit(Gid)) return false;
    FIncreaseSize = kEinzelSchritt;
    if (!FGeometry) ResetCache();
    if (!FEinzel) {
        FEinzel = std::make_unique<dac::Query>(*FSession);
        FEinzel->SetReadOnly(true);
        FEinzel->SQL().SetText("Select * from " + Tabelle() + " WHERE SDO_GID = :GID" +
                               " order by SDO_GID, SDO_ESEQ, SDO_SEQ");
        FEinzel->Prepare();
    }
    FEinzel->ParamByName("GID").SetAsLargeInt(Gid);
    FEinzel->Open();
    struct Schliessen {
        dac::Query& q;
        ~Schliessen() { q.Close(); }
    } schliessen{*FEinzel};
    TSDODatenZeilen zeilen(*FEinzel);
    Lies(zeilen);
    return nachschlagen() && Len > 0;
}

ole::Variant TSDOLoaderBlob::GetItemAsVariant(int64_t Gid) {
    int32_t offset = 0;
    int32_t len = 0;
    if (!GetItem(Gid, offset, len) || len <= 0) return ole::Variant::Null();
    SafeArrayLock(FGeometry);
    struct Entsperren {
        SAFEARRAY* a;
        ~Entsperren() { SafeArrayUnlock(a); }
    } entsperren{FGeometry};
    return ole::Variant::FromBytes(static_cast<const uint8_t*>(FGeometry->pvData) + offset,
                                   static_cast<std::size_t>(len));
}

std::string TSDOLoaderBlob::GetGids(int32_t Anfang, int32_t Ende) const {
    std::string s;
    if (!FIndex) return s;
    for (int32_t i = std::max(Anfang, 1); i <= std::min(Ende, FIndex->Anzahl()); ++i) {
        if (!s.empty()) s += ',';
        s += std::to_string(FIndex->Eintrag(i).Gid);
    }
    return s;
}

void TSDOLoaderBlob::DeleteItem(int64_t Gid) {
    if (FIndex) FIndex->Loesche(Gid);
}

} // namespace qz
