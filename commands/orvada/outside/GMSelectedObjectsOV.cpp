/*
 * Reads the objects selected in GeoMedia's active window and turns one field of them into lists of
 * text values. Each public read goes through Read, which clears FIDs, runs the steps and releases
 * the recordset, pipe and views afterwards, also on failure. ReadSelection finds the window type
 * and its recordset first. FindPipe then follows that recordset to its pipe and checks its QZ GDO
 * connection, but only when the read asks for it. For keys, ReadIdentifier picks the key field,
 * and CollectValues walks the selected rows last. Values are joined by the separator into entries
 * of at most IDsPerEntry values, which are appended to FIDs.
 */
#include "commands/orvada/outside/GMSelectedObjectsOV.h"

#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/util/StringDatei.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/SelectSet.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/SafeArray.h"

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

constexpr const char* cKeineObjekte = "Es sind keine Objekte ausgewählt!";
constexpr const char* cUnterschiedlicheKlassen = "Die Objekte stammen aus unterschiedlichen Feature-Klassen!";
constexpr const char* cKeineFeatureklasse = "Die Featureklasse kann nicht ermittelt werden!";
constexpr const char* cKeineOrvadaVerbindung = "Die Featureklasse entstammt keiner Orvada-Verbindung!";
constexpr const char* cAttributMeldung = "Für den RecordSet sind keine\rerweiterten Attribute verfügbar!";

// Key fields tried after the one the metadata names.
constexpr const char* cGDO_GID = "GDO_GID";
constexpr const char* cID = "ID";

