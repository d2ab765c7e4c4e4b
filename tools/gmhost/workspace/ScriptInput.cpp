/*
 * Feeds a script's steps to the application's message loop as user input. Install makes Deliver
 * the loop's input source; each Deliver call returns one of three things: the next `on` step as a
 * message once a window with its caption shows, a single give-up message that closes the shown
 * windows after the wait limit or on a stop request, or nothing. Deliver, SkipQueued and PlayRest
 * all advance the shared index next_, so each step is taken once. The playing_ flag stops Deliver
 * from offering a step while a blocking one plays.
 */
#include "tools/gmhost/workspace/ScriptInput.h"

#include "platform/rtl/StopRequest.h"
#include "platform/vcl/forms/UIResponder.h"

namespace qz::gmhost {

namespace {

// Window handles are handed out in rising order from here: a fresh form's handle bounds them.
constexpr vcl::HWND kFirstWindow = 1; // 0 is no window

// The code only ever skips Answer and File steps; it never plays them.
bool Passive(const Step& step) {
    return step.kind == Step::Kind::Answer || step.kind == Step::Kind::File;
}

} // namespace

TScriptInput::TScriptInput(const std::vector<Step>& steps, Player play,
                           std::optional<std::chrono::milliseconds> waitLimit, GiveUp giveUp)
    : steps_(steps), play_(std::move(play)), waitLimit_(waitLimit), giveUp_(std::move(giveUp)) {}

TScriptInput::~TScriptInput() {
    Uninstall();
}

void TScriptInput::Install() {
    // The lambda captures this, so the object must stay alive while installed; the destructor
    // uninstalls it.
    vcl::Application().SetUserInput([this] { return Deliver(); });
    installed_ = true;
}

void TScriptInput::Uninstall() {
    // Only clears the source when Install ran, so an object never installed leaves the
    // application's source alone.
    if (installed_) vcl::Application().SetUserInput({});
    installed_ = false;
}

void TScriptInput::SkipQueued() {
    while (next_ < steps_.size() && Passive(steps_[next_])) ++next_;
}

void TScriptInput::PlayAt(std::size_t index) {
    const Step& step = steps_[index];
    // Activating a command hands the user the loop it may run; every other step is one action
    // the user waits to see ended.
    const bool blocks = step.kind != Step::Kind::Activate;
    const bool wasPlaying = playing_;
    if (blocks) playing_ = true;
    // Restores playing_ on every exit, including an exception from play_. A step played from
    // inside another step's loop then returns the flag to the outer value, not to false.
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{playing_, wasPlaying};
    play_(step);
}

void TScriptInput::PlayRest() {
    for (SkipQueued(); next_ < steps_.size(); SkipQueued()) PlayAt(next_++);
}

std::optional<vcl::TMessage> TScriptInput::Deliver() {
    if (playing_) return std::nullopt;
    SkipQueued();
    if (next_ < steps_.size() && steps_[next_].kind == Step::Kind::On &&
        ShownForm(steps_[next_].dialog) != nullptr) {
        idleSince_.reset();
        // next_ moves on before the message is played, so a Deliver nested inside that step looks
        // at the following step.
        const std::size_t index = next_++;
        return vcl::TMessage{0, "script step " + std::to_string(steps_[index].line),
                             [this, index] { PlayAt(index); }};
    }
    // A run asked to stop (Ctrl-C, --timeout) is a user who gives up at once.
    const bool stopping = rtl::StopRequested() != rtl::StopReason::None;
    // With neither a wait limit nor a stop request, the script waits for ever; the user gives up
    // at most once.
    if ((!waitLimit_ && !stopping) || gaveUp_) return std::nullopt;
    const std::vector<vcl::TCustomForm*> shown = ShownForms();
    if (shown.empty()) {
        idleSince_.reset();
        return std::nullopt;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!idleSince_) idleSince_ = now;
    if (!stopping && now - *idleSince_ < *waitLimit_) return std::nullopt;
    gaveUp_ = true;
    return vcl::TMessage{0, "the user gives up", [this] {
                             std::vector<std::string> captions;
                             // The active window first, as a user closes what is in front.
                             const std::vector<vcl::TCustomForm*> forms = ShownForms();
                             for (auto it = forms.rbegin(); it != forms.rend(); ++it)
                                 captions.push_back((*it)->Caption);
                             if (giveUp_) giveUp_(captions);
                             // Each form is looked up again by caption, since closing one form may
                             // already have closed another.
                             for (const std::string& caption : captions)
                                 if (vcl::TCustomForm* form = ShownForm(caption)) form->Close();
                         }};
}

vcl::TCustomForm* TScriptInput::ShownForm(const std::string& caption) {
    vcl::UIResponder& ui = vcl::UIResponder::Instance();
    if (vcl::TCustomForm* active = ui.ActiveForm(); active && active->Caption == caption) return active;
    for (vcl::TCustomForm* form : ShownForms())
        if (form->Caption == caption) return form;
    return nullptr;
}

std::vector<vcl::TCustomForm*> TScriptInput::ShownForms() {
    vcl::UIResponder& ui = vcl::UIResponder::Instance();
    struct Probe : vcl::TForm {};
    // A freshly created form's handle lies above every existing one, so the loop below visits
    // every earlier handle.
    const vcl::HWND last = vcl::CreateForm<Probe>()->Handle();
    std::vector<vcl::TCustomForm*> shown;
    vcl::TCustomForm* active = ui.ActiveForm();
    for (vcl::HWND h = kFirstWindow; h < last; ++h)
        if (vcl::TCustomForm* form = ui.FindForm(h); form && form != active && form->Visible())
            shown.push_back(form);
    if (active && active->Visible()) shown.push_back(active);
    return shown;
}

} // namespace qz::gmhost
