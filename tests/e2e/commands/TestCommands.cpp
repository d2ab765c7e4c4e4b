// The test command library's commands: one per layout of the command frame. The probe runs the
// utility routines over the host and reports what they return as status texts; the waiter
// waits for the outside application's callback; the difference command's Activate fails; the
// map command asks a question in a message box.
#include "tests/e2e/commands/TestCommands_TLB.h"

#include "commands/support/CommandFrame.h"
#include "commands/support/GMUtilities.h"
#include "commands/support/PumpMessages.h"
#include "platform/comserver/ComClass.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/Document.h"
#include "platform/ole/activation/Activation.h"
#include "platform/orvadaapi/OV_Callback_TLB.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/forms/Dialogs.h"

#include <chrono>
#include <thread>
#include <tuple>

namespace qz::e2e {

// Each interface takes its dispatch table from the frame template for its layout; Probe and Waiter
// share the temporal command layout.
const ole::DispatchTable<IQZE2EProbe>& IQZE2EProbe::Dispatch() {
    return TemporalCommandTable<IQZE2EProbe>();
}
const ole::DispatchTable<IQZE2EWaiter>& IQZE2EWaiter::Dispatch() {
    return TemporalCommandTable<IQZE2EWaiter>();
}
const ole::DispatchTable<IQZE2EDifference>& IQZE2EDifference::Dispatch() {
    return DifferenceDisplayTable<IQZE2EDifference>();
}
const ole::DispatchTable<IQZE2ETopology>& IQZE2ETopology::Dispatch() {
    return TopologyCommandTable<IQZE2ETopology>();
}
const ole::DispatchTable<IQZE2EMap>& IQZE2EMap::Dispatch() {
    return MapCommandTable<IQZE2EMap>();
}

namespace {

// Reads a string value under kProbeKey in the current user's hive; an absent key or value yields
// an empty string, which List turns into no items and the flag checks treat as not set.
std::string Setting(const char* name) {
    registry::TRegistry reg(registry::HKey::CurrentUser);
    if (!reg.OpenKeyReadOnly(kProbeKey) || !reg.ValueExists(name)) return {};
    return reg.ReadString(name);
}

// Splits on ';'. For example "a;;b" gives "a", "", "b"; ";a" gives "", "a"; "a;" gives only "a"
// because the loop stops once start reaches the end; and "" gives no items.
std::vector<std::string> List(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(';', start);
        items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

// Joins items with ", ", e.g. {"x", "y"} gives "x, y"; the separator is only added once s is
// non-empty, so {"", "y"} gives "y".
std::string Joined(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& i : items) s += (s.empty() ? "" : ", ") + i;
    return s;
}

class TProbe final : public TGMCommandObject<TProbe, IQZE2EProbe> {
public:
    TProbe() : TGMCommandObject("QZE2ECommands.Probe") {}

private:
    // The probe is enabled unless the Enabled setting is exactly "False"; an absent value or any
    // other text enables it.
    bool CanEnableNow() override { return Setting("Enabled") != "False"; }

    // Every report is written to status pane 1 and passes through OleCheck.
    void Report(const std::string& text) { ole::OleCheck(App().raw_SetStatusText(ole::Bstr(text).get(), 1)); }

