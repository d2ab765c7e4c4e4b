/*
 * Implements record objects, which pair a type text with a recordset and a byte-array bookmark,
 * and the select set that holds them. Adding to or clearing the set through COM writes a journal
 * entry when the set has a journal.
 */
#include "host/application/SelectSet.h"

namespace qz::host {

namespace {
constexpr const char* kSource = "GeoMedia.SelectSet";
constexpr const char* kRecordObject = "GeoMedia.RecordObject";
} // namespace

HRESULT TRecordObject::get_Type(BSTR* value) {
    return HostCall(kRecordObject, [&] { HandOutText(type_, value); });
}
HRESULT TRecordObject::get_Recordset(IDispatch** recordset) {
    return HostCall(kRecordObject, [&] { HandOut(recordset_, recordset); });
}
HRESULT TRecordObject::putref_Recordset(IDispatch* recordset) {
    return HostCall(kRecordObject, [&] { recordset_ = ole::ComPtr<IDispatch>(recordset); });
}
HRESULT TRecordObject::get_Bookmark(VARIANT* bookmark) {
    return HostCall(kRecordObject, [&] {
        if (!bookmark) throw Exception("null out pointer");
        // VariantCopy clears the caller's variant before copying, so the caller owns the copy it
        // receives.
        ole::OleCheck(VariantCopy(bookmark, &bookmark_));
    });
}
HRESULT TRecordObject::put_Bookmark(VARIANT bookmark) {
    return HostCall(kRecordObject, [&] {
        std::string bytes;
        // Anything not convertible to bytes throws and keeps the old bookmark; the stored value is
        // rebuilt from the bytes rather than kept as passed.
        if (!ole::VariantToBytes(bookmark, bytes)) throw Exception("a bookmark is a byte array");
        bookmark_ = ole::Variant::FromBytes(bytes.data(), bytes.size());
    });
}

HRESULT TSelectSet::get_Count(LONG* count) {
    return HostCall(kSource, [&] { HandOutValue(static_cast<LONG>(items_.size()), count); });
}

HRESULT TSelectSet::get_Item(VARIANT index, IDispatch** item) {
    return HostCall(kSource, [&] { HandOut(items_[ItemPosition(index, items_.size())], item); });
}

HRESULT TSelectSet::raw_Add(IDispatch* item) {
    return HostCall(kSource, [&] {
        // Any object that yields the record-object interface is accepted, not only this host's
        // own, and the same object may be added twice.
        auto object = ole::ComPtr<IDispatch>(item).As<gmapi::DGMRecordObject>();
        if (!object) throw Exception("only record objects go into the select set");
        items_.push_back(object);
        // The entry carries the new count; for example, the third add writes "select set: add
        // (3)".
        if (journal_) journal_->Add("select set: add (" + std::to_string(items_.size()) + ")");
    });
}

HRESULT TSelectSet::raw_Clear() {
    return HostCall(kSource, [&] {
        items_.clear();
        if (journal_) journal_->Add("select set: cleared");
    });
}

} // namespace qz::host
