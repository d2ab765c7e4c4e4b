#pragma once
// TLoaderStruktur: the base of every reader that turns a stored geometry (blob, WKB,
// a database's own format) into the geometry stores. The insert operations here are
// the only way the readers touch the stores, so every format ends up as the same
// structure: shared points with use counters, rings with hole chains and a fixed
// orientation, polylines, segments and densified arcs.
//
// The stores and side tables belong to the owner of the loader, who attaches them as
// one bundle (and a segment network, when segments are wanted). Before that, and for a
// network left out, the operations skip what would go there.
//
// Beside the parts, a format reader keeps the geometry's structure in the structure table
// (GliedTab): the kind of each geometry and of each collection with its members, in the
// order the value lists them, so that a writer gives back a multi-geometry of one member,
// a collection of points, lines and areas, or a curve, as it came.
#include "foundation/arrays/TArray.h"
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/PunktArray.h"
#include "foundation/stores/StrukturEintraege.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class TVektorArray;

// M of a point whose source has none; also what a writer's unset envelope holds.
inline constexpr double cKeinM = -1e40;

// The largest radius of an arc that is densified into vertices (InsertBogen).
inline constexpr double kGroessterBogenRadius = 1e12;
// The most vertices the arcs of one geometry are densified into between their ends. Each
// arc of a few bytes may become up to cMaxBogenAbschnitte vertices, so a small file of
// many large arcs would otherwise fill all memory; the arcs beyond it keep their records
// and their ends, as an arc beyond kGroessterBogenRadius does.
inline constexpr int32_t kBogenZwischenpunkteJeGeometrie = 1 << 20;

// An operation that a subclass was meant to provide was called on a loader without it.
class EAbstractError : public Exception {
public:
    EAbstractError() : Exception("Abstract Error") {}
};

// A geometry given as something other than a one-dimensional byte array.
inline constexpr const char* cKeinByteArray = "Geometrie ist kein Byte-Array";

// The bytes of a one-dimensional byte SAFEARRAY, accessed for as long as this lives.
// A null array reads as no bytes.
class SafeArrayBytes {
public:
    explicit SafeArrayBytes(SAFEARRAY* psa);
    ~SafeArrayBytes();
    SafeArrayBytes(const SafeArrayBytes&) = delete;
    SafeArrayBytes& operator=(const SafeArrayBytes&) = delete;
    std::string_view Bytes() const { return FBytes; }

private:
    SAFEARRAY* FPsa = nullptr;
    std::string_view FBytes;
};

class TLoaderStruktur {
public:
    TLoaderStruktur();
    virtual ~TLoaderStruktur();
    TLoaderStruktur(const TLoaderStruktur&) = delete;
    TLoaderStruktur& operator=(const TLoaderStruktur&) = delete;

    // The result of the point store's InsertItem: minus the index of a new point,
    // the index of a found one (whose coordinates are then written back into Rechts
    // and Hoch); -1 without a point store. Not virtual, like InsertPunktTab: both run
    // once per vertex loaded.
    int32_t InsertPunkt(double& Rechts, double& Hoch, double Z, double M);
    virtual void InsertSegment(int32_t Pkt1, int32_t Pkt2, int32_t BogenIndex);
    virtual void ErhoeheSegmentZaehler(int32_t Index);
    // Finish the part in FPoly as a ring or as a polyline.
    virtual void InsertPoly();
    virtual void InsertPolyline();
    virtual void InsertText(const TTextEintrag& Eintrag, const std::string& Text);
    virtual void InsertRaster(const TRasterEintrag& Eintrag, const std::string& Dateiname);
    virtual void InsertOrientedPoint(const TOrientedPointEintrag& Eintrag);
    void InsertPunktTab(int32_t PktIndex, int32_t BogenIndex, double M);
    // Database loaders provide these; here they raise EAbstractError.
    virtual void Load();
    virtual void LoadCurrentRecord(int32_t UserFlag);
    virtual void LoadKey(int32_t Key);

    // Every store and side table of Speicher, and VektorArray (may be null: no
    // segments), which should share Speicher's point store. They must outlive the
    // loader's use of them.
    void Attach(TGeometrieSpeicher& Speicher, TVektorArray* VektorArray = nullptr);

