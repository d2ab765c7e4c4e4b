/*
 * Runs `gmhost run`, which hosts one COM command by its ProgID inside a host application and
 * records what it does. RunRun parses the command line, the workspace file and an optional script,
 * then hands them to Run. Run registers the host classes and the outside application, builds the
 * workspace (registry settings, document, connections, legend, selections, data window, queries),
 * creates the command, and drives Initialize, CanEnable, Activate and Terminate while TScriptInput
 * plays the script's steps through Play. Message boxes and file dialogs take answers queued before
 * the run, and modal forms play per-caption blocks. Everything goes into a shared journal, which
 * is printed at the end with the select set and the query folders.
 */
#include "tools/gmhost/commands/RunCommand.h"

#include "host/access/AccessDataServer.h"
#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "host/connections/Pipes.h"
#include "host/outside/OutsideApplication.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/StopRequest.h"
#include "platform/vcl/forms/Clipboard.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/Forms.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tools/gmhost/commands/DocumentCoordSystem.h"
#include "tools/gmhost/job/DataFileConnection.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/registry/RegistryLocation.h"
#include "tools/gmhost/text/NameText.h"
#include "tools/gmhost/workspace/DialogAnswers.h"
#include "tools/gmhost/workspace/FormScript.h"
#include "tools/gmhost/workspace/ScriptInput.h"
#include "tools/gmhost/workspace/WorkspaceFile.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>

namespace qz::gmhost {

namespace {

using ole::ComPtr;
using ole::Variant;

// A failure while the host is built, naming the workspace line.
class EHostSetup : public Exception {
public:
    using Exception::Exception;
};

// Empty strings mean "not given". waitLimit stays nullopt unless --wait-limit appears.
struct Arguments {
    std::string progId, workspace, script;
    std::optional<std::chrono::milliseconds> waitLimit;
};

// Exit code 2 means a wrong command line, the same code RunRun uses for a workspace or script it
// cannot parse.
int Usage(const std::string& message) {
    PrintError(message);
    std::fprintf(
        stderr, "usage: gmhost run <ProgID> --workspace <file> [--script <file>] [--wait-limit <seconds>]\n");
    return 2;
}

// Each option takes the argument after it, and the single bare argument is the ProgID. For
// example, "X.Cmd --workspace w.txt --wait-limit 2.5" gives progId X.Cmd, workspace w.txt and a
// wait limit of 2500 ms. On error it returns nullopt and leaves the reason in error.
std::optional<Arguments> Parse(const std::vector<std::string>& args, std::string& error) {
    Arguments a;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Advances i past the value so the loop does not read it again as an argument. If the
        // option is the last argument, it sets error instead.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = ShownName(arg) + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == "--workspace" || arg == "--script" || arg == "--wait-limit") {
            auto v = value();
            if (!v) return std::nullopt;
            if (arg == "--workspace")
                a.workspace = *v;
            else if (arg == "--script")
                a.script = *v;
            else {
                // from_chars accepts "nan" and "inf". The !(seconds >= 0) test rejects NaN, and
                // the upper bound rejects infinity.
                double seconds = -1;
                const auto r = std::from_chars(v->data(), v->data() + v->size(), seconds);
                // The whole value must parse: for "2s", ptr stops at 's', so the value is
                // rejected.
                if (r.ec != std::errc() || r.ptr != v->data() + v->size() || !(seconds >= 0) ||
                    seconds > 86400) {
                    error = "--wait-limit takes seconds from 0 to 86400, not '" + ShownName(*v) + "'";
                    return std::nullopt;
                }
                // Fractions of a millisecond are truncated: 0.0015 becomes 1 ms, and 86400 becomes
                // 86400000 ms.
                a.waitLimit = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
            }
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + ShownName(arg);
            return std::nullopt;
        } else if (a.progId.empty()) {
            a.progId = arg;
        } else {
            error = "one ProgID is run, not also " + ShownName(arg);
            return std::nullopt;
        }
    }
    // Earlier errors have already returned, so only these two checks can set error here.
    if (a.progId.empty())
        error = "which command to run (its ProgID)";
    else if (a.workspace.empty())
        error = "--workspace is required";
    if (!error.empty()) return std::nullopt;
    return a;
}

// The host of one run.
class Run {
public:
    // Only references are kept, so the workspace, script and arguments must outlive the Run;
    // RunRun keeps them as locals around Go.
    Run(const Workspace& ws, const Script& script, const Arguments& args)
        : ws_(ws), script_(script), args_(args) {}

