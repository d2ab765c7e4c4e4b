#pragma once
// Late-bound calls from the client side: by dispatch id or by member name, arguments first
// to last, as a script or a Variant call makes them. A failure throws qz::EOleException
// with the callee's description, source and result (EXCEPINFO's scode when it sent one).
// Pass a by-reference Variant (VT_BYREF | type, pointing at your variable) for an out value.
#include "platform/ole/values/Variant.h"

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace qz::ole {

// The dispatch id of a member; throws when the object has no member of that name.
DISPID DispIdOf(IDispatch* object, std::string_view name);

Variant DispatchInvoke(IDispatch* object, DISPID id, WORD flags, std::span<const VARIANT> args);
Variant DispatchInvoke(IDispatch* object, std::string_view name, WORD flags, std::span<const VARIANT> args);

Variant CallMethod(IDispatch* object, std::string_view name, std::initializer_list<Variant> args = {});
Variant GetProperty(IDispatch* object, std::string_view name, std::initializer_list<Variant> args = {});
// Sets a property (the value goes last, as the named DISPID_PROPERTYPUT argument);
// objects are set by reference.
void PutProperty(IDispatch* object, std::string_view name, const VARIANT& value);

} // namespace qz::ole
