/*
 * Declares the two style classes as COM objects whose properties are backing fields. The area
 * style starts with its own boundary linear style, while the combined style starts with no
 * sub-styles.
 */
#pragma once
// "Geomedia.AreaStyle" and "Geomedia.AnyStyle": the highlight styles a command builds for the
// geometry edit service. The host draws nothing; the styles keep what they are given. An
// area style's boundary is a linear style of its own.
#include "host/common/ComOut.h"
#include "host/geometry/GeometryEditService.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/objects/ComObject.h"

#include <string>

namespace qz::host {

class TAreaStyle final : public ole::ComObject<TAreaStyle, gmapi::DGMAreaStyle, ISupportErrorInfo> {
public:
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_Pattern(LONG* value) override;
    HRESULT put_Pattern(LONG value) override;
    HRESULT get_BackColor(LONG* value) override;
    HRESULT put_BackColor(LONG value) override;
    HRESULT get_Color(LONG* value) override;
    HRESULT put_Color(LONG value) override;
    // The interface declares these slots, so they must be overridden; they report E_NOTIMPL and
    // hold nothing.
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT Reserved16() override { return E_NOTIMPL; }
    HRESULT get_BoundaryStyle(IDispatch** style) override;
    HRESULT putref_BoundaryStyle(IDispatch* style) override;
    HRESULT Reserved19() override { return E_NOTIMPL; }
    HRESULT Reserved20() override { return E_NOTIMPL; }
    HRESULT Reserved21() override { return E_NOTIMPL; }
    HRESULT get_Units(LONG* value) override;
    HRESULT put_Units(LONG value) override;
    HRESULT get_Translucency(LONG* value) override;
    HRESULT put_Translucency(LONG value) override;

private:
    std::string name_;
    // Every numeric property starts at 0.
    LONG pattern_ = 0, backColor_ = 0, color_ = 0, units_ = 0, translucency_ = 0;
    // Each area style gets its own linear style, returned through its DGMLinearStyle2 base so the
    // stored IDispatch is that interface's; putref_BoundaryStyle can replace it with any dispatch
    // object.
    ole::ComPtr<IDispatch> boundary_ = ole::ComPtr<IDispatch>(
        static_cast<gmapi::DGMLinearStyle2*>(ole::MakeComObject<TLinearStyle>().get()));
};

class TAnyStyle final : public ole::ComObject<TAnyStyle, gmapi::DGMAnyStyle, ISupportErrorInfo> {
public:
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_AreaStyle(IDispatch** style) override;
    HRESULT putref_AreaStyle(IDispatch* style) override;
    HRESULT get_LineStyle(IDispatch** style) override;
    HRESULT putref_LineStyle(IDispatch* style) override;
    HRESULT get_PointStyle(IDispatch** style) override;
    HRESULT putref_PointStyle(IDispatch* style) override;

private:
    std::string name_;
    // All three start empty and accept any dispatch object, with no check of its kind.
    ole::ComPtr<IDispatch> area_, line_, point_;
};

} // namespace qz::host
