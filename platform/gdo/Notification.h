/*
 * Declares the interface through which a client registers change sinks with a recordset and
 * reports row and field changes to it. Each member is reachable either by its function-table slot,
 * in declaration order, or late-bound by the id in its trailing comment. Reasons, row sets, field
 * sets and bookmarks travel as VARIANTs.
 */
#pragma once
// Notification: where a client hands a recordset its change sinks.
#include "platform/gdo/GdoDispids.h"
#include "platform/ole/objects/DispatchTable.h"

namespace qz::gdo {

struct Notification : IDispatch {
    QZ_INTERFACE(Notification, IDispatch, "{D5A4B050-D05E-11CF-B328-08003601C5B4}");
    QZ_DISPATCH(Notification);
    // The cookie written here is the handle that Unadvise later takes to drop the same sink.
    virtual HRESULT raw_Advise(IUnknown* sink, LONG* cookie) = 0;                            // kGdoBase + 0
    virtual HRESULT raw_Unadvise(LONG cookie) = 0;                                           // + 1
    virtual HRESULT get_MembershipStatus(LONG* value) = 0;                                   // + 2
    virtual HRESULT raw_BeginBatch() = 0;                                                    // + 3
    virtual HRESULT raw_EndBatch() = 0;                                                      // + 4
    virtual HRESULT raw_RowsChanged(VARIANT reason, VARIANT rows, VARIANT bookmarks) = 0;    // + 5
    virtual HRESULT raw_FieldsChanged(VARIANT reason, VARIANT fields, VARIANT bookmark) = 0; // + 6
    virtual HRESULT get_Status(LONG* value) = 0;                                             // + 7
    virtual HRESULT raw_Refresh() = 0;                                                       // + 8

protected:
    // The destructor is protected and non-virtual, so a Notification pointer cannot be deleted
    // directly. Release through IUnknown ends its life.
    ~Notification() = default;
};

} // namespace qz::gdo
