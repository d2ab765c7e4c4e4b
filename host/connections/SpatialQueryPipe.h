#pragma once
// The spatial-query connection pipe: the rows of one table of a connection that stand in a
// spatial relation to the rows of another. The data server evaluates the query itself: the
// output opens through the connection's database's "NativeSpatialQuery" extension with the
// pipe's names, filters, geometry fields, operator text and distance, all handed on as they
// were set (the host builds no SQL and checks no operator). The output coordinate system is
// kept, not applied. Changing a setting makes the output read its rows again.
#include "host/connections/Pipes.h"

namespace qz::host {

class TSpatialQueryConnectionPipe final
    : public ole::ComObject<TSpatialQueryConnectionPipe, gmapi::SpatialQueryConnectionPipe,
                            ISupportErrorInfo>,
      public PipeOutput {
public:
    std::vector<ole::ComPtr<gdo::GRecordset>> RowInputs() override;
    const dac::FilterExpression* RowFilter() override { return nullptr; }
    std::string OutputName() override { return table_; }

    HRESULT get_InputConnection(IDispatch** connection) override;
    HRESULT putref_InputConnection(IDispatch* connection) override;
    HRESULT get_TableName(BSTR* value) override;
    HRESULT put_TableName(BSTR value) override;
    HRESULT get_Filter(BSTR* value) override;
    HRESULT put_Filter(BSTR value) override;
    HRESULT get_GeometryFieldName(VARIANT* value) override;
    HRESULT put_GeometryFieldName(VARIANT value) override;
    HRESULT get_CriteriaTableName(BSTR* value) override;
    HRESULT put_CriteriaTableName(BSTR value) override;
    HRESULT get_CriteriaFilter(BSTR* value) override;
    HRESULT put_CriteriaFilter(BSTR value) override;
    HRESULT get_CriteriaGeometryFieldName(VARIANT* value) override;
    HRESULT put_CriteriaGeometryFieldName(VARIANT value) override;
    HRESULT get_SpatialOperator(BSTR* value) override;
    HRESULT put_SpatialOperator(BSTR value) override;
    HRESULT get_Distance(VARIANT* value) override;
    HRESULT put_Distance(VARIANT value) override;
    HRESULT get_OutputCSSType(VARIANT* value) override;
    HRESULT put_OutputCSSType(VARIANT value) override;
    HRESULT get_OutputCSS(VARIANT* value) override;
    HRESULT put_OutputCSS(VARIANT value) override;
    HRESULT get_OutputRecordset(gdo::GRecordset** recordset) override;

private:
    template <class F> HRESULT Set(F&& body);
    template <class F> HRESULT Get(F&& body);

    ole::ComPtr<IDispatch> connection_;
    std::string table_, filter_, criteriaTable_, criteriaFilter_, operator_;
    ole::Variant geometryField_, criteriaGeometryField_, distance_, outputCSSType_, outputCSS_;
    bool changed_ = false;
};

} // namespace qz::host
