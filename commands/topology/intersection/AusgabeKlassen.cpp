/*
 * Creates the two output classes of an intersection, the area class and the line class, as new
 * tables in a named connection. Each public function builds one TKlasse and calls it in a fixed
 * order. First the constructor opens the table definition, then Grundfelder, then the carried and
 * measure fields, then Abschluss adds the primary key and appends the table, and last Metadaten
 * registers it with the host. While the fields are appended, the ordinal each one receives is
 * written back into the layer list's TAusgangsFeld records.
 */
#include "commands/topology/intersection/AusgabeKlassen.h"

#include "commands/support/GMUtilities.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GTableDef.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// GDO's field types and attributes used here.
constexpr SHORT cLong = 4;
constexpr SHORT cDouble = 7;
constexpr SHORT cText = 10;
constexpr SHORT cMemo = 12;
constexpr SHORT cSpatial = 32;
constexpr LONG cFesteGroesse = 1;
constexpr LONG cAutoWert = 16;
constexpr LONG cFlaechig = 2;
constexpr LONG cLinear = 1;

// A new class under construction: its table definition and the running ordinal.
class TKlasse {
public:
    // FName refers to the caller's Name, so the name the new table definition reports is written
    // straight back to the caller. That name can differ from the one that was asked for.
    TKlasse(gmapi::DGMApplication& App, const std::string& Connection, std::string& Name) : FName(Name) {
        // Fails both when the name lookup fails and when it succeeds without yielding a
        // connection.
        if (!OpenConnectionByName(&App, Connection, FConnection) || !FConnection)
            throw Exception("Verbindung \"" + Connection + "\" nicht gefunden");
        ComPtr<IDispatch> database;
        ole::OleCheck(FConnection->get_Database(database.out()));
        FDatabase = ole::QueryOrThrow<gdo::GDatabase>(database.get(), "not a GDatabase");
        ole::OleCheck(FDatabase->raw_CreateTableDef(Variant::FromString(Name), FTableDef.out()));
        if (!FTableDef) throw Exception("Objektklasse " + Name + " kann nicht angelegt werden");
        ole::Bstr name;
        ole::OleCheck(FTableDef->get_Name(name.out()));
        FName = name.utf8();
        // FFelder is the field collection of the still unappended definition. Every later Haenge
        // appends to it.
        ole::OleCheck(FTableDef->get_GFields(FFelder.out()));
    }

    // ID and GEOMETRY, the first two fields of both classes.
    void Grundfelder(LONG GeometrieArt) {
        // Because Haenge counts from 0, ID always takes ordinal 0 and GEOMETRY takes ordinal 1.
        ComPtr<gdo::GField> id = Neu("ID", cLong, 4);
        ole::OleCheck(id->put_Required(VARIANT_TRUE));
        ole::OleCheck(id->put_Attributes(cAutoWert));
        Haenge(id);
        ComPtr<gdo::GField> geometrie = Neu("GEOMETRY", cSpatial, 0);
        ole::OleCheck(geometrie->put_Required(VARIANT_TRUE));
        ole::OleCheck(geometrie->put_SubType(GeometrieArt));
        std::string system;
        // The geometry field takes the connection's default coordinate system.
        GetDefaultCoordSystem(FConnection.get(), system);
        ole::OleCheck(geometrie->put_CoordSystemGUID(Variant::FromString(system)));
        Haenge(geometrie);
    }

    // A fixed-size field that may stay empty; returns its ordinal.
    int32_t Zahlfeld(const char* Name, SHORT Typ, LONG Groesse) {
        ComPtr<gdo::GField> f = Neu(Name, Typ, Groesse);
        ole::OleCheck(f->put_Required(VARIANT_FALSE));
        // These measure fields carry the fixed-size attribute, unlike the copied fields, which get
        // no attributes set.
        ole::OleCheck(f->put_Attributes(cFesteGroesse));
        return Haenge(f);
    }

