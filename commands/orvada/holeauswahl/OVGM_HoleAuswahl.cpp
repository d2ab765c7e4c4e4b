/*
 * Runs the get-selection command. ActivateCommand shows TfrmHAHaupt and fetches the value list of
 * the chosen table and field of the temporal product from the outside component. On page
 * "SelectSet" it selects the records of the chosen GeoMedia recordset whose link field holds one
 * of the values, as rows in a data window or as objects in a map window's select set. On the other
 * page it builds attribute-filter queries and files them in the Queries folder. The component is
 * created on the first activation and kept until TerminateCommand.
 */
#include "commands/orvada/holeauswahl/OVGM_HoleAuswahl.h"

#include "commands/orvada/holeauswahl/HAWerteListe.h"
#include "commands/orvada/outside/OrvadaKomponente.h"
#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/Pipes.h"
#include "platform/gmapi/QueryFolders.h"
#include "platform/gmapi/SelectSet.h"
#include "platform/gmapi/Windows.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/vcl/forms/Dialogs.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <unordered_set>

namespace GMOrvada_TLB {
const qz::ole::DispatchTable<IOVGM_HoleAuswahl>& IOVGM_HoleAuswahl::Dispatch() {
    return qz::TemporalCommandTable<IOVGM_HoleAuswahl>();
}
} // namespace GMOrvada_TLB

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// Empty and null give an empty string. Any other type is converted to a BSTR, and a failed
// conversion goes through OleCheck.
std::string Text(const VARIANT& v) {
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    Variant text;
    ole::OleCheck(VariantChangeType(&text, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(text.bstrVal);
}

// A field value as text, as VariantChangeType writes it; integers and texts, the usual link
// fields, without the round trip through a BSTR.
std::string ValueText(const VARIANT& v) {
    switch (v.vt) {
    case VT_I2: return std::to_string(v.iVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_I8: return std::to_string(v.llVal);
    case VT_BSTR: return ole::Utf8FromBstr(v.bstrVal);
    default: return Text(v);
    }
}

bool AtEnd(gdo::GRecordset& rs) {
    VARIANT_BOOL eof = VARIANT_FALSE;
    ole::OleCheck(rs.get_EOF(&eof));
    return eof != VARIANT_FALSE;
}

// A field that GetFieldIndexByName does not find (a negative index) raises an exception naming the
// field.
ComPtr<gdo::GField> FieldNamed(gdo::GRecordset& rs, const std::string& name) {
    const int index = GetFieldIndexByName(&rs, name);
    if (index < 0) throw Exception("Das Feld " + name + " ist nicht vorhanden!");
    return FieldAt(rs, index);
}

// The values a record is matched against, whole. An integer field value matches when the
// text it prints as is among them; the values that are such texts are also kept as numbers, so
// that an integer is looked up without being written out.
class TWertMenge {
public:
    // Only texts that are the exact printed form of an int64 go into FNumbers. "42" and "-7" do;
    // "042" and "+5" do not, because to_string would not give the same text back. This way an
    // integer field holding 42 matches "42" but not "042".
    explicit TWertMenge(const std::vector<std::string>& values) : FTexts(values.begin(), values.end()) {
        for (const std::string& v : values) {
            int64_t n = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec == std::errc() && end == v.data() + v.size() && std::to_string(n) == v) FNumbers.insert(n);
        }
    }
    // Integer variants are looked up as numbers. Every other type is written out as text with
    // ValueText and must equal a value exactly.
    bool Holds(const VARIANT& v) const {
        switch (v.vt) {
        case VT_I2: return FNumbers.count(v.iVal) > 0;
        case VT_I4: return FNumbers.count(v.lVal) > 0;
        case VT_I8: return FNumbers.count(v.llVal) > 0;
        default: return FTexts.count(ValueText(v)) > 0;
        }
    }

private:
    std::unordered_set<std::string> FTexts;
    std::unordered_set<int64_t> FNumbers;
};

// Calls Matched for every record of Rs whose field holds one of Values, with its position.
template <class F>
void ForMatchingRecords(gdo::GRecordset& rs, const std::string& fieldName,
                        const std::vector<std::string>& values, F&& matched) {
    const TWertMenge wanted(values);
    ComPtr<gdo::GField> field = FieldNamed(rs, fieldName);
    // The scan always starts at the first record, whatever the recordset was on before, so
    // positions count from 0 in recordset order.
    ole::OleCheck(rs.raw_MoveFirst());
    Variant value;
    for (LONG position = 0; !AtEnd(rs); ++position) {
        // The value left from the previous record, for example a BSTR, is released before
        // get_Value writes the next one.
        ole::OleCheck(VariantClear(&value));
        ole::OleCheck(field->get_Value(&value));
        // Matched runs while the recordset is still on the matching record, so a callback can read
        // that record's bookmark.
        if (wanted.Holds(value)) matched(position);
        ole::OleCheck(rs.raw_MoveNext());
    }
}

// A service that comes back null raises an exception naming its ProgID.
ComPtr<IDispatch> Service(gmapi::DGMApplication& app, const char* progId) {
    ComPtr<IDispatch> service;
    ole::OleCheck(app.raw_CreateService(ole::Bstr(progId).get(), service.out()));
    if (!service) throw Exception(std::string(progId) + " fehlt");
    return service;
}

// Each call builds a new attribute filter pipe over Input. The result is that pipe's output
// recordset.
ComPtr<gdo::GRecordset> FilterOutput(gmapi::DGMApplication& app, gdo::GRecordset* input,
                                     const std::string& filter) {
    auto pipe = ole::QueryOrThrow<gmapi::AttributeFilterPipe>(
        Service(app, "GeoMedia.AttributeFilterPipe").get(), "not a attribute filter pipe");
    ole::OleCheck(pipe->putref_InputRecordset(input));
    ole::OleCheck(pipe->put_Filter(ole::Bstr(filter).get()));
    ComPtr<gdo::GRecordset> output;
    ole::OleCheck(pipe->get_OutputRecordset(output.out()));
    return output;
}

// A query to be filed: its name and the recordset whose "Name" extension it is.
struct TGeplanteQuery {
    std::string name;
    ComPtr<gdo::GRecordset> output;
};

// A name must be given and must not already be used in the Queries folder.
void CheckNameFree(gmapi::DGMApplication& app, const std::string& name) {
    if (name.empty()) throw Exception("Kein Query-Name angegeben!");
    if (!IsQueryNameUnique(&app, name, gmapi::kQueriesFolder))
        throw Exception("Query-Name \"" + name + "\" nicht eindeutig!");
}

} // namespace

void TOVGM_HoleAuswahl::InitializeSettings() {
    // This reads the settings that Values needs for the value separator.
    ReadOrvadaSettings();
}

void TOVGM_HoleAuswahl::TerminateCommand() {
    FOV_HoleAuswahl.Reset();
}

// FOV_HoleAuswahl must already exist; ActivateCommand creates it before any caller of this runs.
// Empty items are dropped, so an empty list gives no values.
std::vector<std::string> TOVGM_HoleAuswahl::Values(const std::string& table, const std::string& field) {
    ole::Bstr list;
    ole::OleCheck(FOV_HoleAuswahl->GetValues(ole::Bstr(table).get(), ole::Bstr(field).get(), list.out()));
    return HAWerte(list.utf8(), OrvadaSettings().cOV_VALUES_TRENNER);
}

// Errors derived from std::exception are shown as information and swallowed, so EndWork is reached
// after them as well.
void TOVGM_HoleAuswahl::ActivateCommand() {
    gmapi::DGMApplication& app = App();
    ole::OleCheck(app.raw_BeginWork());
    try {
        // The component is created only once and reused on later activations until
        // TerminateCommand resets it.
        if (!FOV_HoleAuswahl)
            FOV_HoleAuswahl = CreateOrvadaKomponente<orvadaapi::IOV_HoleAuswahl>(
                orvadaapi::CLSID_OV_HoleAuswahl, "Hole Auswahl");
        ComPtr<IDispatch> window;
        ole::OleCheck(app.get_ActiveWindow(window.out()));
        auto form = vcl::CreateForm<TfrmHAHaupt>();
        form->GeoMedia = FGeoMedia;
        form->ActiveWindow = window;
        form->OV_HoleAuswahl = FOV_HoleAuswahl;
        // Page index 0 is "SelectSet"; any other page builds queries. Selecting needs an active
        // window, and windows that are neither data nor map windows are left untouched.
        if (form->ShowModal() == vcl::mrOk) {
            if (form->pgSelectTable.ActivePageIndex() != 0) {
                BuildQueries(*form);
            } else if (window) {
                const std::string type = Text(ole::GetProperty(window.get(), "Type"));
                if (type == gmapi::kDataWindowType)
                    SelectInDataWindow(*form);
                else if (type == gmapi::kMapWindowType)
                    SelectInMapWindow(*form);
            }
        }
    } catch (const std::exception& e) {
        vcl::MessageDlg(e.what(), vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    }
    ole::OleCheck(app.raw_EndWork());
}

void TOVGM_HoleAuswahl::SelectInDataWindow(TfrmHAHaupt& form) {
    ComPtr<IDispatch> viewObject;
    ole::OleCheck(ole::QueryOrThrow<gmapi::DGMDataWindow>(form.ActiveWindow.get(), "not a data window")
                      ->get_DataView(viewObject.out()));
    auto view = ole::QueryOrThrow<gmapi::_DDtview2>(viewObject.get(), "not a data view");
    // The selection is cleared before the values are fetched, so an empty value list leaves
    // nothing selected.
    ole::OleCheck(view->raw_ClearSelection());
    const std::vector<std::string> values = Values(form.cbTableOV.Text(), form.cbFieldOV.Text());
    if (values.empty()) return;
    if (!form.GRecordSet) throw Exception("Kein GeoMedia-RecordSet gewählt!");
    std::vector<LONG> rows;
    ForMatchingRecords(*form.GRecordSet, form.cbFieldGM.Text(), values, [&](LONG p) { rows.push_back(p); });
    // The array is created even for zero rows, so SelectRows still gets a valid, empty array.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(rows.size()));
    if (!array) throw Exception("Zu viele Zeilen");
    Variant selected;
    selected.vt = VT_ARRAY | VT_I4;
    selected.parray = array;
    // Data is copied only when there are rows. The positions are the 0-based record positions
    // counted by ForMatchingRecords.
    if (!rows.empty()) {
        void* data = nullptr;
        ole::OleCheck(::SafeArrayAccessData(array, &data));
        std::copy(rows.begin(), rows.end(), static_cast<LONG*>(data));
        ole::OleCheck(::SafeArrayUnaccessData(array));
    }
    ole::OleCheck(view->raw_SelectRows(selected));
}

void TOVGM_HoleAuswahl::SelectInMapWindow(TfrmHAHaupt& form) {
    gmapi::DGMApplication& app = App();
    // The values are fetched before the select set is cleared. If the fetch fails, the current
    // selection is kept.
    const std::vector<std::string> values = Values(form.cbTableOV.Text(), form.cbFieldOV.Text());
    ComPtr<IDispatch> documentObject, selectObject;
    ole::OleCheck(app.get_Document(documentObject.out()));
    auto document = ole::QueryOrThrow<gmapi::DGMDocument>(documentObject.get(), "not a document");
    ole::OleCheck(document->get_SelectedObjects(selectObject.out()));
    auto selectSet = ole::QueryOrThrow<gmapi::DGMSelectSet>(selectObject.get(), "not a select set");
    ole::OleCheck(selectSet->raw_Clear());
    if (!values.empty()) {
        if (!form.GRecordSet) throw Exception("Kein GeoMedia-RecordSet gewählt!");
        gdo::GRecordset& rs = *form.GRecordSet;
        // For each match, the bookmark of the current record and the recordset go into a new
        // GeoMedia.RecordObject, which is added to the select set.
        ForMatchingRecords(rs, form.cbFieldGM.Text(), values, [&](LONG) {
            Variant bookmark;
            ole::OleCheck(rs.get_Bookmark(&bookmark));
            auto object = ole::QueryOrThrow<gmapi::DGMRecordObject>(
                Service(app, "GeoMedia.RecordObject").get(), "not a record object");
            ole::OleCheck(object->putref_Recordset(&rs));
            ole::OleCheck(object->put_Bookmark(bookmark));
            ole::OleCheck(selectSet->raw_Add(object.get()));
        });
    }
    ComPtr<IDispatch> viewObject;
    ole::OleCheck(ole::QueryOrThrow<gmapi::DGMMapWindow>(form.ActiveWindow.get(), "not a map window")
                      ->get_MapView(viewObject.out()));
    auto view = ole::QueryOrThrow<gmapi::_DMapview>(viewObject.get(), "not a map view");
    // The map view is redrawn after the select set has been rebuilt. An empty value list just
    // leaves the set cleared.
    ole::OleCheck(view->raw_Redraw(1));
    ole::OleCheck(view->raw_ShowSelection(VARIANT_FALSE));
}

void TOVGM_HoleAuswahl::BuildQueries(TfrmHAHaupt& form) {
    gmapi::DGMApplication& app = App();
    const std::string feature = form.cbFeatureClass.Text();
    // 1. The input recordset.
    ComPtr<gdo::GRecordset> input;
    const std::size_t connections = form.cbConnection.Items.Count();
    // The last entry of the connection list stands for saved queries. Then the feature name names
    // an existing query, whose output recordset becomes the input. Otherwise a feature class pipe
    // is opened on the chosen connection.
    if (connections > 0 && form.cbConnection.Text() == form.cbConnection.Items[connections - 1]) {
        ComPtr<gmapi::_DGMQuery> query;
        if (!FindQueryByName(&app, feature, query))
            throw Exception("Query \"" + feature + "\" nicht gefunden!");
        ComPtr<IDispatch> output;
        ole::OleCheck(query->get_OutputRecordset(output.out()));
        input = ole::QueryOrThrow<gdo::GRecordset>(output.get(), "not a recordset");
    } else {
        std::string geometryField;
        OpenFeatureClassPipe(&app, form.cbConnection.Text(), feature, {}, true, geometryField, input);
        if (!input) throw Exception("Verbindung \"" + form.cbConnection.Text() + "\" nicht gefunden!");
    }
    // 2. The base name of the per-value queries.
    std::string base = feature;
    // The base name is the text between the first and second dot. "Abfragen.Strassen.x" gives
    // "Strassen", "a.b" gives "b", and a name without a dot is used whole.
    if (const std::size_t dot = feature.find('.'); dot != std::string::npos) {
        const std::size_t next = feature.find('.', dot + 1);
        base = feature.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
    }
    // 3. The values.
    const std::vector<std::string> values = Values(form.cbTableOV_Q.Text(), form.cbFieldOV_Q.Text());
    if (values.empty()) {
        vcl::MessageDlg("Keine Werte erhalten: es wurde kein Query angelegt.",
                        vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
        return;
    }
    // Every value checked and every filter built before anything is filed.
    const std::string fieldName = form.cbField.Text();
    SHORT type = 0;
    // The type of the field in the input recordset decides whether the values are written as
    // numbers, as texts, or refused.
    ole::OleCheck(FieldNamed(*input, fieldName)->get_Type(&type));
    const THAFeldArt art = HAFeldArt(type);
    const std::string column = HAFilterSpalte(fieldName);
    std::vector<TGeplanteQuery> planned;
    // One query per distinct value, named base + "_" + value. All literals are built first, then
    // all names are checked, so a bad value or a taken name stops the command before any pipe is
    // built. With base "Strassen" and values 3, 3, 5, the queries are "Strassen_3" and
    // "Strassen_5", and the first has the filter "<column> = 3".
    if (form.cbEinzeln.Checked()) {
        const std::vector<std::string> unique = HAEindeutig(values);
        std::vector<std::string> literals;
        for (const std::string& v : unique) literals.push_back(HALiteral(v, art, fieldName));
        for (const std::string& v : unique) CheckNameFree(app, base + "_" + v);
        for (std::size_t i = 0; i < unique.size(); ++i)
            planned.push_back({base + "_" + unique[i],
                               FilterOutput(app, input.get(), HAGleichFilter(column, literals[i]))});
    } else {
        // A single query under the name typed in the dialog. Values are not de-duplicated here, so
        // a repeated value appears more than once in the "in" list.
        const std::string name = form.edQueryName.Text();
        CheckNameFree(app, name);
        std::vector<std::string> literals;
        for (const std::string& v : values) literals.push_back(HALiteral(v, art, fieldName));
        const std::vector<std::string> lists = HATeillisten(literals);
        // When the literals need several lists, each list gets its own filter over the same input,
        // and a union pipe joins the outputs. The query then holds the records that match any
        // list.
        if (lists.size() == 1) {
            planned.push_back({name, FilterOutput(app, input.get(), HAInFilter(column, lists.front()))});
        } else {
            auto unionPipe = ole::QueryOrThrow<gmapi::UnionPipe>(Service(app, "GeoMedia.UnionPipe").get(),
                                                                 "not a union pipe");
            ComPtr<IDispatch> inputsObject;
            ole::OleCheck(unionPipe->get_InputRecordsets(inputsObject.out()));
            auto inputs = ole::QueryOrThrow<gmapi::DGMRecordsets>(inputsObject.get(), "not a recordsets");
            for (const std::string& list : lists)
                ole::OleCheck(
                    inputs->raw_Append(FilterOutput(app, input.get(), HAInFilter(column, list)).get()));
            ComPtr<gdo::GRecordset> output;
            ole::OleCheck(unionPipe->get_OutputRecordset(output.out()));
            planned.push_back({name, output});
        }
    }
    // Filing.
    for (const TGeplanteQuery& q : planned) {
        ComPtr<IDispatch> extension;
        ole::OleCheck(q.output->raw_GetExtension(ole::Bstr("Name").get(), extension.out()));
        auto query = ole::QueryOrThrow<gmapi::_DGMQuery>(extension.get(), "not a query");
        ole::OleCheck(query->put_Name(ole::Bstr(q.name).get()));
        AddQueryToFolder(query.get(), &app, gmapi::kQueriesFolder);
        // Once the query is filed, its name must no longer be unique in the folder. If it still
        // is, filing did not take effect and an exception is raised.
        if (IsQueryNameUnique(&app, q.name, gmapi::kQueriesFolder))
            throw Exception("Query \"" + q.name + "\" konnte nicht abgelegt werden!");
    }
}

} // namespace qz
