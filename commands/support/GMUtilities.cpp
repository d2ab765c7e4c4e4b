/*
 * Turns the host application's automation objects (document, connections, query folders, metadata
 * services, pipes and legends) and GDO recordsets into plain helper calls for the commands. Most
 * helpers start from the application, reach the active document through Document, and walk its
 * connections or query folders by 1-based Count and Item. Recordset helpers walk fields by 0-based
 * index through FindField. Key-field lookups form a fallback chain: the database's own method,
 * then a joined metadata query, then per-IndexID queries opened early-bound, then the same opened
 * late-bound. FillFeatureClassCombo and FillFieldCombo read the connection combo's text, and
 * FillFieldCombo also the feature combo's, so those combos must be filled first. Failures surface
 * as exceptions from OleCheck and QueryOrThrow, which several callers catch in order to report a
 * status or fall back.
 */
#include "commands/support/GMUtilities.h"

#include "foundation/util/ConnectString.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GError.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/Services.h"
#include "platform/gmapi/Windows.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <set>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// GDO's recordset type and options the key-field lookup asks for.
constexpr LONG kSnapshot = 4;
// OpenLateBound passes both constants to OpenRecordSet only when asked for type and options.
// ErsterWert passes the snapshot type alone.
constexpr LONG kKeyLookupOptions = 260;

// Late-bound calls may return a by-reference variant, so one level of VT_VARIANT|VT_BYREF is
// unwrapped first. After that only an IDispatch is accepted, and it is queried for T. Any other
// type, or an object without T, raises "not a <what>".
template <class T> ComPtr<T> ObjectOf(const VARIANT& v, const char* what) {
    const VARIANT* p = &v;
    if (p->vt == (VT_VARIANT | VT_BYREF) && p->pvarVal) p = p->pvarVal;
    if (p->vt != VT_DISPATCH) throw Exception(std::string("not a ") + what);
    return ole::QueryOrThrow<T>(p->pdispVal, std::string("not a ") + what);
}

// Empty and null give an empty string instead of failing. Any other type goes through
// VariantChangeType to BSTR, so a VT_I4 of 12 gives "12". A type that cannot be converted raises
// through OleCheck.
std::string Text(const VARIANT& v) {
    const VARIANT* p = &v;
    if (p->vt == (VT_VARIANT | VT_BYREF) && p->pvarVal) p = p->pvarVal;
    if (p->vt == VT_EMPTY || p->vt == VT_NULL) return {};
    Variant text;
    ole::OleCheck(VariantChangeType(&text, p, 0, VT_BSTR));
    return ole::Utf8FromBstr(text.bstrVal);
}

// Unlike Text, this does not unwrap a by-reference variant. The value is converted to VT_BOOL and
// anything other than VARIANT_FALSE counts as true, so a VT_I4 of 1 is true and one of 0 is false.
bool Truth(const VARIANT& v) {
    Variant b;
    ole::OleCheck(VariantChangeType(&b, &v, 0, VT_BOOL));
    return b.boolVal != VARIANT_FALSE;
}

// The active document; without one the first call on it raises.
ComPtr<gmapi::DGMDocument> Document(gmapi::DGMApplication* app) {
    // A null application is refused before any call is made on it. A missing document raises with
    // a message for the user, so every caller that goes through here needs an open document.
    if (!app) throw Exception("no application");
    ComPtr<IDispatch> document;
    ole::OleCheck(app->get_Document(document.out()));
    if (!document) throw Exception("Kein Dokument geöffnet");
    return ole::QueryOrThrow<gmapi::DGMDocument>(document.get(), "not a document");
}

// The document's connections are collected into a list up front. The collection is indexed from 1
// to Count inclusive, so a count of 3 fetches items 1, 2 and 3. An item that is not a connection
// raises and aborts the whole list.
std::vector<ComPtr<gmapi::DGMConnection>> Connections(gmapi::DGMDocument& document) {
    ComPtr<IDispatch> collection;
    ole::OleCheck(document.get_Connections(collection.out()));
    auto connections =
        ole::QueryOrThrow<gmapi::DGMConnections>(collection.get(), "not a connection collection");
    LONG n = 0;
    ole::OleCheck(connections->get_Count(&n));
    std::vector<ComPtr<gmapi::DGMConnection>> list;
    for (LONG i = 1; i <= n; ++i) {
        ComPtr<IDispatch> item;
        ole::OleCheck(connections->get_Item(Variant::FromI4(i), item.out()));
        list.push_back(ole::QueryOrThrow<gmapi::DGMConnection>(item.get(), "not a connection"));
    }
    return list;
}

std::string NameOf(gmapi::DGMConnection& c) {
    ole::Bstr name;
    ole::OleCheck(c.get_ConnectionName(name.out()));
    return name.utf8();
}

std::string TypeOf(gmapi::DGMConnection& c) {
    ole::Bstr type;
    ole::OleCheck(c.get_Type(type.out()));
    return type.utf8();
}

// Returns the raw status code. Callers compare it with gmapi::kConnectionClosed or
// gmapi::kConnectionOpen.
LONG StatusOf(gmapi::DGMConnection& c) {
    LONG status = 0;
    ole::OleCheck(c.get_Status(&status));
    return status;
}

// Any status other than closed passes here. FillConnectionCombo is stricter and requires exactly
// kConnectionOpen, so the two can disagree on a connection in some third state.
bool IsOpenDataServerConnection(gmapi::DGMConnection& c) {
    return IsQZGDOConnection(TypeOf(c)) && StatusOf(c) != gmapi::kConnectionClosed;
}

// Raises, naming the connection, instead of returning null. Callers can therefore dereference the
// result directly.
ComPtr<IDispatch> DatabaseOf(gmapi::DGMConnection& c) {
    ComPtr<IDispatch> db;
    ole::OleCheck(c.get_Database(db.out()));
    if (!db) throw Exception("Die Verbindung " + NameOf(c) + " hat keine Datenbank");
    return db;
}

// An IndexID as the integer it must be; any other value is refused.
std::string IndexIdOf(const VARIANT& v) {
    const VARIANT* p = &v;
    if (p->vt == (VT_VARIANT | VT_BYREF) && p->pvarVal) p = p->pvarVal;
    // An unsigned 64-bit value too: the conversion below refuses one beyond VT_I8.
    if (!IsNumberVarType(p->vt) && p->vt != VT_UI8) throw Exception("IndexID ist keine ganze Zahl");
    // The double conversion checks that the value is finite and whole: 5.0 passes, while 5.5 and
    // infinity are refused. Strings and other non-number types were already refused by the type
    // check.
    Variant d;
    if (FAILED(VariantChangeType(&d, p, 0, VT_R8)) || !std::isfinite(d.dblVal) ||
        std::floor(d.dblVal) != d.dblVal)
        throw Exception("IndexID ist keine ganze Zahl");
    Variant n;
    // The second conversion gives exact digits for large values, where the double could have
    // rounded. A value outside the VT_I8 range fails here, for example a VT_UI8 above 2^63-1.
    if (FAILED(VariantChangeType(&n, p, 0, VT_I8))) throw Exception("IndexID ist keine ganze Zahl");
    // Callers splice this text unquoted into the FieldLookup statements, which is why only integer
    // digits with an optional minus sign can come out.
    return std::to_string(n.llVal);
}

// Calls OpenRecordSet by name through IDispatch, passing either the statement alone or the
// statement, snapshot type and key-lookup options. The result must come back as a recordset
// object, otherwise ObjectOf raises.
ComPtr<gdo::GRecordset> OpenLateBound(IDispatch* db, const std::string& sql, bool withTypeAndOptions) {
    Variant rs = withTypeAndOptions ? ole::CallMethod(db, "OpenRecordSet",
                                                      {Variant::FromString(sql), Variant::FromI4(kSnapshot),
                                                       Variant::FromI4(kKeyLookupOptions)})
                                    : ole::CallMethod(db, "OpenRecordSet", {Variant::FromString(sql)});
    return ObjectOf<gdo::GRecordset>(rs, "recordset");
}

// Reads one boolean property through a member pointer, so EOF and BOF share the same call and
// error check.
bool Flag(gdo::GRecordset& rs, HRESULT (gdo::GRecordset::*get)(VARIANT_BOOL*)) {
    VARIANT_BOOL b = VARIANT_FALSE;
    ole::OleCheck((rs.*get)(&b));
    return b != VARIANT_FALSE;
}

