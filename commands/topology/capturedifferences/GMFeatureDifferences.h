#pragma once
// The pieces of the difference engine's walk over the key-sorted source and target: which side
// a pair of current keys belongs to, the check that each side's keys really come in the order
// the walk relies on, and the filter that reopens the target on the one record to delete.
// Keys are compared in the one Variant order the sort pipe uses (platform/ole/VariantCompare.h).
#include "commands/support/ComLoaderStruktur.h"
#include "commands/topology/base/ComWriterStruktur.h"
#include "foundation/arrays/TArray.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/PunktArray.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Application.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Variant.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// CompareKeys: 2 when the target is at its end; else 1 when the source is at its end; else 0
// for equal keys, 1 when the target key is lower (a target record without source), 2 when it
// is higher (a source record without target).
int CompareKeys(bool zielEof, bool quelleEof, const VARIANT& keyZ, const VARIANT& keyQ);

// The keys one side delivers, checked as they come: a key lower than the one before means the
// sort and the comparison disagree (the walk would pair the wrong records), and with Eindeutig
// a repeated key would update, insert or delete the wrong record. Either ends the run.
class TKeyFolge {
public:
    TKeyFolge(std::string seite, bool eindeutig) : FSeite(std::move(seite)), FEindeutig(eindeutig) {}
    // Raises with a message naming the side and both keys.
    void Pruefe(const VARIANT& key);

private:
    std::string FSeite;
    bool FEindeutig;
    std::optional<ole::Variant> FLetzter;
};

// The filter that selects the target records with that key: the key field as a plain name or
// quoted, the value as a literal (numbers invariant with round-trip precision, texts quoted
// with their quotes doubled). A numeric key field takes only numbers; a key without value
// (empty, null) selects no record and is refused.
std::string DeleteFilter(std::string_view keyField, const VARIANT& key, bool keyIsNumeric);

// A key as the messages show it.
std::string KeyText(const VARIANT& key);

// The kinds of geometry the engine carries, one per subclass, as the form offers them.
enum class TGeometrieArt { Punkt, Linie, Flaeche };

// The members of a geometry object by the kind that carries them: points (plain and
// oriented), lines (lines, polylines, arcs and their composites), areas (polygons,
// rectangles, boundaries with their holes, composite polygons); a collection counts its
// members. A text point or a kind no engine reads counts as Andere: no kind carries it.
struct TGeometrieGlieder {
    int64_t Punkte = 0, Linien = 0, Flaechen = 0, Andere = 0;
    int64_t Von(TGeometrieArt Art) const;
    int64_t Alle() const { return Punkte + Linien + Flaechen + Andere; }
};
TGeometrieGlieder ZaehleGlieder(IDispatch* Geometry);

// The source records whose geometry the run did not carry whole, because it holds members of
// another kind than the engine's (a class of any kind, GEOMETRY or GEOMETRYCOLLECTION, holds
// such records): per outcome the number of records and the lowest keys, in key order.
class TGeometrieVerlust {
public:
    enum TFall {
        OhneGeometrieEingefuegt,   // inserted; no member of the kind, the target has no geometry
        OhneGeometrieAktualisiert, // no member of the kind: the target's geometry became empty
        Gekuerzt,                  // inserted or rewritten with the members of the kind only
        NichtUebernommen,          // the target keeps a geometry that differs from the source's
        Faelle
    };
    static constexpr std::size_t cMaxSchluessel = 10;

    void Melde(TFall Fall, const VARIANT& Schluessel);
    bool Leer() const;
    int64_t Anzahl(TFall Fall) const { return FListen[static_cast<std::size_t>(Fall)].Anzahl; }
    const std::vector<ole::Variant>& Schluessel(TFall Fall) const {
        return FListen[static_cast<std::size_t>(Fall)].Schluessel;
    }
    void Clear() { FListen = {}; }

private:
    struct TListe {
        int64_t Anzahl = 0;
        std::vector<ole::Variant> Schluessel;
    };
    std::array<TListe, Faelle> FListen{};
};