    // The dialog answers and the modal handler are in place before Build and before the command
    // runs. The clipboard listener and script input are installed only after a successful build. A
    // setup failure prints the journal and then the failure, and returns 1.
    int Go() {
        host::RegisterHostClasses();
        host::WriteHostProgIds();
        InstallHostAccessDataServer();
        host::InstallOutsideApplication(ws_.outside, journal_);
        app_->SetWaitLimit(args_.waitLimit);
        PrepareDialogs();
        try {
            Build();
        } catch (const EHostSetup& e) {
            Print();
            std::printf("%s\n", e.what());
            return 1;
        }
        ListenToClipboard();
        input_.Install();
        try {
            // An unanswered dialog ends the run at once with 3. The hooks are removed, but
            // CheckDialogs is skipped on this path.
            RunCommand(args_.progId, true);
        } catch (const EUnansweredDialog& e) {
            input_.Uninstall();
            vcl::Clipboard().OnChange = {};
            journal_->Add(e.what());
            Print();
            return 3;
        }
        // The hooks come off before CheckDialogs and Print, so nothing more reaches the journal
        // from them.
        input_.Uninstall();
        vcl::Clipboard().OnChange = {};
        // CheckDialogs runs before Print so its lines are printed. An unanswered dialog gives 3
        // even when a step also failed.
        const bool unanswered = CheckDialogs();
        Print();
        if (unanswered) return 3;
        return failed_ ? 1 : 0;
    }

private:
    // What a command puts on the clipboard, where it happens; tabs and line ends spelled out.
    void ListenToClipboard() {
        // Each change adds one journal line. Backslash is doubled so an escaped tab stays distinct
        // from a literal backslash followed by t: "a\tb" shows as a\tb, while a real backslash
        // then t shows as a\\tb.
        vcl::Clipboard().OnChange = [this](const std::string& text) {
            if (!vcl::Clipboard().HasText()) {
                journal_->Add("clipboard cleared");
                return;
            }
            std::string shown;
            for (char c : text) {
                if (c == '\t')
                    shown += "\\t";
                else if (c == '\r')
                    shown += "\\r";
                else if (c == '\n')
                    shown += "\\n";
                else if (c == '\\')
                    shown += "\\\\";
                else
                    shown += c;
            }
            journal_->Add("clipboard: " + shown);
        };
    }

    // The user gave up on windows the script had no step left for.
    void GaveUp(const std::vector<std::string>& captions) {
        // Marks the run failed. The captions are joined with ", ", and the reason names either the
        // stop request or the wait limit.
        failed_ = true;
        std::string names;
        for (const std::string& c : captions) names += (names.empty() ? "" : ", ") + c;
        journal_->Add("the script has no step for the window(s) that show: " + names + "; closed " +
                      (rtl::StopRequested() != rtl::StopReason::None ? std::string("as the run was stopped")
                                                                     : "after " + WaitLimitText()));
    }

    // Uses the shortest decimal form of the limit in seconds: 2500 ms gives "2.5", and no limit
    // gives "0". 32 chars hold any double's shortest form.
    std::string WaitLimitText() const {
        char seconds[32];
        const auto end = std::to_chars(
            seconds, seconds + sizeof seconds,
            static_cast<double>(args_.waitLimit.value_or(std::chrono::milliseconds(0)).count()) / 1000.0);
        return "the wait limit of " + std::string(seconds, end.ptr) + " s";
    }

    // The forms library shows message boxes without waiting: each takes the oldest answer
    // queued, else its default button. So the script's answers are queued in their order, and
    // after the run every box shown is checked against the answer queued for its text or
    // caption. A modal form plays the script's next block for its caption; one without a block
    // is cancelled and counts as a dialog without answer.
    void PrepareDialogs() {
        // Reset drops the records and queued answers of any earlier use. Each Answer step goes
        // both to answers_, for the later check by text or caption, and to the responder, which
        // hands them out in order.
        vcl::UIResponder& ui = vcl::UIResponder::Instance();
        ui.Reset();
        for (const Step& s : script_.steps)
            if (s.kind == Step::Kind::Answer) {
                answers_.Queue(s.dialog, s.button);
                ui.QueueAnswer(ButtonResult(s.button));
            }
        for (const Step& s : script_.steps)
            if (s.kind == Step::Kind::File) {
                // Only counted here. CheckDialogs spends the count on file dialogs in the order
                // they were shown.
                ui.QueueFileAnswer(s.file);
                ++fileAnswers_;
            }
        for (const FormBlockDecl& b : script_.forms) blocks_.Add(b.caption, b.steps);
        // The handler captures this; CheckDialogs clears it before the Run goes away.
        ui.SetModalHandler([this](vcl::TCustomForm& form) { PlayModal(form); });
    }