// A recordset counts as empty only when EOF and BOF are both set. EOF alone can also mean the
// cursor has moved past the last record.
bool IsEmpty(gdo::GRecordset& rs) {
    return Flag(rs, &gdo::GRecordset::get_EOF) && Flag(rs, &gdo::GRecordset::get_BOF);
}

// The fields in order until `found` answers true for one: its index, or -1. Each field is
// fetched only when its turn comes, so a search stops asking the collection once it has its field.
template <class Found> LONG FindField(gdo::GFields& fields, Found found) {
    LONG n = 0;
    ole::OleCheck(fields.get_Count(&n));
    for (LONG i = 0; i < n; ++i) {
        ComPtr<gdo::GField> f;
        ole::OleCheck(fields.get_Item(Variant::FromI4(i), f.out()));
        if (found(*f)) return i;
    }
    return -1;
}

// Visits every field by handing FindField a predicate that never matches. The scan therefore
// always runs to the end, and the returned -1 is discarded.
template <class Visit> void ForEachField(gdo::GFields& fields, Visit visit) {
    FindField(fields, [&](gdo::GField& f) {
        visit(f);
        return false;
    });
}

// Reads field 0 of the current record. Callers rely on their statements putting the wanted column
// first.
Variant Field0(gdo::GRecordset& rs) {
    return FieldValueAt(rs, 0);
}

// The HRESULT of Close is not checked, so closing never raises here.
void Close(gdo::GRecordset& rs) {
    rs.raw_Close();
}

// The per-IndexID strategy: for each key IndexID, the feature's field of that IndexID.
std::string KeyFieldPerIndexId(gdo::GRecordset& ids,
                               const std::function<ComPtr<gdo::GRecordset>(const std::string&)>& open) {
    std::string key;
    // An empty id recordset skips the walk and yields an empty key.
    if (!IsEmpty(ids)) {
        ole::OleCheck(ids.raw_MoveFirst());
        while (!Flag(ids, &gdo::GRecordset::get_EOF)) {
            // Each candidate IndexID opens a new recordset through the caller's open, which
            // supplies both the statement and the way it is opened. The first IndexID with any row
            // wins: for ids 3 and 7 where only 7 has a row for the feature, the result is the
            // field text of 7's first row.
            ComPtr<gdo::GRecordset> fields = open(IndexIdOf(Field0(ids)));
            if (!IsEmpty(*fields)) {
                ole::OleCheck(fields->raw_MoveFirst());
                key = Text(Field0(*fields));
                // The matching recordset is closed before the break, and every non-matching one is
                // closed before the cursor moves on.
                Close(*fields);
                break;
            }
            Close(*fields);
            ole::OleCheck(ids.raw_MoveNext());
        }
    }
    // The id recordset is closed once the walk ends, whether or not a key was found.
    Close(ids);
    return key;
}

// The late-bound properties of an object, read by name.
Variant Late(IDispatch* object, const char* name) {
    return ole::GetProperty(object, name);
}

// The folders of the document's query folders, or of a folder's sub-folders.
std::vector<ComPtr<IDispatch>> Folders(IDispatch* collection) {
    // Count and Item are read late-bound by name, with Item indexed from 1 to Count. Each Item
    // result's dispatch pointer is stored in the list.
    std::vector<ComPtr<IDispatch>> list;
    const LONG n = static_cast<LONG>(ole::GetProperty(collection, "Count").lVal);
    for (LONG i = 1; i <= n; ++i)
        list.emplace_back(ole::GetProperty(collection, "Item", {Variant::FromI4(i)}).pdispVal);
    return list;
}

std::vector<ComPtr<IDispatch>> TopFolders(gmapi::DGMApplication* app) {
    ComPtr<IDispatch> folders;
    // Goes through Document, so having no open document raises here.
    ole::OleCheck(Document(app)->get_QueryFolders(folders.out()));
    return Folders(folders.get());
}

// Only top-level folders are searched. The first exact, case-sensitive name match wins, and an
// empty pointer means none matched.
ComPtr<IDispatch> FirstFolderNamed(gmapi::DGMApplication* app, std::string_view name) {
    for (const auto& f : TopFolders(app))
        if (Text(Late(f.get(), "Name")) == name) return f;
    return {};
}

std::vector<ComPtr<IDispatch>> QueriesOf(IDispatch* folder) {
    Variant queries = Late(folder, "Queries");
    return Folders(queries.pdispVal); // the same Count and Item from 1
}

std::vector<ComPtr<IDispatch>> SubFoldersOf(IDispatch* folder) {
    Variant sub = Late(folder, "QueryFolders");
    return Folders(sub.pdispVal);
}

// A query of `folder` by its exact name, else by a path: a sub-folder's name, "\", the rest.
ComPtr<IDispatch> Resolve(IDispatch* folder, std::string_view name) {
    for (const auto& q : QueriesOf(folder))
        if (Text(Late(q.get(), "Name")) == name) return q;
    // Each separator position is tried from left to right. For a name A\B\Q it first looks for a
    // sub-folder "A" that holds B\Q, then for a sub-folder named "A\B" that holds Q, so folder
    // names containing the separator can still be reached.
    for (std::size_t at = name.find(cQTrenner); at != std::string_view::npos;
         at = name.find(cQTrenner, at + 1)) {
        const std::string_view sub = name.substr(0, at);
        for (const auto& f : SubFoldersOf(folder)) {
            if (Text(Late(f.get(), "Name")) != sub) continue;
            // The rest of the path is resolved recursively inside each sub-folder of that name.
            // When one such sub-folder fails, other sub-folders of the same name and longer
            // prefixes are still tried.
            if (ComPtr<IDispatch> q = Resolve(f.get(), name.substr(at + 1))) return q;
        }
    }
    return {};
}

// A call that succeeds but hands back no object still raises, naming the prog id.
ComPtr<IDispatch> CreateService(gmapi::DGMApplication* app, const char* progId) {
    ComPtr<IDispatch> service;
    ole::OleCheck(app->raw_CreateService(ole::Bstr(progId).get(), service.out()));
    if (!service) throw Exception(std::string("no ") + progId);
    return service;
}

// The names a metadata call hands back in its second, by-reference argument.
std::vector<std::string> NamesBack(IDispatch* service, const char* method) {
    LONG kind = 0;
    Variant names;
    // Both arguments are by-reference variants pointing at locals. The service writes its first
    // out-value into kind and the names into names.
    VARIANT args[2];
    args[0].vt = VT_I4 | VT_BYREF;
    args[0].plVal = &kind;
    args[1].vt = VT_VARIANT | VT_BYREF;
    args[1].pvarVal = &names;
    ole::DispatchInvoke(service, method, DISPATCH_METHOD, args);
    std::vector<std::string> list;
    // A result without an array, or with a null array, gives an empty list rather than an error.
    if (!(names.vt & VT_ARRAY) || !names.parray) return list;
    LONG lo = 0, hi = -1;
    // Only the first dimension is read. With bounds 0 and 2 the loop reads elements 0, 1 and 2.
    ole::OleCheck(SafeArrayGetLBound(names.parray, 1, &lo));
    ole::OleCheck(SafeArrayGetUBound(names.parray, 1, &hi));
    VARTYPE vt = VT_EMPTY;
    ole::OleCheck(SafeArrayGetVartype(names.parray, &vt));
    for (LONG i = lo; i <= hi; ++i) {
        // A BSTR array is copied one element at a time, and each copy is freed after conversion.
        // Any other element type is read as a variant and turned into text through Text, so a
        // variant array of strings gives the same list.
        if (vt == VT_BSTR) {
            BSTR b = nullptr;
            ole::OleCheck(SafeArrayGetElement(names.parray, &i, &b));
            list.push_back(ole::Utf8FromBstr(b));
            SysFreeString(b);
        } else {
            Variant v;
            ole::OleCheck(SafeArrayGetElement(names.parray, &i, &v));
            list.push_back(Text(v));
        }
    }
    return list;
}

// The sub-type codes (last digit) of the geometry fields, in field order.
std::vector<int> GeometryCodes(gdo::GFields& fields) {
    std::vector<int> codes;
    ForEachField(fields, [&](gdo::GField& f) {
        SHORT type = 0;
        ole::OleCheck(f.get_Type(&type));
        // Fields with a type below 32 are skipped, so only fields of type 32 or more contribute a
        // code.
        if (type < 32) return;
        LONG sub = 0;
        ole::OleCheck(f.get_SubType(&sub));
        // Only the last decimal digit of the sub-type is kept: a sub-type of 33 contributes 3.
        codes.push_back(static_cast<int>(sub % 10));
    });
    return codes;
}

