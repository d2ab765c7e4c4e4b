/*
 * Holds GDO error objects and their collection. Each TGErrorQZ keeps the number, description, help
 * data and source it was built with, and its getters turn the strings into BSTRs from UTF-8.
 * TGErrorsQZ keeps them in FList, filled by COM callers through raw_Append or inside the server
 * through Append. Every COM member runs its body inside ComBoundary under kProgID.
 */
#include "core/database/GErrorsQZ.h"

#include "foundation/util/Variants_QZ.h"
#include "platform/ole/values/Bstr.h"

#include <utility>

namespace qz {

TGErrorQZ::TGErrorQZ(int32_t Number, std::string Description, int32_t HelpContext, std::string HelpFile,
                     std::string Source)
    : FDescription(std::move(Description)), FSource(std::move(Source)), FNumber(Number),
      FHelpFile(std::move(HelpFile)), FHelpContext(HelpContext) {}

HRESULT TGErrorQZ::get_Description(BSTR* value) {
    return ole::ComBoundary(kProgID, [&] { *value = ole::BstrFromUtf8(FDescription); });
}

HRESULT TGErrorQZ::get_HelpContext(LONG* value) {
    return ole::ComBoundary(kProgID, [&] { *value = FHelpContext; });
}

HRESULT TGErrorQZ::get_HelpFile(BSTR* value) {
    return ole::ComBoundary(kProgID, [&] { *value = ole::BstrFromUtf8(FHelpFile); });
}

HRESULT TGErrorQZ::get_Number(LONG* value) {
    return ole::ComBoundary(kProgID, [&] { *value = FNumber; });
}

HRESULT TGErrorQZ::get_Source(BSTR* value) {
    return ole::ComBoundary(kProgID, [&] { *value = ole::BstrFromUtf8(FSource); });
}

HRESULT TGErrorsQZ::get_Count(LONG* count) {
    return ole::ComBoundary(kProgID, [&] { *count = LONG(FList.Count()); });
}

HRESULT TGErrorsQZ::get__NewEnum(IUnknown** e) {
    return ole::ComBoundary(kProgID, [&] { *e = TEnumQZ::NewEnum(GetUnknown(), FList); });
}

HRESULT TGErrorsQZ::get_Item(VARIANT index, gdo::GError** item) {
    // The index variant is read as an integer by VarAlsInteger, and Detach hands the item's
    // reference to the caller.
    return ole::ComBoundary(kProgID, [&] { *item = ole::ComPtr(FList.Get(VarAlsInteger(index))).Detach(); });
}

HRESULT TGErrorsQZ::raw_Append(IDispatch* Err) {
    return ole::ComBoundary(kProgID, [&] { FList.Add(EntryAs<gdo::GError>(Err)); });
}

HRESULT TGErrorsQZ::raw_Clear() {
    return ole::ComBoundary(kProgID, [&] { Clear(); });
}

// The concrete error is stored as its GError interface, the same entry type raw_Append adds.
void TGErrorsQZ::Append(ole::ComPtr<TGErrorQZ> Err) {
    FList.Add(ole::ComPtr<gdo::GError>(std::move(Err)));
}

} // namespace qz
