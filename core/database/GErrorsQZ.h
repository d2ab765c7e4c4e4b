#pragma once
// TGErrorsQZ, the database's GErrors collection, and TGErrorQZ, one error in it. The
// database's error routine empties the collection and appends the one error it reports, so
// the collection holds the newest report only. Both classes can be created alone.
#include "core/base/InterfaceList.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "typelibs/QZGDO_TLB.h"

#include <cstdint>
#include <string>

namespace qz {

class TGErrorQZ final : public ole::ComObject<TGErrorQZ, QZGDO_TLB::IGErrorQZ, ISupportErrorInfo>,
                        public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.GErrorQZ";

    TGErrorQZ(int32_t Number, std::string Description, int32_t HelpContext, std::string HelpFile,
              std::string Source);

    HRESULT get_Description(BSTR* value) override;
    HRESULT get_HelpContext(LONG* value) override;
    HRESULT get_HelpFile(BSTR* value) override;
    HRESULT get_Number(LONG* value) override;
    HRESULT get_Source(BSTR* value) override;

    int32_t Number() const { return FNumber; }
    const std::string& Description() const { return FDescription; }
    const std::string& Source() const { return FSource; }

private:
    std::string FDescription;
    std::string FSource;
    int32_t FNumber;
    std::string FHelpFile;
    int32_t FHelpContext;
};

// IGErrorsQZ comes first: it is the coclass's default interface, so IDispatch answers with
// its members (Count, _NewEnum, Append, Clear); GErrors adds Item.
class TGErrorsQZ final
    : public ole::ComObject<TGErrorsQZ, QZGDO_TLB::IGErrorsQZ, gdo::GErrors, ISupportErrorInfo>,
      public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.GErrorsQZ";

    TGErrorsQZ() = default;

    // _IGCollection, GErrors and IGErrorsQZ.
    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(IUnknown** e) override;
    // The entry at a position (the index converted to an integer); no lookup by text.
    HRESULT get_Item(VARIANT index, gdo::GError** item) override;
    // Err must be an error object (GError); an empty one is appended as it is.
    HRESULT raw_Append(IDispatch* Err) override;
    HRESULT raw_Clear() override;

    // What the database's error routine uses.
    void Clear() { FList.Clear(); }
    void Append(ole::ComPtr<TGErrorQZ> Err);
    std::size_t Count() const { return FList.Count(); }
    ole::ComPtr<gdo::GError> At(std::size_t index) const { return FList.Get(int64_t(index)); }

private:
    TInterfaceList<gdo::GError> FList;
};

} // namespace qz