    // Takes the block queued for this caption. Without one, the form is cancelled and only the
    // first such caption is kept for CheckDialogs to report.
    void PlayModal(vcl::TCustomForm& form) {
        std::optional<std::vector<FormStep>> steps = blocks_.Take(form.Caption);
        if (!steps) {
            if (unansweredForm_.empty()) unansweredForm_ = form.Caption;
            form.SetModalResult(vcl::mrCancel);
            return;
        }
        journal_->Add("form " + form.Caption + ":");
        try {
            vcl::FormDriver driver(form);
            for (const FormStep& step : *steps) {
                // Each step is logged before it plays, so a step that throws is the last form line
                // shown before its error.
                journal_->Add("  " + FormStepText(step));
                PlayFormStep(driver, step, script_.file);
            }
        } catch (const EFormScriptError& e) {
            // The script's fault, not the command's: the form is cancelled and the run fails.
            failed_ = true;
            journal_->Add(e.what());
            form.SetModalResult(vcl::mrCancel);
        }
    }

    // Every dialog shown, with the answer taken, into the transcript; true when one found no
    // answer of its own.
    bool CheckDialogs() {
        vcl::UIResponder& ui = vcl::UIResponder::Instance();
        bool unanswered = false;
        // Goes through the records in the order they were shown. Modal forms are only logged,
        // because PlayModal already judged them.
        for (const vcl::UIRecord& r : ui.Records()) {
            if (r.kind == vcl::UIRecord::Kind::ModalForm) {
                journal_->Add("form " + r.text + " -> " + ButtonName(r.answer));
                continue;
            }
            if (r.kind == vcl::UIRecord::Kind::FileDialog) {
                // A dialog without a title of its own shows the system's.
                const std::string dialog = std::string(r.save ? "save" : "open") + " dialog " +
                                           (r.text.empty() ? "" : r.text + " ") + "[" + r.caption + "]";
                journal_->Add(dialog + " -> " + (r.answer == vcl::mrOk ? r.chosenFile : "Cancel"));
                // Each dialog takes the script's next file answer; one past them went on cancelled.
                if (fileAnswers_ > 0) {
                    --fileAnswers_;
                } else if (!unanswered) {
                    journal_->Add("dialog without answer: " + dialog);
                    unanswered = true;
                }
                continue;
            }
            if (r.kind != vcl::UIRecord::Kind::Message) continue;
            journal_->Add("message " + r.text + " [" + r.caption + "] -> " + ButtonName(r.answer));
            // After the first unanswered dialog, later messages are only logged, because the queue
            // no longer lines up with them.
            if (unanswered) continue;
            try {
                // The answer filed for this box's text or caption must be the button the box
                // actually took. Otherwise the queue handed the boxes their answers in a different
                // order than the script meant.
                if (ButtonResult(answers_.Take(r.text, r.caption)) != r.answer) {
                    journal_->Add("dialog answered out of order: " + r.text);
                    unanswered = true;
                }
            } catch (const EUnansweredDialog& e) {
                journal_->Add(e.what());
                unanswered = true;
            }
        }
        // A form cancelled for want of a block makes the run unanswered, even when every message
        // box matched.
        if (!unansweredForm_.empty()) {
            journal_->Add("dialog without answer: form " + unansweredForm_);
            unanswered = true;
        }
        // Blocks never used are reported but do not change the result.
        for (const auto& [caption, left] : blocks_.Untaken())
            journal_->Add("form not shown: " + caption + " (" + std::to_string(left) + " block(s) left)");
        // Clearing the handler and resetting the responder leave nothing in it that still points
        // at this Run.
        ui.SetModalHandler({});
        ui.Reset();
        return unanswered;
    }

    // The message is prefixed with the workspace file and line. [[noreturn]] lets the catch blocks
    // in Build call it without a return.
    [[noreturn]] void SetupFailed(int line, const std::string& message) const {
        throw EHostSetup(ShownName(ws_.file) + ":" + std::to_string(line) + ": " + ShownName(message));
    }

    // Throws, naming the given file and line, both when no document is open and when the name is
    // unknown. The file argument lets script steps name the script rather than the workspace.
    host::TGMConnection& Connection(const std::string& name, int line, const std::string& file) {
        host::TGMConnection* c = app_->Document() ? app_->Document()->Connections().Find(name) : nullptr;
        if (!c)
            throw EHostSetup(ShownName(file) + ":" + std::to_string(line) + ": no connection " +
                             ShownName(name));
        return *c;
    }

    // The rows of a feature class as a map or a data window shows them: an originating pipe's output.
    ComPtr<gdo::GRecordset> Recordset(host::TGMConnection& connection, const std::string& feature,
                                      const std::string& filter) {
        // Creates a new originating pipe on each call. The filter is set only when one is given,
        // and the output recordset is returned.
        ComPtr<IDispatch> made;
        ole::OleCheck(connection.raw_CreateOriginatingPipe(made.out()));
        auto pipe = made.As<gmapi::OriginatingPipe>();
        ole::OleCheck(pipe->put_Table(ole::Bstr(feature).get()));
        if (!filter.empty()) ole::OleCheck(pipe->put_Filter(ole::Bstr(filter).get()));
        ComPtr<gdo::GRecordset> rs;
        ole::OleCheck(pipe->get_OutputRecordset(rs.out()));
        return rs;
    }