    TPunktArray* PunktArray() const { return FPunktArray; }
    TVektorArray* VektorArray() const { return FVektorArray; }
    TPolyArray* PolyArray() const { return FPolyArray; }
    TPolylineArray* PolylineArray() const { return FPolylineArray; }
    TArray* BogenTab() const { return FBogenTab; }
    // After Attach: a store set to null takes no parts (a network alone keeps the segments),
    // and the arc table may be the network's own.
    void SetPolyArray(TPolyArray* v) { FPolyArray = v; }
    void SetPolylineArray(TPolylineArray* v) { FPolylineArray = v; }
    void SetBogenTab(TArray* v) { FBogenTab = v; }
    TArrayWithString* TextTab() const { return FTextTab; }
    TArray* OrientedPointTab() const { return FOrientedPointTab; }
    TArrayWithString* RasterTab() const { return FRasterTab; }
    // The structure table (TGliedEintrag); null keeps no structure.
    TArray* GliedTab() const { return FGliedTab; }
    void SetGliedTab(TArray* v) { FGliedTab = v; }

    int32_t LetzterPunkt() const { return FLetzterPunkt; }
    int32_t UserFlag() const { return FUserFlag; }
    void SetUserFlag(int32_t v) { FUserFlag = v; }
    // 0 appends segments as they come; any other value is the segment network's
    // insertion mode.
    int32_t VektorEinfuegeArt() const { return FVektorEinfuegeArt; }
    void SetVektorEinfuegeArt(int32_t v) { FVektorEinfuegeArt = v; }
    bool CanHole() const { return FCanHole; }
    void SetCanHole(bool v) { FCanHole = v; }
    bool CanLine() const { return FCanLine; }
    void SetCanLine(bool v) { FCanLine = v; }
    bool CheckHole() const { return FCheckHole; }
    void SetCheckHole(bool v) { FCheckHole = v; }
    bool CheckPunktSnap() const { return FCheckPunktSnap; }
    void SetCheckPunktSnap(bool v) { FCheckPunktSnap = v; }
    double GrenzePunktGleich() const { return FGrenzePunktGleich; }
    void SetGrenzePunktGleich(double v) { FGrenzePunktGleich = v; }
    double ToleranzBogen() const { return FToleranzBogen; }
    void SetToleranzBogen(double v) { FToleranzBogen = v; }
    // A point the store already holds takes the Z of the vertex that finds it: a vertex
    // snapped onto a point of another geometry keeps its own height where that geometry is
    // the one written. Off by default: a shared point keeps the height it was stored with.
    bool FoundPointTakesZ() const { return FFoundPointTakesZ; }
    void SetFoundPointTakesZ(bool v) { FFoundPointTakesZ = v; }
    bool CheckDrehung() const { return FCheckDrehung; }
    void SetCheckDrehung(bool v) { FCheckDrehung = v; }
    bool HasZ() const { return FHasZ; }
    void SetHasZ(bool v) { FHasZ = v; }
    bool HasM() const { return FHasM; }
    void SetHasM(bool v) { FHasM = v; }
    bool HasSRID() const { return FHasSRID; }
    void SetHasSRID(bool v) { FHasSRID = v; }
    int32_t SRID() const { return FSRID; }
    void SetSRID(int32_t v) { FSRID = v; }

    // For database loaders; this base does not use them.
    const std::string& SQL() const { return FSQL; }
    void SetSQL(const std::string& v) { FSQL = v; }
    const std::string& SQLWhere() const { return FSQLWhere; }
    void SetSQLWhere(const std::string& v) { FSQLWhere = v; }
    const std::string& KeyFieldName() const { return FKeyFieldName; }
    void SetKeyFieldName(const std::string& v) { FKeyFieldName = v; }
    const std::string& GeomFieldName() const { return FGeomFieldName; }
    void SetGeomFieldName(const std::string& v) { FGeomFieldName = v; }
    const std::string& FeatureName() const { return FFeatureName; }
    void SetFeatureName(const std::string& v) { FFeatureName = v; }

protected:
    void InitPolyMBR(double Rechts, double Hoch) {
        FPoly.RechtsMin = FPoly.RechtsMax = Rechts;
        FPoly.HochMin = FPoly.HochMax = Hoch;
    }
    void ErweiterePolyMBR(double Rechts, double Hoch) {
        if (Rechts < FPoly.RechtsMin) FPoly.RechtsMin = Rechts;
        if (Rechts > FPoly.RechtsMax) FPoly.RechtsMax = Rechts;
        if (Hoch < FPoly.HochMin) FPoly.HochMin = Hoch;
        if (Hoch > FPoly.HochMax) FPoly.HochMax = Hoch;
    }
    void BeginPolyline();
    void EndPolyline();
    void BeginPoly();
    void EndPoly();
    // An arc from P1 to P2 on the circle of Bogen, densified into vertices no farther
    // than ToleranzBogen / 2 from it (none on a circle beyond kGroessterBogenRadius, and
    // no more than the geometry has left of kBogenZwischenpunkteJeGeometrie).
    // Bogen.Reserve is cleared. The arc gets its record
    // when P1 and P2 differ and its radius exceeds MindestRadius (ToleranzBogen when
    // negative); otherwise it is the chord.
    void InsertBogen(TBogenEintrag& Bogen, double Rechts1, double Hoch1, double Rechts2, double Hoch2,
                     double Z1, double M1, double Z2, double M2, double MindestRadius = -1.0);