    // "connection.table.field=value": the first row's field changed inside a transaction of
    // the connection's database that stays open, as while the user edits.
    void PendingEdit(gmapi::DGMApplication* app, const std::string& entry) {
        // For "GIS.PARCELS.NAME=x" this gives connection "GIS", table "PARCELS", field "NAME" and
        // value "x". The table ends at the second dot, and the value is everything after the first
        // '='.
        const std::size_t dot1 = entry.find('.'), dot2 = entry.find('.', dot1 + 1), eq = entry.find('=');
        ole::ComPtr<gmapi::DGMConnection> c;
        if (!OpenConnectionByName(app, entry.substr(0, dot1), c)) {
            Report("pending " + entry + ": no connection");
            return;
        }
        ole::ComPtr<IDispatch> database;
        ole::OleCheck(c->get_Database(database.out()));
        auto db = database.As<gdo::GDatabase>();
        // Nothing here commits or rolls back, so the edit stays pending for the later uncommitted
        // check in ActivateCommand.
        ole::OleCheck(db->raw_BeginTrans());
        const ole::Variant missing = ole::Variant::Missing();
        ole::ComPtr<gdo::GRecordset> rs;
        ole::OleCheck(db->raw_OpenRecordset(ole::Bstr(entry.substr(dot1 + 1, dot2 - dot1 - 1)).get(), missing,
                                            missing, missing, missing, missing, rs.out()));
        ole::OleCheck(rs->raw_MoveFirst());
        ole::OleCheck(rs->raw_Edit());
        ole::ComPtr<gdo::GFields> fields;
        ole::OleCheck(rs->get_GFields(fields.out()));
        ole::ComPtr<gdo::GField> field;
        ole::OleCheck(
            fields->get_Item(ole::Variant::FromString(entry.substr(dot2 + 1, eq - dot2 - 1)), field.out()));
        ole::OleCheck(field->put_Value(ole::Variant::FromString(entry.substr(eq + 1))));
        ole::OleCheck(rs->raw_Update());
        Report("pending " + entry);
    }

