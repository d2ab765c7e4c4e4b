/*
 * Runs the parcel search as a map command. Each activation wraps its work in the host's
 * BeginWork/EndWork, creates the search form on first use at the host window's left edge and 60
 * units below its top, shows it, and then pauses and dispatches messages until the form is hidden.
 * Terminate closes the form. It destroys the form at once only when no activation loop is running;
 * otherwise it sets FBeendet, and the last activation to finish destroys the form. The class is
 * registered under its CLSID and ProgId by a static registrar object.
 */
#include "commands/map/verodove/GMVEROdove.h"

#include "platform/comserver/ComClass.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/UIResponder.h"

#include <exception>
#include <thread>

namespace QZVEROdove_TLB {
const qz::ole::DispatchTable<IGMVEROdove>& IGMVEROdove::Dispatch() {
    return qz::MapCommandTable<IGMVEROdove>();
}
} // namespace QZVEROdove_TLB

namespace qz {

namespace {

constexpr std::chrono::milliseconds cSchlaf{200};
constexpr LONG cAbstandOben = 60;

} // namespace

TGMVEROdove::TGMVEROdove() : TGMCommandObject("QZVEROdove.GMVEROdove") {}

TGMVEROdove::~TGMVEROdove() = default;

// A single replaceable function object shared by every instance; replacing it changes the wait of
// all running and later loops.
std::function<void(std::chrono::milliseconds)>& TGMVEROdove::Pause() {
    static std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };
    return pause;
}

void TGMVEROdove::ActivateCommand() {
    // Its own reference: a Terminate inside the loop releases the command's.
    const ole::ComPtr<gmapi::DGMApplication> app(&App());
    // Incrementing before ende is built lets the guard's decrement match this increment on every
    // exit path, including exceptions from BeginWork or the loop.
    ++FAktivierungen;
    struct Ende {
        TGMVEROdove& self;
        gmapi::DGMApplication& app;
        // A destructor must not throw, so a failure while destroying the form is shown to the user
        // instead of propagated.
        ~Ende() {
            if (--self.FAktivierungen == 0 && self.FBeendet) {
                self.FBeendet = false;
                try {
                    self.FfrmVEROdove.reset();
                } catch (const std::exception& e) {
                    vcl::UIResponder::Instance().ShowException(e);
                }
            }
            app.raw_EndWork();
        }
    } ende{*this, *app};
    ole::OleCheck(app->raw_BeginWork());

    if (!FfrmVEROdove) {
        FfrmVEROdove = vcl::CreateForm<TfrmVEROdove>();
        FfrmVEROdove->SetGeoMedia(app);
        LONG left = 0, top = 0;
        ole::OleCheck(app->get_Left(&left));
        ole::OleCheck(app->get_Top(&top));
        FfrmVEROdove->Left = static_cast<int>(left);
        FfrmVEROdove->Top = static_cast<int>(top + cAbstandOben);
    }
    TfrmVEROdove& form = *FfrmVEROdove;
    form.Show();
    // The loop pauses and dispatches at least once even if the form is hidden at once, and it ends
    // only when the form is no longer visible.
    do {
        Pause()(cSchlaf);
        vcl::Application().ProcessMessages();
        // Bringing the window to the front has no counterpart without a screen.
    } while (form.Visible());
}

// Does nothing when no form exists. Any exception from FormClose is held until the form has been
// destroyed or handed to the running activation, and only then rethrown.
void TGMVEROdove::TerminateCommand() {
    if (!FfrmVEROdove) return;
    // The window goes (or is left to the running activation) also when its close handling fails.
    std::exception_ptr fehler;
    if (FfrmVEROdove->Visible()) {
        try {
            FfrmVEROdove->FormClose();
        } catch (...) {
            fehler = std::current_exception();
        }
    }
    if (FAktivierungen > 0)
        FBeendet = true;
    else
        FfrmVEROdove.reset();
    if (fehler) std::rethrow_exception(fehler);
}

namespace {
// Constructed during static initialisation, so the class is registered before any client can
// create it.
const comserver::ClassRegistrar veroDove{
    {.clsid = QZVEROdove_TLB::CLASS_GMVEROdove,
     .progId = "QZVEROdove.GMVEROdove",
     .description = "GMVEROdove Objekt",
     .create = comserver::CreatorOf<TGMVEROdove>(),
     .defaultInterface = &ole::InterfaceTypeOf<QZVEROdove_TLB::IGMVEROdove>()}};
} // namespace

} // namespace qz