    // The structure of the value being read. A collection is opened before its members
    // and closed after them (with the kind it then turned out to be); a geometry of any
    // other kind is added once its part is in its store. Nothing is kept without a
    // structure table, nor for the rings of an area or the members of a composite.
    void BeginneStruktur() {
        FOffeneSammlungen.clear();
        FBogenZwischenpunkteFrei = kBogenZwischenpunkteJeGeometrie;
    }
    void OeffneSammlung(int32_t Art);
    void SchliesseSammlung(int32_t Art);
    void FuegeGliedHinzu(int32_t Art, int32_t Index) {
        if (!FGliedTab || FIsComposite) return;
        // Inline: a value of one part, the most common, adds its one entry without more.
        if (FOffeneSammlungen.empty())
            FLetzteGliedArt = Art;
        else
            ZaehleGlied(Art);
        FGliedTab->Anhaengen(TGliedEintrag{Art, 0, Index, FUserFlag});
    }
    // The kind the last collection closed, or the part added last, was given; 0 for none.
    int32_t LetzteGliedArt() const { return FLetzteGliedArt; }
    // The direct members of the collection open now, by kind: each bit 1 << Art.
    uint32_t ArtenDerGlieder() const {
        return FOffeneSammlungen.empty() ? 0 : FOffeneSammlungen.back().Arten;
    }

    // The vertices of a point list as every format reader adds them. Start one per
    // list of Anzahl points (which makes room for them at once), then call Vertex for
    // each point: the first vertex sets the part's box and gets a vertex record (except
    // where a composite member continues the previous one), a vertex on the same point
    // as the one before adds nothing, and every step to a new point gets its vertex
    // record and, with a segment network, its segment.
    class PunktFolge {
    public:
        PunktFolge(TLoaderStruktur& loader, int32_t Anzahl) : FLoader(loader) {
            loader.ReserviereVertices(Anzahl);
        }
        // The point's index in the point store (positive).
        int32_t Vertex(double Rechts, double Hoch, double Z, double M);

    private:
        TLoaderStruktur& FLoader;
        int32_t FVorher = 0;
        bool FVorherNeu = true;
        bool FErster = true;
    };

    // A point list of straight lines (X, Y, Z, M each) as PunktFolge appends it; for the
    // short lists of the readers' rarer paths, which keep Vertex out of their own code.
    struct XYZM {
        double X, Y, Z, M;
    };
    void InsertGeraden(const XYZM* Punkte, int32_t Anzahl);

    // Room for Anzahl more points and vertex records of the part being built, made in
    // one step before a point list is appended.
    void ReserviereVertices(int32_t Anzahl);

    // Inside a composite after its first member: the member's first vertex is the end
    // of the previous member and already has its vertex record.
    bool SetztCompositeFort() const { return FIsComposite && FSegmentZaehler > 1; }

    // InsertPunkt's rest for a point the store already held: count it, mark a snap,
    // and hand back the stored position.
    int32_t NimmGefundenenPunkt(int32_t r, double& Rechts, double& Hoch, double Z);

    // The segment Von -> Nach, counted up when it exists in either direction, else
    // inserted.
    void ZaehleOderFuegeSegmentEin(int32_t Von, int32_t Nach, int32_t BogenIndex);

