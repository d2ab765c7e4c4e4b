/*
 * Gives the topology runs their shared access to the host. It creates services by ProgID, opens a
 * layer from a connection or a query, and reads it record by record into a TComLoaderStruktur with
 * progress. It also writes geometries back through the transform and storage services, and offers
 * a write transaction that stays out of one the user already holds. OeffneLayer comes before
 * LadeLayer, whose recordset it fills. TGeometryWriteBack and TSchreibTransaktion work on the
 * field and the database that the caller supplies, the latter as DatenbankVon gives it.
 */
#include "commands/topology/base/TopologyLayerLoad.h"

#include "commands/support/GMUtilities.h"
#include "commands/support/PumpMessages.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/QueryFolders.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"

namespace qz {

namespace {

// Any EOF value other than VARIANT_FALSE counts as the end; a failing call raises through
// OleCheck, so the initial value is never returned.
bool AmEnde(gdo::GRecordset& rs) {
    VARIANT_BOOL eof = VARIANT_TRUE;
    ole::OleCheck(rs.get_EOF(&eof));
    return eof != VARIANT_FALSE;
}

// Returns the database's extended property set, or an empty pointer when the database has no such
// extension or it lacks the interface; callers then skip the property steps instead of raising.
ole::ComPtr<gdo::ExtendedPropertySet> Eigenschaften(gdo::GDatabase& db) {
    ole::ComPtr<IDispatch> extension;
    if (FAILED(db.raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), extension.out())) || !extension)
        return {};
    ole::ComPtr<gdo::ExtendedPropertySet> set;
    if (FAILED(extension->QueryInterface(ole::IidOf<gdo::ExtendedPropertySet>(), set.outVoid()))) return {};
    return set;
}

} // namespace

// A failing HRESULT goes through OleCheck; a success that returns no object still raises, naming
// the ProgID, so callers never get an empty pointer.
ole::ComPtr<IDispatch> ErzeugeService(gmapi::DGMApplication* app, const char* progId) {
    ole::ComPtr<IDispatch> service;
    ole::OleCheck(app->raw_CreateService(ole::Bstr(progId).get(), service.out()));
    if (!service) throw Exception(std::string(progId) + " fehlt");
    return service;
}

ole::ComPtr<gmapi::DGMGeometryStorageService> GeometryStorageService(gmapi::DGMApplication* app) {
    return ole::QueryOrThrow<gmapi::DGMGeometryStorageService>(
        ErzeugeService(app, "GeoMedia.GeometryStorageService").get(), "Kein Geometrie-Speicherdienst");
}

// Only a VT_DISPATCH with an object passes; any other variant, VT_EMPTY included, raises.
ole::ComPtr<IDispatch> DispatchOf(const ole::Variant& value) {
    const VARIANT& v = value;
    if (v.vt != VT_DISPATCH || !v.pdispVal) throw Exception("Kein Objekt");
    return ole::ComPtr<IDispatch>(v.pdispVal);
}

void ShowStatus(gmapi::DGMApplication* app, const std::string& text) {
    ole::OleCheck(app->raw_SetStatusText(ole::Bstr(text).get(), 1));
}

// Points and arcs go into Store and Network; the area and polyline arrays are both left unset
// here, and holes and lines are accepted.
void AttachLoader(TComLoaderStruktur& loader, TGeometrieSpeicher& store, TVektorArray& network) {
    loader.Attach(store, &network);
    loader.SetPolyArray(nullptr);
    loader.SetPolylineArray(nullptr);
    loader.SetBogenTab(&network.BogenTab());
    loader.SetCanHole(true);
    loader.SetCanLine(true);
}

// FStorage and FField are set in the initializer list before the body runs. The body needs FField
// to ask the transform service for the path from the document's coordinate-system manager to the
// field's coordinate system; every later Transform reuses FPath.
TGeometryWriteBack::TGeometryWriteBack(gmapi::DGMApplication* app, ole::ComPtr<gdo::GField> field)
    : FStorage(GeometryStorageService(app)), FField(std::move(field)) {
    FTransform = ole::QueryOrThrow<gmapi::DGMServerTransService>(
        ErzeugeService(app, "GeoMedia.ServerTransService").get(), "Kein Transformationsdienst");
    ole::ComPtr<IDispatch> document = DispatchOf(ole::GetProperty(app, "Document"));
    ole::ComPtr<IDispatch> manager = DispatchOf(ole::GetProperty(document.get(), "CoordSystemsMgr"));
    ole::OleCheck(FTransform->raw_GetAltCoordSystemPath(manager.get(), FField.get(), FPath.out()));
}

