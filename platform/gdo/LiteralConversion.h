#pragma once
// LiteralConversion: a field's values as literal texts and back.
#include "platform/gdo/GdoDispids.h"
#include "platform/ole/objects/DispatchTable.h"

namespace qz::gdo {

struct LiteralConversion : IDispatch {
    QZ_INTERFACE(LiteralConversion, IDispatch, "{7A6F7A04-C71A-4EA1-A81A-DD377F71EFEA}");
    QZ_DISPATCH(LiteralConversion);
    virtual HRESULT raw_ValueToLiteral(VARIANT value, BSTR* literal) = 0; // kGdoBase + 0
    virtual HRESULT raw_LiteralToValue(BSTR literal, VARIANT* value) = 0; // + 1

protected:
    ~LiteralConversion() = default;
};

} // namespace qz::gdo