    TPunktArray* FPunktArray = nullptr;
    // The point store when it only appends, so that points go in without a virtual call.
    TPunktArrayohneIndex* FPunkteOhneIndex = nullptr;
    int32_t FLetzterPunkt = -1;
    TVektorArray* FVektorArray = nullptr;
    TPolyArray* FPolyArray = nullptr;
    TPolylineArray* FPolylineArray = nullptr;
    TArray* FPunktTab = nullptr;
    TArray* FBogenTab = nullptr;
    TArrayWithString* FTextTab = nullptr;
    TArray* FOrientedPointTab = nullptr;
    TArrayWithString* FRasterTab = nullptr;
    TArray* FGliedTab = nullptr;
    TPolyArrayPoly FPoly;
    int32_t FUserFlag = -1;
    int32_t FVektorEinfuegeArt = 0;
    int32_t FSegmentZaehler = 0;
    bool FIsHole = false;
    bool FIsComposite = false;
    bool FCanHole = true;
    bool FCanLine = false;
    bool FCheckHole = false;
    bool FCheckPunktSnap = false;
    double FGrenzePunktGleich = 1e-05;
    double FToleranzBogen = 0.001;
    bool FCheckDrehung = true;
    bool FFoundPointTakesZ = false;
    bool FHasZ = false;
    bool FHasM = false;
    bool FHasSRID = false;
    int32_t FSRID = 0;
    std::string FSQL;
    std::string FSQLWhere;
    std::string FKeyFieldName;
    std::string FGeomFieldName;
    std::string FFeatureName;

private:
    struct OffeneSammlung {
        int32_t Position; // in GliedTab
        uint32_t Arten;   // of its members so far
    };
    // Counts an entry as a member of the collection open now.
    void ZaehleGlied(int32_t Art);
    std::vector<OffeneSammlung> FOffeneSammlungen;
    int32_t FLetzteGliedArt = 0;
    int32_t FBogenZwischenpunkteFrei = kBogenZwischenpunkteJeGeometrie; // of this geometry
};

// Restores a loader flag when the scope is left, also by an exception, so that a
// loader reused after a failed read starts from its own settings.
inline int32_t TLoaderStruktur::InsertPunkt(double& Rechts, double& Hoch, double Z, double M) {
    ErweiterePolyMBR(Rechts, Hoch);
    if (!FPunktArray) return -1;
    TPunktArrayPunkt punkt;
    punkt.Rechts = Rechts;
    punkt.Hoch = Hoch;
    punkt.UserFlag = FUserFlag;
    punkt.StrukturBits = 0;
    punkt.Zaehler = 1;
    punkt.Z = Z;
    punkt.M = M;
    const int32_t r = FPunkteOhneIndex ? FPunkteOhneIndex->Anhaengen(punkt) : FPunktArray->InsertItem(punkt);
    FLetzterPunkt = r < 0 ? -r : r;
    if (r < 0) return r;
    return NimmGefundenenPunkt(r, Rechts, Hoch, Z);
}

inline void TLoaderStruktur::InsertPunktTab(int32_t PktIndex, int32_t BogenIndex, double M) {
    if (!FPunktTab) return;
    // FPunktTab is always a store's own vertex table, which keeps nothing beside its records.
    FPunktTab->Anhaengen(TPunktTabEintrag{PktIndex < 0 ? -PktIndex : PktIndex, BogenIndex, M});
}

// Inline: the loaders call it once per vertex.
inline int32_t TLoaderStruktur::PunktFolge::Vertex(double Rechts, double Hoch, double Z, double M) {
    const int32_t roh = FLoader.InsertPunkt(Rechts, Hoch, Z, M);
    const int32_t p = roh < 0 ? -roh : roh;
    const bool neu = roh < 0;
    if (FErster) {
        FErster = false;
        if (!FLoader.SetztCompositeFort()) {
            FLoader.InitPolyMBR(Rechts, Hoch);
            FLoader.InsertPunktTab(p, 0, M);
        }
    } else if (p != FVorher) {
        FLoader.InsertPunktTab(p, 0, M);
        // Segments only with a segment network; one can only exist already between
        // two points that existed before.
        if (FLoader.FVektorArray) {
            if (!neu && !FVorherNeu)
                FLoader.ZaehleOderFuegeSegmentEin(FVorher, p, 0);
            else
                FLoader.InsertSegment(FVorher, p, 0);
        }
    }
    FVorher = p;
    FVorherNeu = neu;
    return p;
}

class FlagWiederherstellen {
public:
    FlagWiederherstellen(bool& flag, bool neu) : FFlag(flag), FAlt(flag) { FFlag = neu; }
    ~FlagWiederherstellen() { FFlag = FAlt; }
    FlagWiederherstellen(const FlagWiederherstellen&) = delete;
    FlagWiederherstellen& operator=(const FlagWiederherstellen&) = delete;

private:
    bool& FFlag;
    bool FAlt;
};

} // namespace qz
