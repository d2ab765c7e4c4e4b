#pragma once
// The user's steps on a form, as `gmhost connect` and `gmhost run` script them: one step is
// `<action> <control> [<value>]` with the actions type, paste, text, pick, check, dropdown,
// click, dblclick, focus and select (a grid or list row, counted from 1); `check` takes an
// item of a check-list box after its value (`check clbField 1 AREA`). The steps for a modal form
// stand in a block under the form's caption; the blocks of one caption are taken in the
// order they were written, one per showing of the form. A value `env:NAME` is read from the
// environment when the step plays, so that a password never stands in a script.
#include "platform/rtl/Exception.h"
#include "platform/vcl/forms/FormDriver.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::gmhost {

// A step that cannot be read or that the form refused, with "file:line: " in front.
class EFormScriptError : public Exception {
public:
    using Exception::Exception;
};

struct FormStep {
    int line = 0;
    std::string action, control, value;
    std::string item; // check: the item whose mark is set; empty for a check box
};

// The step of a script line; `where` ("file:line") names the line in the error for an
// unknown action or a missing control.
FormStep MakeFormStep(int line, std::string action, std::string control, std::string value,
                      const std::string& where, std::string item = {});

// The step as the transcript shows it: action, control and the value in the script's
// quoting when it holds a blank, a quote or nothing printable.
std::string FormStepText(const FormStep& step);

// Plays one step through the driver; a refusal of the form becomes EFormScriptError naming
// the script's file and line.
void PlayFormStep(vcl::FormDriver& driver, const FormStep& step, const std::string& file);

// The modal blocks of a script by caption, each taken once, in the order written.
class TFormBlocks {
public:
    void Add(const std::string& caption, std::vector<FormStep> steps);
    // The next block for the caption; nullopt when none is left.
    std::optional<std::vector<FormStep>> Take(const std::string& caption);
    // The captions whose blocks were not all taken, with how many are left.
    std::vector<std::pair<std::string, std::size_t>> Untaken() const;

private:
    std::map<std::string, std::deque<std::vector<FormStep>>> blocks_;
};

} // namespace qz::gmhost
