/*
 * Runs `gmhost connect`: ParseArguments checks the command line, ParseAnswers turns the --answers
 * and --query files into an AnswerScript, and a User plays that script on a dialog page. User
 * queues the message-box answers and installs the modal-form handler on the process-wide
 * UIResponder for as long as it lives. After each dialog, PrintShown prints the records the
 * responder gathered. With --open the connection is added to a new document, its feature classes
 * are listed, and with --query the query page is driven and its rows printed. Script errors end
 * with status 2, other failures with 1.
 */
#include "tools/gmhost/commands/ConnectCommand.h"

#include "backends/oracle/ConnectInfoOracle.h"
#include "backends/sqlserver/ConnectInfoSQLServer.h"
#include "foundation/util/StringDatei.h"
#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "host/common/ComOut.h"
#include "host/dialogs/ConnectionDialog.h"
#include "host/dialogs/NativeQueryDialog.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tools/gmhost/job/DataFileConnection.h"
#include "tools/gmhost/job/GdoReading.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/text/NameText.h"
#include "tools/gmhost/workspace/DialogAnswers.h"
#include "tools/gmhost/workspace/FormScript.h"
#include "tools/gmhost/workspace/WorkspaceFile.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace qz::gmhost {

namespace {

// The status for a bad command line or script, the same 2 the help text lists.
constexpr int kWrongCommandLine = 2;

using EScriptError = EFormScriptError;

// Trims spaces, tabs and carriage returns, so a script saved with CRLF line ends reads the same. A
// line of blanks only gives an empty string.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    // For "  ab \r": b is 2 and the last non-blank is 3, so substr(2, 2) gives "ab".
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// A value "env:NAME" becomes the environment variable NAME. A missing variable raises a script
// error that names the file and line in `where`.
std::string Resolve(const std::string& value, const std::string& where) {
    if (!value.starts_with("env:")) return value;
    const char* v = std::getenv(value.substr(4).c_str());
    if (!v) throw EScriptError(where + ": the environment has no " + value.substr(4));
    return v;
}

// The first word and the rest of a line.
std::pair<std::string, std::string> Split(const std::string& line) {
    // Splits at the first space or tab and trims the rest. Applied twice, "type Server my value"
    // gives action "type", control "Server" and value "my value", so a control name cannot hold a
    // blank but a value can.
    const auto blank = line.find_first_of(" \t");
    if (blank == std::string::npos) return {line, {}};
    return {line.substr(0, blank), Trim(line.substr(blank + 1))};
}

} // namespace

// Reads the text line by line. `number` counts every line, blank and comment lines included, so
// error places match the file's line numbers. `target` points at the page steps, or at `block`
// while a modal block is open.
AnswerScript ParseAnswers(const std::string& text, const std::string& file) {
    AnswerScript script;
    script.file = file;
    std::vector<FormStep>* target = &script.steps;
    std::optional<std::string> caption;
    std::vector<FormStep> block;
    int number = 0;
    std::size_t start = 0;
    // Setting `start` past the end lets a last line without a line end still be read. A text
    // ending in '\n' yields one more empty line, which is skipped.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line =
            Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = file + ":" + std::to_string(number);
        auto [action, rest] = Split(line);
        if (action == "answer") {
            // Button names are checked while parsing, so an unknown one fails before any dialog
            // opens rather than when a box appears.
            if (ButtonResult(rest) == vcl::mrNone) throw EScriptError(where + ": no button \"" + rest + "\"");
            script.answers.push_back(rest);
        } else if (action == "modal") {
            if (caption) throw EScriptError(where + ": a modal block inside another");
            // Blocks cannot nest. `block` is reused for each block, so it is cleared at every
            // `modal`.
            caption = rest;
            block.clear();
            target = &block;
        } else if (action == "end") {
            if (!caption) throw EScriptError(where + ": end without modal");
            // The finished block is filed under its caption, and later step lines go to the page
            // steps again.
            script.modal.Add(*caption, block);
            caption.reset();
            target = &script.steps;
        } else {
            // Any other first word is taken as a form action and handed to MakeFormStep with its
            // control, value and line.
            auto [control, value] = Split(rest);
            target->push_back(MakeFormStep(number, action, control, value, where));
        }
    }
    // A block still open at the end of the text is an error too.
    if (caption) throw EScriptError(file + ": modal \"" + *caption + "\" has no end");
    return script;
}

