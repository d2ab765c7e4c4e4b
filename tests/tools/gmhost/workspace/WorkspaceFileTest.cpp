// The workspace and script texts of `gmhost run`: what they declare, and that every fault is
// refused with its file and line.
#include <gtest/gtest.h>

#include "tools/gmhost/workspace/DialogAnswers.h"
#include "tools/gmhost/workspace/WorkspaceFile.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace qz::gmhost {
namespace {

// All directives sit in one text, mixed with CRLF endings, a comment line, an empty line and
// leading blanks, so the reader's tolerance of these is checked as well.
TEST(WorkspaceFileTest, ReadsEveryDirective) {
    // The second argument is the file name the reader puts into its error messages.
    const Workspace ws = ParseWorkspace(
        "# comment\r\n"
        "connection Kataster type=QZGDO.SQLServer location=kataster connect=\"srv@amt@p w\"\"@db\" mode=0 "
        "status=2 description=\"Kataster Wien\"\r\n"
        "\n"
        "   connection \"Zweite Verbindung\" type=Access.GDatabase\n"
        "mapwindow\n"
        "legend Kataster PARZELLE filter=\"KG = '01'\" title=Parzellen type=RangeLegendEntry visible=FALSE "
        "status=0 locatable=true displaymode=2\n"
        "select Kataster PARZELLE key=ID 1 2 type=RasterObject\n"
        "select Kataster PARZELLE type=RecordsetObject\n"
        "query Q Kataster PARZELLE folder=Queries folder=\"Nord Ost\" filter=\"ID in(1,2)\"\n"
        "query Q2 Kataster PARZELLE\n"
        "setting SOFTWARE\\QZE2E\\Probe Features Kataster.PARZELLE\n"
        "outside tables GST WIDMUNG\n"
        "outside fields GST NR\n"
        "outside values GST NR 10 20\n"
        "outside callback 2 after=3\n"
        "outside changedview \"A\tmehr\" B\n"
        "outside result NewProtocol false true\n"
        "outside busy 2\n"
        "outside entries 7\n"
        "outside objects 1\n"
        "outside fail ViewVerwaltung.AddConnectionDB 0x80004001\n",
        "ws.txt");
    ASSERT_EQ(ws.connections.size(), 2u);
    const ConnectionDecl& c = ws.connections[0];
    EXPECT_EQ(c.settings.name, "Kataster");
    EXPECT_EQ(c.settings.type, "QZGDO.SQLServer");
    EXPECT_EQ(c.settings.location, "kataster");
    // A doubled quote inside a quoted value reads as one quote. The @ signs and the blank inside
    // the quotes pass through unchanged.
    EXPECT_EQ(c.settings.connectInfo, "srv@amt@p w\"@db");
    EXPECT_EQ(c.settings.mode, 0);
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(c.settings.description, "Kataster Wien");
    EXPECT_EQ(c.line, 2);
    EXPECT_EQ(ws.connections[1].settings.name, "Zweite Verbindung");
    // A connection without status= gets status 1.
    EXPECT_EQ(ws.connections[1].status, 1);
    EXPECT_EQ(ws.connections[1].line, 4);
    ASSERT_TRUE(ws.mapWindow);
    ASSERT_EQ(ws.legend.size(), 1u);
    EXPECT_EQ(ws.legend[0].filter, "KG = '01'");
    EXPECT_EQ(ws.legend[0].settings.type, "RangeLegendEntry");
    // Boolean options are read without regard to case: both visible=FALSE and locatable=true are
    // accepted.
    EXPECT_FALSE(ws.legend[0].settings.visible);
    EXPECT_EQ(ws.legend[0].settings.displayMode, 2);
    ASSERT_EQ(ws.selects.size(), 2u);
    EXPECT_EQ(ws.selects[0].type, "RasterObject");
    EXPECT_EQ(ws.selects[0].keys.field, "ID");
    // The words after key=ID are its values, in order.
    EXPECT_EQ(ws.selects[0].keys.values, (std::vector<std::string>{"1", "2"}));
    // A select without key= and without values is accepted with no keys. Values without key= are
    // refused, as the fault cases show.
    EXPECT_TRUE(ws.selects[1].keys.values.empty());
    ASSERT_EQ(ws.queries.size(), 2u);
    // folder= may be repeated on a query, unlike other options, which are refused when given
    // twice. Each one adds a level to the path in the order written.
    EXPECT_EQ(ws.queries[0].folder, (std::vector<std::string>{"Queries", "Nord Ost"}));
    EXPECT_EQ(ws.queries[0].filter, "ID in(1,2)");
    // A query without folder= is placed in Queries.
    EXPECT_EQ(ws.queries[1].folder, (std::vector<std::string>{"Queries"}));
    ASSERT_EQ(ws.settings.size(), 1u);
    EXPECT_EQ(ws.settings[0].key, "SOFTWARE\\QZE2E\\Probe");
    const host::OutsideScript& o = ws.outside;
    EXPECT_EQ(o.tables, (std::vector<std::string>{"GST", "WIDMUNG"}));
    // Outside values are keyed by the pair of table and field.
    EXPECT_EQ(o.values.at({"GST", "NR"}), (std::vector<std::string>{"10", "20"}));
    ASSERT_EQ(o.callback.size(), 1u);
    EXPECT_EQ(o.callback[0].state, 2);
    EXPECT_EQ(o.callback[0].afterPolls, 3);
    // A tab inside quotes stays part of the word.
    EXPECT_EQ(o.changedViews, (std::vector<std::string>{"A\tmehr", "B"}));
    // The scripted results of one method keep the order written.
    EXPECT_EQ(o.results.at("NewProtocol"), (std::deque<bool>{false, true}));
    EXPECT_EQ(o.busyPasses, 2);
    // The hex text is read into the HRESULT the map holds, and the cast turns the unsigned literal
    // into that type for the comparison.
    EXPECT_EQ(o.failures.at("ViewVerwaltung.AddConnectionDB"), static_cast<HRESULT>(0x80004001));
}

TEST(WorkspaceFileTest, TheDocumentsCoordinateSystemIsAnEpsgCodeOrAFile) {
    // The coordinate system is optional: without a coordsystem line it is absent.
    EXPECT_FALSE(ParseWorkspace("connection A type=X\n", "ws.txt").coordSystem);
    // The prefix is lowercase epsg: here and EPSG: in the fault cases, so it is read without
    // regard to case.
    const Workspace epsg = ParseWorkspace("connection A type=X\ncoordsystem epsg:31287\n", "ws.txt");
    ASSERT_TRUE(epsg.coordSystem);
    EXPECT_EQ(epsg.coordSystem->epsg, 31287);
    // The two forms exclude each other: an EPSG code leaves file empty, and a file leaves epsg at
    // 0.
    EXPECT_EQ(epsg.coordSystem->file, "");
    EXPECT_EQ(epsg.coordSystem->line, 2);
    // A quoted word without the EPSG prefix is taken as a file path. A workspace with only this
    // line and no connection is accepted.
    const Workspace file = ParseWorkspace("coordsystem \"/tmp/Lambert Austria.prj\"\n", "ws.txt");
    ASSERT_TRUE(file.coordSystem);
    EXPECT_EQ(file.coordSystem->epsg, 0);
    EXPECT_EQ(file.coordSystem->file, "/tmp/Lambert Austria.prj");
}

TEST(WorkspaceFileTest, ReadsEveryStep) {
    const Script s = ParseScript("activate QZE2ECommands.Waiter\n"
                                 "edit Kataster PARZELLE key=ID 2 KG=01009 NAME=\"Neu Gasse\"\n"
                                 "select Kataster PARZELLE key=ID 1\n"
                                 "select clear\n"
                                 "event 5\n"
                                 "answer \"Datenänderungen speichern?\" Yes\n",
                                 "s.txt");
    ASSERT_EQ(s.steps.size(), 6u);
    // The field=value pairs after the key values keep their order, and the quoted NAME value loses
    // its quotes.
    EXPECT_EQ(s.steps[1].values,
              (std::vector<std::pair<std::string, std::string>>{{"KG", "01009"}, {"NAME", "Neu Gasse"}}));
    EXPECT_EQ(s.steps[1].keys.values, (std::vector<std::string>{"2"}));
    // "select clear" becomes its own kind of step, not a select with no keys.
    EXPECT_EQ(s.steps[3].kind, Step::Kind::ClearSelection);
    EXPECT_EQ(s.steps[4].event, 5);
    // The quoted dialog text keeps its non-ASCII letter and the question mark.
    EXPECT_EQ(s.steps[5].dialog, "Datenänderungen speichern?");
    EXPECT_EQ(s.steps[5].line, 6);
}

// The transcript shows a form step in the script's quoting: read again as a script line, it
// is the same step (the fuzzer found a check step whose empty value left its item to be read
// as the value).
TEST(WorkspaceFileTest, ATranscriptStepReadsBackAsTheSameStep) {
    struct Case {
        const char* name;
        FormStep step;
    };
    // Each FormStep is given as line, action, control, value and item, in that order.
    const Case cases[] = {
        {"check with an empty value and an item", {1, "check", "clbField", "", "AREA"}},
        {"check with a value and an item", {1, "check", "clbField", "1", "FLÄCHE NEU"}},
        {"type of nothing", {1, "type", "edName", "", ""}},
        {"click without a value", {1, "click", "btOK", "", ""}},
        {"value with quotes, equals and a hash", {1, "text", "edName", "a \"b\" = #c", ""}},
        {"pick with a blank", {1, "pick", "cbWahl", "a b", ""}},
    };
    for (const Case& c : cases) {
        // FormStepText writes only the action and its words, so "on Fenster" is put before it to
        // make a script line.
        const std::string line = "on Fenster " + FormStepText(c.step);
        const Script s = ParseScript(line, "transcript.txt");
        // Every assertion names the case and the line, since a single loop runs all cases.
        ASSERT_EQ(s.steps.size(), 1u) << c.name << ": " << line;
        const FormStep& back = s.steps[0].formStep;
        // The line is not compared: a step read back takes its line from the position in the
        // transcript.
        EXPECT_EQ(back.action, c.step.action) << c.name << ": " << line;
        EXPECT_EQ(back.control, c.step.control) << c.name << ": " << line;
        EXPECT_EQ(back.value, c.step.value) << c.name << ": " << line;
        EXPECT_EQ(back.item, c.step.item) << c.name << ": " << line;
    }
}

TEST(WorkspaceFileTest, ReadsFormBlocksAndWindowSteps) {
    // Inside quotes a doubled quote stands for one quote, so the value reads as: ein "Wert".
    const Script s = ParseScript("form \"zeige Differenz\"\n"
                                 "  text edToleranz \"ein \"\"Wert\"\"\"\n"
                                 "  answer \"Weiter?\" Yes\n"
                                 "  select grWerte 2\n"
                                 "  click btOK\n"
                                 "end\n"
                                 "on Werkzeug pick cbWahl \"a b\"\n"
                                 "canenable\n"
                                 "canenable GMOrvada.OV_StopEdit\n"
                                 "file \"/tmp/a b.txt\"\n"
                                 "file cancel\n",
                                 "s.txt");
    ASSERT_EQ(s.forms.size(), 1u);
    EXPECT_EQ(s.forms[0].caption, "zeige Differenz");
    // Only three of the four lines in the block are form steps. The answer inside the block goes
    // to the script's queue instead.
    ASSERT_EQ(s.forms[0].steps.size(), 3u);
    EXPECT_EQ(s.forms[0].steps[0].value, "ein \"Wert\"");
    // FormStepText doubles the inner quotes again, so the step is written back in the spelling it
    // was read from.
    EXPECT_EQ(FormStepText(s.forms[0].steps[0]), "text edToleranz \"ein \"\"Wert\"\"\"");
    EXPECT_EQ(s.forms[0].steps[1].action, "select");
    EXPECT_EQ(s.forms[0].steps[2].line, 5);
    // An answer inside a block is queued with the others.
    ASSERT_EQ(s.steps.size(), 6u);
    EXPECT_EQ(s.steps[0].kind, Step::Kind::Answer);
    EXPECT_EQ(s.steps[1].kind, Step::Kind::On);
    EXPECT_EQ(s.steps[1].dialog, "Werkzeug");
    EXPECT_EQ(s.steps[1].formStep.control, "cbWahl");
    EXPECT_EQ(s.steps[1].formStep.value, "a b");
    EXPECT_EQ(s.steps[2].kind, Step::Kind::CanEnable);
    // canenable without a ProgID gets an empty progId.
    EXPECT_EQ(s.steps[2].progId, "");
    EXPECT_EQ(s.steps[3].progId, "GMOrvada.OV_StopEdit");
    EXPECT_EQ(s.steps[4].kind, Step::Kind::File);
    // A quoted path keeps its blank. "file cancel" gives no path at all, rather than the word
    // cancel.
    EXPECT_EQ(s.steps[4].file, std::optional<std::string>("/tmp/a b.txt"));
    EXPECT_EQ(s.steps[5].file, std::nullopt);
}

// One refused text. script chooses between ParseScript and ParseWorkspace, and error is compared
// with the exception text as a whole.
struct FaultCase {
    const char* name;
    bool script;
    std::string text;
    const char* error; // the whole message
};

// Prints only the label, so a failure does not write texts holding a NUL or a megabyte of hash
// signs.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class WorkspaceFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WorkspaceFaultTest, IsRefusedNamingFileAndLine) {
    const FaultCase& c = GetParam();
    try {
        if (c.script)
            ParseScript(c.text, "s.txt");
        else
            ParseWorkspace(c.text, "ws.txt");
        // Reached only if the reader returned without throwing.
        FAIL() << "accepted";
    } catch (const EWorkspaceError& e) {
        // An exception of any other type is not caught here, and gtest then reports the case as
        // failed.
        EXPECT_EQ(std::string(e.what()), c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WorkspaceFaultTest,
    ::testing::Values(
        FaultCase{"UnknownDirective", false, "\n\nconection A type=X\n",
                  "ws.txt:3: unknown directive 'conection'"},
        FaultCase{"OpenQuote", false, "connection \"A type=X\n", "ws.txt:1: a quote is not closed"},
        FaultCase{"ConnectionWithoutType", false, "connection A location=x\n",
                  "ws.txt:1: connection A needs type=<ProgID>"},
        FaultCase{"ConnectionTwice", false, "connection A type=X\nconnection A type=Y\n",
                  "ws.txt:2: connection A is declared twice"},
        FaultCase{"UnknownOption", false, "connection A type=X pasword=1\n",
                  "ws.txt:1: unknown option 'pasword' of 'connection'"},
        FaultCase{"OptionTwice", false, "connection A type=X type=Y\n",
                  "ws.txt:1: option 'type' given twice"},
        FaultCase{"StatusNotANumber", false, "connection A type=X status=1a\n",
                  "ws.txt:1: status is not an integer: '1a'"},
        FaultCase{"StatusTooLarge", false, "connection A type=X status=99999999999\n",
                  "ws.txt:1: status is not an integer: '99999999999'"},
        FaultCase{"LegendWithoutMap", false, "connection A type=X\nlegend A F\n",
                  "ws.txt:2: a legend entry needs the map window before it"},
        FaultCase{"UndeclaredConnection", false, "mapwindow\nlegend B F\n",
                  "ws.txt:2: no connection B is declared before this line"},
        FaultCase{"SelectWithoutKey", false, "connection A type=X\nmapwindow\nselect A F 1 2\n",
                  "ws.txt:3: 'select' needs key=<field>"},
        FaultCase{"KeyWithoutValues", false, "connection A type=X\nmapwindow\nselect A F key=ID\n",
                  "ws.txt:3: key=ID needs at least one value"},
        FaultCase{"TwoWindows", false, "mapwindow\nconnection A type=X\ndatawindow A F\n",
                  "ws.txt:3: there is one active window"},
        FaultCase{"VisibleNotBoolean", false, "connection A type=X\nmapwindow\nlegend A F visible=ja\n",
                  "ws.txt:3: visible is neither true nor false: 'ja'"},
        FaultCase{"NothingWithoutDocument", false, "nodocument\nconnection A type=X\n",
                  "ws.txt:2: without a document there is nothing else to declare"},
        FaultCase{"OptionWithoutName", false, "connection A =X\n", "ws.txt:1: an option without a name"},
        FaultCase{"LineStartsWithOption", false, "type=X\n",
                  "ws.txt:1: a line starts with a directive, not an option"},
        FaultCase{"BadHResult", false, "outside fail A.B 0xZZ\n", "ws.txt:1: not an HRESULT: '0xZZ'"},
        FaultCase{"UnknownOutside", false, "outside missings\n",
                  "ws.txt:1: unknown outside directive 'missings'"},
        FaultCase{"ResultOfAnotherMethod", false, "outside result IsBusy true\n",
                  "ws.txt:1: no scripted result for 'IsBusy'"},
        FaultCase{"CallbackAfterZero", false, "outside callback 2 after=0\n",
                  "ws.txt:1: after= counts polls from 1"},
        FaultCase{"NulCharacter", false, std::string("connection A\0 type=X\n", 21),
                  "ws.txt:1: a NUL character"},
        FaultCase{"TooLarge", false, std::string(kMaxWorkspaceBytes + 1, '#'),
                  "ws.txt: larger than 1048576 bytes"},
        FaultCase{"CoordSystemTwice", false, "coordsystem EPSG:31256\ncoordsystem EPSG:31287\n",
                  "ws.txt:2: the document has one coordinate system"},
        FaultCase{"CoordSystemCodeNotANumber", false, "coordsystem EPSG:31287a\n",
                  "ws.txt:1: the EPSG code is not an integer: '31287a'"},
        FaultCase{"CoordSystemWithoutCode", false, "coordsystem EPSG:\n",
                  "ws.txt:1: the EPSG code is not an integer: ''"},
        FaultCase{"CoordSystemCodeNegative", false, "coordsystem EPSG:-31287\n",
                  "ws.txt:1: the EPSG code must be positive: '-31287'"},
        FaultCase{"CoordSystemWithoutDocument", false, "nodocument\ncoordsystem EPSG:31287\n",
                  "ws.txt:2: without a document there is nothing else to declare"},
        FaultCase{"UnknownStep", true, "klick btOK\n", "s.txt:1: unknown step 'klick'"},
        FaultCase{"EditWithoutValue", true, "edit A T key=ID 1\n",
                  "s.txt:1: an edit sets at least one field=value"},
        FaultCase{"EventOutOfRange", true, "event 24\n", "s.txt:1: events are numbered 1 to 23"},
        FaultCase{"UnknownButton", true, "answer Frage Vielleicht\n", "s.txt:1: no button 'Vielleicht'"},
        FaultCase{"StepWordCount", true, "activate A B\n",
                  "s.txt:1: 'activate' takes 0 to 1 word(s), found 2"},
        FaultCase{"FormWithoutEnd", true, "form A\nclick b\n", "s.txt:1: form \"A\" has no end"},
        FaultCase{"FormInsideForm", true, "form A\nform B\n", "s.txt:2: a form block inside another"},
        FaultCase{"EndWithoutForm", true, "end\n", "s.txt:1: end without form"},
        FaultCase{"UnknownFormAction", true, "form A\nklick b\nend\n", "s.txt:2: unknown action klick"},
        FaultCase{"ScriptStepInFormBlock", true, "form A\nevent 4\nend\n", "s.txt:2: unknown action event"},
        FaultCase{"UnquotedEqualsInValue", true, "on A text edX a=b\n",
                  "s.txt:1: unknown option 'a' of 'on'"},
        FaultCase{"GridRowFromOne", true, "on A select grX 0\n",
                  "s.txt:1: select takes a row from 1, not '0'"},
        FaultCase{"OnWithoutControl", true, "on A click\n", "s.txt:1: 'on' takes 3 to 5 word(s), found 2"},
        FaultCase{"FileWithoutPath", true, "file\n", "s.txt:1: 'file' takes 1 word(s), found 0"},
        FaultCase{"CanEnableOfTwo", true, "canenable A B\n",
                  "s.txt:1: 'canenable' takes 0 to 1 word(s), found 2"}),
    [](const auto& p) { return std::string(p.param.name); });

// Take matches a queued answer by the dialog's text or by its caption and returns the oldest
// match, using each answer once. Here the first Take matches the text and gets No, and the second
// matches only the caption Fehler and gets OK. The third matches the text with an empty caption
// and gets Yes. The fourth finds nothing left and throws EUnansweredDialog naming the text and the
// caption in brackets.
TEST(DialogAnswersTest, AnswersAreTakenByTextOrCaptionOldestFirst) {
    TDialogAnswers answers;
    answers.Queue("Datenänderungen speichern?", "No");
    answers.Queue("Fehler", "OK");
    answers.Queue("Datenänderungen speichern?", "Yes");
    EXPECT_EQ(answers.Take("Datenänderungen speichern?", "GMOrvada"), "No");
    EXPECT_EQ(answers.Take("Query-Name nicht eindeutig!", "Fehler"), "OK");
    EXPECT_EQ(answers.Take("Datenänderungen speichern?", ""), "Yes");
    try {
        answers.Take("Datenänderungen speichern?", "GMOrvada");
        FAIL();
    } catch (const EUnansweredDialog& e) {
        EXPECT_EQ(std::string(e.what()), "dialog without answer: Datenänderungen speichern? [GMOrvada]");
    }
}

// The grammar users read is the manual page that is installed, gmhost(1): every directive the
// reader takes, and every action of a form step, stands in its section on the two files as a
// term in bold, and the line shown for it is one the reader takes.
TEST(WorkspaceFileTest, TheInstalledManualPageDescribesEveryDirective) {
    // If popen fails, page stays empty, and the search for the section below fails with the empty
    // page as its message.
    std::string page;
    // QZ_GMHOST_MANPAGE is a string literal pasted into the command, in single quotes so that a
    // path with blanks reaches gzip as one word.
    if (FILE* gz = ::popen("gzip -dc '" QZ_GMHOST_MANPAGE "'", "r")) {
        char buffer[4096];
        // Reads until fread returns 0, appending exactly the n bytes read each time.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, gz)) > 0;) page.append(buffer, n);
        // A nonzero status from pclose means gzip did not finish cleanly. The message names the
        // file.
        ASSERT_EQ(::pclose(gz), 0) << QZ_GMHOST_MANPAGE;
    }
    const std::size_t from = page.find("\n.SH WORKSPACE AND SCRIPT FILES\n");
    ASSERT_NE(from, std::string::npos) << page;
    // The section runs to the next .SH heading. If there is none, find gives npos, the length
    // wraps large, and substr takes the rest of the page.
    const std::string section = page.substr(from, page.find("\n.SH ", from + 1) - from);
    // A term in bold at a line's start: .B, .BI or .BR, then the word.
    const auto describes = [&](const std::string& word) {
        for (const char* macro : {"\n.B ", "\n.BI ", "\n.BR "})
            for (std::size_t at = section.find(macro + word); at != std::string::npos;
                 at = section.find(macro + word, at + 1)) {
                // The term must be followed by a blank or a line end, so a word that only begins a
                // longer term, such as on at the start of one, does not count.
                const char after = section[at + std::string(macro).size() + word.size()];
                if (after == ' ' || after == '\n') return true;
            }
        return false;
    };
    // The lines are written here, not taken from the page. Each must parse, which shows the reader
    // knows the directive, and describes then checks that the term stands in bold in the section.
    const struct {
        const char* directive;
        bool script;
        const char* line; // one the reader takes
    } directives[] = {
        {"nodocument", false, "nodocument\n"},
        {"coordsystem", false, "coordsystem EPSG:31256\n"},
        {"connection", false, "connection K type=QZGDO.GeoPackage location=k.gpkg mode=1 status=0\n"},
        {"mapwindow", false, "mapwindow\n"},
        {"legend", false, "connection K type=T\nmapwindow\nlegend K parcels visible=false\n"},
        {"select", false, "connection K type=T\nmapwindow\nselect K parcels key=fid 1 2\n"},
        {"datawindow", false, "connection K type=T\ndatawindow K parcels key=fid 1\n"},
        {"query", false, "connection K type=T\nquery Q K parcels folder=Nord\n"},
        {"setting", false, "setting SOFTWARE\\Brendholt\\QZGDO DoDummyCS False\n"},
        {"outside", false, "outside tables GST\n"},
        {"activate", true, "activate QZGMVevaDevev.QZGMBuildLines\nactivate\n"},
        {"edit", true, "edit K parcels key=fid 1 name=x\n"},
        {"select", true, "select K parcels key=fid 1\nselect clear\n"},
        {"event", true, "event 4\n"},
        {"answer", true, "answer Meldung OK\n"},
        {"file", true, "file a.tif\nfile cancel\n"},
        {"form", true, "form Caption\n  click btOK\nend\n"},
        {"end", true, "form Caption\nend\n"},
        {"on", true, "on Caption click btOK\n"},
        {"canenable", true, "canenable\n"},
    };
    for (const auto& d : directives) {
        SCOPED_TRACE(d.directive);
        // Both branches are cast to void because they return different types, Script and
        // Workspace, and a conditional needs one type.
        EXPECT_NO_THROW(d.script ? (void)ParseScript(d.line, "s.txt")
                                 : (void)ParseWorkspace(d.line, "ws.txt"));
        EXPECT_TRUE(describes(d.directive));
    }
    // Every action is tried in a form block with a control and the value 1, so each must accept
    // that. For select, 1 is the first row, since rows count from 1.
    for (const char* action :
         {"type", "paste", "text", "pick", "check", "dropdown", "click", "dblclick", "focus", "select"}) {
        SCOPED_TRACE(action);
        EXPECT_NO_THROW(ParseScript(std::string("form F\n  ") + action + " control 1\nend\n", "s.txt"));
        EXPECT_TRUE(describes(action));
    }
}

} // namespace
} // namespace qz::gmhost
