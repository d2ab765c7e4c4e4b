/*
 * Runs the dialog "Objekt-Analyse". The left side lists connections, feature classes or queries,
 * and fields. The right side lists a data-server connection's pools and protocols, read from
 * ORVADA_POOL and ORVADA_PROT. Each change handler refills the combos that depend on it and ends
 * in CheckStart. Start hands the data-server connection's credentials to the outside object
 * analysis and may delete the protocol first. It then runs the analysis either in the database,
 * when both connections are the same, or object by object. FPoolID and FPoolTyp stay parallel to
 * cbPool's items and are rebuilt together with them.
 */
#include "commands/orvada/objektanalyse/OAFormHaupt.h"

#include "commands/orvada/objektanalyse/OAFormProtNeu.h"
#include "commands/orvada/outside/OrvadaKomponente.h"
#include "commands/support/GMUtilities.h"
#include "commands/support/PumpMessages.h"
#include "commands/support/VclGMComboBox.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/util/StringDatei.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/vcl/forms/Dialogs.h"
#include "platform/vcl/forms/UIResponder.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// GDO's record set type and options for the pool and protocol statements.
constexpr LONG kSnapshot = 4;
constexpr LONG kOptions = 260;
// How long the object analysis in the database is left alone between two questions.
constexpr std::chrono::milliseconds kBusyInterval(20);