// The fields of the database's table definition named Table.
ComPtr<gdo::GFields> TableDefFields(IDispatch* db, std::string_view table) {
    // The table definition is looked up by name through the early-bound GDO interfaces. A name the
    // database lacks fails in get_Item and raises.
    auto gdb = ole::QueryOrThrow<gdo::GDatabase>(db, "not a GDO database");
    ComPtr<gdo::GTableDefs> defs;
    ole::OleCheck(gdb->get_GTableDefs(defs.out()));
    ComPtr<gdo::GTableDef> def;
    ole::OleCheck(defs->get_Item(Variant::FromString(table), def.out()));
    ComPtr<gdo::GFields> fields;
    ole::OleCheck(def->get_GFields(fields.out()));
    return fields;
}

// The sub-type code of a table's first geometry field, or `otherwise`.
int FirstGeometryCode(IDispatch* db, const std::string& table, int otherwise) {
    // A table with no field of type 32 or more gives an empty list and therefore otherwise.
    // FillFeatureClassCombo passes the metadata's own code as otherwise.
    const std::vector<int> codes = GeometryCodes(*TableDefFields(db, table));
    return codes.empty() ? otherwise : codes.front();
}

void FillFeatureClassTree(IDispatch* folder, const std::string& prefix, TGeometrieTypSet typeSet,
                          TGMComboBox& combo) {
    // The walk is depth first. Sub-folders are filled before the folder's own queries, with the
    // sub-folder's name and cQTrenner appended to the prefix, so query Q in sub-folder S of
    // sub-folder R is listed as R\S\Q.
    for (const auto& sub : SubFoldersOf(folder))
        FillFeatureClassTree(sub.get(), prefix + Text(Late(sub.get(), "Name")) + cQTrenner, typeSet, combo);
    for (const auto& query : QueriesOf(folder)) {
        try {
            const std::string name = Text(Late(query.get(), "Name"));
            // When every geometry type is wanted, the query is listed without opening its output
            // recordset.
            if (typeSet == cAlleGeometrieTypen) {
                combo.AddItem(prefix + name);
                continue;
            }
            auto rs = ObjectOf<gdo::GRecordset>(Late(query.get(), "OutputRecordset"), "recordset");
            ComPtr<gdo::GFields> fields;
            ole::OleCheck(rs->get_GFields(fields.out()));
            const std::vector<int> codes = GeometryCodes(*fields);
            // A query is listed when any of its geometry fields has a code in the set. A query
            // with no such field is left out.
            if (std::any_of(codes.begin(), codes.end(),
                            [&](int code) { return IstGeometrieTyp(code, typeSet); }))
                combo.AddItem(prefix + name);
        } catch (const std::exception&) {
            // a query that cannot be examined is left out
        }
    }
}

// The input recordset of a pipe of one kind, through that kind's interface.
template <class P> ComPtr<gdo::GRecordset> InputOf(IDispatch* pipe) {
    // The pipe is queried for kind P and its input recordset is read. An object that is not a P
    // raises.
    ComPtr<gdo::GRecordset> input;
    ole::OleCheck(ole::QueryOrThrow<P>(pipe, "not a pipe")->get_InputRecordset(input.out()));
    return input;
}

using InputReader = ComPtr<gdo::GRecordset> (*)(IDispatch*);
// Pairs the extension name asked of a recordset with the function that reads that pipe kind's
// input recordset.
struct PipeKind {
    const char* name;
    InputReader input;
};

// The kinds with one input, in the order the walk tries them.
constexpr PipeKind kInputPipes[] = {
    {"CSSTransformPipe", InputOf<gmapi::CSSTransformPipe>},
    {"SpatialFilterPipe", InputOf<gmapi::SpatialFilterPipe>},
    {"AttributeFilterPipe", InputOf<gmapi::AttributeFilterPipe>},
    {"OldAttributeFilterPipe", InputOf<gmapi::OldAttributeFilterPipe>},
    {"SortPipe", InputOf<gmapi::SortPipe>},
    {"MovePipe", InputOf<gmapi::MovePipe>},
    {"SchemaProjectPipe", InputOf<gmapi::SchemaProjectPipe>},
    {"CenterPointPipe", InputOf<gmapi::CenterPointPipe>},
    {"BufferZonePipe", InputOf<gmapi::BufferZonePipe>},
    {"GraphicsTextPipe", InputOf<gmapi::GraphicsTextPipe>},
    {"CachePipe", InputOf<gmapi::CachePipe>},
    {"MergePipe", InputOf<gmapi::MergePipe>},
    {"BufferPipe", InputOf<gmapi::BufferPipe>},
    {"FunctionalAttributesPipe", InputOf<gmapi::FunctionalAttributesPipe>},
    {"SchemaProjectionPipe", InputOf<gmapi::SchemaProjectionPipe>},
    {"SpatialDifferencePipe", InputOf<gmapi::SpatialDifferencePipe>},
    {"SpatialSubsetPipe", InputOf<gmapi::SpatialSubsetPipe>},
};

// The extension of that name, or nothing (any failure counts as nothing).
ComPtr<IDispatch> QueryPipeInterface(gdo::GRecordset& rs, const char* name) {
    ComPtr<IDispatch> ext;
    if (FAILED(rs.raw_GetExtension(ole::Bstr(name).get(), ext.out()))) return {};
    return ext;
}

} // namespace

// Exposes the by-reference name list to other files, for service methods such as GetTables or
// GetFields.
std::vector<std::string> MetadataServiceNames(IDispatch* service, const char* method) {
    return NamesBack(service, method);
}

// A linear search for an exact match over all items. The first of any duplicates wins, and -1
// means absent.
int TGMComboBox::IndexOf(const std::string& item) const {
    for (std::size_t i = 0; i < ItemCount(); ++i)
        if (Item(i) == item) return static_cast<int>(i);
    return -1;
}

// Only these three exact type texts count. QZGDO.OracleMDSYS, which SplitConnectInfo parses, is
// not among them.
bool IsQZGDOConnection(std::string_view typeText) {
    return typeText == "QZGDO.OracleR" || typeText == "QZGDO.OracleO" || typeText == "QZGDO.SQLServer";
}

// The connection is reset first, so a false result leaves it empty. Names compare exactly and the
// first match wins. Without an application or document, Document raises instead of this returning
// false.
bool OpenConnectionByName(gmapi::DGMApplication* app, std::string_view name,
                          ComPtr<gmapi::DGMConnection>& connection) {
    connection.Reset();
    for (auto& c : Connections(*Document(app))) {
        if (NameOf(*c) == name) {
            connection = c;
            return true;
        }
    }
    return false;
}

bool HasOpenQZGDOConnection(gmapi::DGMApplication* app) {
    try {
        ComPtr<IDispatch> document;
        // The document is checked with a plain call first, so a missing one gives false rather
        // than Document's error.
        if (!app || FAILED(app->get_Document(document.out())) || !document) return false;
        // Any exception while listing connections or reading one of them also gives false, so
        // false does not prove that no such connection exists.
        for (auto& c : Connections(*Document(app)))
            if (IsOpenDataServerConnection(*c)) return true;
    } catch (const std::exception&) {
    }
    return false;
}

// Gives one of three answers. Aenderungen means some open QZGDO database reports Uncommited.
// NichtErmittelbar means none does, but one could not be asked or the document could not be read.
// KeineAenderungen is returned otherwise, including when there is no document.
TUncommitedAntwort AnyConnectionUncommited(gmapi::DGMApplication* app) {
    std::vector<ComPtr<gmapi::DGMConnection>> connections;
    try {
        ComPtr<IDispatch> document;
        if (!app) return TUncommitedAntwort::NichtErmittelbar;
        ole::OleCheck(app->get_Document(document.out()));
        if (!document) return TUncommitedAntwort::KeineAenderungen;
        // The listing runs inside the first try, so a failure there is reported as
        // NichtErmittelbar instead of raising.
        connections = Connections(*Document(app));
    } catch (const std::exception&) {
        return TUncommitedAntwort::NichtErmittelbar;
    }
    bool changes = false, unknown = false;
    for (auto& c : connections) {
        try {
            if (!IsOpenDataServerConnection(*c)) continue;
            // Uncommited is read late-bound from the database under that spelling and converted
            // with Truth.
            if (Truth(ole::GetProperty(DatabaseOf(*c).get(), "Uncommited"))) changes = true;
        } catch (const std::exception&) {
            unknown = true; // the others are still asked
        }
    }
    if (changes) return TUncommitedAntwort::Aenderungen;
    return unknown ? TUncommitedAntwort::NichtErmittelbar : TUncommitedAntwort::KeineAenderungen;
}