// The message that ends a run: "Bearbeitung abgeschlossen!" when every geometry was carried,
// else what was not, by outcome with count and keys, so that a loss never reads as done.
std::string AbschlussMeldung(const TGeometrieVerlust& Verlust, TGeometrieArt Art);

// The difference engine: carries the changes of a source feature class ("Quelle") over into a
// target class ("Ziel"), both read sorted by their key fields and walked side by side. Equal
// keys update the chosen attribute pairs and, when it differs, the geometry; with DoInsert a
// source record without target is inserted, with DoDelete a target record without source is
// deleted. A subclass per geometry kind decides when two geometries are equal and writes one.
//
// A run is one transaction per connection it writes to (the target's, and the source's when
// the special field is copied back), each begin, commit and rollback right after
// "TransactionEdit" was set True. A failure rolls every one of them back, so the target is
// left as it was. A connection whose data server says it holds uncommitted changes
// ("Uncommited") is inside a transaction its user opened: the run's changes join it, and
// committing or rolling back stays with that user.
class TGMFeatureDifferences {
public:
    TGMFeatureDifferences();
    virtual ~TGMFeatureDifferences();
    TGMFeatureDifferences(const TGMFeatureDifferences&) = delete;
    TGMFeatureDifferences& operator=(const TGMFeatureDifferences&) = delete;

    ole::ComPtr<gmapi::DGMApplication> GeoMedia;
    std::string ConnectionQ, FeatureClassQ, KeyQ, OrvadaQ;
    std::string ConnectionZ, FeatureClassZ, KeyZ, OrvadaZ;
    // Item k of AttQ (a source field) is copied into item k of AttZ (a target field).
    std::vector<std::string>& AttQ() { return FsAttQ; }
    std::vector<std::string>& AttZ() { return FsAttZ; }
    double Toleranz = 0.0;
    bool DoDelete = false;
    bool DoInsert = false;

    // Raises on failure: a call the data server refused with the error texts of the connection
    // last written to when it has any, any other failure with its own message (a record's
    // unreadable geometry of the source names class and key; one of the target is replaced
    // by the source's).
    void Execute();

    // The kind the engine carries: the subclass's.
    virtual TGeometrieArt Art() const = 0;
    // What the last run left of the source's geometries; empty when it carried them whole.
    const TGeometrieVerlust& Verlust() const { return FVerlust; }

protected:
    virtual void CreateStores();
    virtual void FreeStores();
    virtual void CopyGeometry() {}
    virtual void CompareGeometry(bool Inserting);

    // What a subclass adds to the comparison: where the loader puts each side, and whether
    // the loaded sides count as equal (PunkteVorher: the points before the source was loaded).
    struct TAblage {
        TPolyArray* PolyArray = nullptr;
        TPolylineArray* PolylineArray = nullptr;
        TArray* OrientedPointTab = nullptr;
        bool MitBogen = true;
        bool Loecher = false;
        bool Linien = false;
    };
    virtual TAblage Ablage(bool /*Quelle*/) { return {}; }
    virtual void Bereinige(bool /*Quelle*/) {}
    virtual bool SindGleich(int32_t /*PunkteVorher*/) { return false; }
    // Raises, naming the side's class and the record's key, when a point from Von to Bis is
    // not finite.
    void PruefeKoordinaten(int32_t Von, int32_t Bis, bool Quelle);
    // Reading a geometry of the source (Quelle) or the target: its failure names the class
    // and the record's key.
    void Benannt(bool Quelle, const std::function<void()>& Lesen);
    std::string DatensatzText(bool Quelle);
    // Notes the current source record when its geometry holds members the kind does not
    // carry. Geschrieben: the target took the source's geometry of the kind.
    void PruefeVerlust(IDispatch* Quelle, bool Inserting, bool Geschrieben);
    // Builds the source geometry of record 1 with the subclass's writer.
    void SchreibeGeometrie(TComWriterStruktur& Writer);

