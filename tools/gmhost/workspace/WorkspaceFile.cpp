/*
 * Parses the line-based workspace and script texts into Workspace and Script values. Lines splits
 * a text into Line objects, tokenizing each line into a directive, plain words and name=value
 * options. ParseWorkspace and ParseScript dispatch on the directive, take the options they know
 * through Option, Options or Rest, then call Finish so any leftover option fails. Every error is
 * an EWorkspaceError prefixed with the file name and line number. ReadWorkspaceFile loads a file
 * under the same size limit Lines enforces.
 */
#include "tools/gmhost/workspace/WorkspaceFile.h"

#include "foundation/util/StringDatei.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <set>

namespace qz::gmhost {

namespace {

// One directive line: its words and its named options, in order.
class Line {
public:
    // file_ is kept by reference, so the name passed in must outlive the Line; the parsers pass
    // their own file parameter.
    Line(const std::string& file, int number) : file_(file), number_(number) {}

    // For example, "ws.txt:12: a quote is not closed".
    [[noreturn]] void Fail(const std::string& message) const {
        throw EWorkspaceError(file_ + ":" + std::to_string(number_) + ": " + message);
    }

    int Number() const { return number_; }
    std::string directive;
    std::vector<std::string> words;

    void AddOption(std::string name, std::string value) {
        options_.emplace_back(std::move(name), std::move(value));
        // used_ runs parallel to options_, index for index; every accessor marks what it takes so
        // Finish finds the rest.
        used_.push_back(false);
    }

    // The one value of a named option, if given; twice is an error.
    std::optional<std::string> Option(std::string_view name) {
        // Scans every option rather than stopping at the first match, so a repeated name is
        // caught.
        std::optional<std::string> value;
        for (std::size_t i = 0; i < options_.size(); ++i) {
            if (options_[i].first != name) continue;
            if (value) Fail("option '" + std::string(name) + "' given twice");
            value = options_[i].second;
            used_[i] = true;
        }
        return value;
    }
    // The fallback covers only an absent option; `name=` given with nothing after it yields an
    // empty string.
    std::string Option(std::string_view name, std::string fallback) {
        return Option(name).value_or(std::move(fallback));
    }
    // Every value of an option that may repeat, in order.
    std::vector<std::string> Options(std::string_view name) {
        std::vector<std::string> values;
        for (std::size_t i = 0; i < options_.size(); ++i)
            if (options_[i].first == name) {
                values.push_back(options_[i].second);
                used_[i] = true;
            }
        return values;
    }
    // The options not taken yet, in order (an edit's field values).
    std::vector<std::pair<std::string, std::string>> Rest() {
        // Must run after the named options are taken, or those would come back as field values.
        // Everything returned is marked used, so Finish cannot fail afterwards.
        std::vector<std::pair<std::string, std::string>> rest;
        for (std::size_t i = 0; i < options_.size(); ++i)
            if (!used_[i]) {
                rest.push_back(options_[i]);
                used_[i] = true;
            }
        return rest;
    }
    // Fails on an option nothing took.
    void Finish() const {
        for (std::size_t i = 0; i < options_.size(); ++i)
            if (!used_[i]) Fail("unknown option '" + options_[i].first + "' of '" + directive + "'");
    }

    // A maximum of SIZE_MAX means no upper bound. For example, Words(2, SIZE_MAX) on one word
    // fails with "'select' takes at least 2 word(s), found 1".
    void Words(std::size_t minimum, std::size_t maximum) const {
        if (words.size() < minimum || words.size() > maximum) {
            const std::string expected = minimum == maximum ? std::to_string(minimum)
                                         : maximum == SIZE_MAX
                                             ? "at least " + std::to_string(minimum)
                                             : std::to_string(minimum) + " to " + std::to_string(maximum);
            Fail("'" + directive + "' takes " + expected + " word(s), found " + std::to_string(words.size()));
        }
    }