// Each open QZGDO connection is refreshed before the document. The first failing call raises, and
// later connections and the document are then not refreshed.
void RefreshQZGDOConnections(gmapi::DGMApplication* app) {
    ComPtr<gmapi::DGMDocument> document = Document(app);
    for (auto& c : Connections(*document))
        if (IsOpenDataServerConnection(*c)) ole::OleCheck(c->raw_Refresh(VARIANT_FALSE));
    ole::OleCheck(document->raw_Refresh());
}

// Failures are returned as text, one entry per failed step, instead of being raised. An empty list
// means every step succeeded.
std::vector<std::string> ReconnectConnections(gmapi::DGMApplication* app) {
    std::vector<std::string> failures;
    std::vector<ComPtr<gmapi::DGMConnection>> open;
    ComPtr<gmapi::DGMDocument> document;
    try {
        document = Document(app);
        // All open connections are collected before any is disconnected, so each reconnect works
        // on a fixed list.
        for (auto& c : Connections(*document))
            if (IsOpenDataServerConnection(*c)) open.push_back(c);
    } catch (const std::exception& e) {
        failures.push_back(e.what());
    }
    for (auto& c : open) {
        std::string name;
        try {
            name = NameOf(*c);
            ole::Bstr description;
            ole::OleCheck(c->get_Description(description.out()));
            // While a connection reconnects, the status text shows its description.
            ole::OleCheck(app->raw_SetStatusText(
                ole::Bstr("lade Metadaten für " + description.utf8() + "...").get(), 1));
            // Disconnect, Connect and ReloadMetadata run in this order. A failure stops the
            // remaining steps for that connection and is recorded with its name, which is empty
            // when even the name could not be read.
            ole::OleCheck(c->raw_Disconnect());
            ole::OleCheck(c->raw_Connect());
            ole::OleCheck(c->raw_ReloadMetadata());
        } catch (const std::exception& e) {
            failures.push_back(name + ": " + e.what());
        }
    }
    if (app) app->raw_SetStatusText(ole::Bstr("").get(), 1); // cleared also after a failure
    try {
        // The reload command and the document refresh run once after all connections, even when
        // some of them failed.
        if (app) ole::OleCheck(app->raw_RunCommand(gmapi::kReloadedConnectionsCommand));
        if (document) ole::OleCheck(document->raw_Refresh());
    } catch (const std::exception& e) {
        failures.push_back(e.what());
    }
    return failures;
}

// Each connection type is mapped to its parser, and only the parts that type has are kept. SQL
// Server fills all five parts. Oracle object and MDSYS leave database empty. Oracle relational
// also leaves schema empty. An unknown type returns info as default-constructed.
TConnectInfo SplitConnectInfo(std::string_view connectionType, std::string_view text) {
    TConnectInfo info;
    if (connectionType == "QZGDO.SQLServer") {
        SQLServerConnect c = ParseSQLServerConnect(text);
        info = {std::move(c.user), std::move(c.password), std::move(c.server), std::move(c.schema),
                std::move(c.database)};
    } else if (connectionType == "QZGDO.OracleO" || connectionType == "QZGDO.OracleMDSYS") {
        OracleConnect c = ParseOracleObjectConnect(text);
        info = {std::move(c.user), std::move(c.password), std::move(c.host), std::move(c.schema), {}};
    } else if (connectionType == "QZGDO.OracleR") {
        OracleConnect c = ParseOracleRelationalConnect(text);
        info = {std::move(c.user), std::move(c.password), std::move(c.host), {}, {}};
    }
    return info;
}

void SetConnectionCredentials(std::string_view connectionType, std::string_view text, IDispatch* target) {
    // User name, password and host must be accepted by the target, otherwise the call raises.
    // Schema and database are set only where the target takes them.
    const TConnectInfo info = SplitConnectInfo(connectionType, text);
    ole::PutProperty(target, "UserName", Variant::FromString(info.user));
    ole::PutProperty(target, "Password", Variant::FromString(info.password));
    ole::PutProperty(target, "Host", Variant::FromString(info.host));
    // Older components have neither of the last two.
    for (auto [name, value] : {std::pair{"Schema", &info.schema}, std::pair{"Database", &info.database}}) {
        try {
            ole::PutProperty(target, name, Variant::FromString(*value));
        } catch (const std::exception&) {
        }
    }
}

// Takes everything up to and including the first dot of the alias table's name. An alias
// OWNER.GALIASTABLE gives "OWNER.", and an alias without a dot gives an empty prefix.
std::string GetSchemaPrefix(gmapi::DGMConnection* connection) {
    auto db = ole::QueryOrThrow<gdo::GDatabase>(DatabaseOf(*connection).get(), "not a GDO database");
    ole::Bstr alias;
    ole::OleCheck(db->get_GAliasTable(alias.out()));
    const std::string a = alias.utf8();
    const std::size_t dot = a.find('.');
    return dot == std::string::npos ? std::string() : a.substr(0, dot + 1);
}

// Calls the database's own method by name. A data server without that method raises through the
// late-bound call.
std::string CallGetOrvadaKennung(gmapi::DGMConnection* connection, std::string_view tableName) {
    return Text(ole::CallMethod(DatabaseOf(*connection).get(), "GetOrvada_Kennung",
                                {Variant::FromString(tableName)}));
}

// The last step of the key-field chain. It opens late-bound with snapshot type and options, using
// the Key and Table column names. Any failure gives an empty key instead of raising.
std::string GetKeyFieldByIndexID(gmapi::DGMConnection* connection, std::string_view featureName) {
    try {
        ComPtr<IDispatch> db = DatabaseOf(*connection);
        ComPtr<gdo::GRecordset> ids =
            OpenLateBound(db.get(), "Select IndexID from AttributeProperties where Key = '-1'", true);
        // The feature name is quoted through SqlTextLiteral, while the IndexID text from IndexIdOf
        // goes in bare.
        return KeyFieldPerIndexId(*ids, [&](const std::string& indexId) {
            return OpenLateBound(db.get(),
                                 "Select Field from FieldLookup where Table = " +
                                     SqlTextLiteral(featureName) + " and IndexID = " + indexId,
                                 true);
        });
    } catch (const std::exception&) {
        return {};
    }
}

// The third step. It runs the same per-IndexID walk, but opens through the early-bound GDatabase
// with all optional arguments missing and uses the IsKeyField, FeatureName and FieldName columns.
// Any failure falls back to GetKeyFieldByIndexID.
std::string GetKeyFieldFromFieldLookup(gmapi::DGMConnection* connection, std::string_view featureName) {
    try {
        auto db = ole::QueryOrThrow<gdo::GDatabase>(DatabaseOf(*connection).get(), "not a GDO database");
        auto open = [&](const std::string& sql) {
            const Variant missing = Variant::Missing();
            ComPtr<gdo::GRecordset> rs;
            ole::OleCheck(db->raw_OpenRecordset(ole::Bstr(sql).get(), missing, missing, missing, missing,
                                                missing, rs.out()));
            // A call that succeeds without returning a recordset raises, so the fallback runs.
            if (!rs) throw Exception("no recordset");
            return rs;
        };
        ComPtr<gdo::GRecordset> ids = open("Select IndexID from AttributeProperties where IsKeyField = '-1'");
        return KeyFieldPerIndexId(*ids, [&](const std::string& indexId) {
            return open("Select FieldName from FieldLookup where FeatureName = " +
                        SqlTextLiteral(featureName) + " and IndexID = " + indexId);
        });
    } catch (const std::exception&) {
        return GetKeyFieldByIndexID(connection, featureName);
    }
}

// The second step. One statement joins the two metadata tables, each prefixed with
// GetSchemaPrefix, and is opened without type or options. An empty result is returned as it is.
// Only an exception, such as a missing alias or an unknown table, falls back to
// GetKeyFieldFromFieldLookup.
std::string GetKeyFieldJoined(gmapi::DGMConnection* connection, std::string_view featureName) {
    try {
        const std::string p = GetSchemaPrefix(connection);
        ComPtr<gdo::GRecordset> rs =
            OpenLateBound(DatabaseOf(*connection).get(),
                          "Select FieldName from " + p + "FieldLookup," + p + "AttributeProperties where " +
                              "IsKeyField = '-1' and FeatureName = " + SqlTextLiteral(featureName) + " and " +
                              "AttributeProperties.IndexID = FieldLookup.IndexID",
                          false);
        std::string key;
        if (!IsEmpty(*rs)) {
            ole::OleCheck(rs->raw_MoveFirst());
            key = Text(Field0(*rs));
        }
        Close(*rs);
        return key;
    } catch (const std::exception&) {
        return GetKeyFieldFromFieldLookup(connection, featureName);
    }
}