    // The recordset a selection refers to: the legend entry's of that feature class, if any.
    ComPtr<gdo::GRecordset> Shown(const std::string& connection, const std::string& feature, int line,
                                  const std::string& file) {
        // The key is connection, tab, feature. A legend entry stored during Build wins. Otherwise
        // a fresh unfiltered recordset is made once and reused.
        auto it = shown_.find(connection + "\t" + feature);
        if (it != shown_.end()) return it->second;
        ComPtr<gdo::GRecordset> rs = Recordset(Connection(connection, line, file), feature, "");
        shown_.emplace(connection + "\t" + feature, rs);
        return rs;
    }

    // The bookmarks (and positions) of the rows whose key field holds one of the values, in the
    // order of the values.
    std::vector<std::pair<Variant, LONG>> Rows(gdo::GRecordset& rs, const KeyRows& keys, int line,
                                               const std::string& file) {
        // Scans from the first row for each wanted value, comparing VariantText of the key field.
        // The first match gives its bookmark and 0-based position. Example: values {"7","3"}, with
        // 3 at row 0 and 7 at row 4, give [(bookmark,4),(bookmark,0)]. A value found nowhere
        // throws, naming the line, and the recordset is left on the last row visited.
        std::vector<std::pair<Variant, LONG>> found;
        for (const std::string& wanted : keys.values) {
            bool hit = false;
            VARIANT_BOOL eof = VARIANT_FALSE;
            ole::OleCheck(rs.raw_MoveFirst());
            ole::OleCheck(rs.get_EOF(&eof));
            for (LONG row = 0; !eof; ++row) {
                ComPtr<gdo::GFields> fields;
                ole::OleCheck(rs.get_GFields(fields.out()));
                ComPtr<gdo::GField> field;
                // The field is looked up again on every row, so a missing key field is reported at
                // the first row.
                if (FAILED(fields->get_Item(Variant::FromString(keys.field), field.out())))
                    throw EHostSetup(ShownName(file) + ":" + std::to_string(line) + ": no field " +
                                     ShownName(keys.field));
                Variant v;
                ole::OleCheck(field->get_Value(&v));
                if (host::VariantText(v) == wanted) {
                    Variant bookmark;
                    ole::OleCheck(rs.get_Bookmark(&bookmark));
                    found.emplace_back(std::move(bookmark), row);
                    hit = true;
                    break;
                }
                ole::OleCheck(rs.raw_MoveNext());
                ole::OleCheck(rs.get_EOF(&eof));
            }
            if (!hit)
                throw EHostSetup(ShownName(file) + ":" + std::to_string(line) + ": no row with " +
                                 ShownName(keys.field) + " " + ShownName(wanted));
        }
        return found;
    }

    // The recordset-object type appends one record object with an empty bookmark, standing for the
    // whole recordset, and ignores the keys. Every other type appends one object per key row, in
    // key order.
    void Select(const std::string& connection, const std::string& feature, const std::string& type,
                const KeyRows& keys, int line, const std::string& file) {
        // The legend's recordset is reused, so the selection refers to the same recordset the map
        // shows.
        ComPtr<gdo::GRecordset> rs = Shown(connection, feature, line, file);
        const ComPtr<host::TSelectSet>& set = app_->Document()->SelectSet();
        if (type == gmapi::kRecordsetObject) {
            set->Append(ComPtr<gmapi::DGMRecordObject>(
                ole::MakeComObject<host::TRecordObject>(type, ComPtr<IDispatch>(rs.get()), Variant()).get()));
            return;
        }
        for (auto& [bookmark, row] : Rows(*rs, keys, line, file))
            set->Append(ComPtr<gmapi::DGMRecordObject>(
                ole::MakeComObject<host::TRecordObject>(type, ComPtr<IDispatch>(rs.get()), bookmark).get()));
    }

