// Without the outside temporal application installed, the commands that return their failure
// to the host (the object analysis and the time reference) fail Activate naming the missing
// component, through `gmhost run` on the SQL Server data server's stand-in; nothing else
// happens (the time reference is activated while an edit runs, the only time it is enabled).
#include "tests/e2e/OrvadaStandInRun.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qz::test {
namespace {

struct MissingRun {
    const char* name;
    const char* command; // of GMOrvada
    std::string script;
    std::string transcript;
};
void PrintTo(const MissingRun& c, std::ostream* os) {
    *os << c.name;
}

class GmHostOrvadaMissingTest : public OrvadaStandInRun, public ::testing::WithParamInterface<MissingRun> {};

TEST_P(GmHostOrvadaMissingTest, ActivateFailsNamingTheComponent) {
    const MissingRun& c = GetParam();
    const CommandResult run =
        Run(std::string("GMOrvada.") + c.command,
            KatasterConnection() + "setting SOFTWARE\\Brendholt\\Orvada\\Diverses cOV_TRANSACTIONEDIT True\n"
                                   "outside missing\n",
            c.script);
    EXPECT_NE(run.status, 0) << run.output; // a member failed
    EXPECT_EQ(run.output, c.transcript + "select set: 0\nquery folders:\n");
}

std::string Failed(const std::string& component, const std::string& progId) {
    return "> Activate failed: E_UNEXPECTED (0x8000FFFF)\n"
           "  description: Die Orvada-Komponente \"" +
           component +
           "\" ist nicht installiert (Fehler 0x80040154)!\n"
           "  source: GMOrvada." +
           progId + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, GmHostOrvadaMissingTest,
    ::testing::Values(MissingRun{"ObjectAnalysis", "OVGM_ObjektAnalyse", "",
                                 "run GMOrvada.OVGM_ObjektAnalyse\n"
                                 "> Initialize\n"
                                 "> CanEnable: True\n"
                                 "> Activate\n"
                                 "begin work (29)\n"
                                 "end work (31)\n" +
                                     Failed("Objekt-Analyse", "OVGM_ObjektAnalyse") + "> Terminate\n"},
                      MissingRun{"TimeReference", "OV_Zeitbezug",
                                 "activate GMOrvada.OV_StartEdit\nactivate\nactivate GMOrvada.OV_StopEdit\n",
                                 "run GMOrvada.OV_Zeitbezug\n"
                                 "> Initialize\n"
                                 "> CanEnable: False\n"
                                 "run GMOrvada.OV_StartEdit\n"
                                 "> Initialize\n"
                                 "> CanEnable: True\n"
                                 "> Activate\n"
                                 "> Terminate\n"
                                 "> CanEnable: True\n"
                                 "> Activate\n" +
                                     Failed("Zeitbezug", "OV_Zeitbezug") +
                                     "run GMOrvada.OV_StopEdit\n"
                                     "> Initialize\n"
                                     "> CanEnable: True\n"
                                     "> Activate\n"
                                     "> Terminate\n"
                                     "> Terminate\n"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
