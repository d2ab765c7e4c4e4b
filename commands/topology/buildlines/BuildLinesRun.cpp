/*
 * Builds a line class from input layers. BildeLinien refuses an empty layer list or an existing
 * target table, then loads each layer into one point store and one vector network. It forms
 * polylines from that network and writes them to a class created inside an output transaction.
 * ErzeugeKlasse defines the table, its primary index and the host metadata; SchreibeLinien fills
 * it through an originating pipe's recordset. A polyline's UserFlag is the one-based number of the
 * layer that supplied it. That number picks the layer for the optional attributes and for
 * duplication.
 */
#include "commands/topology/buildlines/BuildLinesRun.h"

#include "commands/support/GMUtilities.h"
#include "commands/topology/base/AusgabeTransaktion.h"
#include "commands/topology/base/ComWriterStruktur.h"
#include "foundation/formation/Bildung.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/util/StringDatei.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GTableDef.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/Pipes.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

namespace qz {

namespace {

// Empty and null variants give an empty text. Other values are converted to BSTR, and a failed
// conversion raises. Callers prefix "0" before stol, so "" reads as 0 and "5" as 5.
std::string TextVon(const ole::Variant& v) {
    const VARIANT& r = v;
    if (r.vt == VT_EMPTY || r.vt == VT_NULL) return {};
    ole::Variant text;
    ole::OleCheck(VariantChangeType(&text, &r, 0, VT_BSTR));
    return ole::Utf8FromBstr(static_cast<const VARIANT&>(text).bstrVal);
}

// Type and size are passed through unchanged. A call that succeeds yet returns no field raises
// with the field's name.
ole::ComPtr<gdo::GField> NeuesFeld(gdo::GTableDef& def, const char* name, LONG type, LONG size) {
    ole::ComPtr<gdo::GField> field;
    ole::OleCheck(def.raw_CreateField(ole::Variant::FromString(name), ole::Variant::FromI4(type),
                                      ole::Variant::FromI4(size), field.out()));
    if (!field) throw Exception(std::string("Feld nicht angelegt: ") + name);
    return field;
}

ole::ComPtr<gmapi::DGMConnection> Verbindung(gmapi::DGMApplication* app, const std::string& name) {
    ole::ComPtr<gmapi::DGMConnection> c;
    if (!OpenConnectionByName(app, name, c) || !c) throw Exception("Ungültige Connection!");
    return c;
}

// The new class as the table above describes it; returns the name the database reports.
std::string ErzeugeKlasse(gmapi::DGMApplication* app, const TLinienZiel& ziel) {
    ShowStatus(app, "Erzeuge Feature Class...");
    ole::ComPtr<gmapi::DGMConnection> connection = Verbindung(app, ziel.Connection);
    ole::ComPtr<gdo::GDatabase> db = DatenbankVon(app, ziel.Connection);
    ole::ComPtr<gdo::GTableDef> def;
    ole::OleCheck(db->raw_CreateTableDef(ole::Variant::FromString(ziel.Name), def.out()));
    if (!def) throw Exception("Keine Tabellendefinition: " + ziel.Name);
    ole::Bstr reported;
    // The database may report a name other than ziel.Name. That reported name is the one used for
    // the metadata and returned to the caller.
    ole::OleCheck(def->get_Name(reported.out()));

    ole::ComPtr<gdo::GFields> fields;
    ole::OleCheck(def->get_GFields(fields.out()));
    // ID is appended first and marked required; the primary index below refers to it by name.
    auto id = NeuesFeld(*def, "ID", 4, 4);
    ole::OleCheck(id->put_Required(VARIANT_TRUE));
    ole::OleCheck(id->put_Attributes(33));
    ole::OleCheck(fields->raw_Append(id.get()));
    auto geometry = NeuesFeld(*def, "GEOMETRY", 32, 0);
    ole::OleCheck(geometry->put_SubType(1));
    std::string cs;
    // A failure to read the default coordinate system is not fatal; cs stays empty.
    try {
        GetDefaultCoordSystem(connection.get(), cs);
    } catch (const std::exception&) {
        cs.clear(); // a connection without a coordinate-system table: the data server's own default
    }
    ole::OleCheck(
        geometry->put_CoordSystemGUID(cs.empty() ? ole::Variant::Null() : ole::Variant::FromString(cs)));
    ole::OleCheck(fields->raw_Append(geometry.get()));
    for (const auto& [name, present] :
         {std::pair{"VERBINDUNG", ziel.MitVerbindung}, std::pair{"OBJEKTKLASSE", ziel.MitObjektklasse}}) {
        if (!present) continue;
        auto text = NeuesFeld(*def, name, 10, 50);
        ole::OleCheck(text->put_Required(VARIANT_FALSE));
        ole::OleCheck(text->put_Attributes(2));
        ole::OleCheck(fields->raw_Append(text.get()));
    }
    // Index names are per schema in some back ends: named after the class, never after the
    // connection, so that a second class in the same connection does not collide.
    ole::ComPtr<gdo::GIndex> index;
    // For a class named "Linien" the index is named "LinienPRIMKEY".
    ole::OleCheck(def->raw_CreateIndex(ole::Variant::FromString(ziel.Name + "PRIMKEY"), index.out()));
    ole::OleCheck(index->put_Primary(VARIANT_TRUE));
    ole::OleCheck(index->put_Unique(VARIANT_TRUE));
    ole::OleCheck(index->put_Required(VARIANT_TRUE));
    ole::ComPtr<gdo::GField> indexField;
    // The index field is created under the same name "ID" as the key column.
    ole::OleCheck(index->raw_CreateField(ole::Variant::FromString("ID"), ole::Variant::FromI4(4),
                                         ole::Variant::FromI4(4), indexField.out()));
    ole::ComPtr<gdo::GFields> indexFields;
    ole::OleCheck(index->get_GFields(indexFields.out()));
    // This data server's index already lists a field it created; a second entry would make
    // the index one over two fields.
    if (std::stol("0" + TextVon(ole::GetProperty(indexFields.get(), "Count"))) == 0)
        ole::OleCheck(indexFields->raw_Append(indexField.get()));
    ole::ComPtr<gdo::GIndexes> indexes;
    ole::OleCheck(def->get_GIndexes(indexes.out()));
    ole::OleCheck(indexes->raw_Append(index.get()));
    ole::ComPtr<gdo::GTableDefs> defs;
    ole::OleCheck(db->get_GTableDefs(defs.out()));
    // The table definition is appended only after all its fields and the index are attached.
    ole::OleCheck(defs->raw_Append(def.get()));

    // Metadata through the host's services, reached late-bound by ProgID.
    ole::ComPtr<IDispatch> service, property;
    ole::OleCheck(ole::CreateObject("GMService.MetadataService", service));
    ole::OleCheck(ole::CreateObject("GMService.TableProperty", property));
    ole::PutProperty(service.get(), "Connection", ole::Variant::FromDispatch(connection.get()));
    ole::PutProperty(service.get(), "TableName", ole::Variant::FromString(reported.utf8()));
    ole::PutProperty(property.get(), "Name", ole::Variant::FromString(reported.utf8()));
    ole::PutProperty(property.get(), "Description", ole::Variant::FromString("Verschneidung"));
    ole::PutProperty(property.get(), "GeometryType", ole::Variant::FromI4(1));
    ole::PutProperty(property.get(), "PrimaryGeometryFieldName", ole::Variant::FromString("GEOMETRY"));
    // The metadata entry is added after the table exists in the database.
    ole::CallMethod(service.get(), "AddTableMetadata", {ole::Variant::FromDispatch(property.get())});
    return reported.utf8();
}

// Looks up a field by name and raises when it is missing. A requested optional attribute absent
// from the recordset therefore aborts the write.
ole::ComPtr<gdo::GField> FeldVon(gdo::GFields& fields, const char* name) {
    ole::ComPtr<gdo::GField> field;
    ole::OleCheck(fields.get_Item(ole::Variant::FromString(name), field.out()));
    if (!field) throw Exception(std::string("Kein Feld ") + name);
    return field;
}

void SchreibeLinien(gmapi::DGMApplication* app, const std::vector<TLinienLayer>& layers,
                    const TLinienZiel& ziel, const std::string& klasse, TPolylineArray& linien) {
    ShowStatus(app, "Schreibe Daten...");
    ole::ComPtr<gmapi::DGMConnection> connection = Verbindung(app, ziel.Connection);

    ole::ComPtr<IDispatch> created;
    ole::OleCheck(connection->raw_CreateOriginatingPipe(created.out()));
    // Raises with "Kein Pipe" when the created object lacks the OriginatingPipe interface.
    auto pipe = ole::QueryOrThrow<gmapi::OriginatingPipe>(created.get(), "Kein Pipe");
    ole::OleCheck(pipe->put_Table(ole::Bstr(PipeTable(klasse)).get()));
    ole::OleCheck(pipe->put_GeometryFieldName(ole::Bstr("GEOMETRY").get()));
    ole::ComPtr<gdo::GRecordset> rs;
    ole::OleCheck(pipe->get_OutputRecordset(rs.out()));
    if (!rs) throw Exception("Kein Recordset: " + klasse);
    ole::ComPtr<gdo::GFields> fields;
    ole::OleCheck(rs->get_GFields(fields.out()));
    auto id = FeldVon(*fields, "ID");
    auto geometry = FeldVon(*fields, "GEOMETRY");
    ole::ComPtr<gdo::GField> verbindung, objektklasse;
    if (ziel.MitVerbindung) verbindung = FeldVon(*fields, "VERBINDUNG");
    if (ziel.MitObjektklasse) objektklasse = FeldVon(*fields, "OBJEKTKLASSE");

    // Every written object is first passed to Transform and then to Store, in that order.
    const TGeometryWriteBack writeBack(app, geometry);

    TComWriterPolyline writer;
    writer.FGeoMedia = ole::ComPtr<gmapi::DGMApplication>(app);
    writer.SetDoCollection(false);
    writer.SetPolylineArray(&linien);

    // Lines are numbered 1 to anzahl, which matches the progress range set below.
    const int32_t anzahl = linien.ArrayGr();
    ole::OleCheck(app->raw_ProgressBegin());
    ole::OleCheck(app->raw_ProgressRange(1, anzahl));
    int32_t counter = 0, mark = 0;
    // Each record is built in the same order: AddNew, ID, geometry, optional attributes, then
    // Update.
    const auto schreibe = [&](int32_t i, const TLinienLayer& layer) {
        ole::OleCheck(rs->raw_AddNew());
        ++counter;
        ole::OleCheck(id->put_Value(ole::Variant::FromI4(counter)));
        ole::ComPtr<IDispatch> object = writer.Write(i);
        if (!object) throw Exception("Linie " + std::to_string(i) + " nicht erzeugt");
        writeBack.Transform(object.get());
        writeBack.Store(object.get());
        if (verbindung) ole::OleCheck(verbindung->put_Value(ole::Variant::FromString(layer.Connection)));
        if (objektklasse)
            ole::OleCheck(objektklasse->put_Value(ole::Variant::FromString(layer.FeatureClass)));
        ole::OleCheck(rs->raw_Update());
    };
    for (int32_t i = 1; i <= anzahl; ++i) {
        const int32_t flag = linien.GetLinie(i).UserFlag;
        // A flag outside 1 to the layer count cannot pick a layer and aborts the write.
        if (flag < 1 || flag > int32_t(layers.size()))
            throw Exception("Linie ohne Layer: " + std::to_string(i));
        const TLinienLayer& layer = layers[std::size_t(flag - 1)];
        schreibe(i, layer);
        // A duplicating layer tries Anzahl further copies of the line. A copy is written only when
        // CutLine succeeds; a failed cut skips that copy, and the loop goes on.
        if (layer.Duplizieren)
            for (int32_t k = 0; k < layer.Anzahl; ++k)
                if (linien.CutLine(i, layer.Offset, 3)) schreibe(i, layer);
        // Progress updates every 100 lines. mark starts at 0, so i = 1 updates and sets mark to
        // 101, and the next update comes at i = 101.
        if (i >= mark) {
            ole::OleCheck(app->raw_ProgressPosition(i));
            mark = i + 100;
        }
    }
    // Sets the final position, since the last update may lie up to 99 lines back.
    ole::OleCheck(app->raw_ProgressPosition(anzahl));
    ole::OleCheck(app->raw_ProgressEnd());
    rs->raw_Close();
}

} // namespace

// Joins the two names with a dot: "A" and "B" give "A.B".
std::string LayerText(std::string_view connection, std::string_view featureClass) {
    return std::string(connection) + "." + std::string(featureClass);
}

std::string KuerzeLayerName(std::string_view name) {
    // Characters, not bytes: a cut never splits one.
    std::size_t zeichen = 0, i = 0;
    // Each step takes one lead byte plus the continuation bytes that follow it. With
    // cLayerNameLaenge at 2, "äbc" stops at i = 3 and keeps "äb". A name below the limit is
    // returned whole.
    while (i < name.size() && zeichen < cLayerNameLaenge) {
        ++i;
        while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) ++i;
        ++zeichen;
    }
    return std::string(name.substr(0, i));
}