// Uses the path fixed in the constructor, so each object passed must be in the document's
// coordinate system.
void TGeometryWriteBack::Transform(IDispatch* object) const {
    ole::OleCheck(FTransform->raw_TransformGeometry(FPath.get(), object));
}

// The field is passed as a VARIANT holding its dispatch, and the storage service writes the object
// into it; the recordset must stand on the record to be written.
void TGeometryWriteBack::Store(IDispatch* object) const {
    ole::Variant target = ole::Variant::FromDispatch(FField.get());
    ole::OleCheck(FStorage->raw_GeometryToStorage(object, &target));
}

// Raises both when OpenConnectionByName reports failure and when it reports success without a
// connection.
ole::ComPtr<gdo::GDatabase> DatenbankVon(gmapi::DGMApplication* app, const std::string& connection) {
    ole::ComPtr<gmapi::DGMConnection> c;
    if (!OpenConnectionByName(app, connection, c) || !c) throw Exception("Ungültige Connection!");
    ole::ComPtr<IDispatch> database;
    ole::OleCheck(c->get_Database(database.out()));
    return ole::QueryOrThrow<gdo::GDatabase>(database.get(), "Kein GDO-Datenbank");
}

TLayerDaten OeffneLayer(gmapi::DGMApplication* app, const std::string& connection,
                        const std::string& featureClass, const TWarnung& warnung) {
    TLayerDaten daten;
    ole::ComPtr<gdo::GRecordset> geoeffnet;
    // Any name other than cQueries is a connection: its feature class is opened through a pipe,
    // and GetGeometryFieldInfo fills the geometry field's name and type code.
    if (connection != cQueries) {
        OpenFeatureClassPipe(app, connection, featureClass, "", true, daten.GeomFieldName, geoeffnet);
        if (!geoeffnet) throw Exception("Objektklasse nicht gefunden: " + connection + "." + featureClass);
        daten.GeomTyp = GetGeometryFieldInfo(geoeffnet.get(), daten.GeomFieldName);
    } else {
        // Under cQueries, featureClass is a query name as FindQueryByName looks it up, and the
        // query's output recordset is the layer.
        ole::ComPtr<gmapi::_DGMQuery> query;
        if (!FindQueryByName(app, featureClass, query) || !query)
            throw Exception("Abfrage nicht gefunden: " + featureClass);
        ole::ComPtr<IDispatch> output;
        ole::OleCheck(query->get_OutputRecordset(output.out()));
        geoeffnet = ole::QueryOrThrow<gdo::GRecordset>(output.get(), "Kein Recordset der Abfrage");
        daten.GeomTyp = GetGeometryFieldInfo(geoeffnet.get(), daten.GeomFieldName);
    }
    // Checked after both branches: a recordset without a geometry field is no layer.
    if (daten.GeomFieldName.empty())
        throw Exception("Kein Geometriefeld: " + connection + "." + featureClass);
    // The warning appears only when a TWarnung was given; the layer is returned either way.
    if (!TryWrapInCSSTransformPipe(app, daten.GeomFieldName, geoeffnet.get(), daten.Recordset) && warnung)
        warnung(cFehlerhaftesKoordinatensystem);
    return daten;
}

