/*
 * Declares the record object, a mutable holder of a type, a recordset and a bookmark, and the
 * select set, an ordered list of record-object interfaces. Host code fills the set with Append and
 * COM callers with raw_Add; both keep insertion order.
 */
#pragma once
// The host's select set and its items ("GeoMedia.RecordObject").
#include "host/common/ComOut.h"
#include "host/common/HostJournal.h"
#include "platform/gmapi/SelectSet.h"
#include "platform/ole/objects/ComObject.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::host {

class TRecordObject final : public ole::ComObject<TRecordObject, gmapi::DGMRecordObject, ISupportErrorInfo> {
public:
    // Starts with the type kGeometryObject, an empty recordset and an empty bookmark.
    TRecordObject() = default;
    TRecordObject(std::string type, ole::ComPtr<IDispatch> recordset, ole::Variant bookmark)
        : type_(std::move(type)), recordset_(std::move(recordset)), bookmark_(std::move(bookmark)) {}

    const std::string& Type() const { return type_; }
    const ole::ComPtr<IDispatch>& Recordset() const { return recordset_; }
    const ole::Variant& Bookmark() const { return bookmark_; }

    HRESULT get_Type(BSTR* value) override;
    HRESULT get_Recordset(IDispatch** recordset) override;
    HRESULT putref_Recordset(IDispatch* recordset) override;
    HRESULT get_Bookmark(VARIANT* bookmark) override;
    HRESULT put_Bookmark(VARIANT bookmark) override;

private:
    std::string type_ = gmapi::kGeometryObject;
    ole::ComPtr<IDispatch> recordset_;
    ole::Variant bookmark_;
};

class TSelectSet final : public ole::ComObject<TSelectSet, gmapi::DGMSelectSet, ISupportErrorInfo> {
public:
    // The journal is optional; with none, adds and clears are not recorded.
    explicit TSelectSet(std::shared_ptr<HostJournal> journal = {}) : journal_(std::move(journal)) {}
    const std::vector<ole::ComPtr<gmapi::DGMRecordObject>>& Items() const { return items_; }
    // Unlike raw_Add, this does no interface conversion and writes no journal entry; a null item
    // is stored as given.
    void Append(ole::ComPtr<gmapi::DGMRecordObject> item) { items_.push_back(std::move(item)); }

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(VARIANT index, IDispatch** item) override;
    HRESULT raw_Add(IDispatch* item) override;
    HRESULT raw_Clear() override;

private:
    std::shared_ptr<HostJournal> journal_;
    std::vector<ole::ComPtr<gmapi::DGMRecordObject>> items_;
};

} // namespace qz::host