    // Registry settings are written under HKEY_CURRENT_USER even without a document. Without a
    // document, nothing else is built.
    void Build() {
        for (const SettingDecl& s : ws_.settings) {
            registry::TRegistry reg(registry::HKey::CurrentUser);
            if (!reg.OpenKey("\\" + s.key, true))
                throw EHostSetup(ShownName(ws_.file) + ": setting key " + s.key + " not written");
            reg.WriteString(s.name, s.value);
        }
        // Without a document, connections, windows and queries in the workspace are not built.
        if (!ws_.document) return;
        host::TGMDocument& doc = app_->OpenDocument();
        // The coordinate system is set before any connection is added.
        if (ws_.coordSystem) {
            try {
                SetDocumentCoordSystem(doc, *ws_.coordSystem);
            } catch (const std::exception& e) {
                SetupFailed(ws_.coordSystem->line, e.what());
            }
        }
        for (const ConnectionDecl& c : ws_.connections) {
            ComPtr<host::TGMConnection> connection;
            try {
                // A failure here is reported with the workspace line of that connection.
                connection = doc.AddConnection(c.settings, c.status);
            } catch (const std::exception& e) {
                SetupFailed(c.line, e.what());
            }
            JournalOpenWarnings(c.settings.name, *connection);
        }
        // EHostSetup passes through unchanged to keep its line. Any other exception becomes one
        // naming only the workspace file.
        try {
            // Legend entries and selections are built only when the workspace has a map window.
            if (ws_.mapWindow) {
                ComPtr<host::TMapWindow> window = app_->OpenMapWindow();
                for (const LegendDecl& l : ws_.legend) {
                    ComPtr<gdo::GRecordset> rs =
                        Recordset(Connection(l.connection, l.line, ws_.file), l.feature, l.filter);
                    // emplace keeps an existing key, so later legend entries of the same class do
                    // not replace the one selections use.
                    shown_.emplace(l.connection + "\t" + l.feature,
                                   rs); // the first entry of a class is the one selected in
                    window->View().Legend().Entries().Items().push_back(
                        ole::MakeComObject<host::TLegendEntry>(l.settings, ComPtr<IDispatch>(rs.get()),
                                                               ComPtr<IDispatch>(rs.get())));
                }
                for (const SelectDecl& s : ws_.selects)
                    Select(s.connection, s.feature, s.type, s.keys, s.line, ws_.file);
            }
            if (ws_.dataWindow) {
                const DataWindowDecl& w = *ws_.dataWindow;
                ComPtr<gdo::GRecordset> rs =
                    Recordset(Connection(w.connection, w.line, ws_.file), w.feature, "");
                std::vector<LONG> rows;
                // The data window is given row positions, not bookmarks, in the order of the key
                // values.
                for (auto& [bookmark, row] : Rows(*rs, w.keys, w.line, ws_.file)) rows.push_back(row);
                app_->OpenDataWindow(w.name, rs)->View().SetSelectedRows(std::move(rows));
            }
            for (const QueryDecl& q : ws_.queries) {
                ComPtr<gdo::GRecordset> rs =
                    Recordset(Connection(q.connection, q.line, ws_.file), q.feature, q.filter);
                ComPtr<IDispatch> made;
                // The "Name" extension of the recordset is the query object, which is named and
                // then filed.
                ole::OleCheck(rs->raw_GetExtension(ole::Bstr("Name").get(), made.out()));
                auto query = made.As<gmapi::_DGMQuery>();
                ole::OleCheck(query->put_Name(ole::Bstr(q.name).get()));
                host::TQueryFolders* folders = &doc.QueryFolders();
                host::TQueryFolder* folder = nullptr;
                // Each part of the path is found or added, and the search descends into its
                // subfolders. The last part's folder receives the query.
                for (const std::string& part : q.folder) {
                    folder = folders->Find(part);
                    if (!folder) folder = folders->Add(part).get();
                    folders = &folder->SubFolders();
                }
                try {
                    folder->Queries().Append(query);
                } catch (const std::exception& e) {
                    SetupFailed(q.line, e.what());
                }
            }
        } catch (const EHostSetup&) {
            throw;
        } catch (const std::exception& e) {
            throw EHostSetup(ShownName(ws_.file) + ": " + ShownName(e.what()));
        }
    }

    // What the data server said when it opened the connection's store: a class it does not
    // serve (a view it cannot describe) is missing from every list of classes a command's form
    // shows, so the transcript names it and the reason, escaped as `info` shows them.
    void JournalOpenWarnings(const std::string& name, host::TGMConnection& connection) {
        // A connection without a database adds no warnings.
        const ComPtr<gdo::GDatabase> db = connection.Database();
        if (!db) return;
        for (const std::string& warning : DatabaseWarnings(*db))
            journal_->Add("connection " + name + ": warning: " + ShownName(warning));
    }

    // A member called late-bound by name, as a script host calls it; its failure goes into the
    // transcript.
    bool Call(IDispatch* command, const char* member, std::initializer_list<Variant> args,
              Variant* result = nullptr) {
        // IsDone and CanEnable are read as properties, and everything else is invoked as a method.
        // A failure sets failed_ and logs the HRESULT, plus the description and source when
        // present, then returns false.
        try {
            Variant r = std::string(member) == "IsDone" || std::string(member) == "CanEnable"
                            ? ole::GetProperty(command, member, args)
                            : ole::CallMethod(command, member, args);
            if (result) *result = std::move(r);
            return true;
        } catch (const EOleException& e) {
            failed_ = true;
            journal_->Add(std::string("> ") + member + " failed: " + HResultText(e.ErrorCode()));
            if (*e.what()) journal_->Add(std::string("  description: ") + e.what());
            if (!e.Source().empty()) journal_->Add("  source: " + e.Source());
            return false;
        }
    }

