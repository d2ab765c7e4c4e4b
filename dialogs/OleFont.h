#pragma once
// The OLE font object of a page's Font member: a font the container reads and changes
// through IFontDisp. One kind is tied to a form's font (changes reach the form at once);
// the other keeps a font of its own and passes each change on to the forms that follow it
// (a font a container put by reference).
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/vcl/forms/Controls.h"

#include <vector>

// The font properties of OLE's standard font (dispids of IFontDisp).
struct IFontDisp : IDispatch {
    QZ_INTERFACE(IFontDisp, IDispatch, "{BEF6E003-A874-101A-8BBA-00AA00300CAB}");
    QZ_DISPATCH(IFontDisp);
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(BSTR value) = 0;
    virtual HRESULT get_Size(CY* value) = 0; // points, 4 decimals
    virtual HRESULT put_Size(CY value) = 0;
    virtual HRESULT get_Bold(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Bold(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Italic(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Italic(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Underline(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Underline(VARIANT_BOOL value) = 0;

protected:
    ~IFontDisp() = default;
};

namespace qz {

class TOleFont final : public ole::ComObject<TOleFont, IFontDisp, ISupportErrorInfo>,
                       public comserver::ModuleObject {
public:
    // Tied to `target` (a form's font); nullptr: a font of its own.
    explicit TOleFont(vcl::TFont* target = nullptr) : FTarget(target) {}

    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_Size(CY* value) override;
    HRESULT put_Size(CY value) override;
    HRESULT get_Bold(VARIANT_BOOL* value) override;
    HRESULT put_Bold(VARIANT_BOOL value) override;
    HRESULT get_Italic(VARIANT_BOOL* value) override;
    HRESULT put_Italic(VARIANT_BOOL value) override;
    HRESULT get_Underline(VARIANT_BOOL* value) override;
    HRESULT put_Underline(VARIANT_BOOL value) override;

    const vcl::TFont& Font() const { return FTarget ? *FTarget : FOwn; }
    // The tie ends (its form goes): the font keeps the values it had.
    void Untie();
    void AddFollower(vcl::TFont& font);
    void RemoveFollower(vcl::TFont& font);

    // The values of any font object (through IDispatch, by dispid) copied into `font`.
    static HRESULT CopyInto(IDispatch* source, vcl::TFont& font);

private:
    template <class F> HRESULT Change(F&& change);
    vcl::TFont* FTarget;
    vcl::TFont FOwn;
    std::vector<vcl::TFont*> FFollowers;
};

} // namespace qz