    std::unique_ptr<TPunktArray> FPunktArray;
    std::unique_ptr<TArray> FBogenTab;

private:
    void OpenSource();
    void OpenTarget();
    void OpenRecordsets();
    void CloseRecordsets();
    void Walk();
    void UpdateMatch();
    void UpdateAttributes();
    void RememberDelete();
    void RememberInsert();
    void InsertPending();
    void InsertTargetRecord();
    void DeletePending();
    // Opens the sorted recordset of one side; Transformed: it went through the transform pipe.
    void OpenSorted(const std::string& Connection, const std::string& FeatureClass, const std::string& Key,
                    ole::ComPtr<gdo::GRecordset>& Recordset, std::string& GeometryField, bool& Transformed);

    ole::ComPtr<gdo::GField> Feld(gdo::GRecordset& Recordset, const std::string& Name, const char* Seite);
    ole::Variant Wert(gdo::GField& Field);
    static bool EditMode(gdo::GRecordset& Recordset);

    struct Transaktion;
    void BeginneTransaktionen();
    void BeendeTransaktionen(bool Commit);

    std::vector<std::string> FsAttQ, FsAttZ;
    std::vector<ole::Variant> FDeleteArray;
    std::vector<ole::Variant> FInsertArray;
    int32_t FInsertCount = 0;
    int32_t FCount = 0;
    ole::ComPtr<gdo::GRecordset> FGRecordSetQ, FGRecordSetZ;
    enum class TSeite { Keine, Quelle, Ziel } FLastRecordSet = TSeite::Keine;
    ole::ComPtr<gmapi::DGMGeometryStorageService> FGSService;
    ole::ComPtr<gmapi::DGMServerTransService> FSTS;
    ole::ComPtr<IDispatch> FACPath;
    ole::ComPtr<gdo::GField> FfldKeyQ, FfldKeyZ, FfldGeomQ, FfldGeomZ, FfldOrvadaQ, FfldOrvadaZ;
    std::vector<ole::ComPtr<gdo::GField>> FAttFelderQ, FAttFelderZ;
    bool FKeyZIsNumeric = false;
    bool FZielTransformiert = false;
    std::string FGeomFieldZ;
    ole::ComPtr<gmapi::DGMConnection> FConnQ, FConnZ;
    std::vector<Transaktion> FTransaktionen;
    TGeometrieVerlust FVerlust;
};

class TGMPointDifferences final : public TGMFeatureDifferences {
public:
    TGeometrieArt Art() const override { return TGeometrieArt::Punkt; }

protected:
    void CreateStores() override;
    void FreeStores() override;
    void CopyGeometry() override;
    TAblage Ablage(bool Quelle) override;
    bool SindGleich(int32_t PunkteVorher) override;

private:
    std::unique_ptr<TArray> FOrientedPointTabQ, FOrientedPointTabZ;
};

class TGMLineDifferences final : public TGMFeatureDifferences {
public:
    TGeometrieArt Art() const override { return TGeometrieArt::Linie; }

protected:
    void CreateStores() override;
    void FreeStores() override;
    void CopyGeometry() override;
    TAblage Ablage(bool Quelle) override;
    void Bereinige(bool Quelle) override;
    bool SindGleich(int32_t PunkteVorher) override;

private:
    std::unique_ptr<TPolylineArray> FPolylineArrayQ, FPolylineArrayZ;
};

class TGMAreaDifferences final : public TGMFeatureDifferences {
public:
    TGeometrieArt Art() const override { return TGeometrieArt::Flaeche; }

protected:
    void CreateStores() override;
    void FreeStores() override;
    void CopyGeometry() override;
    TAblage Ablage(bool Quelle) override;
    void Bereinige(bool Quelle) override;
    bool SindGleich(int32_t PunkteVorher) override;

private:
    std::unique_ptr<TPolyArray> FPolyArrayQ, FPolyArrayZ;
};

} // namespace qz
