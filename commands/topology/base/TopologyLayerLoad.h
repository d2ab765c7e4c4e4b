#pragma once
// What the build-lines and reduce-points runs share: opening a layer (a feature class of a
// connection, or a query of "Queries"), wrapping it into the document's coordinate system,
// reading its records' geometries into the stores with progress, writing geometries back into
// a class's coordinate system, and writing a class inside one transaction of its connection.
#include "commands/support/ComLoaderStruktur.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Application.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qz {

inline constexpr const char* cFehlerhaftesKoordinatensystem =
    "Fehlerhaftes Koordinatensystem!\rDie Daten werden ohne Transformation geladen!";

// A warning box with OK, as the form shows it.
using TWarnung = std::function<void(const std::string&)>;

// The records of one layer, as the run reads them.
struct TLayerDaten {
    ole::ComPtr<gdo::GRecordset> Recordset; // already in the document's coordinate system when it could be
    std::string GeomFieldName;
    int GeomTyp = 9; // GetGeometryFieldInfo's code
};

// Opens the layer: through an originating pipe of the connection, or as the query of that name
// under "Queries"; then wraps it in the transform pipe (on failure: cFehlerhaftesKoordinatensystem
// through Warnung, and the untransformed records). Raises when the layer cannot be opened.
TLayerDaten OeffneLayer(gmapi::DGMApplication* app, const std::string& connection,
                        const std::string& featureClass, const TWarnung& warnung);

// Reads every record's geometry into the stores through Loader, with UserFlag(n) for record n
// (1-based). Progress: begin, range 0 .. count, a report every count div 50 + 1 records (with
// the messages pumped when PumpMessages), the final count, end. A geometry the storage service
// cannot give counts as none; a geometry the stores refuse (a NaN coordinate) raises with the
// layer's text and the record number.
void LadeLayer(gmapi::DGMApplication* app, const TLayerDaten& daten, TComLoaderStruktur& loader,
               const std::string& layerText, const std::function<int32_t(int32_t)>& userFlag,
               bool pumpMessages);

// A service of the host by ProgID.
ole::ComPtr<IDispatch> ErzeugeService(gmapi::DGMApplication* app, const char* progId);
// The host's geometry storage service; raises "Kein Geometrie-Speicherdienst" without one.
ole::ComPtr<gmapi::DGMGeometryStorageService> GeometryStorageService(gmapi::DGMApplication* app);

// The object a late-bound property returned; raises "Kein Objekt" when it returned none.
ole::ComPtr<IDispatch> DispatchOf(const ole::Variant& value);

// The text in the host's status bar.
void ShowStatus(gmapi::DGMApplication* app, const std::string& text);

// Loader set to read into the points of Store and into Network, its arcs included, taking
// holes and lines, with no area or line store yet: a run names the one it fills.
void AttachLoader(TComLoaderStruktur& loader, TGeometrieSpeicher& store, TVektorArray& network);

// Geometries a run built in the document's coordinate system, on their way back into a class:
// moved into the coordinate system of the class's geometry field through the host's transform
// service, then stored as the field's value through its storage service. Raises when a
// service is missing or the document has no coordinate-system manager.
class TGeometryWriteBack {
public:
    TGeometryWriteBack(gmapi::DGMApplication* app, ole::ComPtr<gdo::GField> field);
    // Object moved, in place, into the field's coordinate system.
    void Transform(IDispatch* object) const;
    // Object as the field's value in the current record.
    void Store(IDispatch* object) const;

private:
    ole::ComPtr<gmapi::DGMGeometryStorageService> FStorage;
    ole::ComPtr<gmapi::DGMServerTransService> FTransform;
    ole::ComPtr<IDispatch> FPath;
    ole::ComPtr<gdo::GField> FField;
};

// The connection's database; raises when there is no such connection.
ole::ComPtr<gdo::GDatabase> DatenbankVon(gmapi::DGMApplication* app, const std::string& connection);

// One run's writes to a database as one transaction: begun here ("TransactionEdit" set True
// before), committed by Commit, rolled back when the object goes without a commit. A database
// that reports uncommitted changes ("Uncommited") belongs to a transaction its user holds: the
// run then writes inside it and leaves begin, commit and rollback to its owner.
class TSchreibTransaktion {
public:
    explicit TSchreibTransaktion(ole::ComPtr<gdo::GDatabase> database);
    ~TSchreibTransaktion();
    TSchreibTransaktion(const TSchreibTransaktion&) = delete;
    TSchreibTransaktion& operator=(const TSchreibTransaktion&) = delete;
    void Commit();
    bool Eigene() const { return FEigene; }

private:
    void TransactionEdit();
    ole::ComPtr<gdo::GDatabase> FDatabase;
    bool FEigene = false;
    bool FOffen = false;
};

} // namespace qz
