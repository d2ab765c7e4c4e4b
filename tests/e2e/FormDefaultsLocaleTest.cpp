// The numbers the commands' forms show as their defaults, under the locales users set: each is
// written with the user's settings, and a run that leaves them as they are goes through, as
// the README's example of the form runs it from the checkout (gmhost with exactly that locale).
#include "commands/orvada/zeigedifferenz/FormZeigeDifferenz.h"
#include "commands/topology/buildintersections/FormVerschneidung.h"
#include "commands/topology/capturedifferences/FormCaptureDifferences.h"
#include "commands/topology/reducepoints/FormReducePoints.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "tests/e2e/ReadmeExamples.h"
#include "tests/e2e/support/ReadmeCheckout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct LocaleCase {
    LocaleVariables variables;
    bool decimalComma;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    PrintTo(c.variables, os);
}

// An edit's default under settings with a decimal comma and with a decimal point.
struct DefaultText {
    const char* edit;
    const char* comma;
    const char* point;
};

// A step put into a script of the checkout before its line `before`.
struct ScriptStep {
    const char* script;
    const char* before;
    const char* added;
};

struct FormCase {
    const char* name;
    vcl::FormPtr<vcl::TCustomForm> (*make)();
    std::vector<DefaultText> defaults;
    // The README's example that runs the command, its form left at the defaults.
    const char* example;
    // So that the run reads defaults the example leaves unread; none when its script is null.
    ScriptStep step;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

template <class T> vcl::FormPtr<vcl::TCustomForm> Make() {
    return vcl::FormPtr<vcl::TCustomForm>(vcl::CreateForm<T>().release());
}

const FormCase kForms[] = {
    {"CaptureDifferences",
     Make<TfrmCaptureDifferences>,
     {{"edToleranz", "0,0001", "0.0001"}},
     "CaptureDifferences",
     {}},
    {"ReducePoints",
     Make<TfrmReducePoints>,
     {{"edToleranz", "0,01", "0.01"},
      {"edMaxKnick", "0,02", "0.02"},
      {"edGrenzeGleich", "0,000001", "0.000001"}},
     "ReducePoints",
     {}},
    // The merge of small areas switched on: its thresholds are read only then.
    {"BuildIntersections",
     Make<TfrmVerschneidung>,
     {{"edToleranzBogen", "0,001", "0.001"},
      {"edFaktor", "10,00", "10.00"},
      {"edGrenzeFlAbs", "0,00", "0.00"},
      {"edGrenzeFl", "0,00", "0.00"},
      {"edGrenzeFlUmf", "0,004", "0.004"}},
     "Intersection",
     {"samples/intersection/script.txt", "  focus cbOutConnection\n", "  check cbBereinigePoly true\n"}},
    {"ZeigeDifferenz",
     Make<TfrmZeigeDifferenz>,
     {{"edToleranz", "0,001", "0.001"}, {"edGroesse", "300", "300"}},
     "ZeigeDifferenz",
     {}},
};

class FormDefaults : public ReadmeCheckoutTest,
                     public ::testing::WithParamInterface<std::tuple<LocaleCase, FormCase>> {
protected:
    void Add(const ScriptStep& step) const {
        const std::string path = (Checkout() / step.script).string();
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        std::string s = text.str();
        const std::size_t at = s.find(step.before);
        ASSERT_NE(at, std::string::npos) << step.before;
        s.insert(at, step.added);
        std::ofstream(path) << s;
    }
};

TEST_P(FormDefaults, AreWrittenInTheUsersSettingsAndARunTakesThem) {
    const auto& [locale, form] = GetParam();
    {
        ScopedLocale scoped(locale.variables);
        const vcl::FormPtr<vcl::TCustomForm> shown = form.make();
        for (const DefaultText& d : form.defaults) {
            const auto* edit = dynamic_cast<const vcl::TEdit*>(shown->FindControl(d.edit));
            ASSERT_NE(edit, nullptr) << d.edit;
            EXPECT_EQ(edit->Text(), locale.decimalComma ? d.comma : d.point) << d.edit;
        }
    }

    const ReadmeExample* example = FindReadmeExample(form.example);
    ASSERT_NE(example, nullptr) << form.example;
    if (form.step.script) {
        ASSERT_NO_FATAL_FAILURE(Add(form.step));
    }
    const ProcessResult r = Run(locale.variables, std::string(example->setup) + "\n" + example->lines);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr(example->shows));
    // No form refused a number: the edits' own message, and the commands' own.
    EXPECT_THAT(r.output, Not(HasSubstr("kein gültiger Gleitkommawert")));
    EXPECT_THAT(r.output, Not(HasSubstr("keine gültige Toleranz")));
}

std::string FormName(const ::testing::TestParamInfo<std::tuple<LocaleCase, FormCase>>& info) {
    return std::get<1>(info.param).name;
}

// A locale's cases form a suite of their own, run beside the others. de_DE.UTF-8 and
// de_AT.UTF-8 need not exist as locales of the C library: the libraries read the names themselves.
constexpr LocaleCase kQzLocaleDeAT{{.qzLocale = "de_AT"}, true};
INSTANTIATE_TEST_SUITE_P(QzLocaleDeAT, FormDefaults,
                         ::testing::Combine(::testing::Values(kQzLocaleDeAT), ::testing::ValuesIn(kForms)),
                         FormName);
constexpr LocaleCase kQzLocaleDeCH{{.qzLocale = "de_CH"}, false};
INSTANTIATE_TEST_SUITE_P(QzLocaleDeCH, FormDefaults,
                         ::testing::Combine(::testing::Values(kQzLocaleDeCH), ::testing::ValuesIn(kForms)),
                         FormName);
constexpr LocaleCase kLangDeDE{{.lang = "de_DE.UTF-8"}, true};
INSTANTIATE_TEST_SUITE_P(LangDeDE, FormDefaults,
                         ::testing::Combine(::testing::Values(kLangDeDE), ::testing::ValuesIn(kForms)),
                         FormName);
constexpr LocaleCase kLangEnUS{{.lang = "en_US.UTF-8"}, false};
INSTANTIATE_TEST_SUITE_P(LangEnUS, FormDefaults,
                         ::testing::Combine(::testing::Values(kLangEnUS), ::testing::ValuesIn(kForms)),
                         FormName);
constexpr LocaleCase kLcAllCOverAGermanLang{{.lcAll = "C", .lang = "de_AT.UTF-8"}, false};
INSTANTIATE_TEST_SUITE_P(LcAllCOverAGermanLang, FormDefaults,
                         ::testing::Combine(::testing::Values(kLcAllCOverAGermanLang),
                                            ::testing::ValuesIn(kForms)),
                         FormName);
constexpr LocaleCase kLangCUtf8{{.lang = "C.UTF-8"}, false};
INSTANTIATE_TEST_SUITE_P(LangCUtf8, FormDefaults,
                         ::testing::Combine(::testing::Values(kLangCUtf8), ::testing::ValuesIn(kForms)),
                         FormName);

} // namespace
} // namespace qz::test
