#pragma once
// The clipboard, plain text only: what a form puts on it, for the user (a test, the host's
// transcript) to read. One per process.
#include <functional>
#include <string>

namespace qz::vcl {

class TClipboard {
public:
    void Clear();
    void SetAsText(std::string text);
    const std::string& AsText() const { return text_; }
    bool HasText() const { return hasText_; }

    // Told every new content (empty after Clear); the host's transcript listens here.
    std::function<void(const std::string&)> OnChange;

private:
    std::string text_;
    bool hasText_ = false;
};

TClipboard& Clipboard();

} // namespace qz::vcl