namespace {

// Plays the script on the page, the modal blocks on the forms they name, the answers on the
// boxes in their order.
class User {
public:
    // Every answer is queued at once, in script order, for the message boxes to come. For each
    // modal form, the handler takes the block filed under the form's caption and plays it. A form
    // with no block is closed without any steps.
    explicit User(AnswerScript script) : script_(std::move(script)) {
        auto& responder = vcl::UIResponder::Instance();
        for (const std::string& a : script_.answers) responder.QueueAnswer(ButtonResult(a));
        responder.SetModalHandler([this](vcl::TCustomForm& form) {
            const std::optional<std::vector<FormStep>> steps = script_.modal.Take(form.Caption);
            if (!steps) return form.Close();
            vcl::FormDriver d(form);
            for (const FormStep& s : *steps) PlayFormStep(d, s, script_.file);
        });
    }
    // The handler captures `this`, so a copy or move would leave the responder calling into the
    // wrong object; copying is therefore deleted.
    User(const User&) = delete;
    User& operator=(const User&) = delete;
    // Removes the handler so the responder does not call into a destroyed User. Callers scope each
    // User so this happens before the next dialog.
    ~User() { vcl::UIResponder::Instance().SetModalHandler({}); }

    // Plays the page steps in order on the page handle that the dialog's Run passes in.
    void operator()(vcl::HWND page) {
        vcl::FormDriver d(page);
        for (const FormStep& s : script_.steps) PlayFormStep(d, s, script_.file);
    }

private:
    AnswerScript script_;
};

// Prints the responder's records from index `from` on. Callers pass the count taken before a
// dialog so only that dialog's boxes and forms are printed, and RunConnect passes 0. Other record
// kinds are skipped.
void PrintShown(std::size_t from) {
    const auto& records = vcl::UIResponder::Instance().Records();
    for (std::size_t i = from; i < records.size(); ++i) {
        const vcl::UIRecord& r = records[i];
        switch (r.kind) {
        case vcl::UIRecord::Kind::Message:
            std::printf("box: %s [%s] -> %s\n", r.text.c_str(), r.caption.c_str(),
                        ButtonName(r.answer).c_str());
            break;
        case vcl::UIRecord::Kind::ModalForm:
            std::printf("form: %s -> %s\n", r.text.c_str(), ButtonName(r.answer).c_str());
            break;
        case vcl::UIRecord::Kind::Beep: std::printf("beep\n"); break;
        default: break;
        }
    }
}

// The names, geometry, key and record count of the connection's feature classes.
void ListFeatureClasses(host::TGMConnection& connection) {
    // The metadata service, bound to this connection, lists the tables, and one TableProperty
    // object is refilled for each name.
    ole::ComPtr<gdo::GDatabase> db = connection.Database();
    ole::ComPtr<IDispatch> service = host::CreateHostObject("GMService.MetadataService", nullptr);
    ole::ComPtr<IDispatch> table = host::CreateHostObject("GMService.TableProperty", nullptr);
    ole::PutProperty(service.get(), "Connection",
                     ole::Variant::FromDispatch(static_cast<gmapi::DGMConnection*>(&connection)));
    // GetTables fills both variables by reference. `kind` goes in as 0, and its value after the
    // call is not read.
    LONG kind = 0;
    ole::Variant names;
    VARIANT args[2];
    args[0].vt = VT_I4 | VT_BYREF;
    args[0].plVal = &kind;
    args[1].vt = VT_VARIANT | VT_BYREF;
    args[1].pvarVal = &names;
    ole::DispatchInvoke(service.get(), "GetTables", DISPATCH_METHOD, args);
    std::vector<std::string> list;
    // Only a safe array is read. Any other result leaves the list empty and prints "Feature
    // classes: 0".
    if ((names.vt & VT_ARRAY) && names.parray) {
        LONG lo = 0, hi = -1;
        ole::OleCheck(SafeArrayGetLBound(names.parray, 1, &lo));
        ole::OleCheck(SafeArrayGetUBound(names.parray, 1, &hi));
        for (LONG i = lo; i <= hi; ++i) {
            BSTR b = nullptr;
            // SafeArrayGetElement hands back a copy of the BSTR, which is freed once it has been
            // converted.
            ole::OleCheck(SafeArrayGetElement(names.parray, &i, &b));
            list.push_back(ole::Utf8FromBstr(b));
            SysFreeString(b);
        }
    }
    std::printf("Feature classes: %zu\n", list.size());
    for (const std::string& name : list) {
        ole::PutProperty(service.get(), "TableName", ole::Variant::FromString(name));
        ole::CallMethod(service.get(), "GetTableMetadata", {ole::Variant::FromDispatch(table.get())});
        const LONG type = ole::GetProperty(table.get(), "GeometryType").lVal;
        const std::string geometry =
            host::VariantText(ole::GetProperty(table.get(), "PrimaryGeometryFieldName"));
        std::printf("\nFeature class: %s\n", name.c_str());
        std::printf("Geometry: %s (field %s)\n", GeometryTypeName(type).c_str(),
                    geometry.empty() ? "(none)" : geometry.c_str());
        // The key field and record count are printed only when the database has a table definition
        // of that name; otherwise those two lines are left out.
        if (ole::ComPtr<gdo::GTableDef> def = FindTableDef(*db, name)) {
            const std::string key = KeyFieldName(*def);
            LONG count = 0;
            CheckGdo(def->get_RecordCount(&count), "GTableDef.RecordCount");
            std::printf("Key field: %s\nRecord count: %ld\n", key.empty() ? "(none)" : key.c_str(),
                        static_cast<long>(count));
        }
    }
}

// Prints the recordset as tab-separated text: a header of field names, one line per row, then the
// row count. Spatial and graphic geometry fields are left out of both header and rows.
void PrintRows(gdo::GRecordset& rs) {
    ole::ComPtr<gdo::GFields> gfields;
    CheckGdo(rs.get_GFields(gfields.out()), "GRecordset.GFields");
    std::vector<FieldInfo> fields;
    for (FieldInfo& f : ReadFields(*gfields))
        if (f.type != gdo::GdoType::SpatialGeometry && f.type != gdo::GdoType::GraphicGeometry)
            fields.push_back(std::move(f));
    std::string header;
    for (const FieldInfo& f : fields) header += (header.empty() ? "" : "\t") + f.name;
    std::printf("%s\n", header.c_str());
    std::size_t count = 0;
    ForEachRow(rs, [&] {
        std::string row;
        for (std::size_t i = 0; i < fields.size(); ++i)
            row += (i ? "\t" : "") + host::VariantText(FieldValue(*fields[i].field));
        std::printf("%s\n", row.c_str());
        ++count;
    });
    std::printf("Rows: %zu\n", count);
}

// The operator text is read from the recordset's SpatialQueryConnectionPipe extension. A failed
// GetExtension is raised through CheckGdo.
std::string OperatorOf(gdo::GRecordset& rs) {
    ole::ComPtr<IDispatch> pipe;
    CheckGdo(rs.raw_GetExtension(ole::Bstr("SpatialQueryConnectionPipe").get(), pipe.out()),
             "GetExtension(SpatialQueryConnectionPipe)");
    return host::VariantText(ole::GetProperty(pipe.get(), "SpatialOperator"));
}

// Drives the query page once with the script and prints its recordset. It then opens a second
// dialog with no page steps and the first recordset as the stored query, to show the page the
// query reopens in.
void RunQuery(const host::DataServerEntry& entry, host::TGMApplication& app, host::TGMConnection& connection,
              const std::string& file) {
    host::NativeQueryDialog dialog(entry);
    // The record count before the dialog, so PrintShown prints only what this dialog showed.
    const std::size_t shown = vcl::UIResponder::Instance().Records().size();
    ole::ComPtr<gdo::GRecordset> rs;
    {
        User user(ParseAnswers(ReadWorkspaceFile(file), file));
        rs = dialog.Run(static_cast<gmapi::DGMConnection*>(&connection),
                        static_cast<gmapi::DGMCoordSystemsMgr*>(&app.Document()->CoordSystems()),
                        [&user](vcl::HWND page) { user(page); });
    }
    PrintShown(shown);
    if (!rs) throw Exception("the query page gave no recordset");
    std::printf("\nQuery: %s\nChanges: %d\n", OperatorOf(*rs).c_str(), dialog.Changes());
    PrintRows(*rs);
    // The stored query opens again in the page it names.
    const std::string page = host::QueryPageOf(*rs);
    host::NativeQueryDialog again(entry);
    ole::ComPtr<gdo::GRecordset> reopened =
        again.Run(static_cast<gmapi::DGMConnection*>(&connection),
                  static_cast<gmapi::DGMCoordSystemsMgr*>(&app.Document()->CoordSystems()), {}, rs.get());
    std::printf("Reopened in %s: %s\n", page.c_str(), reopened ? OperatorOf(*reopened).c_str() : "(nothing)");
}

struct Arguments {
    // `entry` is the one bare word; the other strings stay empty unless their option was given.
    std::string entry, answers, edit, file, query;
    bool open = false;
};

// Rejects a missing value, an unknown --option, a second bare word, a missing entry, and --query
// without --open. For example, `E --query q.txt` is rejected, while `E --open --query q.txt` is
// accepted.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args) {
    Arguments a;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Advances i past the value so it is not read again as the next argument.
        const auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (arg == "--open") {
            a.open = true;
        } else if (arg == "--answers" || arg == "--edit" || arg == "--file" || arg == "--query") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            (arg == "--answers" ? a.answers
             : arg == "--edit"  ? a.edit
             : arg == "--file"  ? a.file
                                : a.query) = *v;
        } else if (arg.starts_with("--") || !a.entry.empty()) {
            return std::nullopt;
        } else {
            a.entry = arg;
        }
    }
    if (a.entry.empty() || (!a.query.empty() && !a.open)) return std::nullopt;
    return a;
}

