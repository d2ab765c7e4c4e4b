// `gmhost run` acting as the user on forms: modal forms filled in by the script's blocks,
// steps on a modeless tool window, CanEnable asked along the way. The commands come from a
// small form command library registered with the host into a fresh registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "tests/e2e/GmHostRun.h"

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct FormRun {
    const char* name;
    const char* progId;
    std::string workspace;
    std::string script;
    int exitCode;
    std::vector<std::string> shown;    // each in the output, in this order
    std::vector<std::string> notShown; // none in the output
};

void PrintTo(const FormRun& r, std::ostream* os) {
    *os << r.name;
}

class GmHostFormsTest : public GmHostRun, public ::testing::WithParamInterface<FormRun> {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZ_FAKE_GDO, QZE2E_COMMANDS, QZE2E_FORMS}));
    }

    CommandResult Run(const FormRun& r) { return GmHostRun::Run(r.progId, r.workspace, r.script); }
};

TEST_P(GmHostFormsTest, PlaysTheScriptOnTheForms) {
    const FormRun& r = GetParam();
    const CommandResult run = Run(r);
    EXPECT_EQ(run.status, r.exitCode) << run.output;
    std::size_t from = 0;
    for (const std::string& s : r.shown) {
        const std::size_t at = run.output.find(s, from);
        EXPECT_NE(at, std::string::npos) << "missing or out of order: " << s << "\nin:\n" << run.output;
        if (at != std::string::npos) from = at + s.size();
    }
    for (const std::string& s : r.notShown) EXPECT_THAT(run.output, Not(HasSubstr(s)));
}

const char* kAskBlock1 = "form Eingabe\n"
                         "  type edWert \"Haus am See\"\n"
                         "  check cbJa true\n"
                         "  pick cbWahl grün\n"
                         "  click btOK\n"
                         "end\n";

