#pragma once
// "GeoMedia.GeometryEditService" and "GeoMedia.LinearStyle": geometries a command draws on a
// map view, with their style. The host draws nothing; it records each geometry as
// well-known text with its style, in the service and in the journal of the application that
// made the service.
#include "host/common/ComOut.h"
#include "host/common/HostJournal.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/objects/ComObject.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::host {

class TLinearStyle final : public ole::ComObject<TLinearStyle, gmapi::DGMLinearStyle2, ISupportErrorInfo> {
public:
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_Pattern(LONG* value) override;
    HRESULT put_Pattern(LONG value) override;
    HRESULT get_Color(LONG* value) override;
    HRESULT put_Color(LONG value) override;
    HRESULT get_Width(double* value) override;
    HRESULT put_Width(double value) override;
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT Reserved16() override { return E_NOTIMPL; }
    HRESULT Reserved17() override { return E_NOTIMPL; }
    HRESULT Reserved18() override { return E_NOTIMPL; }
    HRESULT Reserved19() override { return E_NOTIMPL; }
    HRESULT Reserved20() override { return E_NOTIMPL; }
    HRESULT Reserved21() override { return E_NOTIMPL; }
    HRESULT Reserved22() override { return E_NOTIMPL; }
    HRESULT Reserved23() override { return E_NOTIMPL; }
    HRESULT Reserved24() override { return E_NOTIMPL; }
    HRESULT Reserved25() override { return E_NOTIMPL; }
    HRESULT Reserved26() override { return E_NOTIMPL; }
    HRESULT Reserved27() override { return E_NOTIMPL; }
    HRESULT Reserved28() override { return E_NOTIMPL; }
    HRESULT get_Units(LONG* value) override;
    HRESULT put_Units(LONG value) override;

private:
    std::string name_;
    LONG pattern_ = 0, color_ = 0, units_ = 0;
    double width_ = 1.0;
};

// A style as the transcript shows it: "color=0x00BBGGRR width=.. units=.. pattern=.." for a
// linear style, "style" for any other object, "no style" for none.
std::string StyleText(IDispatch* style);

struct DrawnGeometry {
    std::string wkt;
    std::string style;
};

class TGeometryEditService final
    : public ole::ComObject<TGeometryEditService, gmapi::_DGMGeometryEditService, ISupportErrorInfo> {
public:
    explicit TGeometryEditService(std::shared_ptr<HostJournal> journal = {}) : journal_(std::move(journal)) {}
    const std::vector<DrawnGeometry>& Drawn() const { return drawn_; }

    HRESULT get_MapView(IDispatch** view) override;
    HRESULT putref_MapView(IDispatch* view) override;
    HRESULT raw_AddGeometry(IDispatch* geometry, IDispatch* style, VARIANT third, VARIANT fourth) override;
    HRESULT get_GeometryCount(LONG* count) override;
    HRESULT raw_RemoveAllGeometries() override;

private:
    std::shared_ptr<HostJournal> journal_;
    ole::ComPtr<IDispatch> mapView_;
    std::vector<DrawnGeometry> drawn_;
};

} // namespace qz::host
