/*
 * Hands out prepared button answers to dialogs, each answer used only once. The first answer whose
 * key equals the dialog's text, or its caption when the caption is not empty, is removed and
 * returned. A dialog that matches no answer raises EUnansweredDialog naming the text and the
 * caption.
 */
#include "tools/gmhost/DialogAnswers.h"

namespace qz::gmhost {

std::string TDialogAnswers::Take(const std::string& text, const std::string& caption) {
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
        if (it->first == text || (!caption.empty() && it->first == caption)) {
            std::string button = std::move(it->second);
            answers_.erase(it);
            return button;
        }
    }
    throw EUnansweredDialog("dialog without answer: " + text + (caption.empty() ? "" : " [" + caption + "]"));
}

} // namespace qz::gmhost
