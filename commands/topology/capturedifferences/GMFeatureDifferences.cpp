/*
 * Brings a target feature class in line with a source class by walking both in ascending key order
 * as a merge. A matching key gets changed attributes and geometry written into the target. A key
 * only in the target is remembered for deletion, and one only in the source is bookmarked for
 * insertion. Execute opens both sides through sort pipes, begins transactions, walks, inserts,
 * closes the recordsets, deletes each key through a filtered reopen, then commits, or rolls
 * everything back on failure. Geometry is compared in a shared point store whose per-kind
 * containers the point, line and area subclasses supply. Source members the class's kind cannot
 * carry are collected in TGeometrieVerlust and reported by AbschlussMeldung.
 */
#include "commands/topology/capturedifferences/GMFeatureDifferences.h"

#include "commands/support/GMUtilities.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/util/StringDatei.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/Geometries.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/VariantCompare.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

namespace qz {

namespace {

// Follows VT_VARIANT|VT_BYREF wrappers down to the referenced value. A wrapper with a null pointer
// stops the descent and is returned as it is.
const VARIANT& Entpackt(const VARIANT& v) {
    if (v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal) return Entpackt(*v.pvarVal);
    return v;
}

// Empty, NULL and VT_ERROR all count as "no value", both in key texts and in delete filters.
bool IstLeer(const VARIANT& v) {
    return v.vt == VT_EMPTY || v.vt == VT_NULL || v.vt == VT_ERROR;
}

// A number in the form every SQL dialect reads: "." as separator, the shortest digits that
// read back as the same double, never a locale's "1,5".
std::string ZahlLiteral(const VARIANT& v) {
    // Integer kinds go through VT_I8, so a value beyond 2^53 is printed exactly instead of being
    // rounded through a double.
    if (IsIntegerVarType(v.vt)) {
        ole::Variant n;
        ole::OleCheck(VariantChangeType(&n, &v, 0, VT_I8));
        return std::to_string(n.llVal);
    }
    ole::Variant d;
    ole::OleCheck(VariantChangeType(&d, &v, 0, VT_R8));
    // to_chars would print "inf" or "nan" here, which no SQL dialect reads as a number.
    if (!std::isfinite(d.dblVal)) throw Exception("Der Schlüsselwert ist keine endliche Zahl");
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back to the same double, in
    // the C locale. For example, 0.1 gives "0.1" and 1.5 gives "1.5".
    const auto r = std::to_chars(buf, buf + sizeof buf, d.dblVal);
    return std::string(buf, r.ptr);
}

std::string TextVon(const VARIANT& v) {
    // Text is converted to UTF-8 directly, and numbers go through ZahlLiteral so the result does
    // not depend on the locale. Any other kind uses the OLE conversion to BSTR, and a failed
    // conversion throws through OleCheck.
    if (v.vt == VT_BSTR) return ole::Utf8FromBstr(v.bstrVal);
    if (IsNumberVarType(v.vt)) return ZahlLiteral(v);
    ole::Variant t;
    ole::OleCheck(VariantChangeType(&t, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(t.bstrVal);
}

// A name that may stand unquoted must start with a letter or underscore, followed only by letters,
// digits and underscores. For example, "ID_2" passes, while "2ID" and "Flur-Nr" do not.
bool IstEinfacherName(std::string_view name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (const char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
    return true;
}

// Any other name is put in double quotes, with each inner quote doubled; for example, Flur"Nr
// becomes "Flur""Nr".
std::string FeldName(std::string_view name) {
    if (IstEinfacherName(name)) return std::string(name);
    std::string s = "\"";
    for (const char ch : name) {
        s += ch;
        if (ch == '"') s += '"';
    }
    return s + "\"";
}

} // namespace

// Returns 0 for equal keys. It returns 1 when the target record is unmatched (its key is lower, or
// the source is exhausted), which makes it a delete candidate. It returns 2 when the source record
// is unmatched, which makes it an insert candidate. Target EOF is checked first, so both at EOF
// would give 2; Walk stops before that case. For example, keyZ 3 and keyQ 5 give 1.
int CompareKeys(bool zielEof, bool quelleEof, const VARIANT& keyZ, const VARIANT& keyQ) {
    if (zielEof) return 2;
    if (quelleEof) return 1;
    const int c = ole::CompareVariants(keyZ, keyQ);
    return c == 0 ? 0 : (c < 0 ? 1 : 2);
}

// Gives the text of a key for messages. A missing value reads "(leer)" instead of failing in the
// conversion.
std::string KeyText(const VARIANT& key0) {
    const VARIANT& key = Entpackt(key0);
    if (IstLeer(key)) return "(leer)";
    return TextVon(key);
}

// Checks each new key against the last key seen on this side. A lower key is always refused, and
// an equal key is refused only when FEindeutig is set. The first key of a side is only remembered.
void TKeyFolge::Pruefe(const VARIANT& key) {
    if (FLetzter) {
        const int c = ole::CompareVariants(key, *FLetzter);
        if (c < 0)
            throw Exception("Die Schlüssel der " + FSeite + " sind nicht aufsteigend sortiert: " +
                            KeyText(key) + " folgt auf " + KeyText(*FLetzter) + "!");
        if (c == 0 && FEindeutig)
            throw Exception("Der Schlüssel " + KeyText(key) + " kommt in der " + FSeite + " mehrfach vor!");
    }
    // The unwrapped value is copied, so the stored key is a value of its own rather than a
    // reference into the recordset.
    FLetzter.emplace();
    ole::OleCheck(VariantCopy(&*FLetzter, &Entpackt(key)));
}

// Builds the filter that selects the target record to delete. For example, field ID with numeric
// key 42 gives ID = 42, and a text key is written through SqlTextLiteral. A numeric key field
// accepts only a numeric value; a text value throws before any filter is built.
std::string DeleteFilter(std::string_view keyField, const VARIANT& key0, bool keyIsNumeric) {
    const VARIANT& key = Entpackt(key0);
    if (IstLeer(key)) throw Exception("Ein Datensatz ohne Schlüsselwert kann nicht gelöscht werden!");
    if (keyIsNumeric) {
        if (!IsNumberVarType(key.vt))
            throw Exception("Der Schlüsselwert " + KeyText(key) + " ist keine Zahl!");
        return FeldName(keyField) + " = " + ZahlLiteral(key);
    }
    return FeldName(keyField) + " = " + SqlTextLiteral(TextVon(key));
}

namespace {

// The members of a collection, counted into Glieder by kind, nesting bounded as the loader
// bounds it (a collection may hold itself).
void ZaehleInto(IDispatch* Geometry, int Tiefe, TGeometrieGlieder& Glieder) {
    if (!Geometry) return;
    if (Tiefe > kMaxBlobTiefe) throw Exception("Geometrie ist zu tief verschachtelt");
    ole::Variant typ = ole::GetProperty(Geometry, "Type");
    // Type may come back as another variant kind, so it is converted in place to BSTR before it is
    // compared with the kind names.
    if (typ.vt != VT_BSTR) ole::OleCheck(VariantChangeType(&typ, &typ, 0, VT_BSTR));
    const std::string t = ole::Utf8FromBstr(typ.bstrVal);
    if (t == gmapi::kGeometryCollection) {
        auto liste = ole::QueryOrThrow<gmapi::DGMGeometryCollection>(Geometry);
        LONG n = 0;
        ole::OleCheck(liste->get_Count(&n));
        // Collection items are indexed from 1 to Count, and each member is counted one level
        // deeper.
        for (LONG i = 1; i <= n; ++i) {
            ole::ComPtr<IDispatch> glied;
            ole::OleCheck(liste->get_Item(ole::Variant::FromI4(i), glied.out()));
            ZaehleInto(glied.get(), Tiefe + 1, Glieder);
        }
    } else if (t == gmapi::kPointGeometry || t == gmapi::kOrientedPointGeometry) {
        ++Glieder.Punkte;
    } else if (t == gmapi::kLineGeometry || t == gmapi::kPolylineGeometry || t == gmapi::kArcGeometry ||
               t == gmapi::kCompositePolylineGeometry) {
        ++Glieder.Linien;
    } else if (t == gmapi::kPolygonGeometry || t == gmapi::kRectangleGeometry ||
               t == gmapi::kBoundaryGeometry || t == gmapi::kCompositePolygonGeometry) {
        ++Glieder.Flaechen;
    } else {
        // Kinds not listed here are counted apart from points, lines and areas.
        ++Glieder.Andere;
    }
}

// 1 gives "1 Datensatz"; every other count, 0 included, takes the plural.
std::string Datensaetze(int64_t n) {
    return std::to_string(n) + (n == 1 ? " Datensatz" : " Datensätze");
}

} // namespace

// Flaeche, and any value outside the three enumerators, falls through to Flaechen.
int64_t TGeometrieGlieder::Von(TGeometrieArt Art) const {
    switch (Art) {
    case TGeometrieArt::Punkt: return Punkte;
    case TGeometrieArt::Linie: return Linien;
    case TGeometrieArt::Flaeche: break;
    }
    return Flaechen;
}

TGeometrieGlieder ZaehleGlieder(IDispatch* Geometry) {
    TGeometrieGlieder glieder;
    ZaehleInto(Geometry, 0, glieder);
    return glieder;
}

// Counts every report of the case, but keeps at most cMaxSchluessel keys: the lowest in Variant
// order.
void TGeometrieVerlust::Melde(TFall Fall, const VARIANT& Schluessel) {
    TListe& liste = FListen[static_cast<std::size_t>(Fall)];
    ++liste.Anzahl;
    // Updates are met in key order, inserts after them: the lowest keys are kept sorted, and
    // only as many as are shown, so that a large class costs no memory for the rest.
    auto& keys = liste.Schluessel;
    auto stelle = keys.end();
    try {
        stelle =
            std::upper_bound(keys.begin(), keys.end(), Schluessel, [](const VARIANT& a, const VARIANT& b) {
                return ole::CompareVariants(a, b) < 0;
            });
    } catch (const std::exception&) {
        // Keys without an order among them are shown as they come.
    }
    // A key that would land after a full list is dropped before it is copied. Otherwise it is
    // inserted and the list is trimmed at its end. For example, with cMaxSchluessel 3 and keys 2,
    // 5, 9 held, key 7 goes in and 9 drops out, while key 12 is never stored; both are still
    // counted.
    if (stelle == keys.end() && keys.size() >= cMaxSchluessel) return;
    ole::Variant kopie;
    ole::OleCheck(VariantCopy(&kopie, &Entpackt(Schluessel)));
    keys.insert(stelle, std::move(kopie));
    if (keys.size() > cMaxSchluessel) keys.pop_back();
}

// True only when no case was reported; the kept keys are not looked at.
bool TGeometrieVerlust::Leer() const {
    return std::all_of(FListen.begin(), FListen.end(), [](const TListe& l) { return l.Anzahl == 0; });
}

// Gives a plain closing message when nothing was lost. Otherwise it gives one line per reported
// case, with its count, the kept keys and how many more there were. For example, 7 reports with 5
// keys kept end in "und 2 weitere".
std::string AbschlussMeldung(const TGeometrieVerlust& Verlust, TGeometrieArt Art) {
    if (Verlust.Leer()) return "Bearbeitung abgeschlossen!";
    const char* typ = Art == TGeometrieArt::Punkt   ? "Punkt"
                      : Art == TGeometrieArt::Linie ? "Linie"
                                                    : "Fläche";
    const char* teile = Art == TGeometrieArt::Punkt   ? "Punkte"
                        : Art == TGeometrieArt::Linie ? "Linien"
                                                      : "Flächen";
    std::string text = "Bearbeitung abgeschlossen, aber nicht alle Geometrien wurden übernommen!\n"
                       "Beim Objektklassentyp \"" +
                       std::string(typ) + "\" werden nur " + teile + " übernommen.";
    using F = TGeometrieVerlust;
    // The cases appear in the message in the order of this table, and a case with count 0 is left
    // out.
    const std::pair<F::TFall, std::string> faelle[] = {
        {F::OhneGeometrieEingefuegt, "Ohne Geometrie eingefügt"},
        {F::OhneGeometrieAktualisiert, "Ohne Geometrie aktualisiert"},
        {F::Gekuerzt, std::string("Auf ihre ") + teile + " gekürzt"},
        {F::NichtUebernommen, "Geometrie nicht übernommen"},
    };
    for (const auto& [fall, titel] : faelle) {
        const int64_t n = Verlust.Anzahl(fall);
        if (n == 0) continue;
        const std::vector<ole::Variant>& keys = Verlust.Schluessel(fall);
        text += "\n" + titel + ": " + Datensaetze(n) + " (Schlüssel ";
        for (std::size_t i = 0; i < keys.size(); ++i) text += (i ? ", " : "") + KeyText(keys[i]);
        if (n > int64_t(keys.size())) text += " und " + std::to_string(n - int64_t(keys.size())) + " weitere";
        text += ")";
    }
    return text;
}

namespace {

using ole::ComPtr;
using ole::Variant;

// These names stand after "der " in messages, naming the side where a field, key or geometry
// failed.
constexpr const char* cQuelle = "Quellklasse";
constexpr const char* cZiel = "Zielklasse";

// Reads a boolean property of the recordset through the given getter. A failed call throws, and
// any nonzero value counts as true.
bool Flag(HRESULT (gdo::GRecordset::*get)(VARIANT_BOOL*), gdo::GRecordset& rs) {
    VARIANT_BOOL b = VARIANT_FALSE;
    ole::OleCheck((rs.*get)(&b));
    return b != VARIANT_FALSE;
}

bool Eof(gdo::GRecordset& rs) {
    return Flag(&gdo::GRecordset::get_EOF, rs);
}

// A service the application cannot create throws either through OleCheck or, when the call
// succeeds but returns null, with the ProgID named.
ComPtr<IDispatch> Service(gmapi::DGMApplication& app, const char* progId) {
    ComPtr<IDispatch> service;
    ole::OleCheck(app.raw_CreateService(ole::Bstr(progId).get(), service.out()));
    if (!service) throw Exception(std::string("Der Dienst ") + progId + " fehlt");
    return service;
}

// Two values a pair of attribute fields holds differ: by the one Variant order where it
// applies, byte for byte for byte arrays.
bool Verschieden(const VARIANT& a, const VARIANT& b) {
    std::string x, y;
    // Only when both values are byte arrays are they compared as bytes. A byte array against any
    // other kind goes to the Variant order.
    if (ole::VariantToBytes(a, x) && ole::VariantToBytes(b, y)) return x != y;
    try {
        return ole::CompareVariants(a, b) != 0;
    } catch (const Exception&) {
        return true; // kinds without an order: written, as a change is never lost that way
    }
}

// A connection that returns no database object is reported as not opened.
ComPtr<IDispatch> DatenbankVon(gmapi::DGMConnection& connection) {
    ComPtr<IDispatch> database;
    ole::OleCheck(connection.get_Database(database.out()));
    if (!database) throw Exception("Die Verbindung ist nicht geöffnet");
    return database;
}

enum class TAufruf { BeginTrans, CommitTrans, Rollback };

// One transaction call as the data server expects it from a client: "TransactionEdit" set
// True right before it (a data server without the property set takes the call as it is).
void TransaktionsSchritt(IDispatch* database, TAufruf aufruf) {
    auto db = ole::QueryOrThrow<gdo::GDatabase>(database, "Kein GDatabase");
    ComPtr<IDispatch> extension;
    if (SUCCEEDED(db->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), extension.out())))
        if (auto properties = extension.As<gdo::ExtendedPropertySet>()) {
            LONG status = 0;
            ole::OleCheck(properties->raw_SetPropertyValue(ole::Bstr("TransactionEdit").get(),
                                                           Variant::FromBool(true), &status));
        }
    switch (aufruf) {
    case TAufruf::BeginTrans: ole::OleCheck(db->raw_BeginTrans()); break;
    // CommitTrans takes an optional argument, which is passed as Missing.
    case TAufruf::CommitTrans: ole::OleCheck(db->raw_CommitTrans(Variant::Missing())); break;
    case TAufruf::Rollback: ole::OleCheck(db->raw_Rollback()); break;
    }
}

// The user holds a transaction with changes in it on this database: its data server says
// "Uncommited". A data server that cannot say holds none the run could see.
bool HaeltNutzerTransaktion(IDispatch* database) {
    try {
        // Any failure to read the property, or to convert it to bool, yields false.
        // BeginneTransaktionen then begins a transaction of its own on that database.
        const Variant v = ole::GetProperty(database, "Uncommited");
        Variant b;
        if (FAILED(VariantChangeType(&b, &v, 0, VT_BOOL))) return false;
        return b.boolVal != VARIANT_FALSE;
    } catch (const std::exception&) {
        return false;
    }
}

// The loader, switched between the stores of the two sides.
class TDifferenzLoader final : public TComLoaderStruktur {
public:
    // Points the loader at one side's stores before that side is loaded. The stores the engine
    // does not compare are set null, so nothing is loaded into them.
    void Speicher(TPunktArray* punkte, TArray* bogenTab, TPolyArray* poly, TPolylineArray* polyline,
                  TArray* oriented) {
        FPunktArray = punkte;
        FPunkteOhneIndex = nullptr;
        FBogenTab = bogenTab;
        FPolyArray = poly;
        FPolylineArray = polyline;
        FOrientedPointTab = oriented;
        FTextTab = nullptr;
        FRasterTab = nullptr;
        FVektorArray = nullptr;
    }
};

} // namespace

// A transaction the run began: its database, and the connection name that labels a failed
// rollback.
struct TGMFeatureDifferences::Transaktion {
    ComPtr<IDispatch> Datenbank;
    std::string Name;
};

TGMFeatureDifferences::TGMFeatureDifferences() = default;

// The destructor must not let an exception out, so a failure in the cleanup is swallowed.
TGMFeatureDifferences::~TGMFeatureDifferences() {
    try {
        CloseRecordsets();
    } catch (...) {
        // Released either way.
    }
}

// Looks the field up by name in the recordset's GFields. A failed lookup and a null field both end
// in a message naming the field and the side.
ComPtr<gdo::GField> TGMFeatureDifferences::Feld(gdo::GRecordset& Recordset, const std::string& Name,
                                                const char* Seite) {
    ComPtr<gdo::GFields> fields;
    ole::OleCheck(Recordset.get_GFields(fields.out()));
    ComPtr<gdo::GField> field;
    if (!fields || FAILED(fields->get_Item(Variant::FromString(Name), field.out())) || !field)
        throw Exception("Das Feld \"" + Name + "\" gibt es in der " + Seite + " nicht!");
    return field;
}

Variant TGMFeatureDifferences::Wert(gdo::GField& Field) {
    Variant v;
    ole::OleCheck(Field.get_Value(&v));
    return v;
}

// Any edit mode other than none counts as already editing, so the callers never call Edit a second
// time on a row.
bool TGMFeatureDifferences::EditMode(gdo::GRecordset& Recordset) {
    LONG mode = 0;
    ole::OleCheck(Recordset.get_EditMode(&mode));
    return mode != gdo::gdbEditNone;
}

// Opens a class, or the output of a named query when the connection is cQueries. It then feeds the
// result through a SortPipe ordered ascending on Key, the order Walk's merge depends on.
// Transformed tells whether the class was opened through a coordinate transform pipe. An empty
// GeometryField means that side has no geometry to compare.
void TGMFeatureDifferences::OpenSorted(const std::string& Connection, const std::string& FeatureClass,
                                       const std::string& Key, ComPtr<gdo::GRecordset>& Recordset,
                                       std::string& GeometryField, bool& Transformed) {
    ComPtr<gdo::GRecordset> offen;
    GeometryField.clear();
    Transformed = false;
    if (Connection != cQueries) {
        OpenTransformedRecordset(GeoMedia.get(), Connection, FeatureClass, offen, GeometryField, true, "");
        if (offen) {
            ComPtr<IDispatch> pipe;
            Transformed =
                SUCCEEDED(offen->raw_GetExtension(ole::Bstr("CSSTransformPipe").get(), pipe.out())) && pipe;
        }
    } else {
        ComPtr<gmapi::_DGMQuery> query;
        if (FindQueryByName(GeoMedia.get(), FeatureClass, query)) {
            ComPtr<IDispatch> output;
            ole::OleCheck(query->get_OutputRecordset(output.out()));
            offen = output.As<gdo::GRecordset>();
            // When GetGeometryFieldInfo returns 9 for a query, the geometry field is cleared and
            // that side takes no part in the geometry comparison.
            if (offen && GetGeometryFieldInfo(offen.get(), GeometryField) == 9) GeometryField.clear();
        }
    }
    // A missing class or query ends the run here, with the class and the connection named.
    if (!offen)
        throw Exception("Die Objektklasse \"" + FeatureClass + "\" von \"" + Connection + "\" fehlt!");
    auto pipe = ole::QueryOrThrow<gmapi::SortPipe>(Service(*GeoMedia, "GeoMedia.SortPipe").get(),
                                                   "Kein Sortier-Pipe");
    auto key = ole::QueryOrThrow<gmapi::SortKey>(Service(*GeoMedia, "GeoMedia.SortKey").get(),
                                                 "Kein Sortierschlüssel");
    auto keys = ole::QueryOrThrow<gmapi::SortKeys>(Service(*GeoMedia, "GeoMedia.SortKeys").get(),
                                                   "Kein Sortierschlüssel");
    ole::OleCheck(key->put_FieldName(ole::Bstr(Key).get()));
    ole::OleCheck(key->put_Ascending(VARIANT_TRUE));
    ole::OleCheck(keys->raw_Append(key.get()));
    ole::OleCheck(pipe->putref_SortKeys(keys.get()));
    ole::OleCheck(pipe->putref_InputRecordset(offen.get()));
    ole::OleCheck(pipe->get_OutputRecordset(Recordset.out()));
    if (!Recordset) throw Exception("Die Sortier-Pipe liefert keine Datensätze");
}

void TGMFeatureDifferences::OpenSource() {
    std::string geometry;
    bool transformed = false;
    OpenSorted(ConnectionQ, FeatureClassQ, KeyQ, FGRecordSetQ, geometry, transformed);
    // The key field must exist. The special field and the geometry field are looked up only when a
    // name is given.
    FfldKeyQ = Feld(*FGRecordSetQ, KeyQ, cQuelle);
    if (!OrvadaQ.empty()) FfldOrvadaQ = Feld(*FGRecordSetQ, OrvadaQ, cQuelle);
    if (!geometry.empty()) FfldGeomQ = Feld(*FGRecordSetQ, geometry, cQuelle);
}

void TGMFeatureDifferences::OpenTarget() {
    // Queries may serve only as the source.
    if (ConnectionZ == cQueries) throw Exception("Bearbeitungsziel darf kein Query sein!");
    OpenSorted(ConnectionZ, FeatureClassZ, KeyZ, FGRecordSetZ, FGeomFieldZ, FZielTransformiert);
    FfldKeyZ = Feld(*FGRecordSetZ, KeyZ, cZiel);
    if (!OrvadaZ.empty()) FfldOrvadaZ = Feld(*FGRecordSetZ, OrvadaZ, cZiel);
    if (!FGeomFieldZ.empty()) FfldGeomZ = Feld(*FGRecordSetZ, FGeomFieldZ, cZiel);
    SHORT type = 0;
    ole::OleCheck(FfldKeyZ->get_Type(&type));
    // Kept for DeleteFilter, which writes a numeric key unquoted and refuses a non-numeric value
    // for it.
    FKeyZIsNumeric = IsNumericFieldType(type);
}

void TGMFeatureDifferences::OpenRecordsets() {
    // The two pair lists are matched by index, so a length mismatch is refused before anything
    // opens.
    if (FsAttQ.size() != FsAttZ.size()) throw Exception("Die Attributpaare sind unvollständig!");
    OpenSource();
    OpenTarget();
    FDeleteArray.clear();
    FAttFelderQ.clear();
    FAttFelderZ.clear();
    for (std::size_t k = 0; k < FsAttQ.size(); ++k) {
        FAttFelderQ.push_back(Feld(*FGRecordSetQ, FsAttQ[k], cQuelle));
        FAttFelderZ.push_back(Feld(*FGRecordSetZ, FsAttZ[k], cZiel));
    }
    // The geometry services are created only when both sides have a geometry field. Otherwise
    // UpdateMatch and InsertTargetRecord never reach CompareGeometry.
    if (FfldGeomQ && FfldGeomZ) {
        // The geometries are read in the document's system only when the transform pipe
        // delivered them so; only then are they written back through the path.
        if (FZielTransformiert) {
            FSTS = ole::QueryOrThrow<gmapi::DGMServerTransService>(
                Service(*GeoMedia, "GeoMedia.ServerTransService").get(), "Kein ServerTransService");
            ComPtr<IDispatch> document;
            ole::OleCheck(GeoMedia->get_Document(document.out()));
            const Variant manager = ole::GetProperty(document.get(), "CoordSystemsMgr");
            if (manager.vt != VT_DISPATCH || !manager.pdispVal)
                throw Exception("Das Dokument hat kein Koordinatensystem");
            // FACPath is used in SchreibeGeometrie to carry a written geometry back through the
            // path. When the target was not transformed, it stays null and geometries are stored
            // as they are.
            ole::OleCheck(FSTS->raw_GetAltCoordSystemPath(manager.pdispVal, FfldGeomZ.get(), FACPath.out()));
        }
        FGSService = ole::QueryOrThrow<gmapi::DGMGeometryStorageService>(
            Service(*GeoMedia, "GeoMedia.GeometryStorageService").get(), "Kein GeometryStorageService");
    }
}

// Drops the field pointers before closing the recordsets, and ignores the close results so that
// cleanup goes on. FLastRecordSet returns to Keine, so no connection texts are read after this
// point. Calling this twice does no harm.
void TGMFeatureDifferences::CloseRecordsets() {
    FfldKeyQ = nullptr;
    FfldKeyZ = nullptr;
    FfldGeomQ = nullptr;
    FfldGeomZ = nullptr;
    FfldOrvadaQ = nullptr;
    FfldOrvadaZ = nullptr;
    FAttFelderQ.clear();
    FAttFelderZ.clear();
    if (FGRecordSetQ) static_cast<void>(FGRecordSetQ->raw_Close());
    if (FGRecordSetZ) static_cast<void>(FGRecordSetZ->raw_Close());
    FGRecordSetQ = nullptr;
    FGRecordSetZ = nullptr;
    FLastRecordSet = TSeite::Keine;
    FGSService = nullptr;
    FSTS = nullptr;
    FACPath = nullptr;
}

// Begins one transaction per distinct database. The target's database always gets one; the
// source's only when the special field is written back into it. A database on which the user
// already holds uncommitted changes is skipped, so the run neither begins, commits nor rolls back
// a transaction there.
void TGMFeatureDifferences::BeginneTransaktionen() {
    FTransaktionen.clear();
    std::vector<gmapi::DGMConnection*> verbindungen{FConnZ.get()};
    // The source is written only when the special field goes back into it.
    if (!OrvadaQ.empty() && !OrvadaZ.empty() && FConnQ) verbindungen.push_back(FConnQ.get());
    std::vector<const void*> gesehen;
    for (gmapi::DGMConnection* c : verbindungen) {
        if (!c) continue;
        ComPtr<IDispatch> database = DatenbankVon(*c);
        ComPtr<IUnknown> identitaet;
        // Both connections may return the same database object. Comparing IUnknown pointers, the
        // COM identity, detects this, so a shared database gets one transaction.
        ole::OleCheck(database->QueryInterface(IID_IUnknown, identitaet.outVoid()));
        if (std::find(gesehen.begin(), gesehen.end(), identitaet.get()) != gesehen.end()) continue;
        gesehen.push_back(identitaet.get());
        if (HaeltNutzerTransaktion(database.get())) continue;
        ole::Bstr name;
        // The name serves only to label a failed rollback, so a failure to read it is ignored.
        static_cast<void>(c->get_ConnectionName(name.out()));
        TransaktionsSchritt(database.get(), TAufruf::BeginTrans);
        FTransaktionen.push_back({database, name.utf8()});
    }
}

// On commit, the first failure is rethrown at once, leaving the later transactions and
// FTransaktionen as they are. On rollback, every transaction is tried, and the failures are joined
// into one message with one line per connection.
void TGMFeatureDifferences::BeendeTransaktionen(bool Commit) {
    std::string fehler;
    for (const Transaktion& t : FTransaktionen) {
        try {
            TransaktionsSchritt(t.Datenbank.get(), Commit ? TAufruf::CommitTrans : TAufruf::Rollback);
        } catch (const std::exception& e) {
            if (!Commit) {
                fehler += (fehler.empty() ? "" : "\n") + t.Name + ": " + e.what();
                continue; // the others are still rolled back
            }
            throw;
        }
    }
    FTransaktionen.clear();
    if (!fehler.empty()) throw Exception(fehler);
}

void TGMFeatureDifferences::Execute() {
    if (!GeoMedia) throw Exception("Keine Anwendung");
    // ProgressBegin is matched by ProgressEnd on both exits of this method.
    static_cast<void>(GeoMedia->raw_ProgressBegin());
    FInsertArray.clear();
    FInsertCount = 0;
    FDeleteArray.clear();
    FVerlust.Clear();
    try {
        OpenRecordsets();
        FConnQ = nullptr;
        FConnZ = nullptr;
        OpenConnectionByName(GeoMedia.get(), ConnectionZ, FConnZ);
        // A query source has no connection, so FConnQ stays null and the source gets no
        // transaction.
        if (ConnectionQ != cQueries) OpenConnectionByName(GeoMedia.get(), ConnectionQ, FConnQ);
        BeginneTransaktionen();
        ole::OleCheck(FGRecordSetQ->raw_MoveFirst());
        // The progress range is the target's record count, read after MoveLast so that it covers
        // every row. FCount is then reset and counts the target rows passed during the walk.
        if (!Eof(*FGRecordSetZ) && !Flag(&gdo::GRecordset::get_BOF, *FGRecordSetZ)) {
            ole::OleCheck(FGRecordSetZ->raw_MoveLast());
            LONG n = 0;
            ole::OleCheck(FGRecordSetZ->get_RecordCount(&n));
            FCount = n;
            ole::OleCheck(FGRecordSetZ->raw_MoveFirst());
        }
        static_cast<void>(GeoMedia->raw_ProgressRange(1, FCount));
        FCount = 0;
        Walk();
        // Inserts run after the walk from the collected source bookmarks, so the walk itself never
        // meets the new target rows.
        if (DoInsert && FInsertCount > 0) InsertPending();
        CloseRecordsets();
        // The recordsets are closed before deleting, and DeletePending opens each target record
        // anew through a filtered pipe.
        if (DoDelete && !FDeleteArray.empty()) DeletePending();
        BeendeTransaktionen(true);
    } catch (const std::exception& e) {
        // A call the data server refused is told in its connection's words. The engine's own
        // messages (a record named by class and key, keys out of order) stand as they are: the
        // connection's texts may be those of an earlier failure the run got over.
        std::string texte;
        try {
            // FLastRecordSet names the side that made the last write call, so the error texts come
            // from the connection that refused it.
            gmapi::DGMConnection* c = FLastRecordSet == TSeite::Quelle ? FConnQ.get()
                                      : FLastRecordSet == TSeite::Ziel ? FConnZ.get()
                                                                       : nullptr;
            // Only OLE failures fetch connection texts. A failure while fetching them leaves the
            // original message standing.
            if (c && dynamic_cast<const EOleException*>(&e)) GetConnectionErrors(c, texte);
        } catch (const std::exception&) {
            texte.clear();
        }
        const std::string meldung = texte.empty() ? std::string(e.what()) : texte;
        CloseRecordsets();
        std::string rollback;
        try {
            BeendeTransaktionen(false);
        } catch (const std::exception& r) {
            rollback = r.what();
        }
        FDeleteArray.clear();
        static_cast<void>(GeoMedia->raw_ProgressEnd());
        // A failed rollback is appended to the first message. Otherwise the connection texts
        // replace the exception, or, when there are none, the original exception is rethrown
        // unchanged.
        if (!rollback.empty())
            throw Exception(meldung + "\nDas Zurücknehmen der Änderungen ist fehlgeschlagen: " + rollback);
        if (!texte.empty()) throw Exception(texte);
        throw;
    }
    static_cast<void>(GeoMedia->raw_ProgressEnd());
}

// Merges the two key-sorted recordsets. Each step either updates the pair and advances both sides,
// remembers the target for deletion and advances the target, or remembers the source for insertion
// and advances the source. For example, source keys 1, 3 and target keys 1, 2 give update 1,
// delete 2, insert 3.
void TGMFeatureDifferences::Walk() {
    // Keys must be unique and present only when inserts or deletes are on. With updates alone,
    // duplicate keys pair one to one in their order.
    const bool eindeutig = DoInsert || DoDelete;
    TKeyFolge folgeQ(cQuelle, eindeutig), folgeZ(cZiel, eindeutig);
    // Each side's current key is checked once, when the side arrives at it.
    bool neuQ = true, neuZ = true;
    for (;;) {
        const bool eofQ = Eof(*FGRecordSetQ), eofZ = Eof(*FGRecordSetZ);
        if (eofQ && eofZ) break;
        const Variant keyQ = eofQ ? Variant() : Wert(*FfldKeyQ);
        const Variant keyZ = eofZ ? Variant() : Wert(*FfldKeyZ);
        const auto leer = [](const Variant& v) {
            return v.vt == VT_EMPTY || v.vt == VT_NULL || v.vt == VT_ERROR;
        };
        // A side that stood still last step holds the same key again. Checking it a second time
        // would compare the key with itself and, with unique keys demanded, report a false
        // duplicate.
        if (!eofQ && neuQ) {
            folgeQ.Pruefe(keyQ);
            if (leer(keyQ) && eindeutig)
                throw Exception("Ein Datensatz der " + std::string(cQuelle) + " hat keinen Schlüsselwert!");
        }
        if (!eofZ && neuZ) {
            folgeZ.Pruefe(keyZ);
            if (leer(keyZ) && eindeutig)
                throw Exception("Ein Datensatz der " + std::string(cZiel) + " hat keinen Schlüsselwert!");
        }
        // A record without key pairs with nothing (null is not equal to null).
        int vergleich = CompareKeys(eofZ, eofQ, keyZ, keyQ);
        // The target record then counts as unmatched, and the same source record meets the next
        // target record.
        if (vergleich == 0 && leer(keyZ)) vergleich = 1;
        switch (vergleich) {
        case 0: UpdateMatch(); break;
        case 1: RememberDelete(); break;
        default: RememberInsert(); break;
        }
        neuQ = vergleich != 1;
        neuZ = vergleich != 2;
        static_cast<void>(GeoMedia->raw_ProgressPosition(FCount));
    }
}

// Writes geometry and attributes into the target row and, when both special fields are set, copies
// the target's value back into the source. It then updates whichever side entered edit mode and
// moves both sides forward. Without special fields, a pair with no difference is never edited.
void TGMFeatureDifferences::UpdateMatch() {
    if (FfldGeomQ && FfldGeomZ) CompareGeometry(false);
    UpdateAttributes();
    if (FfldOrvadaQ && FfldOrvadaZ) {
        FLastRecordSet = TSeite::Quelle;
        if (!EditMode(*FGRecordSetQ)) ole::OleCheck(FGRecordSetQ->raw_Edit());
        ole::OleCheck(FfldOrvadaQ->put_Value(Wert(*FfldOrvadaZ)));
    }
    if (EditMode(*FGRecordSetZ)) {
        FLastRecordSet = TSeite::Ziel;
        ole::OleCheck(FGRecordSetZ->raw_Update());
    }
    if (EditMode(*FGRecordSetQ)) {
        FLastRecordSet = TSeite::Quelle;
        ole::OleCheck(FGRecordSetQ->raw_Update());
    }
    // FCount counts only target rows, matching the progress range taken from the target.
    ole::OleCheck(FGRecordSetZ->raw_MoveNext());
    ++FCount;
    ole::OleCheck(FGRecordSetQ->raw_MoveNext());
}

// A field is written when exactly one side is empty, or when both hold values that differ. Two
// empty values count as equal whatever their kinds, Empty and Null alike. The source value is
// written as it is, so an empty source empties the target field.
void TGMFeatureDifferences::UpdateAttributes() {
    const auto leer = [](const Variant& v) {
        return v.vt == VT_EMPTY || v.vt == VT_NULL || v.vt == VT_ERROR;
    };
    for (std::size_t k = 0; k < FAttFelderQ.size(); ++k) {
        const Variant z = Wert(*FAttFelderZ[k]);
        const Variant q = Wert(*FAttFelderQ[k]);
        const bool leerZ = leer(z), leerQ = leer(q);
        if (leerZ != leerQ || (!leerZ && Verschieden(z, q))) {
            FLastRecordSet = TSeite::Ziel;
            if (!EditMode(*FGRecordSetZ)) ole::OleCheck(FGRecordSetZ->raw_Edit());
            ole::OleCheck(FAttFelderZ[k]->put_Value(q));
        }
    }
}

// Only the key is kept; the row is deleted after the walk through a filtered reopen.
void TGMFeatureDifferences::RememberDelete() {
    FDeleteArray.push_back(Wert(*FfldKeyZ));
    ole::OleCheck(FGRecordSetZ->raw_MoveNext());
    ++FCount;
}

// A bookmark rather than the key is kept, so InsertPending returns to this very source row even
// when keys are empty or repeat.
void TGMFeatureDifferences::RememberInsert() {
    Variant bookmark;
    ole::OleCheck(FGRecordSetQ->get_Bookmark(&bookmark));
    FInsertArray.push_back(std::move(bookmark));
    ++FInsertCount;
    ole::OleCheck(FGRecordSetQ->raw_MoveNext());
}

// The source recordset must still be open here; Execute calls this before CloseRecordsets.
void TGMFeatureDifferences::InsertPending() {
    for (const Variant& bookmark : FInsertArray) {
        ole::OleCheck(FGRecordSetQ->put_Bookmark(bookmark));
        InsertTargetRecord();
    }
}

// Adds a target row from the current source row: the pair values, the key unless a pair covers it,
// and the geometry. CompareGeometry with Inserting true always writes the geometry.
void TGMFeatureDifferences::InsertTargetRecord() {
    FLastRecordSet = TSeite::Ziel;
    ole::OleCheck(FGRecordSetZ->raw_AddNew());
    for (std::size_t k = 0; k < FAttFelderQ.size(); ++k)
        ole::OleCheck(FAttFelderZ[k]->put_Value(Wert(*FAttFelderQ[k])));
    // The record is inserted because the target lacks its key. A pair that writes the target's
    // key field decides the key; when no pair does, the source's key is written into it, beyond
    // the pairs, also where the key is the one the store numbers its rows by (a GeoPackage's
    // integer key takes a key written on insert): a record numbered otherwise would leave the
    // source's key missing, and every later run would delete it and insert it once more.
    if (std::none_of(FsAttZ.begin(), FsAttZ.end(),
                     [&](const std::string& f) { return IstGleichOhneCase(f, KeyZ); }))
        ole::OleCheck(FfldKeyZ->put_Value(Wert(*FfldKeyQ)));
    if (FfldGeomQ && FfldGeomZ) CompareGeometry(true);
    ole::OleCheck(FGRecordSetZ->raw_Update());
    // LastModified moves the target onto the row just added, so the special field read below is
    // that of the new row.
    Variant last;
    ole::OleCheck(FGRecordSetZ->get_LastModified(&last));
    ole::OleCheck(FGRecordSetZ->put_Bookmark(last));
    if (FfldOrvadaQ && FfldOrvadaZ) {
        FLastRecordSet = TSeite::Quelle;
        ole::OleCheck(FGRecordSetQ->raw_Edit());
        ole::OleCheck(FfldOrvadaQ->put_Value(Wert(*FfldOrvadaZ)));
        ole::OleCheck(FGRecordSetQ->raw_Update());
    }
}

// Deletes each remembered key through its own filtered pipe on the target class. Any failure
// closes the open pipe and discards the remaining keys before rethrowing.
void TGMFeatureDifferences::DeletePending() {
    std::string geometry;
    ComPtr<gdo::GRecordset> rs;
    try {
        for (const Variant& key : FDeleteArray) {
            const std::string filter = DeleteFilter(KeyZ, key, FKeyZIsNumeric);
            rs = nullptr;
            OpenFeatureClassPipe(GeoMedia.get(), ConnectionZ, FeatureClassZ, filter, true, geometry, rs);
            if (!rs) throw Exception("Die Objektklasse \"" + FeatureClassZ + "\" fehlt!");
            FLastRecordSet = TSeite::Ziel;
            // Only the one record that has the key goes: a key the class holds twice, or no
            // more, deletes nothing.
            LONG n = 0;
            // RecordCount is read after MoveLast so that it covers every row of the filter; an
            // empty result keeps n at 0. For example, a key held twice gives n = 2, and the run
            // ends with that count in the message.
            if (!Eof(*rs)) {
                ole::OleCheck(rs->raw_MoveLast());
                ole::OleCheck(rs->get_RecordCount(&n));
                ole::OleCheck(rs->raw_MoveFirst());
            }
            if (n != 1)
                throw Exception("Der Schlüssel " + KeyText(key) + " bezeichnet " + std::to_string(n) +
                                " Datensätze der Zielklasse; gelöscht wird nur ein eindeutiger!");
            ole::OleCheck(rs->raw_Delete());
            static_cast<void>(rs->raw_Close());
        }
    } catch (...) {
        if (rs) static_cast<void>(rs->raw_Close());
        FDeleteArray.clear();
        throw;
    }
    FDeleteArray.clear();
}

void TGMFeatureDifferences::CreateStores() {
    // The stores are built anew for each compared record and freed by CompareGeometry's guard, so
    // no points carry over from one record to the next.
    FBogenTab = std::make_unique<TArray>(int32_t(sizeof(TBogenEintrag)), 10);
    FPunktArray = std::make_unique<TPunktArray>(int32_t(sizeof(TPunktArrayPunkt)), 1000, Toleranz);
}

void TGMFeatureDifferences::FreeStores() {
    FPunktArray.reset();
    FBogenTab.reset();
}

// Loads the target geometry into the shared point store, remembers the point count, then loads the
// source with snapping on. SindGleich compares the two sides using that count. CopyGeometry writes
// the source on insert, when the target was unreadable, or when the sides differ. Freigabe frees
// the stores on every exit, including exceptions thrown by Load.
void TGMFeatureDifferences::CompareGeometry(bool Inserting) {
    struct Freigabe {
        TGMFeatureDifferences& self;
        ~Freigabe() { self.FreeStores(); }
    };
    CreateStores();
    const Freigabe freigabe{*this};
    TDifferenzLoader loader;
    loader.SetVektorEinfuegeArt(0);
    const auto ablegen = [&](bool quelle) {
        const TAblage a = Ablage(quelle);
        loader.Speicher(FPunktArray.get(), a.MitBogen ? FBogenTab.get() : nullptr, a.PolyArray,
                        a.PolylineArray, a.OrientedPointTab);
        loader.SetCanHole(a.Loecher);
        loader.SetCanLine(a.Linien);
    };
    // The target is loaded first, so its points fill indices 1 to punkte, and any higher index was
    // added by the source.
    ablegen(false);
    // A target value that cannot be read holds no geometry worth keeping: it counts as
    // different and the source's replaces it, as a user repairing a class expects. A source
    // value that cannot be read ends the run, named.
    bool zielUnlesbar = false;
    // On insert the target row is new and holds nothing to read.
    if (FfldGeomZ && !Inserting) {
        ComPtr<IDispatch> geometry;
        try {
            ole::OleCheck(
                FGSService->raw_StorageToGeometry(Variant::FromDispatch(FfldGeomZ.get()), geometry.out()));
        } catch (const std::exception&) {
            zielUnlesbar = true;
            geometry = nullptr;
        }
        if (geometry) Benannt(false, [&] { loader.Load(geometry.get(), 1); });
    }
    Bereinige(false);
    const int32_t punkte = FPunktArray->ArrayGr();
    PruefeKoordinaten(1, punkte, false);
    ablegen(true);
    // With snapping on, a source vertex that finds a stored point reuses it instead of adding one.
    // An unchanged source therefore leaves the point count at punkte.
    loader.SetCheckPunktSnap(true);
    // The source is what is written: a vertex snapped onto a target point keeps its own height.
    loader.SetFoundPointTakesZ(true);
    ComPtr<IDispatch> quelle;
    if (FfldGeomQ) {
        Benannt(true, [&] {
            ole::OleCheck(
                FGSService->raw_StorageToGeometry(Variant::FromDispatch(FfldGeomQ.get()), quelle.out()));
            if (quelle) loader.Load(quelle.get(), 1);
        });
    }
    Bereinige(true);
    // Only the points the source added are checked; the target's were checked before.
    PruefeKoordinaten(punkte + 1, FPunktArray->ArrayGr(), true);
    // For example, a line whose source adds no point, with as many vertices, the same arc flag and
    // a length within Toleranz, counts as equal and is not written.
    const bool schreiben = Inserting || zielUnlesbar || !SindGleich(punkte);
    if (schreiben) CopyGeometry();
    if (quelle) PruefeVerlust(quelle.get(), Inserting, schreiben);
}

// Counts the source's members by kind; when every member is of the class's kind, nothing is
// reported. Otherwise, no member of the kind on insert or on a written update means the row went
// without geometry. Some members of the kind mean the row was cut to them. An unwritten update
// counts as not taken over unless both stored values are identical.
void TGMFeatureDifferences::PruefeVerlust(IDispatch* Quelle, bool Inserting, bool Geschrieben) {
    TGeometrieGlieder glieder;
    Benannt(true, [&] { glieder = ZaehleGlieder(Quelle); });
    const int64_t getragen = glieder.Von(Art());
    // For example, a source collection of 2 areas and 1 point in an area class carries 2 of 3
    // members; when written, this is the case Gekuerzt.
    if (getragen == glieder.Alle()) return;
    TGeometrieVerlust::TFall fall = TGeometrieVerlust::Gekuerzt;
    if (Inserting) {
        if (getragen == 0) fall = TGeometrieVerlust::OhneGeometrieEingefuegt;
    } else if (Geschrieben) {
        if (getragen == 0) fall = TGeometrieVerlust::OhneGeometrieAktualisiert;
    } else {
        // The members of the kind matched and the target was left as it is: nothing is lost
        // when it already holds the source's geometry whole, as a second run over the same
        // pair finds it.
        std::string q, z;
        if (ole::VariantToBytes(Wert(*FfldGeomQ), q) && ole::VariantToBytes(Wert(*FfldGeomZ), z) && q == z)
            return;
        fall = TGeometrieVerlust::NichtUebernommen;
    }
    FVerlust.Melde(fall, Wert(*FfldKeyQ));
}

// Prefix for geometry messages. It shows "?" when the side's key field is not open.
std::string TGMFeatureDifferences::DatensatzText(bool Quelle) {
    gdo::GField* key = Quelle ? FfldKeyQ.get() : FfldKeyZ.get();
    return "Die Geometrie des Datensatzes " + (key ? KeyText(Wert(*key)) : std::string("?")) + " der " +
           (Quelle ? cQuelle : cZiel) + " \"" + (Quelle ? FeatureClassQ : FeatureClassZ) + "\"";
}

// Rethrows any std::exception from the read with the record's key and class in front. The result
// is always a plain Exception, whatever the original kind.
void TGMFeatureDifferences::Benannt(bool Quelle, const std::function<void()>& Lesen) {
    try {
        Lesen();
    } catch (const std::exception& e) {
        throw Exception(DatensatzText(Quelle) + ": " + e.what());
    }
}

// Von and Bis are 1-based and inclusive; an empty range checks nothing.
void TGMFeatureDifferences::PruefeKoordinaten(int32_t Von, int32_t Bis, bool Quelle) {
    // A coordinate that is no number would compare unequal to everything and be written on.
    for (int32_t i = Von; i <= Bis; ++i) {
        const TPunktArrayPunkt p = FPunktArray->GetPunkt(i);
        if (std::isfinite(p.Rechts) && std::isfinite(p.Hoch)) continue;
        throw Exception(DatensatzText(Quelle) + " hat eine ungültige Koordinate!");
    }
}

void TGMFeatureDifferences::SchreibeGeometrie(TComWriterStruktur& Writer) {
    FLastRecordSet = TSeite::Ziel;
    // Only the target is put into edit mode here; UpdateMatch or InsertTargetRecord calls Update
    // afterwards.
    if (!EditMode(*FGRecordSetZ)) ole::OleCheck(FGRecordSetZ->raw_Edit());
    Writer.FGeoMedia = GeoMedia;
    ComPtr<IDispatch> geometry = Writer.Write(1);
    if (geometry) {
        // A target opened through the transform pipe gets the geometry carried back through
        // FACPath before it is stored. An empty writer result stores NULL instead.
        if (FSTS && FACPath) ole::OleCheck(FSTS->raw_TransformGeometry(FACPath.get(), geometry.get()));
        Variant field = Variant::FromDispatch(FfldGeomZ.get());
        ole::OleCheck(FGSService->raw_GeometryToStorage(geometry.get(), &field));
    } else {
        ole::OleCheck(FfldGeomZ->put_Value(Variant::Null()));
    }
}

// ---- Points.

void TGMPointDifferences::CreateStores() {
    TGMFeatureDifferences::CreateStores();
    // Each side has its own oriented-point table, while both share the base point store, so point
    // indices from either side refer to the same array.
    FOrientedPointTabQ = std::make_unique<TArray>(int32_t(sizeof(TOrientedPointEintrag)), 5000);
    FOrientedPointTabZ = std::make_unique<TArray>(int32_t(sizeof(TOrientedPointEintrag)), 5000);
}

void TGMPointDifferences::FreeStores() {
    FOrientedPointTabQ.reset();
    FOrientedPointTabZ.reset();
    TGMFeatureDifferences::FreeStores();
}

TGMFeatureDifferences::TAblage TGMPointDifferences::Ablage(bool Quelle) {
    TAblage a;
    a.OrientedPointTab = Quelle ? FOrientedPointTabQ.get() : FOrientedPointTabZ.get();
    // Points carry no arcs, so the arc table is not handed to the loader.
    a.MitBogen = false;
    return a;
}

// Equal only when both sides hold the same number of entries, nothing snapped, the source added no
// point, and the first entries share point index and rotation.
bool TGMPointDifferences::SindGleich(int32_t PunkteVorher) {
    const TArray& q = *FOrientedPointTabQ;
    const TArray& z = *FOrientedPointTabZ;
    // Neither side has a geometry: writing would turn an untouched empty value into NULL.
    if (q.NumItems() == 0 && z.NumItems() == 0) return true;
    if (q.NumItems() != z.NumItems() || FPunktArray->DidSnap() || q.NumItems() == 0 ||
        FPunktArray->ArrayGr() != PunkteVorher)
        return false;
    const auto a = q.Item<TOrientedPointEintrag>(1), b = z.Item<TOrientedPointEintrag>(1);
    // For example, an index of 1 on both sides means the source point is the target's own stored
    // point.
    return a.PunktIndex == b.PunktIndex && a.Rotation == b.Rotation;
}

void TGMPointDifferences::CopyGeometry() {
    TComWriterPoint writer;
    writer.SetPunktArray(FPunktArray.get());
    // Only the source table is written; the target table served the comparison alone.
    writer.SetOrientedPointTab(FOrientedPointTabQ.get());
    SchreibeGeometrie(writer);
}

// ---- Lines.

void TGMLineDifferences::CreateStores() {
    TGMFeatureDifferences::CreateStores();
    // Both polyline arrays share the point store and the arc table, so indices from either side
    // name the same points and arcs.
    for (auto* p : {&FPolylineArrayQ, &FPolylineArrayZ}) {
        *p = std::make_unique<TPolylineArray>(int32_t(sizeof(TPolylineArrayLinie)), 10);
        (*p)->SetPunktArray(FPunktArray.get());
        (*p)->SetBogenTab(FBogenTab.get());
    }
}

void TGMLineDifferences::FreeStores() {
    FPolylineArrayQ.reset();
    FPolylineArrayZ.reset();
    TGMFeatureDifferences::FreeStores();
}

TGMFeatureDifferences::TAblage TGMLineDifferences::Ablage(bool Quelle) {
    TAblage a;
    a.PolylineArray = Quelle ? FPolylineArrayQ.get() : FPolylineArrayZ.get();
    // Lets the loader accept line members into the polyline array.
    a.Linien = true;
    return a;
}

// Runs after each side's load, before its points are counted and checked.
void TGMLineDifferences::Bereinige(bool Quelle) {
    (Quelle ? FPolylineArrayQ : FPolylineArrayZ)->BereinigeCollection();
}

// Equal when neither side holds a line, or when both hold as many lines, the source added no
// point, and the first lines agree in point count, arc flag and length within Toleranz. For
// example, lengths 100.004 and 100.000 with Toleranz 0.01 count as equal.
bool TGMLineDifferences::SindGleich(int32_t PunkteVorher) {
    const TPolylineArray& q = *FPolylineArrayQ;
    const TPolylineArray& z = *FPolylineArrayZ;
    if (q.ArrayGr() == 0 && z.ArrayGr() == 0) return true;
    if (q.ArrayGr() != z.ArrayGr() || q.ArrayGr() == 0 || FPunktArray->ArrayGr() != PunkteVorher)
        return false;
    if (q.Anzahl_PunkteUserFlag(1) != z.Anzahl_PunkteUserFlag(1)) return false;
    const TPolylineArrayLinie a = q.GetLinie(1), b = z.GetLinie(1);
    return a.HatArc == b.HatArc && std::abs(a.Laenge - b.Laenge) <= Toleranz;
}

void TGMLineDifferences::CopyGeometry() {
    TComWriterPolyline writer;
    writer.SetPolylineArray(FPolylineArrayQ.get());
    SchreibeGeometrie(writer);
}

// ---- Areas.

void TGMAreaDifferences::CreateStores() {
    TGMFeatureDifferences::CreateStores();
    // Both polygon arrays share the point store and the arc table, so indices from either side
    // name the same points and arcs.
    for (auto* p : {&FPolyArrayQ, &FPolyArrayZ}) {
        *p = std::make_unique<TPolyArray>(int32_t(sizeof(TPolyArrayPoly)), 10);
        (*p)->SetPunktArray(FPunktArray.get());
        (*p)->SetBogenTab(FBogenTab.get());
    }
}

void TGMAreaDifferences::FreeStores() {
    FPolyArrayQ.reset();
    FPolyArrayZ.reset();
    TGMFeatureDifferences::FreeStores();
}

TGMFeatureDifferences::TAblage TGMAreaDifferences::Ablage(bool Quelle) {
    TAblage a;
    a.PolyArray = Quelle ? FPolyArrayQ.get() : FPolyArrayZ.get();
    // Lets the loader keep holes in area members.
    a.Loecher = true;
    return a;
}

void TGMAreaDifferences::Bereinige(bool Quelle) {
    (Quelle ? FPolyArrayQ : FPolyArrayZ)->BereinigeCollection();
}

// Decided like the line case, with the area in place of the length. For example, areas 50.00 and
// 50.02 with Toleranz 0.01 differ, and the source is written.
bool TGMAreaDifferences::SindGleich(int32_t PunkteVorher) {
    const TPolyArray& q = *FPolyArrayQ;
    const TPolyArray& z = *FPolyArrayZ;
    if (q.ArrayGr() == 0 && z.ArrayGr() == 0) return true;
    if (q.ArrayGr() != z.ArrayGr() || q.ArrayGr() == 0 || FPunktArray->ArrayGr() != PunkteVorher)
        return false;
    if (q.Anzahl_PunkteUserFlag(1) != z.Anzahl_PunkteUserFlag(1)) return false;
    const TPolyArrayPoly a = q.GetPoly(1), b = z.GetPoly(1);
    return a.HatArc == b.HatArc && std::abs(a.Flaeche - b.Flaeche) <= Toleranz;
}

void TGMAreaDifferences::CopyGeometry() {
    TComWriterPoly writer;
    // Only the source polygons are written; the target's served the comparison alone.
    writer.SetPolyArray(FPolyArrayQ.get());
    SchreibeGeometrie(writer);
}

} // namespace qz
