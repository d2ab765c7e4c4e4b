#pragma once
// The outside temporal application's components and its callback object, registered with the
// process by CLSID (the commands create them by CLSID) and driven by a script: the lists and
// values they answer, when the callback reports the dialog closed, the results of the
// protocol and analysis calls, and any call that fails. Every call goes into the journal,
// with passwords masked; the methods at positions the commands do not call answer E_NOTIMPL.
#include "host/common/HostJournal.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ole/types/Unknown.h"

namespace qz::host {

struct OutsideScript {
    // The components are not installed: creating one fails with REGDB_E_CLASSNOTREG.
    bool missing = false;
    // IOV_HoleAuswahl: GetTables, GetFields by table, GetValues by table and field. Lists are
    // answered as value lists: items joined by the value separator (cOV_VALUES_TRENNER of the
    // temporal product's settings, a TAB by default); GetValues also puts one before the
    // first and after the last value.
    std::vector<std::string> tables;
    std::map<std::string, std::vector<std::string>> fields;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> values;
    // The callback: for each wait (each SetState(0)), the state GetState answers from the
    // given poll on (0 before it). The last step stays for further waits; without steps the
    // dialog never closes.
    struct CallbackStep {
        LONG state = 1;
        int afterPolls = 1;
    };
    std::vector<CallbackStep> callback;
    // IOV_ViewVerwaltung.GetChangedView: the values at index 0, 1, ...
    std::vector<std::string> changedViews;
    // NewProtocol, DeleteProtocol, BeginAnalysis: their results in turn (True when none is left).
    std::map<std::string, std::deque<bool>> results;
    // IOV_ObjektAnalyse: IsBusy answers True this many times, then False; the counts.
    int busyPasses = 0;
    LONG entryCount = 0;
    LONG objectCount = 0;
    // Calls that fail, by "Component.Method" (Component as in the journal: ZeigeAttribute,
    // UebertrageAuswahl, ViewVerwaltung, Zeitbezug, HoleAuswahl, ObjektAnalyse, Callback).
    std::map<std::string, HRESULT> failures;
};

// Registers the components with the process (once) and sets the script and the journal the
// calls are written to. Until this is called the components answer from an empty script.
void InstallOutsideApplication(OutsideScript script, std::shared_ptr<HostJournal> journal);

} // namespace qz::host
