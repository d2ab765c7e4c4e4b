#pragma once
// The answers `gmhost run` gives to dialogs: queued by the script, by the dialog's text or
// caption, and taken oldest first. A dialog that finds no answer ends the run (exit code 3)
// naming it; the host never waits for a user.
#include "platform/rtl/Exception.h"
#include "platform/vcl/forms/Controls.h"

#include <deque>
#include <string>
#include <utility>

namespace qz::gmhost {

class EUnansweredDialog : public Exception {
public:
    using Exception::Exception;
};

class TDialogAnswers {
public:
    void Queue(std::string dialog, std::string button) {
        answers_.emplace_back(std::move(dialog), std::move(button));
    }
    // The button of the oldest answer queued for this text or caption; throws
    // EUnansweredDialog ("dialog without answer: <text> [<caption>]") when there is none.
    std::string Take(const std::string& text, const std::string& caption);
    std::size_t Pending() const { return answers_.size(); }

private:
    std::deque<std::pair<std::string, std::string>> answers_;
};

// The modal result of a button the script names ("Yes", "No", "OK", "Cancel", "Abort",
// "Retry", "Ignore"); mrNone for another text.
vcl::TModalResult ButtonResult(const std::string& button);
// The script's name of a modal result ("OK" for mrOk); the number for one without a name.
std::string ButtonName(vcl::TModalResult result);

} // namespace qz::gmhost
