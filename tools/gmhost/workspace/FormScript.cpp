/*
 * Checks a script's steps into FormStep records, writes them back out for the transcript, and
 * plays them through a vcl::FormDriver; TFormBlocks keeps a queue of step blocks for each form
 * caption. MakeFormStep checks the action, the control, the row of a select and that only check
 * takes an item when the script is read. PlayFormStep resolves env: values only when the step
 * plays, so the environment's value never enters the FormStep or its text.
 */
#include "tools/gmhost/workspace/FormScript.h"

#include <charconv>
#include <cstdlib>
#include <set>

namespace qz::gmhost {

namespace {

const std::set<std::string, std::less<>>& Actions() {
    // Built once on first use; std::less<> lets count() compare without building a new key.
    static const std::set<std::string, std::less<>> actions{
        "type", "paste", "text", "pick", "check", "dropdown", "click", "dblclick", "focus", "select"};
    return actions;
}

std::string Resolve(const std::string& value, const std::string& where) {
    // "env:DBPASS" reads the variable DBPASS; a variable that is not set throws, naming it, while
    // one set to nothing gives "".
    if (!value.starts_with("env:")) return value;
    const char* v = std::getenv(value.substr(4).c_str());
    if (!v) throw EFormScriptError(where + ": the environment has no " + value.substr(4));
    return v;
}

int Row(const std::string& value, const std::string& where) {
    int row = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), row);
    // The whole text must be a number of 1 or more: "3" passes, while "", "3x", "0" and "-1" are
    // refused.
    if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size() || row < 1)
        throw EFormScriptError(where + ": select takes a row from 1, not '" + value + "'");
    return row;
}

std::string Quoted(const std::string& value) {
    // An empty value is never plain, so it is written as "".
    bool plain = !value.empty();
    for (char c : value)
        if (c == ' ' || c == '\t' || c == '"' || c == '=' || c == '#') plain = false;
    if (plain) return value;
    std::string q = "\"";
    // Example: say "hi" becomes "say ""hi""".
    for (char c : value) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

} // namespace

FormStep MakeFormStep(int line, std::string action, std::string control, std::string value,
                      const std::string& where, std::string item) {
    if (!Actions().count(action)) throw EFormScriptError(where + ": unknown action " + action);
    if (control.empty()) throw EFormScriptError(where + ": " + action + " names no control");
    // The row is checked here at read time, and the result is dropped; it is parsed again when the
    // step plays.
    if (action == "select") Row(value, where);
    if (!item.empty() && action != "check") throw EFormScriptError(where + ": only check takes an item");
    return {line, std::move(action), std::move(control), std::move(value), std::move(item)};
}

std::string FormStepText(const FormStep& step) {
    // An `env:` value stays as written, so a password read from the environment is not shown.
    std::string text = step.action + " " + step.control;
    // An empty value stands as "" where the action types it, and before an item that follows it.
    if (!step.value.empty() || step.action == "type" || step.action == "text" || step.action == "paste" ||
        !step.item.empty())
        text += " " + Quoted(step.value);
    if (!step.item.empty()) text += " " + Quoted(step.item);
    return text;
}

void PlayFormStep(vcl::FormDriver& d, const FormStep& s, const std::string& file) {
    const std::string where = file + ":" + std::to_string(s.line);
    // Resolved before dispatch; a missing variable throws EFormScriptError with the file and line.
    const std::string value = Resolve(s.value, where);
    try {
        if (s.action == "type")
            d.Type(s.control, value);
        else if (s.action == "paste")
            d.Paste(s.control, value);
        else if (s.action == "text")
            d.Text(s.control, value);
        else if (s.action == "pick")
            d.Pick(s.control, value);
        else if (s.action == "check")
            d.Check(s.control, value == "1" || value == "true", s.item);
        else if (s.action == "dropdown")
            d.DropDown(s.control);
        else if (s.action == "click")
            d.Click(s.control, value);
        else if (s.action == "dblclick")
            d.DblClick(s.control);
        else if (s.action == "focus")
            d.Focus(s.control);
        else if (s.action == "select")
            d.GridSelect(s.control, Row(value, where));
        else
            throw EFormScriptError(where + ": unknown action " + s.action);
    } catch (const vcl::EUserActionRefused& e) {
        // Only the form's refusal is rewrapped with the file and line; other exceptions pass
        // through unchanged.
        throw EFormScriptError(where + ": " + e.what());
    }
}

void TFormBlocks::Add(const std::string& caption, std::vector<FormStep> steps) {
    // operator[] creates the queue on a caption's first block; later blocks are appended behind
    // it.
    blocks_[caption].push_back(std::move(steps));
}

std::optional<std::vector<FormStep>> TFormBlocks::Take(const std::string& caption) {
    auto it = blocks_.find(caption);
    // A drained queue stays in the map as an empty deque, which Untaken skips.
    if (it == blocks_.end() || it->second.empty()) return std::nullopt;
    std::vector<FormStep> steps = std::move(it->second.front());
    it->second.pop_front();
    return steps;
}

std::vector<std::pair<std::string, std::size_t>> TFormBlocks::Untaken() const {
    std::vector<std::pair<std::string, std::size_t>> left;
    // The std::map gives the captions in sorted order, not in the order they were written.
    for (const auto& [caption, blocks] : blocks_)
        if (!blocks.empty()) left.emplace_back(caption, blocks.size());
    return left;
}

} // namespace qz::gmhost