INSTANTIATE_TEST_SUITE_P(
    Scripts, GmHostFormsTest,
    ::testing::Values(
        FormRun{"ModalBlocksPlayInOrder",
                "QZE2EForms.Ask",
                "nodocument\n",
                std::string(kAskBlock1) + "form Eingabe\n  text edWert zwei\n  click btAbbrechen\nend\n",
                0,
                {"> Activate\n"
                 "form Eingabe:\n"
                 "  type edWert \"Haus am See\"\n"
                 "  check cbJa true\n"
                 "  pick cbWahl grün\n"
                 "  click btOK\n"
                 "status: Eingabe 1: OK [Haus am See] ja grün\n"
                 "form Eingabe:\n"
                 "  text edWert zwei\n"
                 "  click btAbbrechen\n"
                 "status: Eingabe 2: abgebrochen [zwei] nein \n",
                 "form Eingabe -> OK\nform Eingabe -> Cancel\n"},
                {"dialog without answer", "form not shown"}},
        FormRun{"AModalFormWithoutBlockIsCancelledAndReported",
                "QZE2EForms.Ask",
                "nodocument\n",
                kAskBlock1,
                3,
                {"status: Eingabe 1: OK [Haus am See] ja grün\n", "status: Eingabe 2: abgebrochen [] nein \n",
                 "form Eingabe -> OK\nform Eingabe -> Cancel\n", "dialog without answer: form Eingabe\n"},
                {}},
        FormRun{"ABlockForAFormNeverShownIsNamed",
                "QZE2EForms.Ask",
                "nodocument\n",
                std::string(kAskBlock1) + kAskBlock1 + "form Ausgabe\n  click btOK\nend\n",
                0,
                {"form not shown: Ausgabe (1 block(s) left)\n"},
                {}},
        FormRun{"AStepTheModalFormRefusesNamesItsLine",
                "QZE2EForms.Ask",
                "nodocument\n",
                "form Eingabe\n  click btNein\nend\n" + std::string(kAskBlock1),
                1,
                {"form Eingabe:\n  click btNein\n",
                 "/script.txt:2: The form 'frmEingabe' has no control 'btNein'\n",
                 "status: Eingabe 1: abgebrochen [] nein \n",
                 "status: Eingabe 2: OK [Haus am See] ja grün\n"},
                {}},
        FormRun{"QuotesInValuesAndAnswers",
                "QZE2EForms.Tool",
                "nodocument\n",
                "on Werkzeug type edText \"Kreis \"\"B\"\"\"\n"
                "on Werkzeug click btZeige\n"
                "answer \"Kreis \"\"B\"\" zeigen?\" Yes\n",
                0,
                {"on Werkzeug: type edText \"Kreis \"\"B\"\"\"\n"
                 "on Werkzeug: click btZeige\n"
                 "status: Werkzeug: Kreis \"B\"\n",
                 "message Kreis \"B\" zeigen? [Confirm] -> Yes\n"},
                {"dialog without answer"}},
        FormRun{"ACheckListEntryIsTickedByItsText",
                "QZE2EForms.Tool",
                "nodocument\n",
                "on Werkzeug check clbFelder 1 FLAECHE\n"
                "on Werkzeug check clbFelder true \"name\"\n"
                "on Werkzeug check clbFelder 0 FLAECHE\n"
                "on Werkzeug check clbFelder 1 UMFANG\n",
                1,
                {"on Werkzeug: check clbFelder 1 FLAECHE\nstatus: Felder: FLAECHE\n"
                 "on Werkzeug: check clbFelder true name\nstatus: Felder: NAME FLAECHE\n"
                 "on Werkzeug: check clbFelder 0 FLAECHE\nstatus: Felder: NAME\n",
                 "script.txt:4: 'UMFANG' is no item of 'clbFelder'"},
                {}},
        FormRun{"ModelessStepsAndCanEnableOfTheLibrarysCommands",
                "QZE2EForms.Tool",
                "nodocument\n",
                "canenable\n"
                "canenable QZE2EForms.Ask\n"
                "on Werkzeug check cbFreigabe false\n"
                "canenable QZE2EForms.Ask\n"
                "on Werkzeug text edText Ring\n"
                "on Werkzeug click btZeige\n"
                "answer \"Ring zeigen?\" No\n"
                "on Werkzeug click btSchliessen\n"
                "on Werkzeug click btZeige\n",
                1,
                {"canenable QZE2EForms.Tool: True\n"
                 "canenable QZE2EForms.Ask: True\n"
                 "on Werkzeug: check cbFreigabe false\n"
                 "canenable QZE2EForms.Ask: False\n"
                 "on Werkzeug: text edText Ring\n"
                 "on Werkzeug: click btZeige\n"
                 "on Werkzeug: click btSchliessen\n",
                 "/script.txt:9: no window \"Werkzeug\" shows\n", "message Ring zeigen? [Confirm] -> No\n"},
                {"status: Werkzeug"}},
        FormRun{"ActivatedOnceMoreTheHiddenToolWindowShowsAgain",
                "QZE2EForms.Tool",
                "nodocument\n",
                "on Werkzeug click btSchliessen\n"
                "activate\n"
                "on Werkzeug text edText Ring\n"
                "on Werkzeug click btZeige\n"
                "answer \"Ring zeigen?\" Yes\n",
                0,
                {"on Werkzeug: click btSchliessen\n> CanEnable: True\n> Activate\non Werkzeug: text edText "
                 "Ring\n",
                 "status: Werkzeug: Ring\n"},
                {}},
        FormRun{"FileDialogsTakeTheFileAnswersInOrder",
                "QZE2EForms.Tool",
                "nodocument\n",
                "file \"/tmp/eine Liste\"\n"
                "on Werkzeug click btDatei\n"
                "on Werkzeug click btDatei\n"
                "file cancel\n",
                0,
                {"status: Datei: /tmp/eine Liste.txt\n", "status: Datei: keine\n",
                 // the name as the user typed it; the dialog adds the extension
                 "save dialog Liste speichern [Textdateien (*.txt)|*.txt] -> /tmp/eine Liste\n"
                 "save dialog Liste speichern [Textdateien (*.txt)|*.txt] -> Cancel\n"},
                {"dialog without answer"}},
        FormRun{"AFileDialogWithoutAnswerIsCancelledAndReported",
                "QZE2EForms.Tool",
                "nodocument\n",
                "on Werkzeug click btDatei\n",
                3,
                {"status: Datei: keine\n",
                 "save dialog Liste speichern [Textdateien (*.txt)|*.txt] -> Cancel\n"
                 "dialog without answer: save dialog Liste speichern [Textdateien (*.txt)|*.txt]\n"},
                {}},
        FormRun{"AStepOnAWindowThatIsNotThereNamesItsLine",
                "QZE2EForms.Tool",
                "nodocument\n",
                "\non Fenster click btZeige\n",
                1,
                {"script.txt:2: no window \"Fenster\" shows\n> Terminate\n"},
                {}},
        FormRun{"ADisabledCommandIsNotActivated",
                "QZE2ECommands.Probe",
                "setting SOFTWARE\\QZE2E\\Probe Enabled False\n",
                "canenable\n",
                0,
                {"> Initialize\n> CanEnable: False\ncanenable QZE2ECommands.Probe: False\n> Terminate\n"},
                {"> Activate"}},
        FormRun{"AFormWithoutEndIsRefused",
                "QZE2EForms.Ask",
                "nodocument\n",
                "# x\nform Eingabe\n  click btOK\n",
                2,
                {"script.txt:2: form \"Eingabe\" has no end"},
                {"run QZE2EForms.Ask"}},
        FormRun{"AnUnknownActionIsRefused",
                "QZE2EForms.Ask",
                "nodocument\n",
                "form Eingabe\n  wave btOK\nend\n",
                2,
                {"script.txt:2: unknown action wave"},
                {"run QZE2EForms.Ask"}},
        FormRun{"AnEndWithoutFormIsRefused",
                "QZE2EForms.Tool",
                "nodocument\n",
                "end\n",
                2,
                {"script.txt:1: end without form"},
                {}},
        FormRun{"AnOnStepWithoutControlIsRefused",
                "QZE2EForms.Tool",
                "nodocument\n",
                "on Werkzeug click\n",
                2,
                {"script.txt:1: 'on' takes 3 to 5 word(s), found 2"},
                {}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