// The entry to the chain. Only an exception moves down to the next step; any answer a step
// returns, even an empty one, ends the chain.
std::string GetFeatureKeyField(gmapi::DGMConnection* connection, std::string_view featureName) {
    try {
        return Text(ole::CallMethod(DatabaseOf(*connection).get(), "GetPrimKeyFieldName",
                                    {Variant::FromString(featureName)}));
    } catch (const std::exception&) {
        return GetKeyFieldJoined(connection, featureName); // other data servers do not have it
    }
}

// Fields are addressed by 0-based index. An index out of range fails in get_Item and raises.
ComPtr<gdo::GField> FieldAt(gdo::GRecordset& recordset, LONG index) {
    ComPtr<gdo::GFields> fields;
    ole::OleCheck(recordset.get_GFields(fields.out()));
    ComPtr<gdo::GField> field;
    ole::OleCheck(fields->get_Item(Variant::FromI4(index), field.out()));
    return field;
}

Variant FieldValueAt(gdo::GRecordset& recordset, LONG index) {
    Variant v;
    ole::OleCheck(FieldAt(recordset, index)->get_Value(&v));
    return v;
}

// Returns the 0-based position of the first field whose name matches exactly, or -1. Fields after
// the match are not fetched.
int GetFieldIndexByName(gdo::GRecordset* recordset, std::string_view fieldName) {
    ComPtr<gdo::GFields> fields;
    ole::OleCheck(recordset->get_GFields(fields.out()));
    return static_cast<int>(FindField(*fields, [&](gdo::GField& f) {
        ole::Bstr name;
        ole::OleCheck(f.get_Name(name.out()));
        return name.utf8() == fieldName;
    }));
}

// With fieldName empty, the first field of type 32 or more is taken and its name written back.
// With a name given, only that field among those fields qualifies. The result is the last digit of
// its sub-type (sub-type 32 gives 2), or 9 with fieldName unchanged when no field qualifies.
int GetGeometryFieldInfo(gdo::GRecordset* recordset, std::string& fieldName) {
    ComPtr<gdo::GFields> fields;
    ole::OleCheck(recordset->get_GFields(fields.out()));
    int code = 9;
    FindField(*fields, [&](gdo::GField& f) {
        SHORT type = 0;
        ole::OleCheck(f.get_Type(&type));
        if (type < 32) return false;
        ole::Bstr name;
        ole::OleCheck(f.get_Name(name.out()));
        if (!fieldName.empty() && name.utf8() != fieldName) return false;
        LONG sub = 0;
        ole::OleCheck(f.get_SubType(&sub));
        if (fieldName.empty()) fieldName = name.utf8();
        code = static_cast<int>(sub % 10);
        return true;
    });
    return code;
}

// Two recordsets match when their field counts are equal and, position by position, the name and
// the source database, table and field texts are equal. Field order therefore matters.
bool SameFieldStructure(gdo::GRecordset* recordset1, gdo::GRecordset* recordset2) {
    ComPtr<gdo::GFields> a, b;
    ole::OleCheck(recordset1->get_GFields(a.out()));
    ole::OleCheck(recordset2->get_GFields(b.out()));
    LONG na = 0, nb = 0;
    ole::OleCheck(a->get_Count(&na));
    ole::OleCheck(b->get_Count(&nb));
    // A different count ends the comparison before any field is fetched.
    if (na != nb) return false;
    using Getter = HRESULT (gdo::GField::*)(BSTR*);
    const Getter getters[] = {&gdo::GField::get_Name, &gdo::GField::get_SourceDatabase,
                              &gdo::GField::get_SourceTable, &gdo::GField::get_SourceField};
    for (LONG i = 0; i < na; ++i) {
        ComPtr<gdo::GField> fa, fb;
        ole::OleCheck(a->get_Item(Variant::FromI4(i), fa.out()));
        ole::OleCheck(b->get_Item(Variant::FromI4(i), fb.out()));
        for (Getter get : getters) {
            ole::Bstr ta, tb;
            ole::OleCheck((fa.get()->*get)(ta.out()));
            ole::OleCheck((fb.get()->*get)(tb.out()));
            if (ta.utf8() != tb.utf8()) return false;
        }
    }
    return true;
}

// Looks only inside the top-level folder named cQueries, resolving paths within it through
// Resolve. The query is reset first, so false leaves it empty.
bool FindQueryByName(gmapi::DGMApplication* app, std::string_view queryName,
                     ComPtr<gmapi::_DGMQuery>& query) {
    query.Reset();
    ComPtr<IDispatch> folder = FirstFolderNamed(app, cQueries);
    if (!folder) return false;
    ComPtr<IDispatch> found = Resolve(folder.get(), queryName);
    if (!found) return false;
    query = ole::QueryOrThrow<gmapi::_DGMQuery>(found.get(), "not a query");
    return true;
}

// Without a top-level folder of that name, nothing happens.
void AddQueryToFolder(gmapi::_DGMQuery* query, gmapi::DGMApplication* app, std::string_view folderName) {
    ComPtr<IDispatch> folder = FirstFolderNamed(app, folderName);
    if (!folder) return;
    try {
        ole::CallMethod(Late(folder.get(), "Queries").pdispVal, "Append", {Variant::FromDispatch(query)});
    } catch (const std::exception&) {
        // a name the folder holds already: the query is not filed
    }
}

// A folder that does not exist counts as unique. Only the folder's direct queries are compared,
// not those in its sub-folders.
bool IsQueryNameUnique(gmapi::DGMApplication* app, std::string_view queryName, std::string_view folderName) {
    ComPtr<IDispatch> folder = FirstFolderNamed(app, folderName);
    if (!folder) return true;
    for (const auto& q : QueriesOf(folder.get()))
        if (Text(Late(q.get(), "Name")) == queryName) return false;
    return true;
}

// Text that the SQL lexer takes for a statement becomes SELECT * FROM the text run through
// QuoteIdentifier. Any other name passes unchanged.
std::string PipeTable(std::string_view featureName) {
    if (!dac::IsSqlStatement(featureName)) return std::string(featureName);
    return "SELECT * FROM " + dac::QuoteIdentifier(featureName);
}

void OpenFeatureClassPipe(gmapi::DGMApplication* app, std::string_view connectionName,
                          std::string_view featureName, std::string_view filter, bool setCoordSystem,
                          std::string& geometryField, ComPtr<gdo::GRecordset>& recordset) {
    // The recordset is reset first and stays empty when no connection has that name.
    recordset.Reset();
    ComPtr<gmapi::DGMConnection> connection;
    if (!OpenConnectionByName(app, connectionName, connection)) return;

    ComPtr<IDispatch> made;
    ole::OleCheck(connection->raw_CreateOriginatingPipe(made.out()));
    auto pipe = ole::QueryOrThrow<gmapi::OriginatingPipe>(made.get(), "not a originating pipe");
    // The pipe's table gets PipeTable's text, while the metadata and table-definition lookups
    // below use the raw feature name.
    ole::OleCheck(pipe->put_Table(ole::Bstr(PipeTable(featureName)).get()));
    if (!filter.empty()) ole::OleCheck(pipe->put_Filter(ole::Bstr(filter).get()));

    // When the caller passes no geometry field, the metadata service's primary geometry field name
    // is tried first. After that, the table definition's first field of type 32 or more is tried.
    if (geometryField.empty()) {
        auto service = ole::QueryOrThrow<gmapi::DGMMetadataService>(
            CreateService(app, "GMService.MetadataService").get(), "not a metadata service");
        auto table = CreateService(app, "GMService.TableProperty");
        CreateService(app, "GMService.FieldProperty");
        ole::OleCheck(service->putref_Connection(connection.get()));
        ole::OleCheck(service->put_TableName(ole::Bstr(featureName).get()));
        ole::OleCheck(service->raw_GetTableMetadata(table.get()));
        ole::Bstr primary;
        ole::OleCheck(ole::QueryOrThrow<gmapi::DGMTableProperty>(table.get(), "not a table property")
                          ->get_PrimaryGeometryFieldName(primary.out()));
        geometryField = primary.utf8();
    }
    if (geometryField.empty()) {
        // The search stops at the first field of type 32 or more whose name is not empty.
        FindField(*TableDefFields(DatabaseOf(*connection).get(), featureName), [&](gdo::GField& f) {
            SHORT type = 0;
            ole::OleCheck(f.get_Type(&type));
            if (type < 32) return false;
            ole::Bstr name;
            ole::OleCheck(f.get_Name(name.out()));
            geometryField = name.utf8();
            return !geometryField.empty();
        });
    }
    if (!geometryField.empty()) ole::OleCheck(pipe->put_GeometryFieldName(ole::Bstr(geometryField).get()));

    // The output coordinate system is set only when asked for, when a geometry field is known, and
    // when the connection has a coordinate-system manager. The manager's system is turned into a
    // reference by the geometry storage service, and its CSS type is copied as well.
    if (setCoordSystem && !geometryField.empty()) {
        ComPtr<IDispatch> held;
        ole::OleCheck(connection->get_CoordSystemsMgr(held.out()));
        if (held) {
            auto manager =
                ole::QueryOrThrow<gmapi::DGMCoordSystemsMgr>(held.get(), "not a coordinate-system manager");
            auto storage = ole::QueryOrThrow<gmapi::DGMGeometryStorageService>(
                CreateService(app, "GeoMedia.GeometryStorageService").get(),
                "not a geometry storage service");
            ComPtr<IDispatch> system;
            ole::OleCheck(manager->get_CoordSystem(system.out()));
            Variant reference;
            ole::OleCheck(storage->raw_CoordSystemReference(system.get(), &reference));
            SHORT kind = 0;
            ole::OleCheck(manager->get_CSSType(&kind));
            ole::OleCheck(pipe->put_OutputCSSType(kind));
            ole::OleCheck(pipe->put_OutputCSS(reference));
        }
    }

    ole::OleCheck(pipe->get_OutputRecordset(recordset.out()));
    ComPtr<IDispatch> name;
    // The output recordset is named through its Name extension as connection, tab, feature name,
    // for example "Conn1", a tab, then "Parcels".
    ole::OleCheck(recordset->raw_GetExtension(ole::Bstr("Name").get(), name.out()));
    ole::PutProperty(name.get(), "Name",
                     Variant::FromString(std::string(connectionName) + "\t" + std::string(featureName)));
}

