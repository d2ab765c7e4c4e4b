#pragma once
// TGRecordSetsQZ: the database's GRecordsets collection. The database does not register the
// recordsets it opens, so the collection holds only what a client appends.
#include "core/base/InterfaceList.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "typelibs/QZGDO_TLB.h"

#include <string>

namespace qz {

class TDatabaseOwner;

class TGRecordSetsQZ final
    : public ole::ComObject<TGRecordSetsQZ, QZGDO_TLB::IGRecordSetsQZ, ISupportErrorInfo>,
      public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.GRecordSetsQZ";

    // The collection needs nothing of its database.
    explicit TGRecordSetsQZ(TDatabaseOwner* db);
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(IUnknown** e) override;
    // A name finds the first recordset of exactly that Name; a number is a position; anything
    // else is position 0. Position -1 (no such name) gives an empty result, no failure.
    HRESULT get_Item(VARIANT index, gdo::GRecordset** item) override;
    // RS must be a recordset (GRecordset); an empty RS is ignored.
    HRESULT raw_Append(IDispatch* RS) override;

    std::size_t Count() const { return FList.Count(); }

private:
    int64_t IndexOf(const std::string& Name) const;

    TInterfaceList<gdo::GRecordset> FList;
};

} // namespace qz