// Compares names without letter case, reading Count and Item late-bound. A Count that reads empty
// counts as 0.
bool TabelleVorhanden(gdo::GDatabase& database, std::string_view name) {
    ole::ComPtr<gdo::GTableDefs> defs;
    ole::OleCheck(database.get_GTableDefs(defs.out()));
    const long count = std::stol("0" + TextVon(ole::GetProperty(defs.get(), "Count")));
    for (long i = 0; i < count; ++i) {
        ole::ComPtr<IDispatch> def =
            DispatchOf(ole::GetProperty(defs.get(), "Item", {ole::Variant::FromI4(LONG(i))}));
        if (IstGleichOhneCase(TextVon(ole::GetProperty(def.get(), "Name")), name)) return true;
    }
    return false;
}

std::string BildeLinien(gmapi::DGMApplication* app, const std::vector<TLinienLayer>& layers,
                        const TLinienZiel& ziel, const TWarnung& warnung) {
    // Both checks run before any loading, so an existing name costs no load.
    if (layers.empty()) throw Exception("Keine Ausgangsdaten");
    if (TabelleVorhanden(*DatenbankVon(app, ziel.Connection), ziel.Name))
        throw Exception(cFeatureClassVorhanden);

    TGeometrieSpeicher speicher(0.01);
    // The stores' spatial indexes are switched off for this run.
    speicher.PolyArray.SetSpatialIndex(false);
    TVektorArray netz(64, 5000, 0.01, false);
    // The network uses the store's point array, so all layers snap to one shared set of points.
    netz.SetPunktArray(&speicher.PunktArray);
    TComLoaderStruktur loader;
    AttachLoader(loader, speicher, netz);

    for (std::size_t k = 0; k < layers.size(); ++k) {
        const TLinienLayer& layer = layers[k];
        const int32_t i = int32_t(k) + 1;
        ShowStatus(app, "Lade: " + layer.FeatureClass);
        // Each layer's own snap tolerance is set on both the point array and the network before
        // that layer loads.
        speicher.PunktArray.SetSnapToleranz(layer.Toleranz);
        netz.SetSnapToleranz(layer.Toleranz);
        // The first layer is inserted with mode 0, and every later layer with cArtLinieZuPunkt.
        loader.SetVektorEinfuegeArt(i == 1 ? 0 : cArtLinieZuPunkt);
        const TLayerDaten daten = OeffneLayer(app, layer.Connection, layer.FeatureClass, warnung);
        // The flag lambda returns the layer number for every feature, so all of that layer's lines
        // carry UserFlag i.
        LadeLayer(
            app, daten, loader, LayerText(layer.Connection, layer.FeatureClass), [i](int32_t) { return i; },
            false);
        // Set after each load, so it is already on while the second and later layers load.
        netz.SetKannSchneiden(true);
    }

    TPolylineArray linien(64, 4000);
    linien.SetSpatialIndex(false);
    BildePolyline(netz, linien, true, true, true);

    TAusgabeTransaktion ausgabe(DatenbankVon(app, ziel.Connection));
    try {
        // Erzeuge runs ErzeugeKlasse within the transaction and yields the reported class name
        // that the writer uses.
        const std::string klasse = ausgabe.Erzeuge(ziel.Name, [&] { return ErzeugeKlasse(app, ziel); });
        SchreibeLinien(app, layers, ziel, klasse, linien);
        // Commits only after every line has been written.
        ausgabe.Commit();
        return klasse;
    } catch (const std::exception& e) {
        // Any failure, including this file's own exceptions, is raised again with the
        // transaction's Verbleib text appended.
        throw Exception(std::string(e.what()) + ausgabe.Verbleib());
    }
}

} // namespace qz
