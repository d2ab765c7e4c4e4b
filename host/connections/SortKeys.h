#pragma once
// "GeoMedia.SortKey" and "GeoMedia.SortKeys": a field to sort by with its direction, and the
// ordered list of them that a sort pipe is given (the first key decides, the next ones break
// its ties).
#include "host/common/ComOut.h"
#include "platform/gmapi/Pipes.h"
#include "platform/ole/objects/ComObject.h"

#include <string>
#include <vector>

namespace qz::host {

class TSortKey final : public ole::ComObject<TSortKey, gmapi::SortKey, ISupportErrorInfo> {
public:
    const std::string& FieldName() const { return fieldName_; }
    bool Ascending() const { return ascending_; }

    HRESULT get_FieldName(BSTR* value) override;
    HRESULT put_FieldName(BSTR value) override;
    HRESULT get_Ascending(VARIANT_BOOL* value) override;
    HRESULT put_Ascending(VARIANT_BOOL value) override;

private:
    std::string fieldName_;
    bool ascending_ = true;
};

// One key as a sort reads it, taken when the sort is done.
struct SortKeySpec {
    std::string fieldName;
    bool ascending = true;
};

class TSortKeys final : public ole::ComObject<TSortKeys, gmapi::SortKeys, ISupportErrorInfo> {
public:
    std::vector<SortKeySpec> Specs() const;

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(VARIANT index, IDispatch** key) override;
    // Only a sort key of this host is taken.
    HRESULT raw_Append(IDispatch* key) override;

private:
    std::vector<ole::ComPtr<TSortKey>> keys_;
};

} // namespace qz::host