    // KopiereFeldDefinition: a field Name with the type and size of the layer's field.
    int32_t Kopie(const std::string& Name, const TAusgangsLayer& Layer, const TAusgangsFeld& Feld,
                  gdo::GFields* Quelle) {
        ComPtr<gdo::GField> source;
        // A missing collection, a failing lookup and an empty result are all reported as the same
        // missing-field error.
        if (!Quelle || FAILED(Quelle->get_Item(Variant::FromString(Feld.Name), source.out())) || !source) {
            ole::ErrorText ignored;
            // The pending COM error text is taken and discarded so that only the exception below
            // reports the failure.
            ole::TakeErrorText(ignored);
            throw Exception("Das Feld " + Feld.Name + " fehlt in " + Layer.Schluessel() + "!");
        }
        SHORT typ = 0;
        LONG groesse = 0;
        ole::OleCheck(source->get_Type(&typ));
        ole::OleCheck(source->get_Size(&groesse));
        ComPtr<gdo::GField> f = Neu(Name, typ, groesse);
        // Text and memo copies accept empty strings, because carried values may be empty.
        if (typ == cText || typ == cMemo) ole::OleCheck(f->put_AllowZeroLength(VARIANT_TRUE));
        ole::OleCheck(f->put_Required(VARIANT_FALSE));
        return Haenge(f);
    }

    // The primary-key index on ID, then the class appended to the database.
    void Abschluss() {
        // The index is named after the reported table name, so a class named "Schnitt" gets the
        // index "SchnittPRIMKEY".
        ComPtr<gdo::GIndex> index;
        ole::OleCheck(FTableDef->raw_CreateIndex(Variant::FromString(FName + "PRIMKEY"), index.out()));
        ole::OleCheck(index->put_Primary(VARIANT_TRUE));
        ole::OleCheck(index->put_Unique(VARIANT_TRUE));
        ole::OleCheck(index->put_Required(VARIANT_TRUE));
        ComPtr<gdo::GField> id;
        ole::OleCheck(index->raw_CreateField(Variant::FromString("ID"), Variant::FromI2(cLong),
                                             Variant::FromI4(4), id.out()));
        ComPtr<gdo::GFields> felder;
        ole::OleCheck(index->get_GFields(felder.out()));
        ole::OleCheck(felder->raw_Append(id.get()));
        ComPtr<gdo::GIndexes> indexes;
        ole::OleCheck(FTableDef->get_GIndexes(indexes.out()));
        ole::OleCheck(indexes->raw_Append(index.get()));
        ComPtr<gdo::GTableDefs> tabellen;
        ole::OleCheck(FDatabase->get_GTableDefs(tabellen.out()));
        // The definition is appended to the database only here, after all fields and the index are
        // on it. Adding fields after this call would not go through this path.
        ole::OleCheck(tabellen->raw_Append(FTableDef.get()));
    }

    // The class in the host's metadata: its geometry type and primary geometry field, then
    // the key ID and the geometry GEOMETRY, each on a field property of its own.
    void Metadaten(LONG GeometrieArt) {
        ComPtr<gmapi::DGMMetadataService> service;
        ComPtr<gmapi::DGMTableProperty> tabelle;
        ole::OleCheck(ole::CreateObject("GMService.MetadataService", service));
        ole::OleCheck(ole::CreateObject("GMService.TableProperty", tabelle));
        ole::OleCheck(service->putref_Connection(FConnection.get()));
        ole::OleCheck(service->put_TableName(ole::Bstr(FName).get()));
        ole::OleCheck(tabelle->put_Name(ole::Bstr(FName).get()));
        ole::OleCheck(tabelle->put_Description(ole::Bstr("Verschneidung").get()));
        ole::OleCheck(tabelle->put_GeometryType(GeometrieArt));
        ole::OleCheck(tabelle->put_PrimaryGeometryFieldName(ole::Bstr("GEOMETRY").get()));
        ole::OleCheck(service->raw_AddTableMetadata(tabelle.get()));

        ComPtr<gmapi::DGMFieldProperty> id;
        ole::OleCheck(ole::CreateObject("GMService.FieldProperty", id));
        ole::OleCheck(id->put_Name(ole::Bstr("ID").get()));
        ole::OleCheck(id->put_Key(VARIANT_TRUE));
        ole::OleCheck(id->put_PrimaryGeometryFlag(VARIANT_FALSE));
        ole::OleCheck(id->put_Displayable(VARIANT_TRUE));
        ole::OleCheck(id->put_Format(ole::Bstr("General Number").get()));
        ole::OleCheck(service->raw_AddFieldMetadata(id.get()));

        ComPtr<gmapi::DGMFieldProperty> geometrie;
        ole::OleCheck(ole::CreateObject("GMService.FieldProperty", geometrie));
        ole::OleCheck(geometrie->put_Name(ole::Bstr("GEOMETRY").get()));
        ole::OleCheck(geometrie->put_Key(VARIANT_FALSE));
        ole::OleCheck(geometrie->put_PrimaryGeometryFlag(VARIANT_TRUE));
        ole::OleCheck(geometrie->put_Displayable(VARIANT_FALSE));
        ole::OleCheck(service->raw_AddFieldMetadata(geometrie.get()));
    }

private:
    ComPtr<gdo::GField> Neu(const std::string& Name, SHORT Typ, LONG Groesse) {
        ComPtr<gdo::GField> f;
        ole::OleCheck(FTableDef->raw_CreateField(Variant::FromString(Name), Variant::FromI2(Typ),
                                                 Variant::FromI4(Groesse), f.out()));
        if (!f) throw Exception("Feld " + Name + " kann nicht angelegt werden");
        return f;
    }