// Searches the map view's legend entries, 1 to Count, for a record, unique-value or range entry
// that is visible, has status 1, is locatable, and whose recordset has the pipe output's field
// structure. The first such entry wins. With no map view or no match, the recordset stays empty.
void FindLegendRecordset(IDispatch* pipe, IDispatch* mapView, ComPtr<gdo::GRecordset>& recordset) {
    recordset.Reset();
    if (!mapView) return;
    auto output = ObjectOf<gdo::GRecordset>(ole::GetProperty(pipe, "OutputRecordset"), "recordset");
    auto view = ole::QueryOrThrow<gmapi::_DMapview>(mapView, "not a map view");
    ComPtr<IDispatch> legendObject;
    ole::OleCheck(view->get_Legend(legendObject.out()));
    auto legend = ole::QueryOrThrow<gmapi::DGMLegend>(legendObject.get(), "not a legend");
    ComPtr<IDispatch> entries;
    ole::OleCheck(legend->get_LegendEntries(entries.out()));
    const LONG n = ole::GetProperty(entries.get(), "Count").lVal;
    for (LONG i = 1; i <= n; ++i) {
        Variant entry = ole::GetProperty(entries.get(), "Item", {Variant::FromI4(i)});
        const std::string type = Text(Late(entry.pdispVal, "Type"));
        if (type != "RecordLegendEntry" && type != "UniqueValueLegendEntry" && type != "RangeLegendEntry")
            continue;
        if (!Truth(Late(entry.pdispVal, "Visible")) || Late(entry.pdispVal, "Status").lVal != 1 ||
            !Truth(Late(entry.pdispVal, "Locatable")))
            continue;
        auto rs = ObjectOf<gdo::GRecordset>(Late(entry.pdispVal, "RecordSet"), "recordset");
        if (SameFieldStructure(rs.get(), output.get())) {
            recordset = rs;
            return;
        }
    }
}

// Follows a recordset back through pipe inputs until one carries the OriginatingPipe extension,
// which is returned. The pipe stays empty when a recordset matches no known kind, when a union has
// no matching legend entry, or when a recordset repeats.
void WalkPipeChain(gdo::GRecordset* recordset, IDispatch* mapView, ComPtr<gmapi::OriginatingPipe>& pipe) {
    pipe.Reset();
    ComPtr<gdo::GRecordset> current(recordset);
    std::set<IUnknown*> seen; // a chain that comes back to a recordset would never end
    while (current) {
        // Identity is compared through IUnknown, because COM gives one object the same IUnknown
        // pointer whichever interface it was reached by.
        ComPtr<IUnknown> identity = current.As<IUnknown>();
        if (!seen.insert(identity.get()).second) return;
        if (ComPtr<IDispatch> origin = QueryPipeInterface(*current, "OriginatingPipe")) {
            pipe = ole::QueryOrThrow<gmapi::OriginatingPipe>(origin.get(), "not a originating pipe");
            return;
        }
        ComPtr<gdo::GRecordset> next;
        bool found = false;
        // Single-input kinds are tried in table order, and the first extension found decides.
        // Union and equijoin are tried only after none of them matches.
        for (const PipeKind& kind : kInputPipes) {
            if (ComPtr<IDispatch> p = QueryPipeInterface(*current, kind.name)) {
                next = kind.input(p.get());
                found = true;
                break;
            }
        }
        if (!found) {
            if (ComPtr<IDispatch> unionPipe = QueryPipeInterface(*current, "UnionPipe")) {
                FindLegendRecordset(unionPipe.get(), mapView, next);
                found = static_cast<bool>(next); // without a legend entry the union counts as absent
            }
        }
        if (!found) {
            if (ComPtr<IDispatch> join = QueryPipeInterface(*current, "EquijoinPipe")) {
                // An equijoin is followed through its left recordset only.
                next = ObjectOf<gdo::GRecordset>(Late(join.get(), "LeftRecordSet"), "recordset");
                found = true;
            }
        }
        if (!found) return;
        current = next;
    }
}

// Lists connections with exactly the open status in document order, optionally only QZGDO ones and
// only read-write ones. The cQueries entry is added last when asked for. The first item is then
// selected, or the text cleared when there is none.
void FillConnectionCombo(gmapi::DGMApplication* app, bool addQueries, bool onlyDataServer, bool onlyWritable,
                         TGMComboBox& combo) {
    combo.ClearItems();
    combo.SetText("");
    for (auto& c : Connections(*Document(app))) {
        if (onlyDataServer && !IsQZGDOConnection(TypeOf(*c))) continue;
        if (StatusOf(*c) != gmapi::kConnectionOpen) continue;
        if (onlyWritable) {
            LONG mode = 0;
            ole::OleCheck(c->get_Mode(&mode));
            if (mode != gmapi::kConnectionReadWrite) continue;
        }
        combo.AddItem(NameOf(*c));
    }
    if (addQueries) combo.AddItem(cQueries);
    combo.SetText(combo.ItemCount() > 0 ? combo.Item(0) : std::string());
}

