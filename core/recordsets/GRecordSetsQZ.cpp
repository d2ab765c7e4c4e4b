#include "core/recordsets/GRecordSetsQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/GdoArguments.h"
#include "platform/ole/values/Bstr.h"

namespace qz {

TGRecordSetsQZ::TGRecordSetsQZ(TDatabaseOwner*) {}

HRESULT TGRecordSetsQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

HRESULT TGRecordSetsQZ::get_Count(LONG* count) {
    return ole::ComBoundary(kProgID, [&] { *count = LONG(FList.Count()); });
}

HRESULT TGRecordSetsQZ::get__NewEnum(IUnknown** e) {
    return ole::ComBoundary(kProgID, [&] { *e = TEnumQZ::NewEnum(GetUnknown(), FList); });
}

HRESULT TGRecordSetsQZ::get_Item(VARIANT index, gdo::GRecordset** item) {
    return ole::ComBoundary(kProgID, [&] {
        *item = nullptr;
        const TItemIndex key = ReadItemIndex(index);
        int64_t position = 0;
        if (key.kind == TItemIndex::Kind::Name)
            position = IndexOf(key.name);
        else if (key.kind == TItemIndex::Kind::Position)
            position = key.position;
        if (position == -1) return; // no such recordset: nothing, and no failure
        *item = ole::ComPtr(FList.Get(position)).Detach();
    });
}

HRESULT TGRecordSetsQZ::raw_Append(IDispatch* RS) {
    return ole::ComBoundary(kProgID, [&] {
        if (RS) FList.Add(EntryAs<gdo::GRecordset>(RS));
    });
}

int64_t TGRecordSetsQZ::IndexOf(const std::string& Name) const {
    // The entries are the client's objects: each is held while it is asked, and the list is
    // read afresh after each answer, in case answering changed it.
    for (int64_t position = 0; FList.InRange(position); ++position) {
        const ole::ComPtr<gdo::GRecordset> rs = FList.Get(position);
        ole::Bstr name;
        ole::OleCheck(rs->get_Name(name.out()));
        if (name.utf8() == Name) return position;
    }
    return -1;
}

} // namespace qz
