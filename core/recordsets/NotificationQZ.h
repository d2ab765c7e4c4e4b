#pragma once
// TNotificationQZ: the notification object every recordset creates and keeps. It stores the
// sinks it is handed but never calls them; the recordset never hands the object out, so the
// data server notifies nobody (changes reach GeoMedia through the modification log).
#include "core/base/InterfaceList.h"
#include "core/base/OwnerRef.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "typelibs/QZGDO_TLB.h"

namespace qz {

class TRecordSetOwner;

class TNotificationQZ final
    : public ole::ComObject<TNotificationQZ, QZGDO_TLB::INotificationQZ, ISupportErrorInfo>,
      public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.NotificationQZ";

    explicit TNotificationQZ(TRecordSetOwner* owner);
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    // The cookie is the sink's 1-based position.
    HRESULT raw_Advise(IUnknown* sink, LONG* cookie) override;
    // Empties the sink's place; the place stays, so other cookies keep their meaning. A
    // cookie outside the list fails with the list's index error.
    HRESULT raw_Unadvise(LONG cookie) override;
    HRESULT get_MembershipStatus(LONG* value) override; // 0
    HRESULT raw_BeginBatch() override;
    HRESULT raw_EndBatch() override;
    HRESULT raw_RowsChanged(VARIANT reason, VARIANT rows, VARIANT bookmarks) override;
    HRESULT raw_FieldsChanged(VARIANT reason, VARIANT fields, VARIANT bookmark) override;
    HRESULT get_Status(LONG* value) override; // leaves the value as it is
    // Opens the owner recordset's query again.
    HRESULT raw_Refresh() override;

    std::size_t ListenerCount() const { return FListeners.Count(); }

private:
    OwnerRef<TRecordSetOwner> FOwner;
    TInterfaceList<IUnknown> FListeners;
};

} // namespace qz
