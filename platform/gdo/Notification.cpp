/*
 * Lists the nine notification members as kGdoBase + 0 to + 8, in declaration order, for late-bound
 * callers. MembershipStatus and Status are read-only, so they have no put rows.
 */
#include "platform/gdo/Notification.h"

namespace qz::gdo {

const ole::DispatchTable<Notification>& Notification::Dispatch() {
    using N = Notification;
    static const ole::DispatchTable<Notification> table{
        ole::Method("Advise", kGdoBase + 0, &N::raw_Advise),
        ole::Method("Unadvise", kGdoBase + 1, &N::raw_Unadvise),
        ole::PropGet("MembershipStatus", kGdoBase + 2, &N::get_MembershipStatus),
        ole::Method("BeginBatch", kGdoBase + 3, &N::raw_BeginBatch),
        ole::Method("EndBatch", kGdoBase + 4, &N::raw_EndBatch),
        ole::Method("RowsChanged", kGdoBase + 5, &N::raw_RowsChanged),
        ole::Method("FieldsChanged", kGdoBase + 6, &N::raw_FieldsChanged),
        ole::PropGet("Status", kGdoBase + 7, &N::get_Status),
        ole::Method("Refresh", kGdoBase + 8, &N::raw_Refresh)};
    return table;
}

} // namespace qz::gdo