// Empty and null give an empty string. Any other value is converted to a BSTR and then to UTF-8,
// and a failed conversion throws.
std::string Text(const VARIANT& v) {
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    Variant text;
    ole::OleCheck(VariantChangeType(&text, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(text.bstrVal);
}

// The integer a value holds: a whole number in the range of a LONG, else nothing.
bool AsLong(const VARIANT& v, LONG& out) {
    // Empty and null count as no number.
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return false;
    Variant d;
    // The conversion goes through a double, so numeric text and any numeric type are accepted. For
    // example, 12.0 gives 12, while 12.5 and 3e10 are refused.
    if (FAILED(VariantChangeType(&d, &v, 0, VT_R8)) || !std::isfinite(d.dblVal) ||
        std::floor(d.dblVal) != d.dblVal || d.dblVal < -2147483648.0 || d.dblVal > 2147483647.0)
        return false;
    out = static_cast<LONG>(d.dblVal);
    return true;
}

// Only text that is one complete decimal LONG passes. Empty text, a trailing character as in
// "12a", or a value out of range throws EConvertError.
LONG StrToInt(const std::string& s) {
    LONG v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw EConvertError("'" + s + "' ist kein gültiger Integerwert");
    return v;
}

// Text typed into the combo that is none of its items is cleared, so later lookups by name see
// only listed names.
void KeepIfListed(vcl::TComboBox& combo) {
    if (combo.Items.IndexOf(combo.Text()) < 0) combo.SetText({});
}

void ShowError(const std::exception& e) {
    vcl::UIResponder::Instance().ShowException(e);
}

bool AtEnd(gdo::GRecordset& rs) {
    VARIANT_BOOL eof = VARIANT_FALSE;
    ole::OleCheck(rs.get_EOF(&eof));
    return eof != VARIANT_FALSE;
}

// The rows of a statement run late-bound on the connection's database.
template <class F> void ForRows(gmapi::DGMConnection& connection, const char* sql, F&& row) {
    ComPtr<IDispatch> db;
    ole::OleCheck(connection.get_Database(db.out()));
    // A connection that is not open has no database object, so this stops before any late-bound
    // call.
    if (!db) throw Exception("Die Verbindung ist nicht geöffnet");
    // OpenRecordSet is called by name through IDispatch, with the statement and the record set
    // type and options above.
    Variant opened =
        ole::CallMethod(db.get(), "OpenRecordSet",
                        {Variant::FromString(sql), Variant::FromI4(kSnapshot), Variant::FromI4(kOptions)});
    ComPtr<gdo::GRecordset> rs;
    // A result that is no object, or that lacks the recordset interface, throws.
    if (opened.vt != VT_DISPATCH || !opened.pdispVal ||
        FAILED(opened.pdispVal->QueryInterface(ole::IidOf<gdo::GRecordset>(), rs.outVoid())))
        throw Exception("OpenRecordSet gab keinen Recordset");
    VARIANT_BOOL bof = VARIANT_FALSE;
    ole::OleCheck(rs->get_BOF(&bof));
    // BOF and EOF both set mean an empty result, and no row is visited. Otherwise the cursor
    // starts at the first row and hands each row to the callback in order.
    if (!(bof && AtEnd(*rs))) {
        ole::OleCheck(rs->raw_MoveFirst());
        while (!AtEnd(*rs)) {
            row(*rs);
            ole::OleCheck(rs->raw_MoveNext());
        }
    }
    // Reached only when no row or step has thrown.
    rs->raw_Close();
}

std::string ConnectionType(gmapi::DGMConnection& c) {
    ole::Bstr type;
    ole::OleCheck(c.get_Type(type.out()));
    return type.utf8();
}

} // namespace

// Sets the captions and defaults, then wires each event to its member. Close ends the modal loop
// with mrCancel, and Start is the default button.
TfrmOAHaupt::TfrmOAHaupt() : vcl::TForm("frmOAHaupt") {
    Caption = "Objekt-Analyse";
    Position = vcl::TPosition::poScreenCenter;
    Label7.Caption = "Objekte, die geprüfte werden:";
    Label8.Caption = "Prüfparameter:";
    cbFeature.SetSorted(true);
    btNeu.Caption = "neu...";
    cbLoeschen.Caption = "Protokoll löschen";
    cbLoeschen.SetChecked(true);
    cbFehlende.Caption = "Prüfen, ob Eigenschaften fehlen";
    cbDoppelt.Caption = "Prüfen, ob Eigenschaften doppelt ";
    edStichtag.Kind = TEditKind::edkDate;
    btStart.Caption = "Start";
    btStart.Default = true;
    BitBtn2.Caption = "Schließen";
    BitBtn2.ModalResult = vcl::mrCancel;
    BitBtn2.Cancel = true;

    OnCreate = [this](vcl::TComponent&) { FormCreate(); };
    OnShow = [this](vcl::TComponent&) { FormShow(); };
    OnDestroy = [this](vcl::TComponent&) { FormDestroy(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { cbConnectionChange(); };
    cbFeature.OnChange = [this](vcl::TComponent&) { cbFeatureChange(); };
    cbOracleCon.OnChange = [this](vcl::TComponent&) { cbOracleConChange(); };
    edStichtag.OnExit = [this](vcl::TComponent&) { edStichtagExit(); };
    btNeu.OnClick = [this](vcl::TComponent&) { btNeuClick(); };
    btStart.OnClick = [this](vcl::TComponent&) { btStartClick(); };
}

// The pool lists start empty. The analysis component is made once per form and kept until
// FormDestroy.
void TfrmOAHaupt::FormCreate() {
    FPoolID.clear();
    FPoolTyp.clear();
    FObjektAnalyse = CreateOrvadaKomponente<orvadaapi::IOV_ObjektAnalyse>(orvadaapi::CLSID_OV_ObjektAnalyse,
                                                                          "Objekt-Analyse");
}

// Drops the pool lists, then releases the analysis component and the host application.
void TfrmOAHaupt::FormDestroy() {
    FPoolID.clear();
    FPoolTyp.clear();
    FObjektAnalyse.Reset();
    GeoMedia.Reset();
}

// The last item of cbConnection stands for the queries: when it is chosen, cbFeature holds query
// names. With no items, nothing is chosen.
bool TfrmOAHaupt::QueriesChosen() const {
    const std::size_t n = cbConnection.Items.Count();
    return n > 0 && cbConnection.Text() == cbConnection.Items[n - 1];
}

// Both change handlers run after filling, so the dependent combos and Start's state match the
// first choices.
void TfrmOAHaupt::FormShow() {
    TVclGMComboBox connections(cbConnection);
    FillConnectionCombo(GeoMedia.get(), true, false, false, connections);
    cbConnectionChange();
    TVclGMComboBox oracle(cbOracleCon);
    FillConnectionCombo(GeoMedia.get(), false, true, false, oracle);
    cbOracleConChange();
}

void TfrmOAHaupt::cbConnectionChange() {
    TVclGMComboBox connection(cbConnection), features(cbFeature);
    // The set of geometry types whose feature classes are listed. Classes of other types stay out
    // of cbFeature.
    constexpr TGeometrieTypSet types = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 9);
    FillFeatureClassCombo(GeoMedia.get(), types, connection, features, ShowError);
    cbFeatureChange();
}

void TfrmOAHaupt::cbFeatureChange() {
    TVclGMComboBox connection(cbConnection), features(cbFeature), fields(cbField);
    FillFieldCombo(GeoMedia.get(), connection, features, false, fields);
    ComPtr<gmapi::DGMConnection> c;
    // Only for a feature class of a QZ GDO connection, not a query, is the class's identifier
    // read. For an Orvada_View, its second token is preselected as the field when cbField lists
    // it.
    if (!cbFeature.Text().empty() && !QueriesChosen() &&
        OpenConnectionByName(GeoMedia.get(), cbConnection.Text(), c) &&
        IsQZGDOConnection(ConnectionType(*c))) {
        const std::string kennung = CallGetOrvadaKennung(c.get(), cbFeature.Text());
        const char sep = OrvadaSettings().cOV_TRENNER;
        if (HoleToken(kennung, sep, 0) == "Orvada_View") {
            const std::string field = HoleToken(kennung, sep, 1);
            if (cbField.Items.IndexOf(field) >= 0) cbField.SetText(field);
        }
    }
    CheckStart();
}

void TfrmOAHaupt::cbOracleConChange() {
    // A new data-server connection invalidates the pools and protocols. The lists and their
    // parallel vectors are cleared first, so a failed or empty read leaves nothing stale.
    FPoolID.clear();
    FPoolTyp.clear();
    cbPool.Items.Clear();
    cbPool.SetText({});
    cbProtokoll.Items.Clear();
    cbProtokoll.SetText({});
    KeepIfListed(cbOracleCon);
    ComPtr<gmapi::DGMConnection> c;
    // Only a named connection that opens is read. Otherwise the combos stay empty and Start stays
    // disabled.
    if (!cbOracleCon.Text().empty() && OpenConnectionByName(GeoMedia.get(), cbOracleCon.Text(), c)) {
        // Each pool row adds its ID to FPoolID, its description to cbPool and its object type to
        // FPoolTyp, so index i of all three names the same pool. A non-integer ID stops the read.
        ForRows(*c, kPoolSQL, [&](gdo::GRecordset& rs) {
            LONG id = 0;
            if (!AsLong(FieldValueAt(rs, 0), id)) throw Exception("ORVADA_POOL: eine ID ist keine Ganzzahl");
            FPoolID.push_back(std::to_string(id));
            cbPool.Items.Add(Text(FieldValueAt(rs, 1)));
            FPoolTyp.push_back(Text(FieldValueAt(rs, 2)));
        });
        ForRows(*c, kProtokollSQL, [&](gdo::GRecordset& rs) {
            // A protocol shows as its padded ID, a space and its name. btStartClick parses the ID
            // back from the first space-separated token.
            cbProtokoll.Items.Add(PadLinks(Text(FieldValueAt(rs, 0)), "00") + " " +
                                  Text(FieldValueAt(rs, 1)));
        });
        // The first pool and the first protocol are preselected.
        if (cbPool.Items.Count() > 0) cbPool.SetText(cbPool.Items[0]);
        if (cbProtokoll.Items.Count() > 0) cbProtokoll.SetText(cbProtokoll.Items[0]);
    }
    // A new protocol needs a data-server connection to be chosen.
    btNeu.SetEnabled(!cbOracleCon.Text().empty());
    CheckStart();
}

// Start is enabled only when all six inputs hold text. The key date is checked only for being
// non-empty.
void TfrmOAHaupt::CheckStart() {
    btStart.SetEnabled(!cbConnection.Text().empty() && !cbFeature.Text().empty() && !cbField.Text().empty() &&
                       !cbPool.Text().empty() && !cbProtokoll.Text().empty() && !edStichtag.Text().empty());
}

// Leaving the key date field re-checks Start, since no change handler is wired to that field.
void TfrmOAHaupt::edStichtagExit() {
    CheckStart();
}

// The connection's type and connect info are split into user, password, host, schema and database
// and passed to the outside component. Every component call below is preceded by this hand-over.
void TfrmOAHaupt::HandOverConnection(IDispatch* connection) {
    auto c = ComPtr<gmapi::DGMConnection>();
    connection->QueryInterface(ole::IidOf<gmapi::DGMConnection>(), c.outVoid());
    ole::Bstr info;
    ole::OleCheck(c->get_ConnectInfo(info.out()));
    const TConnectInfo parts = SplitConnectInfo(ConnectionType(*c), info.utf8());
    ole::OleCheck(FObjektAnalyse->SetConnection(ole::Bstr(parts.user).get(), ole::Bstr(parts.password).get(),
                                                ole::Bstr(parts.host).get(), ole::Bstr(parts.schema).get(),
                                                ole::Bstr(parts.database).get()));
}

void TfrmOAHaupt::btNeuClick() {
    auto dialog = vcl::CreateForm<TfrmOAProtNeu>();
    ComPtr<gmapi::DGMConnection> c;
    if (OpenConnectionByName(GeoMedia.get(), cbOracleCon.Text(), c)) {
        HandOverConnection(c.get());
        // The dialog is shown again after each OK that the component refuses (done false), until
        // it accepts or the user cancels. A non-integer ID throws and leaves the loop.
        while (dialog->ShowModal() == vcl::mrOk) {
            VARIANT_BOOL done = VARIANT_FALSE;
            ole::OleCheck(FObjektAnalyse->NewProtocol(StrToInt(dialog->edID.Text()),
                                                      ole::Bstr(dialog->edName.Text()).get(), &done));
            if (done) break;
        }
    }
    // The dialog is freed first, then the protocols are reread so that a new one appears in
    // cbProtokoll.
    dialog.reset();
    cbOracleConChange();
}

void TfrmOAHaupt::btStartClick() {
    gmapi::DGMApplication& app = *GeoMedia;
    // The pool must be one of cbPool's items. Its index is also the index into FPoolID and
    // FPoolTyp.
    const int p = cbPool.Items.IndexOf(cbPool.Text());
    if (p < 0) return;
    ComPtr<gmapi::DGMConnection> c;
    if (!OpenConnectionByName(GeoMedia.get(), cbOracleCon.Text(), c)) return;
    HandOverConnection(c.get());
    // The protocol ID is the first space-separated token of the protocol text; for example, "12
    // Pruefung" gives 12.
    const LONG protId = StrToInt(HoleToken(cbProtokoll.Text(), ' ', 0));
    if (cbLoeschen.Checked()) {
        ole::OleCheck(app.raw_SetStatusText(ole::Bstr("lösche Protokoll...").get(), 1));
        // Idle follows each status text so the host can show it before the call that comes next.
        ole::OleCheck(app.raw_Idle());
        VARIANT_BOOL deleted = VARIANT_FALSE;
        ole::OleCheck(FObjektAnalyse->DeleteProtocol(protId, &deleted));
        // When the component refuses the delete, nothing is analysed and no message is shown.
        if (!deleted) return;
    }
    ole::OleCheck(app.raw_SetStatusText(ole::Bstr("analysiere: " + cbFeature.Text()).get(), 1));
    ole::OleCheck(app.raw_Idle());
    const LONG poolId = StrToInt(FPoolID.at(static_cast<std::size_t>(p)));
    const std::string poolTyp = FPoolTyp.at(static_cast<std::size_t>(p));
    const VARIANT_BOOL fehlende = cbFehlende.Checked() ? VARIANT_TRUE : VARIANT_FALSE;
    const VARIANT_BOOL doppelt = cbDoppelt.Checked() ? VARIANT_TRUE : VARIANT_FALSE;
    LONG n = 0;
    // Objects in the same connection as the pools, compared by name, are checked in the database
    // itself. Objects anywhere else are passed one by one.
    if (cbConnection.Text() == cbOracleCon.Text())
        AnalyseInDatabase(poolId, protId, fehlende, doppelt, poolTyp, n);
    else
        AnalyseObjectByObject(poolId, protId, fehlende, doppelt, poolTyp, n);
    vcl::MessageDlg(std::to_string(n) + " neue Protokolleinträge erstellt!", vcl::TMsgDlgType::mtWarning,
                    {vcl::TMsgDlgBtn::mbOK});
}

void TfrmOAHaupt::AnalyseInDatabase(LONG poolId, LONG protId, VARIANT_BOOL fehlende, VARIANT_BOOL doppelt,
                                    const std::string& poolTyp, LONG& n) {
    // This call only starts the analysis. The loop below waits for it to finish.
    ole::OleCheck(FObjektAnalyse->AnalyseFeatureClass(
        ole::Bstr(cbFeature.Text()).get(), ole::Bstr(cbField.Text()).get(),
        ole::Bstr(edStichtag.Text()).get(), poolId, protId, fehlende, doppelt, ole::Bstr(poolTyp).get()));
    // The analysis runs outside: it is asked at a fixed interval, and the user interface is
    // kept alive in between (nothing here waits for a message that may never come).
    for (;;) {
        // Each turn asks once, sleeps 20 ms, pumps the window messages and lets the host idle.
        // There is no time limit: the loop ends only when the component reports not busy or a call
        // fails.
        VARIANT_BOOL busy = VARIANT_FALSE;
        ole::OleCheck(FObjektAnalyse->IsBusy(&busy));
        if (!busy) break;
        std::this_thread::sleep_for(kBusyInterval);
        PumpMessages();
        ole::OleCheck(GeoMedia->raw_Idle());
    }
    // The entry count is read only once the component reports idle.
    ole::OleCheck(FObjektAnalyse->GetEntryCount(&n));
}

void TfrmOAHaupt::AnalyseObjectByObject(LONG poolId, LONG protId, VARIANT_BOOL fehlende, VARIANT_BOOL doppelt,
                                        const std::string& poolTyp, LONG& n) {
    gmapi::DGMApplication& app = *GeoMedia;
    ComPtr<gdo::GRecordset> rs;
    // The objects come from a query's output recordset or, for a feature class, from a pipe opened
    // on it.
    if (QueriesChosen()) {
        ComPtr<gmapi::_DGMQuery> query;
        if (!FindQueryByName(&app, cbFeature.Text(), query))
            throw Exception("Query \"" + cbFeature.Text() + "\" nicht gefunden!");
        ComPtr<IDispatch> output;
        ole::OleCheck(query->get_OutputRecordset(output.out()));
        if (!output || FAILED(output->QueryInterface(ole::IidOf<gdo::GRecordset>(), rs.outVoid())))
            throw Exception("Query \"" + cbFeature.Text() + "\" hat keinen Recordset");
    } else {
        std::string geometryField;
        OpenFeatureClassPipe(&app, cbConnection.Text(), cbFeature.Text(), {}, true, geometryField, rs);
        if (!rs) throw Exception("Verbindung \"" + cbConnection.Text() + "\" nicht gefunden!");
    }
    // f is the column of the object ID field in that recordset.
    const int f = GetFieldIndexByName(rs.get(), cbField.Text());
    if (f < 0) throw Exception("Das Feld " + cbField.Text() + " ist nicht vorhanden!");
    VARIANT_BOOL begun = VARIANT_FALSE;
    ole::OleCheck(FObjektAnalyse->BeginAnalysis(ole::Bstr(cbFeature.Text()).get(),
                                                ole::Bstr(edStichtag.Text()).get(), poolId, protId, fehlende,
                                                doppelt, ole::Bstr(poolTyp).get(), &begun));
    // When the component declines to begin, nothing is analysed and n stays unchanged.
    if (!begun) return;
    // From here the analysis and the progress bar are ended also when a record fails.
    bool progress = false;
    try {
        // The cursor visits the last row before RecordCount is read, then returns to the first row
        // for the loop. An empty recordset is not moved.
        if (!AtEnd(*rs)) ole::OleCheck(rs->raw_MoveLast());
        ole::OleCheck(app.raw_ProgressBegin());
        progress = true;
        LONG count = 0;
        ole::OleCheck(rs->get_RecordCount(&count));
        ole::OleCheck(app.raw_ProgressRange(0, count));
        // The bar moves at most about 50 times. With 1000 rows, step is 21, so positions 21, 42
        // and so on are set. With fewer than 50 rows, step is 1.
        const LONG step = count / 50 + 1;
        LONG next = step;
        ole::OleCheck(rs->raw_MoveFirst());
        for (LONG i = 1; !AtEnd(*rs); ++i) {
            const Variant value = FieldValueAt(*rs, f);
            LONG id = 0;
            // A value that is not a whole LONG stops the run, naming the 1-based record number and
            // the value.
            if (!AsLong(value, id))
                throw Exception("Datensatz " + std::to_string(i) + ": " + cbField.Text() + " (\"" +
                                Text(value) + "\") ist keine ganzzahlige ObjektID");
            LONG added = 0;
            // A failed call becomes an exception naming the record and the object ID. It carries
            // the component's error description when one is available.
            const HRESULT hr = FObjektAnalyse->AnalyseObject(id, &added);
            if (FAILED(hr)) {
                ole::ErrorText error;
                const std::string why = ole::TakeErrorText(error) ? error.description : "Fehler";
                throw EOleException(
                    "Datensatz " + std::to_string(i) + " (ObjektID " + std::to_string(id) + "): " + why, hr);
            }
            n += added;
            ole::OleCheck(rs->raw_MoveNext());
            if (i >= next) {
                ole::OleCheck(app.raw_ProgressPosition(i));
                next = i + step;
            }
        }
    } catch (...) {
        // The cleanup results are ignored here, so the exception that ended the run is the one
        // rethrown.
        FObjektAnalyse->EndAnalysis();
        if (progress) app.raw_ProgressEnd();
        throw;
    }
    ole::OleCheck(FObjektAnalyse->EndAnalysis());
    ole::OleCheck(app.raw_ProgressEnd());
}

} // namespace qz