void FillFeatureClassCombo(gmapi::DGMApplication* app, TGeometrieTypSet typeSet, TGMComboBox& connectionCombo,
                           TGMComboBox& featureCombo, const TExceptionBox& exceptionBox) {
    featureCombo.ClearItems();
    featureCombo.SetText("");
    // index is the selected entry's position. queries is the position of the cQueries entry, or
    // the item count when there is none, so index below queries means a connection. With items
    // Conn1, Conn2, cQueries and Conn2 selected, index is 1 and queries is 2.
    int index = connectionCombo.IndexOf(connectionCombo.Text());
    const int queries = connectionCombo.IndexOf(cQueries) < 0 ? static_cast<int>(connectionCombo.ItemCount())
                                                              : connectionCombo.IndexOf(cQueries);
    // Text that matches no item is cleared.
    if (index < 0) connectionCombo.SetText("");
    ComPtr<gmapi::DGMConnection> connection;
    // A listed connection that is no longer in the document also clears the selection and the
    // index.
    if (index >= 0 && index < queries && !OpenConnectionByName(app, connectionCombo.Text(), connection)) {
        index = -1;
        connectionCombo.SetText("");
    }
    if (index >= 0 && index < queries) {
        ComPtr<IDispatch> service = CreateService(app, "GMService.MetadataService");
        ComPtr<IDispatch> table = CreateService(app, "GMService.TableProperty");
        CreateService(app, "GMService.FieldProperty");
        ole::PutProperty(service.get(), "Connection", Variant::FromDispatch(connection.get()));
        // Each table's code is the last digit of the metadata geometry type, or 9 for -1. Codes 3
        // and 0 are refined from the table definition's first field of type 32 or more, keeping
        // the metadata code when there is none.
        for (const std::string& name : NamesBack(service.get(), "GetTables")) {
            int code = -1;
            try {
                ole::PutProperty(service.get(), "TableName", Variant::FromString(name));
                ole::CallMethod(service.get(), "GetTableMetadata", {Variant::FromDispatch(table.get())});
                const LONG type = Late(table.get(), "GeometryType").lVal;
                code = type == -1 ? 9 : static_cast<int>(type % 10);
                if (code == 3 || code == 0)
                    code = FirstGeometryCode(DatabaseOf(*connection).get(), name, code);
            } catch (const std::exception& e) {
                if (exceptionBox) exceptionBox(e);
                code = -1;
            }
            if (IstGeometrieTyp(code, typeSet)) featureCombo.AddItem(name);
        }
        featureCombo.SetEnabled(true);
    }
    // The query branch is taken only when cQueries is actually an item. Without it, queries equals
    // the item count and no index reaches it.
    if (index >= 0 && index == queries && index < static_cast<int>(connectionCombo.ItemCount()))
        for (const auto& folder : TopFolders(app))
            if (Text(Late(folder.get(), "Name")) == cQueries)
                FillFeatureClassTree(folder.get(), "", typeSet, featureCombo);
    // The first listed feature becomes the text. An empty list leaves the text cleared.
    if (featureCombo.ItemCount() > 0) featureCombo.SetText(featureCombo.Item(0));
}

void FillFieldCombo(gmapi::DGMApplication* app, TGMComboBox& connectionCombo, TGMComboBox& featureCombo,
                    bool includeGeometry, TGMComboBox& fieldCombo) {
    fieldCombo.SetText("");
    fieldCombo.ClearItems();
    int index = connectionCombo.IndexOf(connectionCombo.Text());
    const int queries = connectionCombo.IndexOf(cQueries) < 0 ? static_cast<int>(connectionCombo.ItemCount())
                                                              : connectionCombo.IndexOf(cQueries);
    ComPtr<gmapi::DGMConnection> connection;
    // Any index below queries, including -1 for text that matches no item, looks the text up as a
    // connection. When none is found, the connection text is cleared and the index set to -1.
    if (index < queries && !OpenConnectionByName(app, connectionCombo.Text(), connection)) {
        connectionCombo.SetText("");
        index = -1;
    }
    // The feature text is kept only while a connection is chosen and the text is an item of the
    // feature combo.
    if (connectionCombo.Text().empty()) featureCombo.SetText("");
    if (featureCombo.IndexOf(featureCombo.Text()) < 0) featureCombo.SetText("");
    const std::string feature = featureCombo.Text();
    // For a connection, fields come from the metadata service. Fields of type 32 or more are
    // listed only when geometry is included, and only fields marked Displayable are listed.
    if (!feature.empty() && index < queries && connection) {
        ComPtr<IDispatch> service = CreateService(app, "GMService.MetadataService");
        ComPtr<IDispatch> table = CreateService(app, "GMService.TableProperty");
        ComPtr<IDispatch> field = CreateService(app, "GMService.FieldProperty");
        ole::PutProperty(service.get(), "Connection", Variant::FromDispatch(connection.get()));
        ole::PutProperty(service.get(), "TableName", Variant::FromString(feature));
        ole::CallMethod(service.get(), "GetTableMetadata", {Variant::FromDispatch(table.get())});
        for (const std::string& name : NamesBack(service.get(), "GetFields")) {
            ole::PutProperty(field.get(), "Name", Variant::FromString(name));
            ole::CallMethod(service.get(), "GetFieldMetadata", {Variant::FromDispatch(field.get())});
            const bool fits = Late(field.get(), "FieldType").lVal < 32 || includeGeometry;
            if (fits && Truth(Late(field.get(), "Displayable"))) fieldCombo.AddItem(name);
        }
    }
    // For a query, the fields of its output recordset are listed by name, filtered only by type
    // and without the Displayable check.
    if (!feature.empty() && index == queries) {
        ComPtr<gmapi::_DGMQuery> query;
        if (FindQueryByName(app, feature, query)) {
            ComPtr<IDispatch> output;
            ole::OleCheck(query->get_OutputRecordset(output.out()));
            auto rs = ole::QueryOrThrow<gdo::GRecordset>(output.get(), "not a recordset");
            ComPtr<gdo::GFields> fields;
            ole::OleCheck(rs->get_GFields(fields.out()));
            ForEachField(*fields, [&](gdo::GField& f) {
                SHORT type = 0;
                ole::OleCheck(f.get_Type(&type));
                if (includeGeometry || type < 32) fieldCombo.AddItem(Text(Late(&f, "Name")));
            });
        }
    }
    // The field combo is enabled only when a feature remains chosen after the checks above.
    fieldCombo.SetEnabled(!featureCombo.Text().empty());
}

// The topology library's own routines.

namespace {

// A table name read from the metadata, accepted only as a plain (optionally schema-qualified)
// identifier so that it cannot carry statement text.
bool IstEinfacherTabellenname(std::string_view name) {
    // An empty name is refused.
    if (name.empty()) return false;
    for (const char ch : name) {
        const auto u = static_cast<unsigned char>(ch);
        // Letters, digits, underscore, dot, dollar sign, square brackets and any byte of 0x80 or
        // above are allowed; the last lets UTF-8 encoded letters pass. A space, quote or semicolon
        // refuses the name.
        if (!(std::isalnum(u) || ch == '_' || ch == '.' || ch == '$' || ch == '[' || ch == ']' || u >= 0x80))
            return false;
    }
    return true;
}

// A database without the ExtendedPropertySet extension, or one whose extension lacks that
// interface, gives an empty pointer rather than an error.
ComPtr<gdo::ExtendedPropertySet> PropertySetOf(IDispatch* database) {
    auto db = ole::QueryOrThrow<gdo::GDatabase>(database, "not a GDO database");
    ComPtr<IDispatch> extension;
    if (FAILED(db->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), extension.out())) || !extension)
        return {};
    ComPtr<gdo::ExtendedPropertySet> set;
    if (FAILED(extension->QueryInterface(ole::IidOf<gdo::ExtendedPropertySet>(), set.outVoid()))) return {};
    return set;
}

// The field `feld` of the first record of a snapshot (the first field when the recordset has
// none of that name, or none is named), or nothing when it has no record. A data server's
// in-memory metadata table answers with all of its columns whatever the statement selects.
std::optional<Variant> ErsterWert(IDispatch* db, const std::string& sql, const char* feld = nullptr) {
    // Opened with the snapshot type but without the key-lookup options.
    Variant rsv =
        ole::CallMethod(db, "OpenRecordSet", {Variant::FromString(sql), Variant::FromI4(kSnapshot)});
    ComPtr<gdo::GRecordset> rs = ObjectOf<gdo::GRecordset>(rsv, "recordset");
    if (IsEmpty(*rs)) return std::nullopt;
    ole::OleCheck(rs->raw_MoveFirst());
    ComPtr<gdo::GFields> fields;
    ole::OleCheck(rs->get_GFields(fields.out()));
    ComPtr<gdo::GField> field;
    if (!feld || FAILED(fields->get_Item(Variant::FromString(feld), field.out())) || !field)
        field = FieldAt(*rs, 0);
    Variant v;
    ole::OleCheck(field->get_Value(&v));
    Close(*rs);
    return v;
}

} // namespace

void SetDisableModificationLogging(gmapi::DGMApplication* app, std::string_view connectionName, bool value) {
    // The query-folder entry of the connection combo has no database, so nothing is done for it.
    if (connectionName == cQueries) return;
    ComPtr<gmapi::DGMConnection> connection;
    if (!OpenConnectionByName(app, connectionName, connection) || !connection) return;
    ComPtr<IDispatch> database;
    // Without a database or an extended property set, the call quietly does nothing. A failure of
    // the set call itself raises.
    if (FAILED(connection->get_Database(database.out())) || !database) return;
    ComPtr<gdo::ExtendedPropertySet> set = PropertySetOf(database.get());
    if (!set) return;
    LONG status = 0;
    ole::OleCheck(set->raw_SetPropertyValue(ole::Bstr("DisableModificationLogging").get(),
                                            Variant::FromBool(value), &status));
}

