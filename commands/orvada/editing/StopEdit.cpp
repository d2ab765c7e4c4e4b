/*
 * Ends the editing transaction, both as a command and as a listener on the application's events.
 * Initialize advises this object as the application's event sink; TerminateCommand unadvises it.
 * Stopping asks the connections for changes only while none are known yet, then commits, rolls
 * back or, on Cancel, leaves everything running; each finish goes through the shared record's
 * Beende. The fourth event reuses the save command, and the fifth asks like a stop and writes the
 * pending state into the caller's cancel argument.
 */
#include "commands/orvada/editing/StopEdit.h"

#include "commands/orvada/editing/EditTransaction.h"
#include "commands/orvada/editing/SaveEdits.h"
#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/forms/Dialogs.h"

namespace GMOrvada_TLB {
const qz::ole::DispatchTable<IOV_StopEdit>& IOV_StopEdit::Dispatch() {
    return qz::TemporalCommandTable<IOV_StopEdit>();
}
} // namespace GMOrvada_TLB

namespace qz {

namespace {

constexpr const char* cDatenAenderungenSpeichern = "Datenänderungen speichern?";

// Answers Yes, No or Cancel; callers treat anything other than Yes or No as Cancel.
vcl::TModalResult FrageSpeichern() {
    return vcl::MessageDlg(cDatenAenderungenSpeichern, vcl::TMsgDlgType::mtConfirmation,
                           {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo, vcl::TMsgDlgBtn::mbCancel});
}

} // namespace

// A failed frame initialisation is returned without advising. An advise failure is not returned;
// the point is cleared so TerminateCommand has nothing to unadvise.
HRESULT TOV_StopEdit::Initialize(IDispatch* theApplication, IDispatch* theViewListeners) {
    const HRESULT hr = FrameInitialize(theApplication, theViewListeners);
    if (FAILED(hr)) return hr;
    return ole::ComBoundary(Source(), [&] {
        // An application without the event source still gets the command; it only misses the events.
        if (FAILED(ole::AdviseSink(FGeoMedia.get(), gmapi::IGMApplicationEvents::kIid,
                                   static_cast<gmapi::IGMApplicationEvents*>(this), FConPoint, FConID)))
            FConPoint.Reset();
    });
}

void TOV_StopEdit::TerminateCommand() {
    // The advised sink is this object: the point's reference to it ends here, which also ends
    // the cycle between the two.
    if (FConPoint) FConPoint->Unadvise(FConID);
    FConPoint.Reset();
    // Zeroed with the point so a later terminate cannot reuse an old cookie.
    FConID = 0;
}

void TOV_StopEdit::InitializeSettings() {
    ReadOrvadaSettings();
}

bool TOV_StopEdit::CanEnableNow() {
    return EditTransactionRunning();
}

// Once true, the flag is not asked again until a successful finish clears it; any answer other
// than KeineAenderungen sets it.
void TOV_StopEdit::FindChanges() {
    if (!ChangesPending())
        ChangesPending() = AnyConnectionUncommited(&App()) != TUncommitedAntwort::KeineAenderungen;
}

// ChangesPending is cleared only when every connection finished; a failure shows its message and
// returns false, and the entries not yet finished stay for a repeated stop.
bool TOV_StopEdit::Finish(bool commit) {
    try {
        TEditTransaktion::Instance().Beende(App(), commit);
        ChangesPending() = false;
        return true;
    } catch (const std::exception& e) {
        ZeigeInformation(e);
        return false;
    }
}

bool TOV_StopEdit::CommitAll() {
    return Finish(true);
}

bool TOV_StopEdit::RollbackAll() {
    return Finish(false);
}

void TOV_StopEdit::ActivateCommand() {
    try {
        FindChanges();
        // Nothing to keep: the transaction is rolled back without asking.
        if (!ChangesPending()) {
            RollbackAll();
            return;
        }
        // Cancel, or closing the dialog, leaves the transaction running and the flags untouched.
        switch (FrageSpeichern()) {
        case vcl::mrYes: CommitAll(); break;
        case vcl::mrNo:
            // Connections reload only once every transaction has ended: a repeated stop still
            // reaches the ones a failure left behind.
            if (RollbackAll()) {
                // Reload failures are joined one per line and shown as one message by the catch
                // below.
                const std::vector<std::string> failures = ReconnectConnections(&App());
                if (!failures.empty()) {
                    std::string text;
                    for (const std::string& f : failures) text += (text.empty() ? "" : "\n") + f;
                    throw Exception(text);
                }
            }
            break;
        default: break;
        }
    } catch (const std::exception& e) {
        ZeigeInformation(e);
    }
}

// Does nothing without the application or while no transaction runs; otherwise saves and goes on
// editing, the save showing its own errors.
HRESULT TOV_StopEdit::Event4(VARIANT) {
    return ole::ComBoundary(Source(), [&] {
        if (!FGeoMedia || !EditTransactionRunning()) return;
        TOV_SaveEdits::SaveEdits(*FGeoMedia);
    });
}

HRESULT TOV_StopEdit::Event5(VARIANT* cancel) {
    return ole::ComBoundary(Source(), [&] {
        if (!FGeoMedia || !EditTransactionRunning()) return;
        try {
            FindChanges();
            if (ChangesPending()) {
                switch (FrageSpeichern()) {
                case vcl::mrYes: CommitAll(); break;
                case vcl::mrNo: RollbackAll(); break;
                default: break;
                }
            }
        } catch (const std::exception& e) {
            ZeigeInformation(e);
        }
        // The pending flag after the answer: false after a successful Yes or No, true after Cancel
        // or a failed finish, so the application is told to cancel while changes are unsaved.
        const VARIANT_BOOL value = ChangesPending() ? VARIANT_TRUE : VARIANT_FALSE;
        VARIANT* target = cancel;
        // The argument may arrive as a reference to a variant; that one level is followed, then
        // the value is written as a by-reference or a plain boolean, and any other type is left
        // alone.
        if (target && target->vt == (VT_VARIANT | VT_BYREF)) target = target->pvarVal;
        if (!target) return;
        if (target->vt == (VT_BOOL | VT_BYREF) && target->pboolVal)
            *target->pboolVal = value;
        else if (target->vt == VT_BOOL)
            target->boolVal = value;
    });
}

} // namespace qz
