/*
 * Implements the query-folder tree: a folder list in which each folder holds a query list and its
 * own sub-folder list, with getters that hand those objects out. Query uniqueness is checked by
 * asking every held query for its name.
 */
#include "host/application/QueryFolders.h"

namespace qz::host {

namespace {
constexpr const char* kSource = "GeoMedia.QueryFolders";
} // namespace

std::string QueryName(gmapi::_DGMQuery& query) {
    // A failing get_Name throws through OleCheck, so callers such as Append fail with it.
    ole::Bstr name;
    ole::OleCheck(query.get_Name(name.out()));
    return name.utf8();
}

ole::ComPtr<TQueryFolder> TQueryFolders::Add(std::string name) {
    auto folder = ole::MakeComObject<TQueryFolder>(std::move(name));
    // No name check is made: two folders may share a name, and Find then returns the earlier one.
    items_.push_back(folder);
    return folder;
}

TQueryFolder* TQueryFolders::Find(std::string_view name) const {
    // Exact, case-sensitive comparison against the stored std::string.
    for (const auto& f : items_)
        if (f->Name() == name) return f.get();
    return nullptr;
}

HRESULT TQueryFolders::get_Count(LONG* count) {
    return HostCall(kSource, [&] { HandOutValue(static_cast<LONG>(items_.size()), count); });
}
HRESULT TQueryFolders::get_Item(VARIANT index, IDispatch** folder) {
    return HostCall(kSource, [&] { HandOut(items_[ItemPosition(index, items_.size())], folder); });
}
HRESULT TQueryFolders::raw_Add(BSTR name, IDispatch** folder) {
    return HostCall(kSource, [&] {
        auto f = Add(ole::Utf8FromBstr(name));
        // A null out pointer is allowed; the folder is still added.
        if (folder) HandOut(f, folder);
    });
}

void TQueries::Append(ole::ComPtr<gmapi::_DGMQuery> query) {
    if (!query) throw Exception("not a query");
    const std::string name = QueryName(*query);
    // Each append re-reads every existing name, so the cost grows with the folder's size; the
    // comparison is exact.
    for (const auto& q : items_)
        if (QueryName(*q) == name)
            throw Exception("the folder " + folderName_ + " already holds a query named " + name);
    items_.push_back(std::move(query));
}

HRESULT TQueries::get_Count(LONG* count) {
    return HostCall(kSource, [&] { HandOutValue(static_cast<LONG>(items_.size()), count); });
}
HRESULT TQueries::get_Item(VARIANT index, IDispatch** query) {
    return HostCall(kSource, [&] { HandOut(items_[ItemPosition(index, items_.size())], query); });
}
HRESULT TQueries::raw_Append(IDispatch* query) {
    return HostCall(kSource, [&] { Append(ole::ComPtr<IDispatch>(query).As<gmapi::_DGMQuery>()); });
}

HRESULT TQueryFolder::get_Name(BSTR* value) {
    return HostCall(kSource, [&] { HandOutText(name_, value); });
}
HRESULT TQueryFolder::put_Name(BSTR value) {
    // Only the folder's own name changes; its query list keeps the old name for its messages.
    return HostCall(kSource, [&] { name_ = ole::Utf8FromBstr(value); });
}
HRESULT TQueryFolder::get_Queries(IDispatch** queries) {
    return HostCall(kSource, [&] { HandOut(queries_, queries); });
}
HRESULT TQueryFolder::get_QueryFolders(IDispatch** sub) {
    return HostCall(kSource, [&] { HandOut(sub_, sub); });
}

} // namespace qz::host
