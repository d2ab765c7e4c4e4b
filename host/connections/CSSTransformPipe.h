#pragma once
// "GeoMedia.CSSTransformPipe": its output shows the input's rows with the geometries of one
// field moved from the field's coordinate system into a coordinate-system manager's (the
// document's). Everything else passes through: other fields, bookmarks, and edits, whose
// values are written to the input as they are given (a writer transforms to the storage
// system itself, with the server transformation service).
//
// The systems are placed when the output is asked for (CoordTransform.h); a field or a
// manager the host cannot place makes that request fail, with the reason.
#include "host/connections/Pipes.h"
#include "host/geometry/CoordTransform.h"

#include <memory>
#include <string>

namespace qz::host {

class TCSSTransformPipe final
    : public ole::ComObject<TCSSTransformPipe, gmapi::CSSTransformPipe, ISupportErrorInfo>,
      public PipeOutput {
public:
    std::vector<ole::ComPtr<gdo::GRecordset>> RowInputs() override { return {input_}; }
    const dac::FilterExpression* RowFilter() override { return nullptr; }
    std::string OutputName() override { return std::string(gmapi::kCSSTransformPipe); }
    ole::Variant ShownValue(const std::string& field, ole::Variant value) override;

    HRESULT get_OutputRecordset(gdo::GRecordset** recordset) override;
    HRESULT get_InputRecordset(gdo::GRecordset** recordset) override;
    HRESULT putref_InputRecordset(gdo::GRecordset* recordset) override;
    HRESULT get_InputGeometryFieldName(BSTR* value) override;
    HRESULT put_InputGeometryFieldName(BSTR value) override;
    HRESULT get_CoordSystemsMgr(IDispatch** manager) override;
    HRESULT putref_CoordSystemsMgr(IDispatch* manager) override;

private:
    void SettingsChanged();
    std::shared_ptr<const CoordTransform> Resolve();

    ole::ComPtr<gdo::GRecordset> input_;
    std::string geometryField_;
    ole::ComPtr<IDispatch> manager_;
    std::shared_ptr<const CoordTransform> transform_;
};

} // namespace qz::host