// Empty and null give an empty string. Other values are converted to a BSTR, and a failed
// conversion throws.
std::string Text(const VARIANT& v) {
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    Variant text;
    ole::OleCheck(VariantChangeType(&text, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(text.bstrVal);
}

// Reads the late-bound Type property, which is compared with the host's window and object type
// names below.
std::string TypeOf(IDispatch* object) {
    return Text(ole::GetProperty(object, "Type"));
}

// A missing object stays missing; one without the interface is a fault.
template <class T> ComPtr<T> As(IDispatch* object) {
    return object ? ole::QueryOrThrow<T>(object) : ComPtr<T>();
}

// Only a non-null object value is queried. Any other variant gives an empty pointer.
template <class T> ComPtr<T> AsObject(const VARIANT& v) {
    if (v.vt != VT_DISPATCH || !v.pdispVal) return {};
    return As<T>(v.pdispVal);
}

// One object is another when their IUnknowns are the same.
bool SameObject(IUnknown* a, IUnknown* b) {
    // A null pointer on either side counts as different. IUnknowns are compared because two
    // interface pointers of one object may differ.
    if (!a || !b) return false;
    ComPtr<IUnknown> ua, ub;
    ole::OleCheck(a->QueryInterface(IID_IUnknown, ua.outVoid()));
    ole::OleCheck(b->QueryInterface(IID_IUnknown, ub.outVoid()));
    return ua.get() == ub.get();
}

ComPtr<gdo::GRecordset> ItemRecordset(gmapi::DGMRecordObject& item) {
    ComPtr<IDispatch> rs;
    ole::OleCheck(item.get_Recordset(rs.out()));
    return As<gdo::GRecordset>(rs.get());
}

std::string FieldText(gdo::GRecordset& rs, int index) {
    return Text(FieldValueAt(rs, index));
}

// A select set and its item count. The callers address items from 1 to count.
struct TSelectSetItems {
    ComPtr<gmapi::DGMSelectSet> set;
    LONG count = 0;
    ComPtr<gmapi::DGMRecordObject> Item(LONG i) const {
        ComPtr<IDispatch> item;
        ole::OleCheck(set->get_Item(Variant::FromI4(i), item.out()));
        return As<gmapi::DGMRecordObject>(item.get());
    }
};

} // namespace

// FGMConnection is left as it is here. The FindPipe of a later read clears or replaces it.
void TGMSelectedObjectsOV::Release() {
    FGMGRecordSet.Reset();
    FGMPipe.Reset();
    FGMDataView.Reset();
    FGMMapView.Reset();
}

// Values from earlier reads are dropped, and the row count restarts at zero.
void TGMSelectedObjectsOV::Start(bool findPipe) {
    FFindPipe = findPipe;
    FIDs.clear();
    FRecordCount = 0;
}

// The active window's view is fetched by dispatch ID. A data window's selected rows, or a map
// window's select set, then fill FGMGRecordSet. No window, or any other window type, throws.
TGMSelectedObjectsOV::TFensterArt TGMSelectedObjectsOV::ReadSelection() {
    if (!FGeoMedia) throw EOV_FehlerAllgemein("Keine Anwendung");
    ComPtr<IDispatch> window;
    ole::OleCheck(FGeoMedia->get_ActiveWindow(window.out()));
    const std::string type = window ? TypeOf(window.get()) : std::string();
    if (type == gmapi::kDataWindowType) {
        FGMDataView = AsObject<gmapi::_DDtview2>(
            ole::DispatchInvoke(window.get(), gmapi::kWindowViewDispid, DISPATCH_PROPERTYGET, {}));
        ReadDataWindowSelection();
        return TFensterArt::Daten;
    }
    if (type == gmapi::kMapWindowType) {
        FGMMapView = AsObject<gmapi::_DMapview>(
            ole::DispatchInvoke(window.get(), gmapi::kWindowViewDispid, DISPATCH_PROPERTYGET, {}));
        ReadMapWindowSelection();
        return TFensterArt::Karte;
    }
    throw EOV_FehlerAllgemein("Ungültiger Fenstertyp");
}

// At least one row must be selected. The view's whole recordset becomes FGMGRecordSet, and the
// selected rows are read later by index.
void TGMSelectedObjectsOV::ReadDataWindowSelection() {
    if (!FGMDataView) throw EOV_FehlerAllgemein(cKeineObjekte);
    LONG selected = 0;
    ole::OleCheck(FGMDataView->get_SelectedRowCount(&selected));
    if (selected < 1) throw EOV_FehlerAllgemein(cKeineObjekte);
    ComPtr<IDispatch> rs;
    ole::OleCheck(FGMDataView->get_Recordset(rs.out()));
    FGMGRecordSet = As<gdo::GRecordset>(rs.get());
}

// A missing document throws. A missing select set gives count zero, so the loops over it read
// nothing.
static TSelectSetItems DocumentSelectSet(gmapi::DGMApplication& app) {
    ComPtr<IDispatch> document;
    ole::OleCheck(app.get_Document(document.out()));
    if (!document) throw EOV_FehlerAllgemein(cKeineObjekte);
    ComPtr<IDispatch> set;
    ole::OleCheck(As<gmapi::DGMDocument>(document.get())->get_SelectedObjects(set.out()));
    TSelectSetItems items{As<gmapi::DGMSelectSet>(set.get())};
    if (items.set) ole::OleCheck(items.set->get_Count(&items.count));
    return items;
}

// The view's own select set only shows that something is selected. The objects themselves are read
// from the document's select set.
void TGMSelectedObjectsOV::ReadMapWindowSelection() {
    ComPtr<IDispatch> viewSet;
    if (FGMMapView) ole::OleCheck(FGMMapView->get_SelectedObjects(viewSet.out()));
    LONG shown = 0;
    if (viewSet) ole::OleCheck(As<gmapi::DGMSelectSet>(viewSet.get())->get_Count(&shown));
    if (shown < 1) throw EOV_FehlerAllgemein(cKeineObjekte);

    FGMGRecordSet.Reset();
    const TSelectSetItems items = DocumentSelectSet(*FGeoMedia);
    // Every geometry or raster object must come from one feature class (one recordset):
    // a bookmark of one class applied to another class's recordset would hand over wrong keys.
    ComPtr<gdo::GRecordset> objectClass;
    for (LONG i = 1; i <= items.count; ++i) {
        ComPtr<gmapi::DGMRecordObject> item = items.Item(i);
        const std::string type = TypeOf(item.get());
        if (type == gmapi::kGeometryObject || type == gmapi::kRasterObject) {
            ComPtr<gdo::GRecordset> rs = ItemRecordset(*item);
            if (!objectClass)
                objectClass = rs;
            else if (!SameObject(objectClass.get(), rs.get()))
                throw EOV_FehlerAllgemein(cUnterschiedlicheKlassen);
            FGMGRecordSet = rs;
        } else if (type == gmapi::kRecordsetObject) {
            // A recordset object's recordset is taken only while no geometry or raster object has
            // set one. A later geometry object still replaces it.
            if (!FGMGRecordSet) FGMGRecordSet = ItemRecordset(*item);
        }
    }
    if (!FGMGRecordSet) throw EOV_FehlerAllgemein(cKeineFeatureklasse);
}

void TGMSelectedObjectsOV::FindPipe(TFensterArt art) {
    // Without findPipe, the pipe and connection are cleared and the recordset is used as it
    // stands.
    if (!FFindPipe) {
        FGMPipe.Reset();
        FGMConnection.Reset();
        return;
    }
    // The map view is passed only for a map window.
    WalkPipeChain(FGMGRecordSet.get(), art == TFensterArt::Karte ? FGMMapView.get() : nullptr, FGMPipe);
    if (!FGMPipe) throw EOV_FehlerAllgemein(cKeineFeatureklasse);
    ComPtr<IDispatch> connection;
    ole::OleCheck(FGMPipe->get_Connection(connection.out()));
    FGMConnection = As<gmapi::DGMConnection>(connection.get());
    ole::Bstr type;
    if (FGMConnection) ole::OleCheck(FGMConnection->get_Type(type.out()));
    // A pipe whose connection is missing or is not QZ GDO is refused.
    if (!FGMConnection || !IsQZGDOConnection(type.utf8())) throw EOV_FehlerAllgemein(cKeineOrvadaVerbindung);
}

void TGMSelectedObjectsOV::ReadIdentifier() {
    ole::Bstr table;
    ole::OleCheck(FGMPipe->get_Table(table.out()));
    const std::string pipeTable = table.utf8();
    const std::string kennung = CallGetOrvadaKennung(FGMConnection.get(), pipeTable);
    if (kennung.empty()) throw EOV_FehlerAllgemein(cAttributMeldung);
    const char trenner = OrvadaSettings().cOV_TRENNER;
    // The identifier's first token is its kind. For a view kind, the second token names the main
    // table, and the pipe table is kept as the feature name. For a table kind, the pipe table is
    // the table itself, and no feature name is kept.
    const std::string art = HoleToken(kennung, trenner, 0);
    if (art == "Orvada_View" || art == "Orvada_EditView" || art == "Orvada_EditViewDB" || art == "View" ||
        art == "EditView" || art == "EditViewDB") {
        const std::string mainTable = HoleToken(kennung, trenner, 1);
        if (mainTable.empty()) throw EOV_FehlerAllgemein(cAttributMeldung);
        FFeatureName = pipeTable;
        FTableName = mainTable;
    } else if (art == "Orvada_Table" || art == "Table") {
        FFeatureName.clear();
        FTableName = pipeTable;
    } else {
        throw EOV_FehlerAllgemein(cAttributMeldung);
    }
    // The key field falls back from the metadata's key to GDO_GID and then to ID. For example, no
    // metadata key and no GDO_GID column leaves ID; if ID is missing too, the read throws.
    FValuesFieldName = GetFeatureKeyField(FGMConnection.get(), pipeTable);
    if (FValuesFieldName.empty()) FValuesFieldName = cGDO_GID;
    FValuesFieldNummer = GetFieldIndexByName(FGMGRecordSet.get(), FValuesFieldName);
    if (FValuesFieldNummer < 0) {
        FValuesFieldName = cID;
        FValuesFieldNummer = GetFieldIndexByName(FGMGRecordSet.get(), FValuesFieldName);
    }
    if (FValuesFieldNummer < 0) throw EOV_FehlerAllgemein(cAttributMeldung);
}

// The outside application splits its lists at the separator: a value holding it would arrive
// as two values (or a wrong one), so the whole read is refused.
void TGMSelectedObjectsOV::AddValue(const std::string& value, std::string& entry, int& inEntry) {
    if (value.find(FValuesTrenner) != std::string::npos)
        throw EOV_FehlerAllgemein("Der Wert \"" + value + "\" des Feldes " + FValuesFieldName +
                                  " enthält das Trennzeichen '" + std::string(1, FValuesTrenner) +
                                  "' und kann nicht übergeben werden!");
    // Suppose IDsPerEntry were 2: the values 4, 5 and 6 push "4,5" when 5 arrives, and "6" stays
    // in entry for the caller to flush.
    if (inEntry > 0) entry += FValuesTrenner;
    entry += value;
    if (++inEntry == IDsPerEntry) {
        FIDs.push_back(std::move(entry));
        entry.clear();
        inEntry = 0;
    }
}

// The value field's column is looked up by name in the view, and each selected row's cell text is
// read. The values are therefore the text the view shows.
void TGMSelectedObjectsOV::CollectDataWindowValues() {
    Variant rows;
    ole::OleCheck(FGMDataView->raw_GetSelectedRows(&rows));
    LONG column = -1;
    ole::OleCheck(FGMDataView->raw_ColumnIndex(ole::Bstr(FValuesFieldName).get(), &column));
    LONG count = 0;
    ole::OleCheck(FGMDataView->get_SelectedRowCount(&count));
    FRecordCount = static_cast<int>(count);
    // Only an array of 4-byte integers is accepted as the list of rows.
    if (rows.vt != (VT_ARRAY | VT_I4) || !rows.parray) throw EOV_FehlerAllgemein(cKeineObjekte);
    LONG lower = 0, upper = -1;
    ole::OleCheck(SafeArrayGetLBound(rows.parray, 1, &lower));
    ole::OleCheck(SafeArrayGetUBound(rows.parray, 1, &upper));
    // The view's count and its array may disagree; only rows the array holds are read.
    const LONG available = upper - lower + 1;
    std::string entry;
    int inEntry = 0;
    for (LONG k = 0; k < count && k < available; ++k) {
        LONG index = lower + k, row = 0;
        ole::OleCheck(SafeArrayGetElement(rows.parray, &index, &row));
        ole::Bstr text;
        ole::OleCheck(FGMDataView->raw_CellText(row, column, text.out()));
        AddValue(text.utf8(), entry, inEntry);
    }
    // The last, partly filled entry is flushed.
    if (inEntry > 0) FIDs.push_back(std::move(entry));
}

// Geometry and raster items are found in FGMGRecordSet by their bookmark, which is why
// ReadMapWindowSelection insists on one feature class. Recordset items are walked from first to
// last. FRecordCount counts every value read.
void TGMSelectedObjectsOV::CollectMapWindowValues() {
    const TSelectSetItems items = DocumentSelectSet(*FGeoMedia);
    std::string entry;
    int inEntry = 0;
    for (LONG i = 1; i <= items.count; ++i) {
        ComPtr<gmapi::DGMRecordObject> item = items.Item(i);
        const std::string type = TypeOf(item.get());
        if (type == gmapi::kGeometryObject || type == gmapi::kRasterObject) {
            ++FRecordCount;
            Variant bookmark;
            ole::OleCheck(item->get_Bookmark(&bookmark));
            ole::OleCheck(FGMGRecordSet->put_Bookmark(bookmark));
            AddValue(FieldText(*FGMGRecordSet, FValuesFieldNummer), entry, inEntry);
        } else if (type == gmapi::kRecordsetObject) {
            ComPtr<gdo::GRecordset> rs = ItemRecordset(*item);
            // An item without a recordset adds nothing.
            if (!rs) continue;
            ole::OleCheck(rs->raw_MoveFirst());
            VARIANT_BOOL eof = VARIANT_FALSE;
            for (ole::OleCheck(rs->get_EOF(&eof)); !eof; ole::OleCheck(rs->get_EOF(&eof))) {
                ++FRecordCount;
                AddValue(FieldText(*rs, FValuesFieldNummer), entry, inEntry);
                ole::OleCheck(rs->raw_MoveNext());
            }
        }
    }
    if (inEntry > 0) FIDs.push_back(std::move(entry));
}

void TGMSelectedObjectsOV::Read(bool findPipe, const std::function<void()>& body) {
    Start(findPipe);
    try {
        body();
    } catch (...) {
        Release();
        throw;
    }
    Release();
}

void TGMSelectedObjectsOV::CollectValues(TFensterArt art) {
    if (art == TFensterArt::Daten)
        CollectDataWindowValues();
    else
        CollectMapWindowValues();
}

void TGMSelectedObjectsOV::PrepareIDs() {
    // For keys, the pipe is required, the field comes from ReadIdentifier, and the separator is
    // ','.
    Read(true, [&] {
        // Keys always travel joined by ',', whatever an earlier transfer of values used.
        FValuesTrenner = ',';
        const TFensterArt art = ReadSelection();
        FindPipe(art);
        ReadIdentifier();
        CollectValues(art);
    });
}

void TGMSelectedObjectsOV::PrepareValues(const std::string& FieldName, char ValuesTrenner) {
    // The caller names the field and the separator. No pipe or identifier is read, so any
    // recordset with that field will do.
    Read(false, [&] {
        const TFensterArt art = ReadSelection();
        FindPipe(art);
        FValuesFieldName = FieldName;
        FValuesFieldNummer = GetFieldIndexByName(FGMGRecordSet.get(), FieldName);
        if (FValuesFieldNummer < 0) throw EOV_FehlerAllgemein("Das Feld " + FieldName + " fehlt!");
        FValuesTrenner = ValuesTrenner;
        CollectValues(art);
    });
}

// Returns the current selection's recordset. The copy held in result outlives Release, which drops
// only the member.
ComPtr<gdo::GRecordset> TGMSelectedObjectsOV::GetGRecordSet() {
    ComPtr<gdo::GRecordset> result;
    Read(false, [&] {
        FindPipe(ReadSelection());
        result = FGMGRecordSet;
    });
    return result;
}

} // namespace qz
