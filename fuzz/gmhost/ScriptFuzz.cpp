// The scripts that act as the user of `gmhost connect` (--answers, --query) and `gmhost run`
// are written by users. Whatever their text, reading it gives steps or the reader's own
// error naming the file; and what was read plays as written, without a form shown or a
// process started: every answer names a button, dialogs take their answers in the order
// queued, modal blocks are taken by caption in the order written, the run's steps left to
// the host play in order, and a form step shown in the transcript reads back as the same step.
#include "tools/gmhost/commands/ConnectCommand.h"
#include "tools/gmhost/workspace/DialogAnswers.h"
#include "tools/gmhost/workspace/FormScript.h"
#include "tools/gmhost/workspace/ScriptInput.h"
#include "tools/gmhost/workspace/WorkspaceFile.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace qz::gmhost;

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Same(const FormStep& a, const FormStep& b) {
    return a.action == b.action && a.control == b.control && a.value == b.value && a.item == b.item;
}

void CheckButton(const std::string& button) {
    Check(ButtonResult(button) != qz::vcl::mrNone && ButtonName(ButtonResult(button)) == button);
}

// Blocks of one caption come back in the order written, each once.
void CheckBlocks(TFormBlocks& blocks, const std::multimap<std::string, std::size_t>& written) {
    for (const auto& [caption, steps] : written) {
        const auto taken = blocks.Take(caption);
        Check(taken && taken->size() == steps);
    }
    Check(blocks.Untaken().empty());
}

void Answers(const std::string& text) {
    AnswerScript script;
    try {
        script = ParseAnswers(text, "answers.txt");
    } catch (const EFormScriptError& e) {
        Check(std::string_view(e.what()).starts_with("answers.txt"));
        return;
    }
    for (const std::string& a : script.answers) CheckButton(a);
    for (const auto& [caption, count] : script.modal.Untaken())
        for (std::size_t i = 0; i < count; ++i) Check(script.modal.Take(caption).has_value());
    Check(script.modal.Untaken().empty());
}

bool Printable(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// The step as the transcript shows it, played by a script again. The transcript quotes
// values and items, not controls: a control name that needs quotes is left out.
void CheckTranscript(const FormStep& step) {
    if (step.control.find_first_of(" \t\"=#") != std::string::npos || !Printable(step.control) ||
        !Printable(step.value) || !Printable(step.item))
        return;
    Script again;
    try {
        again = ParseScript("on window " + FormStepText(step), "transcript.txt");
    } catch (const EWorkspaceError&) {
        std::abort(); // the transcript shows a step no script could hold
    }
    Check(again.steps.size() == 1 && Same(again.steps[0].formStep, step));
}

void RunScript(std::string_view text) {
    Script script;
    try {
        script = ParseScript(text, "script.txt");
    } catch (const EWorkspaceError& e) {
        Check(std::string_view(e.what()).starts_with("script.txt"));
        return;
    }
    TDialogAnswers answers;
    std::vector<const Step*> queued;
    std::vector<const Step*> played;
    for (const Step& s : script.steps) {
        if (s.kind == Step::Kind::Answer) {
            CheckButton(s.button);
            answers.Queue(s.dialog, s.button);
            queued.push_back(&s);
        }
        if (s.kind == Step::Kind::On) CheckTranscript(s.formStep);
        if (s.kind != Step::Kind::Answer && s.kind != Step::Kind::File) played.push_back(&s);
    }
    for (const Step* s : queued) Check(answers.Take(s->dialog, {}) == s->button);
    Check(answers.Pending() == 0);

    TFormBlocks blocks;
    std::multimap<std::string, std::size_t> written;
    for (const FormBlockDecl& b : script.forms) {
        for (const FormStep& s : b.steps) CheckTranscript(s);
        blocks.Add(b.caption, b.steps);
        written.emplace(b.caption, b.steps.size());
    }
    CheckBlocks(blocks, written);

    // The steps the host plays once Activate returned: all but the queued ones, in order.
    std::size_t next = 0;
    TScriptInput input(script.steps,
                       [&](const Step& s) { Check(next < played.size() && played[next++] == &s); },
                       std::nullopt, {});
    input.PlayRest();
    Check(next == played.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Answers(text);
    RunScript(text);
    return 0;
}
