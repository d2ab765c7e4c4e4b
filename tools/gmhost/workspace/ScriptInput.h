#pragma once
// The script of `gmhost run` as the run's user. Its steps are taken strictly in order. A step on
// a window (`on <caption> ...`) is also the user's input to the application's message loop:
// whichever loop pumps messages (a command waiting in its window's loop, or for an outside
// application) meets it, as a window system delivers a click, once a window with that caption
// shows (a user acts on what they see) and while no other step is being played (a user waits
// for the last action to end). Any other step (activate, edit, select, event, canenable) waits
// for the host: the steps left when Activate returns are played by the run in order, and a
// step on a window that never showed fails there as before.
//
// A loop that waits for the user while the script has nothing it may give, with a window
// showing, would wait for ever: past the run's wait limit the user gives up once, closing the
// windows that show, and the run is told so it can report it. A run asked to stop (Ctrl-C,
// --timeout) gives up so at once.
#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/Forms.h"
#include "tools/gmhost/workspace/WorkspaceFile.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz::gmhost {

class TScriptInput {
public:
    // Plays one step (its errors are the player's to report).
    using Player = std::function<void(const Step&)>;
    // Told the captions of the windows the user closed on giving up.
    using GiveUp = std::function<void(const std::vector<std::string>& captions)>;

    TScriptInput(const std::vector<Step>& steps, Player play,
                 std::optional<std::chrono::milliseconds> waitLimit, GiveUp giveUp);
    // Takes the application's input source back.
    ~TScriptInput();
    TScriptInput(const TScriptInput&) = delete;
    TScriptInput& operator=(const TScriptInput&) = delete;

    // Becomes the application's input source, and stops being it.
    void Install();
    void Uninstall();
    // Plays the steps not played yet, in order, until none is left (the host's part after
    // Activate returned).
    void PlayRest();
    // What the application's loop asks for: the next step as a message when it may be
    // delivered now.
    std::optional<vcl::TMessage> Deliver();

    // The shown form with that caption, the active one first; nullptr when none shows.
    static vcl::TCustomForm* ShownForm(const std::string& caption);
    // The forms that show, the active one last.
    static std::vector<vcl::TCustomForm*> ShownForms();

private:
    // Steps the run took before it started (answers, file choices) are passed over.
    void SkipQueued();
    void PlayAt(std::size_t index);

    const std::vector<Step>& steps_;
    Player play_;
    std::optional<std::chrono::milliseconds> waitLimit_;
    GiveUp giveUp_;
    std::size_t next_ = 0;
    bool playing_ = false;
    bool installed_ = false;
    bool gaveUp_ = false;
    std::optional<std::chrono::steady_clock::time_point> idleSince_;
};

} // namespace qz::gmhost