// Reads only Location and ConnectInfo lines, resolving env: values. A repeated name keeps its last
// value, and a name that never appears keeps the struct's default.
host::ConnectionSettings ReadEdited(const std::string& file) {
    host::ConnectionSettings edited;
    const std::string text = ReadWorkspaceFile(file);
    int number = 0;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::string line =
            Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        ++number;
        if (line.empty() || line.front() == '#') continue;
        auto [name, value] = Split(line);
        const std::string where = file + ":" + std::to_string(number);
        if (name == "Location")
            edited.location = Resolve(value, where);
        else if (name == "ConnectInfo")
            edited.connectInfo = Resolve(value, where);
        else
            throw EScriptError(where + ": expected Location or ConnectInfo");
    }
    return edited;
}

} // namespace

std::string MaskedConnectInfo(const std::string& type, const std::string& connectInfo) {
    if (connectInfo.empty()) return {};
    try {
        if (IstGleichOhneCase(type, "QZGDO.SQLServer")) {
            TConnectInfoSQLServer info = ReadConnectInfoSQLServer(connectInfo);
            if (!info.Password.empty()) info.Password = "***";
            return WriteConnectInfoSQLServer(info);
        }
        // The prefix also matches "QZGDO.OracleR", so both Oracle models take this branch.
        if (type.starts_with("QZGDO.Oracle")) {
            const bool relational = IstGleichOhneCase(type, "QZGDO.OracleR");
            TConnectInfoOracle info =
                relational ? ReadConnectInfoOracleR(connectInfo) : ReadConnectInfoOracle(connectInfo);
            std::string text = info.User + "/" + (info.Password.empty() ? "" : "***") + "@" + info.Host;
            if (!relational) text += "@" + info.Schema;
            return text;
        }
    } catch (const std::exception&) {
        // A text the readers refuse is not shown at all.
    }
    return "***";
}