    LONG Integer(const std::string& text, const char* what) const {
        LONG value = 0;
        // from_chars accepts a leading '-' but no '+' or blanks. Requiring ptr at the end rejects
        // trailing text such as "12a", and r.ec catches values out of LONG's range.
        const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
            Fail(std::string(what) + " is not an integer: '" + text + "'");
        return value;
    }

    bool Boolean(const std::string& text, const char* what) const {
        // Case is ignored, so "TRUE" and "False" are accepted.
        if (IstGleichOhneCase(text, "true")) return true;
        if (IstGleichOhneCase(text, "false")) return false;
        Fail(std::string(what) + " is neither true nor false: '" + text + "'");
    }

private:
    const std::string& file_;
    int number_;
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<bool> used_;
};

// The lines of a text that carry a directive.
std::vector<Line> Lines(std::string_view text, const std::string& file) {
    // Checked here as well, so text obtained other than through ReadWorkspaceFile meets the same
    // limit.
    if (text.size() > kMaxWorkspaceBytes)
        throw EWorkspaceError(file + ": larger than " + std::to_string(kMaxWorkspaceBytes) + " bytes");
    std::vector<Line> lines;
    int number = 0;
    std::size_t start = 0;
    // The `<=` visits a final line without a newline, and an empty text, once. For example, "a\nb"
    // yields "a" (start becomes 2), then "b" (start becomes 4, ending the loop).
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view raw =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        // Blank and comment lines still count, so reported numbers match the file's lines.
        ++number;
        // Strips a trailing CR so CRLF files parse like LF ones.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        Line line(file, number);
        std::vector<std::pair<std::string, std::size_t>> tokens; // text, position of an unquoted '='
        std::size_t i = 0;
        while (true) {
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
            if (i >= raw.size()) break;
            // '#' starts a comment only as the first non-blank character; later on a line it is
            // ordinary text.
            if (tokens.empty() && raw[i] == '#') break; // a comment line
            std::string token;
            std::size_t eq = std::string::npos;
            while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t') {
                // Quotes may sit mid-token: a"b c"d becomes the one token "ab cd", and a doubled
                // quote inside quotes gives one quote.
                if (raw[i] == '"') {
                    ++i;
                    while (true) {
                        if (i >= raw.size()) line.Fail("a quote is not closed");
                        if (raw[i] == '"') {
                            if (i + 1 < raw.size() && raw[i + 1] == '"') {
                                token += '"';
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        token += raw[i++];
                    }
                    continue;
                }
                // Only the first unquoted '=' counts, recorded as its offset in the token built so
                // far. For name="a=b", eq is 4 and the value is a=b.
                if (raw[i] == '=' && eq == std::string::npos) eq = token.size();
                if (raw[i] == '\0') line.Fail("a NUL character");
                token += raw[i++];
            }
            tokens.emplace_back(std::move(token), eq);
        }
        if (tokens.empty()) continue;
        // An '=' in the first token would make the directive an option.
        if (tokens.front().second != std::string::npos)
            line.Fail("a line starts with a directive, not an option");
        line.directive = tokens.front().first;
        for (std::size_t t = 1; t < tokens.size(); ++t) {
            auto& [token, eq] = tokens[t];
            if (eq == std::string::npos) {
                line.words.push_back(std::move(token));
            } else {
                // A token starting with '=', such as "=x", has eq 0.
                if (eq == 0) line.Fail("an option without a name");
                // The value is everything after the first '=': "a=b=c" gives name a and value b=c.
                line.AddOption(token.substr(0, eq), token.substr(eq + 1));
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// firstValue is the index of the first key value among the words. Without key=, any word past it
// would be a value with no field, so that fails. For example, `select c f key=id 1 2` gives field
// id and values {1, 2}.
KeyRows Keys(Line& line, std::size_t firstValue, bool required) {
    KeyRows keys;
    const std::optional<std::string> field = line.Option("key");
    if (!field) {
        if (required || line.words.size() > firstValue)
            line.Fail("'" + line.directive + "' needs key=<field>");
        return keys;
    }
    if (field->empty()) line.Fail("key=<field> needs a field name");
    keys.field = *field;
    // Callers check a word minimum of at least firstValue first, so the offset is in range.
    keys.values.assign(line.words.begin() + static_cast<std::ptrdiff_t>(firstValue), line.words.end());
    if (keys.values.empty()) line.Fail("key=" + keys.field + " needs at least one value");
    return keys;
}

HRESULT HResultOf(const Line& line, const std::string& text) {
    uint32_t value = 0;
    // Hex needs more than two characters, so a lone "0x" is parsed as decimal and fails at 'x'.
    // Parsing into uint32_t admits values like 0x80004005 and rejects a leading '-'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const auto r = std::from_chars(first, text.data() + text.size(), value, hex ? 16 : 10);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        line.Fail("not an HRESULT: '" + text + "'");
    return static_cast<HRESULT>(value);
}

void OutsideDirective(Line& line, host::OutsideScript& script) {
    // The sub-directive counts as word 0, so the ranges below include it: "values" needs a table,
    // a field and at least one value.
    line.Words(1, SIZE_MAX);
    const std::string what = line.words[0];
    std::vector<std::string> rest(line.words.begin() + 1, line.words.end());
    if (what == "missing") {
        line.Words(1, 1);
        script.missing = true;
    } else if (what == "tables") {
        script.tables.insert(script.tables.end(), rest.begin(), rest.end());
    } else if (what == "fields") {
        line.Words(2, SIZE_MAX);
        // operator[] creates a table's list on first use, and repeated lines for the same key
        // append to it.
        auto& list = script.fields[rest[0]];
        list.insert(list.end(), rest.begin() + 1, rest.end());
    } else if (what == "values") {
        line.Words(3, SIZE_MAX);
        auto& list = script.values[{rest[0], rest[1]}];
        list.insert(list.end(), rest.begin() + 2, rest.end());
    } else if (what == "callback") {
        line.Words(2, 2);
        host::OutsideScript::CallbackStep step;
        step.state = line.Integer(rest[0], "the callback state");
        // after= defaults to 1; the LONG parsed is narrowed to int before the range check.
        step.afterPolls = static_cast<int>(line.Integer(line.Option("after", "1"), "after"));
        if (step.afterPolls < 1) line.Fail("after= counts polls from 1");
        script.callback.push_back(step);
    } else if (what == "changedview") {
        script.changedViews.insert(script.changedViews.end(), rest.begin(), rest.end());
    } else if (what == "result") {
        line.Words(3, SIZE_MAX);
        static const std::set<std::string> methods{"NewProtocol", "DeleteProtocol", "BeginAnalysis"};
        if (!methods.count(rest[0])) line.Fail("no scripted result for '" + rest[0] + "'");
        // One boolean per word is appended in order; a later result line for the same method
        // appends after the earlier ones.
        for (std::size_t i = 1; i < rest.size(); ++i)
            script.results[rest[0]].push_back(line.Boolean(rest[i], "a result"));
    } else if (what == "busy" || what == "entries" || what == "objects") {
        line.Words(2, 2);
        const LONG n = line.Integer(rest[0], what.c_str());
        if (n < 0) line.Fail(what + " cannot be negative");
        if (what == "busy")
            script.busyPasses = static_cast<int>(n);
        else if (what == "entries")
            script.entryCount = n;
        else
            script.objectCount = n;
    } else if (what == "fail") {
        line.Words(3, 3);
        if (rest[0].find('.') == std::string::npos) line.Fail("fail names Component.Method");
        // A repeated fail line for the same Component.Method replaces the earlier HRESULT.
        script.failures[rest[0]] = HResultOf(line, rest[1]);
    } else {
        line.Fail("unknown outside directive '" + what + "'");
    }
}

// "EPSG:<code>" (letter case ignored) names a register's system; anything else is a file.
CoordSystemDecl CoordSystemOf(const Line& line) {
    CoordSystemDecl c;
    c.line = line.Number();
    const std::string& text = line.words[0];
    // A quoted empty word ("") reaches here as an empty string.
    if (text.empty()) line.Fail("coordsystem takes EPSG:<code> or a file");
    // The prefix is compared without case, so "epsg:4326" gives code 4326. "EPSG:" alone fails in
    // Integer, and "EPSG:0" fails the positivity check.
    if (text.size() >= 5 && IstGleichOhneCase(text.substr(0, 5), "EPSG:")) {
        const LONG code = line.Integer(text.substr(5), "the EPSG code");
        if (code <= 0) line.Fail("the EPSG code must be positive: '" + text.substr(5) + "'");
        c.epsg = static_cast<int>(code);
    } else {
        c.file = text;
    }
    return c;
}

const std::set<std::string>& SelectTypes() {
    // Shared by the workspace's and the script's select lines.
    static const std::set<std::string> types{"GeometryObject", "RasterObject", "RecordsetObject"};
    return types;
}

} // namespace

Workspace ParseWorkspace(std::string_view text, const std::string& file) {
    Workspace ws;
    ws.file = file;
    std::set<std::string> names;
    // Used after the loop to report where something other than nodocument appeared.
    int firstOther = 0; // the first line of anything but nodocument
    int noDocumentLine = 0;
    for (Line& line : Lines(text, file)) {
        const std::string& d = line.directive;
        if (d != "nodocument" && !firstOther) firstOther = line.Number();
        if (d == "nodocument") {
            line.Words(0, 0);
            ws.document = false;
            noDocumentLine = line.Number();
        } else if (d == "coordsystem") {
            line.Words(1, 1);
            if (ws.coordSystem) line.Fail("the document has one coordinate system");
            ws.coordSystem = CoordSystemOf(line);
        } else if (d == "connection") {
            line.Words(1, 1);
            ConnectionDecl c;
            c.line = line.Number();
            c.settings.name = line.words[0];
            // names holds the connections declared so far, which rejects duplicates and lets
            // `known` below require declaration before use.
            if (!names.insert(c.settings.name).second)
                line.Fail("connection " + c.settings.name + " is declared twice");
            const std::optional<std::string> type = line.Option("type");
            if (!type || type->empty()) line.Fail("connection " + c.settings.name + " needs type=<ProgID>");
            c.settings.type = *type;
            c.settings.location = line.Option("location", "");
            c.settings.connectInfo = line.Option("connect", "");
            c.settings.description = line.Option("description", "");
            // mode and status default to 1 when absent.
            c.settings.mode = line.Integer(line.Option("mode", "1"), "mode");
            c.status = line.Integer(line.Option("status", "1"), "status");
            ws.connections.push_back(std::move(c));
        } else if (d == "mapwindow") {
            line.Words(0, 0);
            // mapwindow and datawindow exclude each other, whichever comes second fails.
            if (ws.mapWindow || ws.dataWindow) line.Fail("there is one active window");
            ws.mapWindow = true;
        } else if (d == "legend") {
            line.Words(2, 2);
            // Checked at this line, so mapwindow must appear earlier in the file.
            if (!ws.mapWindow) line.Fail("a legend entry needs the map window before it");
            LegendDecl l;
            l.line = line.Number();
            l.connection = line.words[0];
            l.feature = line.words[1];
            l.filter = line.Option("filter", "");
            l.settings.title = line.Option("title", l.feature);
            l.settings.type = line.Option("type", "RecordLegendEntry");
            l.settings.visible = line.Boolean(line.Option("visible", "true"), "visible");
            l.settings.status = line.Integer(line.Option("status", "1"), "status");
            l.settings.locatable = line.Boolean(line.Option("locatable", "true"), "locatable");
            l.settings.displayMode = line.Integer(line.Option("displaymode", "1"), "displaymode");
            ws.legend.push_back(std::move(l));
        } else if (d == "select") {
            line.Words(2, SIZE_MAX);
            if (!ws.mapWindow) line.Fail("a selection needs the map window before it");
            SelectDecl s;
            s.line = line.Number();
            s.connection = line.words[0];
            s.feature = line.words[1];
            s.type = line.Option("type", "GeometryObject");
            if (!SelectTypes().count(s.type)) line.Fail("no select set item type '" + s.type + "'");
            // A key is required except for RecordsetObject. With RecordsetObject and no key, any
            // words past the feature still fail in Keys.
            s.keys = Keys(line, 2, s.type != "RecordsetObject");
            ws.selects.push_back(std::move(s));
        } else if (d == "datawindow") {
            line.Words(2, SIZE_MAX);
            if (ws.mapWindow || ws.dataWindow) line.Fail("there is one active window");
            DataWindowDecl w;
            w.line = line.Number();
            w.connection = line.words[0];
            w.feature = line.words[1];
            w.name = line.Option("name", w.feature);
            w.keys = Keys(line, 2, false);
            ws.dataWindow = std::move(w);
        } else if (d == "query") {
            line.Words(3, 3);
            QueryDecl q;
            q.line = line.Number();
            q.name = line.words[0];
            q.connection = line.words[1];
            q.feature = line.words[2];
            q.filter = line.Option("filter", "");
            q.folder = line.Options("folder");
            // Without folder=, the path is the single folder "Queries"; several folder= options
            // give a path in their order.
            if (q.folder.empty()) q.folder = {"Queries"};
            for (const std::string& f : q.folder)
                if (f.empty()) line.Fail("a folder needs a name");
            ws.queries.push_back(std::move(q));
        } else if (d == "setting") {
            line.Words(3, 3);
            ws.settings.push_back({line.words[0], line.words[1], line.words[2]});
        } else if (d == "outside") {
            OutsideDirective(line, ws.outside);
        } else {
            line.Fail("unknown directive '" + d + "'");
        }
        // Runs after each branch took its options, so an option a directive does not know fails,
        // even on lines that take none.
        line.Finish();
        // Everything that names a connection names one declared before it.
        auto known = [&](const std::string& name) {
            if (!names.count(name)) line.Fail("no connection " + name + " is declared before this line");
        };
        if (d == "legend" || d == "select" || d == "datawindow") known(line.words[0]);
        if (d == "query") known(line.words[1]);
    }
    if (!ws.document && firstOther)
        throw EWorkspaceError(file + ":" + std::to_string(std::max(firstOther, noDocumentLine)) +
                              ": without a document there is nothing else to declare");
    return ws;
}

namespace {

// A form step of a script line: `<action> <control> [value [item]]`.
FormStep FormStepOf(Line& line, const std::string& file, std::size_t first) {
    try {
        // words[first - 1] is the action, words[first] the control, then an optional value and
        // item; the "file:line" string is passed for MakeFormStep's messages.
        return MakeFormStep(line.Number(), line.words[first - 1], line.words[first],
                            line.words.size() > first + 1 ? line.words[first + 1] : std::string(),
                            file + ":" + std::to_string(line.Number()),
                            line.words.size() > first + 2 ? line.words[first + 2] : std::string());
    } catch (const EFormScriptError& e) {
        // Form-step errors are rethrown as workspace errors so callers handle one exception type.
        throw EWorkspaceError(e.what());
    }
}

} // namespace

Script ParseScript(std::string_view text, const std::string& file) {
    static const std::set<std::string> buttons{"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore"};
    Script script;
    script.file = file;
    std::optional<FormBlockDecl> block;
    for (Line& line : Lines(text, file)) {
        Step step;
        step.line = line.Number();
        const std::string& d = line.directive;
        if (block && d == "form") line.Fail("a form block inside another");
        // Inside a block, every directive but end, answer and file is an action. answer and file
        // fall through and become ordinary queued steps in script.steps, not block steps.
        if (block && d != "end" && d != "answer" && d != "file") {
            // A step on the modal form: the directive is the action.
            line.Words(1, 3);
            // Words(1, 3) counted control, value and item; inserting the action as word 0 lets
            // FormStepOf read it with first = 1.
            line.words.insert(line.words.begin(), d);
            block->steps.push_back(FormStepOf(line, file, 1));
            line.Finish();
            continue;
        }
        if (d == "form") {
            line.Words(1, 1);
            block = FormBlockDecl{line.words[0], {}, line.Number()};
            line.Finish();
            continue;
        }
        if (d == "end") {
            line.Words(0, 0);
            if (!block) line.Fail("end without form");
            // Blocks are kept in the order written, which is the order their forms take them.
            script.forms.push_back(std::move(*block));
            block.reset();
            line.Finish();
            continue;
        }
        if (d == "activate") {
            line.Words(0, 1);
            step.kind = Step::Kind::Activate;
            if (!line.words.empty()) step.progId = line.words[0];
        } else if (d == "edit") {
            line.Words(3, 3);
            step.kind = Step::Kind::Edit;
            step.connection = line.words[0];
            step.table = line.words[1];
            // Words(3, 3) with firstValue 2 allows exactly one key value. key= is taken here
            // before Rest, so it never becomes a field value.
            step.keys = Keys(line, 2, true);
            step.values = line.Rest();
            if (step.values.empty()) line.Fail("an edit sets at least one field=value");
        } else if (d == "select" && line.words.size() == 1 && line.words[0] == "clear") {
            step.kind = Step::Kind::ClearSelection;
        } else if (d == "select") {
            line.Words(2, SIZE_MAX);
            step.kind = Step::Kind::Select;
            step.connection = line.words[0];
            step.table = line.words[1];
            step.selectType = line.Option("type", "GeometryObject");
            if (!SelectTypes().count(step.selectType))
                line.Fail("no select set item type '" + step.selectType + "'");
            step.keys = Keys(line, 2, step.selectType != "RecordsetObject");
        } else if (d == "event") {
            line.Words(1, 1);
            step.kind = Step::Kind::Event;
            step.event = static_cast<int>(line.Integer(line.words[0], "the event"));
            if (step.event < 1 || step.event > 23) line.Fail("events are numbered 1 to 23");
        } else if (d == "answer") {
            line.Words(2, 2);
            step.kind = Step::Kind::Answer;
            step.dialog = line.words[0];
            step.button = line.words[1];
            if (!buttons.count(step.button)) line.Fail("no button '" + step.button + "'");
        } else if (d == "file") {
            line.Words(1, 1);
            step.kind = Step::Kind::File;
            if (line.words[0].empty()) line.Fail("file takes a path or cancel");
            // `file cancel` leaves step.file empty, which cancels the dialog.
            if (line.words[0] != "cancel") step.file = line.words[0];
        } else if (d == "on") {
            // Caption, action, control and an optional value and item make 3 to 5 words; first = 2
            // puts the action at words[1].
            line.Words(3, 5);
            step.kind = Step::Kind::On;
            step.dialog = line.words[0];
            step.formStep = FormStepOf(line, file, 2);
        } else if (d == "canenable") {
            line.Words(0, 1);
            step.kind = Step::Kind::CanEnable;
            if (!line.words.empty()) step.progId = line.words[0];
        } else {
            line.Fail("unknown step '" + d + "'");
        }
        line.Finish();
        script.steps.push_back(std::move(step));
    }
    // An unclosed block is reported at its form line.
    if (block)
        throw EWorkspaceError(file + ":" + std::to_string(block->line) + ": form \"" + block->caption +
                              "\" has no end");
    return script;
}

std::string ReadWorkspaceFile(const std::string& path) {
    // Binary mode reads the bytes unchanged; Lines strips CRs itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EWorkspaceError(path + ": cannot be read");
    std::string text;
    char buf[65536];
    // The last partial read fails but still has gcount() > 0, so its bytes are kept. Checking the
    // size after each chunk stops reading at most one chunk past the limit.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxWorkspaceBytes)
            throw EWorkspaceError(path + ": larger than " + std::to_string(kMaxWorkspaceBytes) + " bytes");
    }
    return text;
}

} // namespace qz::gmhost