    // Returns the ordinal before incrementing it, so ordinals follow the order of appending,
    // starting at 0.
    int32_t Haenge(const ComPtr<gdo::GField>& f) {
        ole::OleCheck(FFelder->raw_Append(f.get()));
        return FOrdinal++;
    }

    std::string& FName;
    ComPtr<gmapi::DGMConnection> FConnection;
    ComPtr<gdo::GDatabase> FDatabase;
    ComPtr<gdo::GTableDef> FTableDef;
    ComPtr<gdo::GFields> FFelder;
    int32_t FOrdinal = 0;
};

} // namespace

void ErzeugeFlaechenKlasse(gmapi::DGMApplication& App, const std::string& Connection, std::string& Name,
                           const TFlaechenMasse& Masse, TLayerliste& Liste, const TLayerTabellen& Tabellen) {
    // The area class takes ID and GEOMETRY first, so the first carried field lands at ordinal 2.
    TKlasse klasse(App, Connection, Name);
    klasse.Grundfelder(cFlaechig);
    // Layer index l is 0-based, while the table slots in Tabellen are 1-based, hence l + 1.
    for (std::size_t l = 0; l < Liste.size(); ++l) {
        TAusgangsLayer& layer = Liste[l];
        // Line layers carry nothing into the area class. Area and point layers do.
        if (layer.IstLinie) continue;
        for (TAusgangsFeld& f : layer.Felder)
            f.ZielIndex = klasse.Kopie(f.ZielName, layer, f, Tabellen.Felder(int32_t(l) + 1));
    }
    if (Masse.MitFlaeche) klasse.Zahlfeld("AREA", cDouble, 8);
    if (Masse.MitUmfang) klasse.Zahlfeld("PERIMETER", cDouble, 8);
    if (Masse.MitVerhaeltnis) klasse.Zahlfeld("AREA_PERIMETER_RATIO", cDouble, 8);
    // ERROR_CODE is always added last, after any of the optional measures.
    klasse.Zahlfeld("ERROR_CODE", cLong, 8);
    klasse.Abschluss();
    klasse.Metadaten(cFlaechig);
}

void ErzeugeLinienKlasse(gmapi::DGMApplication& App, const std::string& Connection, std::string& Name,
                         bool MitLaenge, TLayerliste& Liste, const TLayerTabellen& Tabellen) {
    // In the line class, ID is 0, GEOMETRY is 1, L_ID is 2 and R_ID is 3, so carried fields start
    // at ordinal 4.
    TKlasse klasse(App, Connection, Name);
    klasse.Grundfelder(cLinear);
    klasse.Zahlfeld("L_ID", cLong, 4);
    klasse.Zahlfeld("R_ID", cLong, 4);
    for (std::size_t l = 0; l < Liste.size(); ++l) {
        TAusgangsLayer& layer = Liste[l];
        gdo::GFields* quelle = Tabellen.Felder(int32_t(l) + 1);
        for (TAusgangsFeld& f : layer.Felder) {
            if (layer.IstFlaeche()) {
                // An area layer's field appears once per side. For example, NUTZ becomes L_NUTZ at
                // ordinal 4 and R_NUTZ at ordinal 5, and its ZielIndex from the area class stays
                // untouched.
                f.LinksIndex = klasse.Kopie("L_" + f.ZielName, layer, f, quelle);
                f.RechtsIndex = klasse.Kopie("R_" + f.ZielName, layer, f, quelle);
            } else {
                // For a point layer this overwrites the ordinal ErzeugeFlaechenKlasse stored, so
                // whichever of the two functions runs later decides ZielIndex.
                f.ZielIndex = klasse.Kopie(f.ZielName, layer, f, quelle);
            }
        }
    }
    if (MitLaenge) klasse.Zahlfeld("LENGTH", cDouble, 8);
    klasse.Abschluss();
    klasse.Metadaten(cLinear);
}

} // namespace qz