// The answer and edit files are read before the dialog opens, so a bad script stops before any
// window appears. The dialog's result is printed before --open does anything. A page left invalid
// returns 1.
int RunConnect(const std::vector<std::string>& args) {
    const std::optional<Arguments> a = ParseArguments(args);
    if (!a) {
        std::fprintf(stderr,
                     "usage: gmhost connect <entry> [--answers <file>] [--edit <file>] [--file <path>] "
                     "[--open [--query <file>]]\n");
        return kWrongCommandLine;
    }
    try {
        host::RegisterHostClasses();
        host::WriteHostProgIds();
        const host::DataServerEntry entry = host::ReadDataServerEntry(a->entry);
        std::optional<host::ConnectionSettings> edited;
        if (!a->edit.empty()) edited = ReadEdited(a->edit);
        host::ConnectionDialogResult result;
        {
            // Without --answers an empty script is played, so the dialog gets no page steps and no
            // box answers.
            User user(a->answers.empty() ? AnswerScript{}
                                         : ParseAnswers(ReadWorkspaceFile(a->answers), a->answers));
            host::ConnectionDialog dialog(entry);
            result =
                dialog.Run([&user](vcl::HWND page) { user(page); }, edited ? &*edited : nullptr, a->file);
        }
        PrintShown(0);
        if (!result.valid) {
            std::printf("The connection is not valid.\n");
            return 1;
        }
        std::printf("Type: %s\nLocation: %s\nConnectInfo: %s\n", result.type.c_str(), result.location.c_str(),
                    MaskedConnectInfo(result.type, result.connectInfo).c_str());
        if (!a->open) return 0;
        InstallHostAccessDataServer();
        // The connection is opened in a fresh application and document built from the dialog's
        // result and the entry.
        auto app = ole::MakeComObject<host::TGMApplication>();
        host::TGMDocument& doc = app->OpenDocument();
        ole::ComPtr<host::TGMConnection> connection =
            doc.AddConnection(host::ConnectionFromDialog(result, a->entry), gmapi::kConnectionOpen);
        std::printf("\nOpened: %s\n", connection->Database() ? "yes" : "no");
        ListFeatureClasses(*connection);
        // The query page runs only over the connection just opened; ParseArguments has already
        // refused --query without --open.
        if (!a->query.empty()) RunQuery(entry, *app, *connection, a->query);
        return 0;
    } catch (const EScriptError& e) {
        PrintError(ShownName(e.what())); // it names the script and quotes its words
        return kWrongCommandLine;
    } catch (const std::exception& e) {
        PrintError(ShownName(e.what())); // the entry or file the user named, the data server's text
        return 1;
    }
}

} // namespace qz::gmhost
