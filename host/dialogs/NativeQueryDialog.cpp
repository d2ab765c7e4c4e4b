/*
 * Drives a data server's native-query page over IDispatch by fixed dispatch ids. QueryPageOf finds
 * the page a stored query names; Run creates that page or the entry's, registers the dialog's
 * callback with it, hands it the connection, the coordinate systems and any stored query, shows it
 * for the PageUser, and reads its output recordset before telling it to store its defaults. The
 * callback is removed again on both the normal and the throwing path.
 */
#include "host/dialogs/NativeQueryDialog.h"

#include "host/common/ComOut.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"

namespace qz::host {

namespace {

// The query page's own members.
constexpr DISPID kStoreDefaults = 20;
constexpr DISPID kAddToCallbackList = 217;
constexpr DISPID kRemoveFromCallbackList = 218;
constexpr DISPID kOutputRecordset = 219;
constexpr DISPID kInputConnection = 220;
constexpr DISPID kCoordSystemsMgr = 221;
constexpr DISPID kHWnd = 223;

// Passes the one argument as a single-element span over the Variant itself.
ole::Variant Call(IDispatch* page, DISPID id, WORD flags, const ole::Variant& arg) {
    return ole::DispatchInvoke(page, id, flags,
                               std::span<const VARIANT>(static_cast<const VARIANT*>(&arg), 1));
}

ole::Variant Call(IDispatch* page, DISPID id, WORD flags) {
    return ole::DispatchInvoke(page, id, flags, std::span<const VARIANT>());
}

} // namespace

// Walks the stored recordset's "Name" extension, that object's PropertySet and its
// "PropertiesControlProgID" value; a failed extension or a PropertySet that is not a live object
// gives an empty ProgID.
std::string QueryPageOf(gdo::GRecordset& stored) {
    ole::ComPtr<IDispatch> query;
    if (FAILED(stored.raw_GetExtension(ole::Bstr("Name").get(), query.out())) || !query) return {};
    const ole::Variant properties = ole::GetProperty(query.get(), "PropertySet");
    if (properties.vt != VT_DISPATCH || !properties.pdispVal) return {};
    return VariantText(ole::CallMethod(properties.pdispVal, "GetValue",
                                       {ole::Variant::FromString("PropertiesControlProgID")}));
}

ole::ComPtr<gdo::GRecordset> NativeQueryDialog::Run(IDispatch* connection, IDispatch* coordSystems,
                                                    const PageUser& user, gdo::GRecordset* stored) {
    // A stored query's own page takes precedence over the entry's query control, and an empty
    // ProgID from either source throws.
    const std::string progId = stored ? QueryPageOf(*stored) : entry_.queryControl;
    if (progId.empty()) throw Exception("no query page for the data-server entry \"" + entry_.key + "\"");
    ole::ComPtr<IDispatch> page;
    HRESULT hr = ole::CreateObject(progId, page);
    // A creation that reports success without an object becomes E_NOINTERFACE so OleCheck throws.
    if (FAILED(hr) || !page) ole::OleCheck(FAILED(hr) ? hr : E_NOINTERFACE);
    const ole::Variant callback =
        ole::Variant::FromDispatch(static_cast<gmapi::DGMPageCallback*>(callback_.get()));
    // The callback is registered before anything else, so the page's Change calls are counted from
    // the first property put onward.
    Call(page.get(), kAddToCallbackList, DISPATCH_METHOD, callback);
    ole::ComPtr<gdo::GRecordset> output;
    try {
        Call(page.get(), kInputConnection, DISPATCH_PROPERTYPUTREF, ole::Variant::FromDispatch(connection));
        Call(page.get(), kCoordSystemsMgr, DISPATCH_PROPERTYPUTREF, ole::Variant::FromDispatch(coordSystems));
        // Only an edited query puts OutputRecordset; for a new one the page produces it.
        if (stored)
            Call(page.get(), kOutputRecordset, DISPATCH_PROPERTYPUTREF, ole::Variant::FromDispatch(stored));
        ole::PutProperty(page.get(), "Visible", ole::Variant::FromBool(true));
        const ole::Variant handle = Call(page.get(), kHWnd, DISPATCH_PROPERTYGET);
        if (user) user(static_cast<vcl::HWND>(handle.lVal));
        const ole::Variant result = Call(page.get(), kOutputRecordset, DISPATCH_PROPERTYGET);
        // A result that is not a non-null dispatch, or not a GRecordset, leaves output null, which
        // Run then returns.
        if (result.vt == VT_DISPATCH && result.pdispVal)
            output = ole::ComPtr<IDispatch>(result.pdispVal).As<gdo::GRecordset>();
        // Only once the result is read: this page empties itself here.
        ole::DispatchInvoke(
            page.get(), kStoreDefaults, DISPATCH_METHOD,
            std::vector<VARIANT>{ole::Variant::FromString(""), ole::Variant::FromDispatch(nullptr)});
        ole::PutProperty(page.get(), "Visible", ole::Variant::FromBool(false));
    } catch (...) {
        // Unregisters the callback even when a page call throws, then rethrows so the caller sees
        // the page's error.
        Call(page.get(), kRemoveFromCallbackList, DISPATCH_METHOD, callback);
        throw;
    }
    Call(page.get(), kRemoveFromCallbackList, DISPATCH_METHOD, callback);
    return output;
}

} // namespace qz::host