// Concatenates the descriptions of the database's GErrors, indexed from 0, with nothing between
// them. The text is cleared first, so no errors gives empty text.
void GetConnectionErrors(gmapi::DGMConnection* connection, std::string& text) {
    text.clear();
    auto errors = ObjectOf<gdo::GErrors>(Late(DatabaseOf(*connection).get(), "GErrors"), "error collection");
    LONG n = 0;
    ole::OleCheck(errors->get_Count(&n));
    for (LONG i = 0; i < n; ++i) {
        ComPtr<gdo::GError> error;
        ole::OleCheck(errors->get_Item(Variant::FromI4(i), error.out()));
        ole::Bstr description;
        ole::OleCheck(error->get_Description(description.out()));
        text += description.utf8();
    }
}

// Returns false with the text filled when the extended property DefaultCoordinateSystem has a
// value. Otherwise it reads the first value of the coordinate-system table that the alias table
// names, and returns true once that table has a record. False with empty text means neither source
// gave a value.
bool GetDefaultCoordSystem(gmapi::DGMConnection* connection, std::string& coordSystem) {
    coordSystem.clear();
    ComPtr<IDispatch> database = DatabaseOf(*connection);
    try {
        if (ComPtr<gdo::ExtendedPropertySet> set = PropertySetOf(database.get())) {
            Variant v;
            ole::OleCheck(set->raw_GetPropertyValue(ole::Bstr("DefaultCoordinateSystem").get(), &v));
            coordSystem = Text(v);
        }
    } catch (const std::exception&) {
        coordSystem.clear();
    }
    if (!coordSystem.empty()) return false;

    auto db = ole::QueryOrThrow<gdo::GDatabase>(database.get(), "not a GDO database");
    ole::Bstr alias;
    ole::OleCheck(db->get_GAliasTable(alias.out()));
    // The alias table's name and the table name read from it are both checked before being spliced
    // into a statement. A name with any other character raises.
    if (!IstEinfacherTabellenname(alias.utf8())) throw Exception("Ungültiger Tabellenname: " + alias.utf8());
    // The alias-table row whose TableType is GCoordSystemTable names the coordinate-system table.
    // TableName is asked for by name because the recordset may carry all columns.
    const std::optional<Variant> table = ErsterWert(
        database.get(),
        "Select TableName From " + alias.utf8() + " where TableType = " + SqlTextLiteral("GCoordSystemTable"),
        "TableName");
    if (!table) return false;
    const std::string tableName = Text(*table);
    if (tableName.empty()) return false;
    if (!IstEinfacherTabellenname(tableName)) throw Exception("Ungültiger Tabellenname: " + tableName);
    // The first field of that table's first record is taken as the coordinate system.
    const std::optional<Variant> first = ErsterWert(database.get(), "Select * From " + tableName);
    if (!first) return false;
    coordSystem = Text(*first);
    return true;
}

bool TryWrapInCSSTransformPipe(gmapi::DGMApplication* app, std::string_view geometryFieldName,
                               gdo::GRecordset* input, ComPtr<gdo::GRecordset>& output) {
    // Output starts as the input itself and is set back to it on any failure, so after false it
    // holds the input.
    output = ComPtr<gdo::GRecordset>(input);
    try {
        if (!app || !input) return false;
        ComPtr<IDispatch> created;
        ole::OleCheck(app->raw_CreateService(ole::Bstr("GeoMedia.CSSTransformPipe").get(), created.out()));
        auto pipe = ole::QueryOrThrow<gmapi::CSSTransformPipe>(created.get(), "not a transform pipe");
        ole::OleCheck(pipe->putref_InputRecordset(input));
        ole::OleCheck(pipe->put_InputGeometryFieldName(ole::Bstr(geometryFieldName).get()));
        ComPtr<gmapi::DGMDocument> document = Document(app);
        ComPtr<IDispatch> manager;
        ole::OleCheck(document->get_CoordSystemsMgr(manager.out()));
        auto mgr =
            ole::QueryOrThrow<gmapi::DGMCoordSystemsMgr>(manager.get(), "not a coordinate-system manager");
        // The pipe is given the document's coordinate-system manager, not the connection's.
        ole::OleCheck(pipe->putref_CoordSystemsMgr(mgr.get()));
        ComPtr<gdo::GRecordset> transformed;
        ole::OleCheck(pipe->get_OutputRecordset(transformed.out()));
        // A pipe without an output reports false, with output still the input.
        if (!transformed) return false;
        output = std::move(transformed);
        return true;
    } catch (const std::exception&) {
        output = ComPtr<gdo::GRecordset>(input);
        return false;
    }
}

void WrapInCSSTransformPipe(gmapi::DGMApplication* app, std::string_view geometryFieldName,
                            gdo::GRecordset* input, ComPtr<gdo::GRecordset>& output) {
    // Whether the wrap happened is ignored; output is the transformed recordset or the input.
    TryWrapInCSSTransformPipe(app, geometryFieldName, input, output);
}

void OpenTransformedRecordset(gmapi::DGMApplication* app, std::string_view connectionName,
                              std::string_view featureClass, ComPtr<gdo::GRecordset>& recordset,
                              std::string& geometryFieldName, bool flag, std::string_view filter) {
    ComPtr<gdo::GRecordset> opened;
    // flag is passed on as setCoordSystem. When no connection has the name, opened stays empty.
    OpenFeatureClassPipe(app, connectionName, featureClass, filter, flag, geometryFieldName, opened);
    // Only a known geometry field leads to the transform. Without one, the pipe's output is handed
    // back untransformed.
    if (!geometryFieldName.empty())
        WrapInCSSTransformPipe(app, geometryFieldName, opened.get(), recordset);
    else
        recordset = std::move(opened);
}

// Doubles each single quote and wraps the text in single quotes, so O'Brien becomes 'O''Brien'.
std::string SqlTextLiteral(std::string_view value) {
    std::string s = "'";
    for (char ch : value) {
        s += ch;
        if (ch == '\'') s += '\'';
    }
    return s + "'";
}

// VT_UI8 is not among these types, which is why IndexIdOf admits it separately.
bool IsIntegerVarType(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8: return true;
    default: return false;
    }
}

bool IsNumberVarType(VARTYPE vt) {
    return IsIntegerVarType(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_CY || vt == VT_DECIMAL;
}

// Field type codes 2 to 7 inclusive count as numeric.
bool IsNumericFieldType(int fieldType) {
    return fieldType >= 2 && fieldType <= 7;
}

// Formats the value as fixed-point text with at most 18 decimals, since more decimals are capped
// at 18, and parses the text back. The result therefore carries only what the text shows, and text
// longer than 100 characters is cut before parsing.
double RundeUeberText(uint8_t decimals, double value) {
    std::string text = rtl::FloatToStrF(value, rtl::TFloatFormat::ffFixed, 19, std::min<int>(decimals, 18));
    if (text.size() > 100) text.resize(100);
    return rtl::StrToFloat(text);
}

// The parcel search's routines.

std::string FirstActiveQZGDOConnection(gmapi::DGMApplication* app) {
    // Returns the description, not the name, of the first open QZGDO connection. Any failure, or
    // no such connection, gives an empty string.
    try {
        if (!app) return {};
        ComPtr<IDispatch> document;
        ole::OleCheck(app->get_Document(document.out()));
        if (!document) return {};
        for (auto& c :
             Connections(*ole::QueryOrThrow<gmapi::DGMDocument>(document.get(), "not a document"))) {
            if (!IsOpenDataServerConnection(*c)) continue;
            ole::Bstr description;
            ole::OleCheck(c->get_Description(description.out()));
            return description.utf8();
        }
    } catch (const std::exception&) {
    }
    return {};
}

namespace {
// Gives the part between the first and second dot, or the whole name when it has no dot: "a.b.c"
// gives "b", "a.b" gives "b", and "ab" gives "ab".
std::string_view KeyPart(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return name;
    const std::string_view rest = name.substr(dot + 1);
    return rest.substr(0, rest.find('.'));
}
} // namespace

// An exact match of the key part in the list wins. Otherwise the first entry whose own key part
// equals it is taken, so "S.T" matches an entry "T" directly and an entry "X.T.Y" by key part.
int IndexOfKeyPart(const vcl::TStrings& list, std::string_view name) {
    const std::string_view key = KeyPart(name);
    if (const int i = list.IndexOf(key); i >= 0) return i;
    for (std::size_t i = 0; i < list.Count(); ++i)
        if (KeyPart(list[i]) == key) return static_cast<int>(i);
    return -1;
}

} // namespace qz