    // True when the member name resolves to a DISPID; no call is made.
    static bool Has(IDispatch* command, const char* member) {
        try {
            ole::DispIdOf(command, member);
            return true;
        } catch (const EOleException&) {
            return false;
        }
    }

    // A create failure is logged and returns without Initialize or Terminate. Otherwise the
    // command is initialized with the application and a null second argument, and activated only
    // if that succeeded and it is enabled.
    void RunCommand(const std::string& progId, bool main) {
        journal_->Add("run " + progId);
        ComPtr<IDispatch> command;
        const HRESULT hr = ole::CreateObject(progId, command);
        if (FAILED(hr)) {
            failed_ = true;
            const std::string missing = MissingLibraryText(progId, hr);
            journal_->Add("> create failed: " + (missing.empty() ? HResultText(hr) : missing));
            return;
        }
        // The cast selects the application's DGMApplication interface as the IDispatch handed to
        // the command.
        IDispatch* appObject = static_cast<gmapi::DGMApplication*>(app_.get());
        journal_->Add("> Initialize");
        const bool initialized = Call(command.get(), "Initialize",
                                      {Variant::FromDispatch(appObject), Variant::FromDispatch(nullptr)});
        const bool enabled = AskCanEnable(command.get());
        if (initialized && enabled) Activate(command.get());
        // Only the main command plays the rest of the script. running_ is set meanwhile so script
        // steps can reach it. The other commands asked about CanEnable are terminated before the
        // main one.
        if (initialized && main) {
            running_ = command;
            input_.PlayRest();
            input_.Uninstall();
            running_ = ComPtr<IDispatch>();
            for (auto& [otherId, other] : others_) Call(other.get(), "Terminate", {});
            others_.clear();
        }
        journal_->Add("> Terminate");
        // Terminate is called even when Initialize failed.
        Call(command.get(), "Terminate", {});
    }

    // The host offers a disabled command to no one: it is not activated, while the rest of the
    // session (the script) goes on.
    bool AskCanEnable(IDispatch* command) {
        // A command without CanEnable, or whose CanEnable call failed, counts as enabled. A result
        // that is not VT_BOOL counts as disabled.
        bool enabled = true;
        if (Has(command, "CanEnable")) {
            Variant value;
            if (Call(command, "CanEnable", {}, &value)) {
                enabled = value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
                journal_->Add(std::string("> CanEnable: ") + (enabled ? "True" : "False"));
            }
        }
        return enabled;
    }
    void Activate(IDispatch* command) {
        journal_->Add("> Activate");
        Call(command, "Activate", {});
    }

    // CanEnable of the command run, or of another one, created and initialized at its first
    // question and terminated with the run.
    void CanEnable(const Step& step) {
        // Without a ProgID the step asks the running command. Another ProgID is created and
        // initialized at its first question and kept in others_.
        IDispatch* command = running_.get();
        if (!step.progId.empty()) {
            ComPtr<IDispatch>& other = others_[step.progId];
            if (!other) {
                const HRESULT hr = ole::CreateObject(step.progId, other);
                if (FAILED(hr)) {
                    // The empty entry made by operator[] is removed, so a later step tries to
                    // create the command again.
                    others_.erase(step.progId);
                    const std::string missing = MissingLibraryText(step.progId, hr);
                    throw Exception("create " + step.progId +
                                    " failed: " + (missing.empty() ? HResultText(hr) : missing));
                }
                IDispatch* appObject = static_cast<gmapi::DGMApplication*>(app_.get());
                Call(other.get(), "Initialize",
                     {Variant::FromDispatch(appObject), Variant::FromDispatch(nullptr)});
            }
            command = other.get();
        }
        const std::string name = step.progId.empty() ? args_.progId : step.progId;
        // Play turns these throws into a failed step naming the script line.
        if (!Has(command, "CanEnable")) throw Exception(name + " has no CanEnable");
        Variant value;
        if (Call(command, "CanEnable", {}, &value))
            journal_->Add("canenable " + name + ": " +
                          (value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE ? "True" : "False"));
    }

    // A user's step on a modeless window that shows.
    void On(const Step& step) {
        // Finds a shown window by its caption. Play reports its absence as a failed step.
        vcl::TCustomForm* form = TScriptInput::ShownForm(step.dialog);
        if (!form) throw Exception("no window \"" + step.dialog + "\" shows");
        journal_->Add("on " + step.dialog + ": " + FormStepText(step.formStep));
        vcl::FormDriver driver(*form);
        PlayFormStep(driver, step.formStep, script_.file);
    }

