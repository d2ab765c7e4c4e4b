/*
 * A COM notification object for a recordset. Advise appends each sink to a list and returns the
 * new count as the cookie, and Unadvise clears that slot. The batch and change methods do nothing
 * and succeed. Refresh is the one call that acts: it reopens the owner's query.
 */
#include "core/recordsets/NotificationQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/RecordSetOwner.h"

namespace qz {

TNotificationQZ::TNotificationQZ(TRecordSetOwner* owner) : FOwner(owner) {}

HRESULT TNotificationQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

HRESULT TNotificationQZ::raw_Advise(IUnknown* sink, LONG* cookie) {
    return ole::ComBoundary(kProgID, [&] {
        // The list holds the sink, and a null sink still takes a slot and a cookie.
        FListeners.Add(ole::ComPtr<IUnknown>(sink));
        *cookie = LONG(FListeners.Count());
    });
}

HRESULT TNotificationQZ::raw_Unadvise(LONG cookie) {
    return ole::ComBoundary(kProgID, [&] { FListeners.Put(int64_t(cookie) - 1, nullptr); });
}

HRESULT TNotificationQZ::get_MembershipStatus(LONG* value) {
    return ole::ComBoundary(kProgID, [&] { *value = 0; });
}

HRESULT TNotificationQZ::raw_BeginBatch() {
    return S_OK;
}

HRESULT TNotificationQZ::raw_EndBatch() {
    return S_OK;
}

HRESULT TNotificationQZ::raw_RowsChanged(VARIANT, VARIANT, VARIANT) {
    return S_OK;
}

HRESULT TNotificationQZ::raw_FieldsChanged(VARIANT, VARIANT, VARIANT) {
    return S_OK;
}

HRESULT TNotificationQZ::get_Status(LONG*) {
    return S_OK;
}

HRESULT TNotificationQZ::raw_Refresh() {
    return ole::ComBoundary(kProgID, [&] { FOwner->Reopen(); });
}

} // namespace qz
