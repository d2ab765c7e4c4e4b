#pragma once
// Variant helpers: type tests, numbers out of any numeric variant, and byte strings as the
// byte-array variants in which geometry blobs cross between GeoMedia and the stores.
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

// The 8-bit string type code, which is no VARENUM of OLE Automation.
constexpr VARTYPE varString = 0x0100;

// The type code as it stands (references not followed).
VARTYPE HoleVarType(const VARIANT& v);
// The variant itself, or, as long as it refers to another variant (VT_BYREF|VT_VARIANT),
// the one it refers to.
const VARIANT& HoleVarDaten(const VARIANT& v);

// The value as Double or 32-bit integer, decimals through the decimal conversion and
// everything else through VariantChangeType. Raises EVariantError when it cannot.
double VarAlsDouble(const VARIANT& v);
int32_t VarAlsInteger(const VARIANT& v);
// An integer as VT_I2 or VT_UI1; EVariantError when it does not fit.
ole::Variant IntAlsVarSmallInt(int32_t value);
ole::Variant IntAlsVarByte(int32_t value);

// Empty, Null or an error value (a missing optional argument).
bool VarIstLeer(const VARIANT& v);
bool VarTypeIstFloat(VARTYPE vt);     // single, double, currency
bool VarTypeIstOrdinal(VARTYPE vt);   // 16- and 32-bit integer, boolean, 8- to 64-bit integers
bool VarTypeIstNumerisch(VARTYPE vt); // ordinal or float; the by-reference flag ignored
bool VarTypeIstString(VARTYPE vt);    // OLE string or 8-bit string; the by-reference flag ignored
bool VarIstNumerisch(const VARIANT& v);
bool VarIstString(const VARIANT& v);

// The bytes of a string as VT_ARRAY|VT_UI1 with bounds 0 .. length − 1, and back.
// VarByteArrayAlsString raises EVariantError for a variant that is no byte array.
ole::Variant StringAlsVarByteArray(std::string_view bytes);
std::string VarByteArrayAlsString(const VARIANT& v);

} // namespace qz
