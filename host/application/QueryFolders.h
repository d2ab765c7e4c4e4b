#pragma once
// The document's query folders, their queries and sub-folders. Query names are unique per
// folder; folder names need not be.
#include "host/common/ComOut.h"
#include "platform/gmapi/QueryFolders.h"
#include "platform/ole/objects/ComObject.h"

#include <string>
#include <vector>

namespace qz::host {

class TQueryFolder;

class TQueryFolders final : public ole::ComObject<TQueryFolders, gmapi::DGMQueryFolders, ISupportErrorInfo> {
public:
    ole::ComPtr<TQueryFolder> Add(std::string name);
    const std::vector<ole::ComPtr<TQueryFolder>>& Items() const { return items_; }
    // The first folder of that name, or null.
    TQueryFolder* Find(std::string_view name) const;

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(VARIANT index, IDispatch** folder) override;
    HRESULT raw_Add(BSTR name, IDispatch** folder) override;

private:
    std::vector<ole::ComPtr<TQueryFolder>> items_;
};

class TQueries final : public ole::ComObject<TQueries, gmapi::DGMQueries, ISupportErrorInfo> {
public:
    explicit TQueries(std::string folderName) : folderName_(std::move(folderName)) {}
    const std::vector<ole::ComPtr<gmapi::_DGMQuery>>& Items() const { return items_; }
    // Appends a query; a name the folder already holds is refused.
    void Append(ole::ComPtr<gmapi::_DGMQuery> query);

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(VARIANT index, IDispatch** query) override;
    HRESULT raw_Append(IDispatch* query) override;

private:
    std::string folderName_;
    std::vector<ole::ComPtr<gmapi::_DGMQuery>> items_;
};

class TQueryFolder final : public ole::ComObject<TQueryFolder, gmapi::DGMQueryFolder, ISupportErrorInfo> {
public:
    explicit TQueryFolder(std::string name)
        : name_(std::move(name)), queries_(ole::MakeComObject<TQueries>(name_)) {}
    const std::string& Name() const { return name_; }
    TQueries& Queries() { return *queries_; }
    TQueryFolders& SubFolders() { return *sub_; }

    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_Queries(IDispatch** queries) override;
    HRESULT get_QueryFolders(IDispatch** sub) override;

private:
    std::string name_;
    ole::ComPtr<TQueries> queries_;
    ole::ComPtr<TQueryFolders> sub_ = ole::MakeComObject<TQueryFolders>();
};

// A query's name, read through its interface.
std::string QueryName(gmapi::_DGMQuery& query);

} // namespace qz::host