    // Reports run in a fixed order of sections, most of them driven by registry settings, and
    // every run ends with an empty status text.
    void ActivateCommand() override {
        gmapi::DGMApplication* app = &App();
        TGMComboItems connections;
        // Here the data-server and writable filters are off; these are the last two arguments, as
        // the Combos section names them.
        FillConnectionCombo(app, true, false, false, connections);
        Report("connections: " + Joined(connections.items));

        ole::ComPtr<IDispatch> document;
        ole::OleCheck(app->get_Document(document.out()));
        ole::ComPtr<IDispatch> all;
        ole::OleCheck(document.As<gmapi::DGMDocument>()->get_Connections(all.out()));
        auto list = all.As<gmapi::DGMConnections>();
        LONG n = 0;
        ole::OleCheck(list->get_Count(&n));
        // The connections collection is indexed from 1 to Count.
        for (LONG i = 1; i <= n; ++i) {
            ole::ComPtr<IDispatch> item;
            ole::OleCheck(list->get_Item(ole::Variant::FromI4(i), item.out()));
            auto c = item.As<gmapi::DGMConnection>();
            ole::Bstr name, type, info;
            ole::OleCheck(c->get_ConnectionName(name.out()));
            ole::OleCheck(c->get_Type(type.out()));
            ole::OleCheck(c->get_ConnectInfo(info.out()));
            const TConnectInfo parts = SplitConnectInfo(type.utf8(), info.utf8());
            // The password is reported only as "empty" or "given", never as its text.
            Report("connection " + name.utf8() + ": data server " +
                   (IsQZGDOConnection(type.utf8()) ? "yes" : "no") + ", user " + parts.user + ", password " +
                   (parts.password.empty() ? "empty" : "given") + ", host " + parts.host + ", schema " +
                   parts.schema + ", database " + parts.database);
        }

        // Each Features entry is "connection.feature". Its key field is reported, then the
        // connection's feature classes; an exception raised while filling that list goes to the
        // callback and is reported as "exception box: …" instead of ending the run.
        for (const std::string& entry : List(Setting("Features"))) {
            const std::size_t dot = entry.find('.');
            const std::string connection = entry.substr(0, dot), feature = entry.substr(dot + 1);
            ole::ComPtr<gmapi::DGMConnection> c;
            if (!OpenConnectionByName(app, connection, c)) {
                Report("key " + entry + ": no connection");
                continue;
            }
            Report("key " + entry + " = " + GetFeatureKeyField(c.get(), feature));
            TGMComboItems chosen, features;
            chosen.items = {connection};
            chosen.text = connection;
            FillFeatureClassCombo(app, cAlleGeometrieTypen, chosen, features, [&](const std::exception& e) {
                Report(std::string("exception box: ") + e.what());
            });
            Report("feature classes " + connection + ": " + Joined(features.items));
        }

        // Runs only when Combos is exactly "True"; it fills two lists, data servers only and
        // writable data servers, each with the text the combo ends up showing.
        if (Setting("Combos") == "True") {
            for (const auto& [what, dataServer, writable] :
                 {std::tuple{"data server", true, false}, std::tuple{"data server writable", true, true}}) {
                TGMComboItems combo;
                FillConnectionCombo(app, false, dataServer, writable, combo);
                Report(std::string("connections ") + what + ": " + Joined(combo.items) + " (text " +
                       combo.text + ")");
            }
        }

        for (const std::string& entry : List(Setting("Fields"))) {
            const std::size_t dot = entry.find('.');
            TGMComboItems chosen, feature;
            chosen.items = {entry.substr(0, dot)};
            chosen.text = chosen.items[0];
            // When the chosen connection is the queries entry, "Andere" is added as a second item
            // before the field lists are filled.
            if (chosen.text == cQueries) chosen.items.push_back("Andere");
            feature.items = {entry.substr(dot + 1)};
            feature.text = feature.items[0];
            // Each entry's fields are listed twice, without and with geometry fields, and a
            // disabled list is marked as such.
            for (const bool geometry : {false, true}) {
                TGMComboItems fields;
                FillFieldCombo(app, chosen, feature, geometry, fields);
                Report("fields " + entry + (geometry ? " with geometry: " : ": ") + Joined(fields.items) +
                       (fields.enabled ? "" : " (disabled)"));
            }
        }

        for (const std::string& entry : List(Setting("Pipes"))) {
            const std::size_t dot = entry.find('.');
            std::string geometry;
            ole::ComPtr<gdo::GRecordset> rs;
            // A failure to open the pipe is reported with its message and the next entry is tried;
            // a pipe that opens to no recordset is reported as "none".
            try {
                OpenFeatureClassPipe(app, entry.substr(0, dot), entry.substr(dot + 1), "", true, geometry,
                                     rs);
            } catch (const std::exception& e) {
                Report("pipe " + entry + ": failed: " + e.what());
                continue;
            }
            if (!rs) {
                Report("pipe " + entry + ": none");
                continue;
            }
            LONG rows = 0;
            VARIANT_BOOL eof = VARIANT_FALSE;
            ole::OleCheck(rs->raw_MoveFirst());
            // EOF is read before each row, so an empty recordset counts 0 rows.
            for (ole::OleCheck(rs->get_EOF(&eof)); !eof; ole::OleCheck(rs->get_EOF(&eof))) {
                ++rows;
                ole::OleCheck(rs->raw_MoveNext());
            }
            std::string firstGeometry;
            const int code = GetGeometryFieldInfo(rs.get(), firstGeometry);
            ole::ComPtr<gmapi::OriginatingPipe> origin;
            // The origin is only reported as found or missing, depending on whether the walk
            // returned an originating pipe.
            WalkPipeChain(rs.get(), nullptr, origin);
            Report("pipe " + entry + ": geometry field " + geometry + ", type code " + std::to_string(code) +
                   ", " + std::to_string(rows) + " row(s), origin " + (origin ? "found" : "missing"));
        }

        TGMComboItems queriesChosen, queries;
        queriesChosen.items = {cQueries};
        queriesChosen.text = cQueries;
        // The queries pseudo-connection lists the stored queries; no exception callback is passed.
        FillFeatureClassCombo(app, cAlleGeometrieTypen, queriesChosen, queries, {});
        Report("queries: " + Joined(queries.items));
        for (const std::string& name : List(Setting("Queries"))) {
            ole::ComPtr<gmapi::_DGMQuery> query;
            Report("query " + name + ": " + (FindQueryByName(app, name, query) ? "found" : "missing"));
        }

        // Pending edits are made after every other lookup and before the uncommitted check, so
        // with Pending set that check can answer "changes".
        for (const std::string& entry : List(Setting("Pending"))) PendingEdit(app, entry);

        switch (AnyConnectionUncommited(app)) {
        case TUncommitedAntwort::KeineAenderungen: Report("uncommited: no changes"); break;
        case TUncommitedAntwort::Aenderungen: Report("uncommited: changes"); break;
        case TUncommitedAntwort::NichtErmittelbar: Report("uncommited: could not ask"); break;
        }
        // Runs only when Reconnect is exactly "True"; it reports the joined list of failures,
        // which is empty when every reconnect works.
        if (Setting("Reconnect") == "True")
            Report("reconnect failures: " + Joined(ReconnectConnections(app)));
        Report("");
    }
};

class TWaiter final : public TGMCommandObject<TWaiter, IQZE2EWaiter> {
public:
    TWaiter() : TGMCommandObject("QZE2ECommands.Waiter") {}

private:
    void ActivateCommand() override {
        gmapi::DGMApplication& app = App();
        // BeginWork is matched by EndWork on both paths: after the wait, and in the catch block
        // before rethrowing.
        ole::OleCheck(app.raw_BeginWork());
        try {
            ole::ComPtr<orvadaapi::ICallback> callback;
            ole::OleCheck(CoCreateInstance(orvadaapi::CLSID_CoCallback, nullptr, CLSCTX_INPROC_SERVER,
                                           ole::IidOf<orvadaapi::ICallback>(), callback.outVoid()));
            // The state is set to 0 first, so the loop keeps waiting until the outside application
            // sets any non-zero state, which is then reported.
            ole::OleCheck(callback->SetState(0));
            LONG state = 0;
            while (state == 0) {
                ole::OleCheck(app.raw_Idle()); // fails once the host stops waiting
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                PumpMessages();
                ole::OleCheck(callback->GetState(&state));
            }
            ole::OleCheck(
                app.raw_SetStatusText(ole::Bstr("callback state " + std::to_string(state)).get(), 1));
        } catch (...) {
            // The result of EndWork is ignored here so that the original exception is the one
            // rethrown.
            app.raw_EndWork(); // also after a failure
            throw;
        }
        ole::OleCheck(app.raw_EndWork());
    }
};

// Activate always throws kDifferenceFailure. Because shown_ starts true, IsDone answers false
// until DeactivateCommand runs.
class TDifference final : public TGMCommandObject<TDifference, IQZE2EDifference> {
public:
    TDifference() : TGMCommandObject("QZE2ECommands.Difference") {}

private:
    void ActivateCommand() override { throw Exception(kDifferenceFailure); }
    void DeactivateCommand() override { shown_ = false; }
    bool IsDoneNow() override { return !shown_; }
    bool shown_ = true;
};

class TTopology final : public TGMCommandObject<TTopology, IQZE2ETopology> {
public:
    TTopology() : TGMCommandObject("QZE2ECommands.Topology") {}

private:
    // Its only effect is the status text "topology activated", which a script run can look for.
    void ActivateCommand() override {
        ole::OleCheck(App().raw_SetStatusText(ole::Bstr("topology activated").get(), 1));
    }
};

class TMap final : public TGMCommandObject<TMap, IQZE2EMap> {
public:
    TMap() : TGMCommandObject("QZE2ECommands.Map") {}

private:
    // Asks the user before it draws, and says what it was told.
    void ActivateCommand() override {
        const vcl::TModalResult answer = vcl::MessageDlg(kMapQuestion, vcl::TMsgDlgType::mtConfirmation,
                                                         {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo});
        // Any answer other than mrYes, closing the box included, is reported as "map not drawn".
        const std::string text = answer == vcl::mrYes ? "map drawn" : "map not drawn";
        ole::OleCheck(App().raw_SetStatusText(ole::Bstr(text).get(), 1));
    }
};

// A class is registered under the ProgID "QZE2ECommands." plus its coclass name, with "<coclass>
// Objekt" as its description, and is created through CreatorOf<T>.
template <class T> comserver::ClassInfo Info(const TestCommandClass& c) {
    return {.clsid = c.clsid,
            .progId = std::string("QZE2ECommands.") + c.coclass,
            .description = std::string(c.coclass) + " Objekt",
            .create = comserver::CreatorOf<T>()};
}

// One registrar per command class, each built at namespace scope from its Info, so all five
// classes are described before the exports in QZE2ECommands.cpp are used.
const comserver::ClassRegistrar probe{Info<TProbe>(kProbe)};
const comserver::ClassRegistrar waiter{Info<TWaiter>(kWaiter)};
const comserver::ClassRegistrar difference{Info<TDifference>(kDifference)};
const comserver::ClassRegistrar topology{Info<TTopology>(kTopology)};
const comserver::ClassRegistrar map{Info<TMap>(kMap)};

} // namespace
} // namespace qz::e2e