    // Prefixes the script file and step line, and marks the run failed.
    void StepFailed(const Step& step, const std::string& message) {
        failed_ = true;
        journal_->Add(script_.file + ":" + std::to_string(step.line) + ": " + message);
    }

    // Dispatches one script step. Exceptions that already name their line are logged as they are,
    // and an unanswered dialog escapes to Go.
    void Play(const Step& step) {
        try {
            switch (step.kind) {
            case Step::Kind::Activate:
                // Without a ProgID the running command is asked and activated again. With one,
                // that command runs in full as a side command: created, initialized, maybe
                // activated, and terminated at once.
                if (step.progId.empty()) {
                    if (AskCanEnable(running_.get())) Activate(running_.get());
                } else
                    RunCommand(step.progId, false);
                break;
            case Step::Kind::Edit: Edit(step); break;
            case Step::Kind::Select:
                // Each select step replaces the selection rather than adding to it.
                app_->Document()->SelectSet()->raw_Clear();
                Select(step.connection, step.table, step.selectType, step.keys, step.line, script_.file);
                journal_->Add("select " + step.table + ": " +
                              std::to_string(app_->Document()->SelectSet()->Items().size()) + " item(s)");
                break;
            case Step::Kind::ClearSelection: app_->Document()->SelectSet()->raw_Clear(); break;
            case Step::Kind::Event: Event(step.event); break;
            case Step::Kind::Answer:
            case Step::Kind::File: break; // queued before the run
            case Step::Kind::On: On(step); break;
            case Step::Kind::CanEnable: CanEnable(step); break;
            }
        } catch (const EHostSetup& e) { // names the script's line already
            failed_ = true;
            journal_->Add(e.what());
        } catch (const EFormScriptError& e) { // so does a step the window refused
            failed_ = true;
            journal_->Add(e.what());
        } catch (const EUnansweredDialog&) {
            throw;
        } catch (const std::exception& e) {
            StepFailed(step, e.what());
        }
    }

    // A user's edit of one row, straight through the connection's database.
    void Edit(const Step& step) {
        if (!app_->Document()) throw Exception("no document is open");
        host::TGMConnection& c = Connection(step.connection, step.line, script_.file);
        ComPtr<gdo::GDatabase> db = c.Database();
        if (!db) throw Exception("connection " + step.connection + " is not open");
        const Variant missing = Variant::Missing();
        ComPtr<gdo::GRecordset> rs;
        ole::OleCheck(db->raw_OpenRecordset(ole::Bstr(step.table).get(), missing, missing, missing, missing,
                                            missing, rs.out()));
        auto rows = Rows(*rs, step.keys, step.line, script_.file);
        ole::OleCheck(rs->put_Bookmark(rows.front().first));
        ole::OleCheck(rs->raw_Edit());
        ComPtr<gdo::GFields> fields;
        ole::OleCheck(rs->get_GFields(fields.out()));
        std::string changed;
        for (const auto& [field, value] : step.values) {
            ComPtr<gdo::GField> f;
            ole::OleCheck(fields->get_Item(Variant::FromString(field), f.out()));
            ole::OleCheck(f->put_Value(Variant::FromString(value)));
            changed += (changed.empty() ? "" : ", ") + field;
        }
        ole::OleCheck(rs->raw_Update());
        // The recordset is closed after the update, so later steps see the edit only through their
        // own recordsets.
        rs->raw_Close();
        journal_->Add("edit " + step.connection + " " + step.table + " " + step.keys.field + " " +
                      step.keys.values.front() + ": " + changed);
    }

    // The argument count depends on the event id, and each argument starts as VT_EMPTY.
    void Event(int id) {
        std::vector<VARIANT> args(static_cast<std::size_t>(gmapi::ApplicationEventArgumentCount(id)));
        for (VARIANT& a : args) VariantInit(&a);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        // For this event the first argument points at the local cancel flag, so a handler can set
        // it and the journal reports what it became.
        if (id == gmapi::AppEvent::Fifth) {
            args[0].vt = VT_BOOL | VT_BYREF;
            args[0].pboolVal = &cancel;
        }
        journal_->Add("event " + std::to_string(id));
        const HRESULT hr = app_->FireEvent(id, args);
        if (FAILED(hr)) {
            failed_ = true;
            journal_->Add("> event " + std::to_string(id) + " failed: " + HResultText(hr));
        }
        if (id == gmapi::AppEvent::Fifth)
            journal_->Add(std::string("event 5: cancel = ") + (cancel ? "True" : "False"));
    }

