/*
 * Maps the script's button names to VCL modal results and back through one table, and takes queued
 * dialog answers out in the order they were queued.
 */
#include "tools/gmhost/workspace/DialogAnswers.h"

#include <array>

namespace qz::gmhost {

namespace {

struct NamedButton {
    const char* name;
    vcl::TModalResult result;
};

// Lookups in either direction compare exactly (so "ok" is not "OK"), and the first match wins.
constexpr std::array<NamedButton, 7> kButtons{{{"Yes", vcl::mrYes},
                                               {"No", vcl::mrNo},
                                               {"OK", vcl::mrOk},
                                               {"Cancel", vcl::mrCancel},
                                               {"Abort", vcl::mrAbort},
                                               {"Retry", vcl::mrRetry},
                                               {"Ignore", vcl::mrIgnore}}};

} // namespace

vcl::TModalResult ButtonResult(const std::string& button) {
    for (const NamedButton& b : kButtons)
        if (button == b.name) return b.result;
    return vcl::mrNone;
}

std::string ButtonName(vcl::TModalResult result) {
    for (const NamedButton& b : kButtons)
        if (result == b.result) return b.name;
    return std::to_string(result);
}

std::string TDialogAnswers::Take(const std::string& text, const std::string& caption) {
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
        // An answer matches either the dialog's text or its caption; the caption is tried only
        // when it is not empty.
        if (it->first == text || (!caption.empty() && it->first == caption)) {
            // The button is moved out before erase, because erase invalidates the iterator.
            std::string button = std::move(it->second);
            answers_.erase(it);
            return button;
        }
    }
    // Example: "dialog without answer: Save changes? [Confirm]"; without a caption, the brackets
    // are left out.
    throw EUnansweredDialog("dialog without answer: " + text + (caption.empty() ? "" : " [" + caption + "]"));
}

} // namespace qz::gmhost
