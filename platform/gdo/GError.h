#pragma once
// GError and GErrors: the errors a GDO database reports, newest report only.
#include "platform/gdo/GCollection.h"

namespace qz::gdo {

struct GError : IDispatch {
    QZ_INTERFACE(GError, IDispatch, "{39DBF090-5603-433F-BF36-B283CB0F308C}");
    QZ_DISPATCH(GError);
    virtual HRESULT get_Description(BSTR* value) = 0; // kGdoBase + 0
    virtual HRESULT get_HelpContext(LONG* value) = 0; // + 1
    virtual HRESULT get_HelpFile(BSTR* value) = 0;    // + 2
    virtual HRESULT get_Number(LONG* value) = 0;      // + 3
    virtual HRESULT get_Source(BSTR* value) = 0;      // + 4

protected:
    ~GError() = default;
};

struct GErrors : _IGCollection {
    QZ_INTERFACE(GErrors, _IGCollection, "{82F5A9E0-7127-11CF-8357-08003601E5F9}");
    QZ_DISPATCH(GErrors);
    virtual HRESULT get_Item(VARIANT index, GError** item) = 0; // DISPID_VALUE; a position

protected:
    ~GErrors() = default;
};

} // namespace qz::gdo
