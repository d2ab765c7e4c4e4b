#pragma once
// TLiteralConversionQZ: GeoMedia's literal conversion of a field's values, for clients that
// create the coclass LiteralConversionQZ; the data server itself creates neither class. The
// plain class converts nothing (an empty text, an empty value); TLiteralConversionQZ_Date
// reads and writes dates in the process's date format, and is the class the coclass creates.
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/values/Variant.h"
#include "typelibs/QZGDO_TLB.h"

#include <string>

namespace qz {

// LiteralConversion comes first, so that IDispatch answers with its two members.
class TLiteralConversionQZ : public ole::ComObject<TLiteralConversionQZ, gdo::LiteralConversion,
                                                   QZGDO_TLB::ILiteralConversionQZ, ISupportErrorInfo>,
                             public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.LiteralConversionQZ";

    HRESULT raw_ValueToLiteral(VARIANT value, BSTR* literal) final;
    HRESULT raw_LiteralToValue(BSTR literal, VARIANT* value) final;

    virtual std::string ValueToLiteral(const VARIANT& Value);
    virtual ole::Variant LiteralToValue(const std::string& Literal);
};

class TLiteralConversionQZ_Date final : public TLiteralConversionQZ {
public:
    // The value's text.
    std::string ValueToLiteral(const VARIANT& Value) override;
    // The integer 1 for an empty text, else the date the text names in the process's date
    // format; a text that names no date raises.
    ole::Variant LiteralToValue(const std::string& Literal) override;
};

} // namespace qz
