#pragma once
// The host's native-query dialog: the entry's query page (for a stored query, the page its
// recordset names in the query property "PropertiesControlProgID") over a connection, called
// by dispatch id as the host does. The user fills the page in; its output recordset is the
// query. The host's command hears the page's Change calls.
#include "host/dialogs/ConnectionDialog.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/objects/ComObject.h"

namespace qz::host {

// The command a page notifies: it counts the Change calls.
class TPageCallback final : public ole::ComObject<TPageCallback, gmapi::DGMPageCallback> {
public:
    HRESULT raw_Change() override {
        ++changes_;
        return S_OK;
    }
    int Changes() const { return changes_; }

private:
    int changes_ = 0;
};

// The ProgID of the page a stored query names; empty when it names none.
std::string QueryPageOf(gdo::GRecordset& stored);

class NativeQueryDialog {
public:
    explicit NativeQueryDialog(DataServerEntry entry) : entry_(std::move(entry)) {}

    // Runs the dialog over `connection` (its coordinate-system manager `coordSystems` kept by
    // the page); `stored` is a stored query to edit, or null for a new one. The page's output.
    ole::ComPtr<gdo::GRecordset> Run(IDispatch* connection, IDispatch* coordSystems, const PageUser& user,
                                     gdo::GRecordset* stored = nullptr);
    int Changes() const { return callback_->Changes(); }

private:
    DataServerEntry entry_;
    ole::ComPtr<TPageCallback> callback_ = ole::MakeComObject<TPageCallback>();
};

} // namespace qz::host