void LadeLayer(gmapi::DGMApplication* app, const TLayerDaten& daten, TComLoaderStruktur& loader,
               const std::string& layerText, const std::function<int32_t(int32_t)>& userFlag,
               bool pumpMessages) {
    // Dereferences the recordset OeffneLayer filled, so daten must come from a successful
    // OeffneLayer.
    gdo::GRecordset& rs = *daten.Recordset;
    auto storage = GeometryStorageService(app);
    ole::ComPtr<gdo::GFields> fields;
    ole::OleCheck(rs.get_GFields(fields.out()));
    ole::ComPtr<gdo::GField> geometry;
    ole::OleCheck(fields->get_Item(ole::Variant::FromString(daten.GeomFieldName), geometry.out()));
    if (!geometry) throw Exception("Kein Geometriefeld: " + layerText);

    // Moves to the last record before RecordCount is read; an empty recordset, already at EOF, is
    // not moved.
    if (!AmEnde(rs)) ole::OleCheck(rs.raw_MoveLast());
    LONG count = 0;
    ole::OleCheck(rs.get_RecordCount(&count));
    ole::OleCheck(app->raw_ProgressBegin());
    ole::OleCheck(app->raw_ProgressRange(0, count));
    // Progress is reported every count / 50 + 1 records. For 120 records step is 3, so reports
    // come at 3, 6, … 120; for 0 records step is 1 and the loop never runs.
    const int32_t step = count / 50 + 1;
    int32_t mark = step;
    int32_t n = 0;
    // Goes back to the first record only when there is one, so MoveFirst is never called with
    // count 0.
    if (count > 0) ole::OleCheck(rs.raw_MoveFirst());
    while (count > 0 && !AmEnde(rs)) {
        // n counts every visited record, including those without a readable geometry, so UserFlag
        // and the error text get the record's position.
        ++n;
        ole::ComPtr<IDispatch> object;
        try {
            ole::OleCheck(
                storage->raw_StorageToGeometry(ole::Variant::FromDispatch(geometry.get()), object.out()));
        } catch (const std::exception&) {
            object = nullptr; // a geometry that cannot be read counts as none
        }
        if (object) {
            // Only a qz Exception from the loader gets the layer text and record number appended;
            // any other exception passes unchanged.
            try {
                loader.Load(object.get(), userFlag(n));
            } catch (const Exception& e) {
                throw Exception(e.Message() + " (" + layerText + ", Datensatz " + std::to_string(n) + ")");
            }
        }
        ole::OleCheck(rs.raw_MoveNext());
        // Checked after MoveNext, so the reported position equals the number of records done.
        if (n >= mark) {
            ole::OleCheck(app->raw_ProgressPosition(n));
            if (pumpMessages) PumpMessages();
            mark = n + step;
        }
    }
    // The final position is n, the records actually visited, which is below count when EOF comes
    // first.
    ole::OleCheck(app->raw_ProgressPosition(n));
    ole::OleCheck(app->raw_ProgressEnd());
}

// When "Uncommited" reads True, the constructor returns early with FEigene and FOffen false, so
// Commit and the destructor do nothing. Otherwise TransactionEdit is set before BeginTrans, and
// both flags are set only after BeginTrans succeeded.
TSchreibTransaktion::TSchreibTransaktion(ole::ComPtr<gdo::GDatabase> database)
    : FDatabase(std::move(database)) {
    if (auto set = Eigenschaften(*FDatabase)) {
        ole::Variant uncommited;
        if (SUCCEEDED(set->raw_GetPropertyValue(ole::Bstr("Uncommited").get(), &uncommited)) &&
            static_cast<const VARIANT&>(uncommited).vt == VT_BOOL &&
            static_cast<const VARIANT&>(uncommited).boolVal != VARIANT_FALSE)
            return; // the user's transaction: theirs to end
    }
    TransactionEdit();
    ole::OleCheck(FDatabase->raw_BeginTrans());
    FEigene = FOffen = true;
}

// Rolls back only an own transaction that is still open. A failure while setting TransactionEdit
// is swallowed so the rollback is still tried, and the rollback's result is not checked, so the
// destructor does not raise.
TSchreibTransaktion::~TSchreibTransaktion() {
    if (!FOffen) return;
    try {
        TransactionEdit();
    } catch (...) {
    }
    FDatabase->raw_Rollback();
}

// FOffen is cleared only after CommitTrans succeeded, so a failed commit is still rolled back by
// the destructor; a second call does nothing.
void TSchreibTransaktion::Commit() {
    if (!FOffen) return;
    TransactionEdit();
    ole::OleCheck(FDatabase->raw_CommitTrans(ole::Variant::Missing()));
    FOffen = false;
}

// Sets "TransactionEdit" to True; without a property set there is nothing to do.
void TSchreibTransaktion::TransactionEdit() {
    auto set = Eigenschaften(*FDatabase);
    if (!set) return;
    LONG status = 0;
    ole::OleCheck(
        set->raw_SetPropertyValue(ole::Bstr("TransactionEdit").get(), ole::Variant::FromBool(true), &status));
}

} // namespace qz
