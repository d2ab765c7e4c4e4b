/*
 * Holds one process-wide plain-text clipboard; every Clear or SetAsText reports the new content to
 * OnChange.
 */
#include "platform/vcl/forms/Clipboard.h"

namespace qz::vcl {

void TClipboard::Clear() {
    text_.clear();
    hasText_ = false;
    if (OnChange) OnChange(text_);
}

void TClipboard::SetAsText(std::string text) {
    text_ = std::move(text);
    hasText_ = true;
    if (OnChange) OnChange(text_);
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

} // namespace qz::vcl