    // Recurses through subfolders, indenting two more spaces per level. Each query shows its
    // output recordset's name, which is empty when it cannot be read.
    void PrintFolders(host::TQueryFolders& folders, const std::string& indent) {
        for (const auto& f : folders.Items()) {
            std::printf("%s%s\n", indent.c_str(), f->Name().c_str());
            for (const auto& q : f->Queries().Items()) {
                ComPtr<IDispatch> out;
                std::string table;
                if (SUCCEEDED(q->get_OutputRecordset(out.out())))
                    if (auto rs = out.As<gdo::GRecordset>()) {
                        ole::Bstr name;
                        if (SUCCEEDED(rs->get_Name(name.out()))) table = name.utf8();
                    }
                std::printf("%s  %s (%s)\n", indent.c_str(), host::QueryName(*q).c_str(), table.c_str());
            }
            PrintFolders(f->SubFolders(), indent + "  ");
        }
    }

    // Prints the journal, then, if a document exists, the select set and query folders.
    void Print() {
        for (const std::string& line : journal_->Lines()) std::printf("%s\n", line.c_str());
        if (!app_->Document()) return;
        const auto& items = app_->Document()->SelectSet()->Items();
        std::printf("select set: %zu\n", items.size());
        for (const auto& item : items) {
            ole::Bstr type;
            item->get_Type(type.out());
            ComPtr<IDispatch> rsObject;
            item->get_Recordset(rsObject.out());
            auto rs = rsObject.As<gdo::GRecordset>();
            std::string where;
            Variant bookmark;
            ole::Bstr table;
            if (rs && SUCCEEDED(rs->get_Name(table.out()))) where = table.utf8();
            // Items without a bookmark stand for a whole recordset and show only its name.
            // Otherwise the recordset is moved to the bookmark, and its first field is shown as
            // name=value.
            if (rs && SUCCEEDED(item->get_Bookmark(&bookmark)) && bookmark.vt != VT_EMPTY &&
                SUCCEEDED(rs->put_Bookmark(bookmark))) {
                ComPtr<gdo::GFields> fields;
                ComPtr<gdo::GField> first;
                Variant value;
                ole::Bstr name;
                if (SUCCEEDED(rs->get_GFields(fields.out())) &&
                    SUCCEEDED(fields->get_Item(Variant::FromI4(0), first.out())) &&
                    SUCCEEDED(first->get_Name(name.out())) && SUCCEEDED(first->get_Value(&value)))
                    where += " " + name.utf8() + "=" + host::VariantText(value);
            }
            std::printf("  %s %s\n", type.utf8().c_str(), where.c_str());
        }
        std::printf("query folders:\n");
        PrintFolders(app_->Document()->QueryFolders(), "  ");
    }

    // References to the caller's objects; see the constructor.
    const Workspace& ws_;
    const Script& script_;
    const Arguments& args_;
    // Shared with the application and the outside application, so their lines join the same
    // transcript.
    std::shared_ptr<host::HostJournal> journal_ = std::make_shared<host::HostJournal>();
    // Must stay declared after journal_, because its initializer uses it.
    ComPtr<host::TGMApplication> app_ = ole::MakeComObject<host::TGMApplication>(journal_);
    TDialogAnswers answers_;
    TFormBlocks blocks_;
    // File answers queued and not yet matched to a file dialog.
    std::size_t fileAnswers_ = 0;
    // The caption of the first modal form cancelled for want of a block.
    std::string unansweredForm_;
    // Set only while the main command's remaining steps play.
    ComPtr<IDispatch> running_;
    // Side commands keyed by ProgID, created by CanEnable steps and terminated when the main
    // command ends.
    std::map<std::string, ComPtr<IDispatch>> others_;
    // Recordsets keyed "connection\tfeature" that selections refer to.
    std::map<std::string, ComPtr<gdo::GRecordset>> shown_;
    bool failed_ = false;
    // Declared last because it reads script_ and args_, which are initialized before it.
    TScriptInput input_{script_.steps, [this](const Step& step) { Play(step); }, args_.waitLimit,
                        [this](const std::vector<std::string>& captions) { GaveUp(captions); }};
};

} // namespace

// Command-line and workspace or script errors return 2. Without --script the Script stays
// default-constructed.
int RunRun(const std::vector<std::string>& args) {
    std::string error;
    const std::optional<Arguments> a = Parse(args, error);
    if (!a) return Usage(error);
    Workspace ws;
    Script script;
    try {
        ws = ParseWorkspace(ReadWorkspaceFile(a->workspace), a->workspace);
        if (!a->script.empty()) script = ParseScript(ReadWorkspaceFile(a->script), a->script);
    } catch (const EWorkspaceError& e) {
        PrintError(ShownName(e.what())); // it names the file and quotes its words
        return 2;
    }
    Run run(ws, script, *a);
    const int code = run.Go();
    // stdout is flushed so the transcript is complete before the exit code is returned.
    std::fflush(stdout);
    return code;
}

} // namespace qz::gmhost
