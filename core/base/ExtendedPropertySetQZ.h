#pragma once
// Extended property sets: the named extra properties GeoMedia reads and writes on a GDO
// object through its GetExtension("ExtendedPropertySet"). TExtendedPropertySetQZ answers
// every name with nothing; each owner kind's set answers its own names (compared exactly)
// and hands every other name to it. The names are a contract with GeoMedia and with the
// system's command libraries ("TransactionEdit", "DisableModificationLogging", ...).
//
// An owner holds its set counted; the set holds its owner weakly and fails with an error
// on a listed name once the owner is gone.
#include "core/base/InterfaceList.h"
#include "core/base/OwnerRef.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/values/Variant.h"
#include "typelibs/QZGDO_TLB.h"

#include <cstdint>
#include <span>
#include <string>

namespace qz {

class TDatabaseOwner;
class TGFieldQZ;
class TGTableDefQZ;
class TRecordSetOwner;

// One named property of an owner kind: how it reads and, unless it is refused, how it is
// written (the value converted to the property's type).
template <class Owner> struct TNamedProperty {
    const char* name;
    ole::Variant (*read)(Owner&);
    void (*write)(Owner&, const VARIANT&);
};

// IGMProperties is answered with IExtendedPropertySetQZ: neither adds a member to
// ExtendedPropertySet, so one table of members serves both, and IDispatch stays one.
class TExtendedPropertySetQZ
    : public ole::ComObject<TExtendedPropertySetQZ, QZGDO_TLB::IExtendedPropertySetQZ, ISupportErrorInfo>,
      public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.ExtendedPropertySetQZ";
    // The status of SetPropertyValue.
    static constexpr int32_t kTaken = 0;
    static constexpr int32_t kRefused = -1;

    TExtendedPropertySetQZ() = default;

    // ---- ExtendedPropertySet. The two property members run the virtual operations below.
    HRESULT raw_GetPropertyValue(BSTR name, VARIANT* value) final;
    HRESULT raw_SetPropertyValue(BSTR name, VARIANT value, LONG* status) final;
    // The property items a client added; no part of the system uses them.
    HRESULT get_Count(LONG* count) final;
    HRESULT get_Item(VARIANT index, gdo::GMProperty** item) final; // none for a negative position
    HRESULT raw_Add(IDispatch* item) final;
    HRESULT raw_Remove(VARIANT index, LONG* result) final; // answers 0, removes nothing
    HRESULT get__NewEnum(IUnknown** e) final;
    HRESULT raw_Append(IDispatch* item) final;

    // ---- Virtual operations: here Empty for every name, and every write refused.
    virtual ole::Variant GetPropertyValue(const std::string& Name);
    virtual int32_t SetPropertyValue(const std::string& Name, const VARIANT& Value);

protected:
    void* QueryExtra(REFIID riid) override;

    // A set's reading and writing through its owner kind's table: a name the table does not
    // list, or lists as refused, falls to this base. The owner is reached only for a listed
    // name, so an unlisted one is answered also once the owner is gone.
    template <class Owner>
    static const TNamedProperty<Owner>* FindProperty(std::span<const TNamedProperty<Owner>> table,
                                                     const std::string& Name) {
        for (const TNamedProperty<Owner>& p : table)
            if (Name == p.name) return &p;
        return nullptr;
    }
    template <class Owner>
    ole::Variant ReadListed(std::span<const TNamedProperty<Owner>> table, const OwnerRef<Owner>& owner,
                            const std::string& Name) {
        if (const TNamedProperty<Owner>* p = FindProperty(table, Name)) return p->read(*owner);
        return TExtendedPropertySetQZ::GetPropertyValue(Name);
    }
    template <class Owner>
    int32_t WriteListed(std::span<const TNamedProperty<Owner>> table, const OwnerRef<Owner>& owner,
                        const std::string& Name, const VARIANT& Value) {
        const TNamedProperty<Owner>* p = FindProperty(table, Name);
        if (!p || !p->write) return TExtendedPropertySetQZ::SetPropertyValue(Name, Value);
        p->write(*owner, Value);
        return kTaken;
    }

private:
    TInterfaceList<IDispatch> FList;
};

// "DisableModificationLogging", "SessionID", "ConnectPropertyIsDynamic", "gdbIndexIntersect",
// "DefaultCoordinateSystem", "TransactionEdit", "Uncommited", "BindToken".
class TEPSGDatabase final : public TExtendedPropertySetQZ {
public:
    explicit TEPSGDatabase(TDatabaseOwner* db);
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    ole::Variant GetPropertyValue(const std::string& Name) override;
    int32_t SetPropertyValue(const std::string& Name, const VARIANT& Value) override;

private:
    OwnerRef<TDatabaseOwner> FOwner;
};

// The sets of the owners in the fields room (table definitions and fields) are defined beside
// those owners, whose members they read.

// "Connect", "SourceTableName"; nothing is written.
class TEPSGTableDefQZ final : public TExtendedPropertySetQZ {
public:
    explicit TEPSGTableDefQZ(TGTableDefQZ* owner);
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    ole::Variant GetPropertyValue(const std::string& Name) override;

private:
    OwnerRef<TGTableDefQZ> FOwner;
};

// "Name" (the source table), "GeometryType", "PrimaryGeometryFieldName"; nothing is
// written. Reading them fails on a closed recordset.
class TEPSGRecordSetQZ final : public TExtendedPropertySetQZ {
public:
    explicit TEPSGRecordSetQZ(TRecordSetOwner* owner);
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    ole::Variant GetPropertyValue(const std::string& Name) override;

private:
    OwnerRef<TRecordSetOwner> FOwner;
};

// "Cache", "CSGUID", "GCoordSystemGUID", "CanCache", "Single Pass", "AliasedName", "SQLWhere",
// "PrimKeyList", "SRID", "WRITEZ", "WRITEM", "Locatable".
class TEPSGFieldQZ final : public TExtendedPropertySetQZ {
public:
    explicit TEPSGFieldQZ(TGFieldQZ* owner);
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    ole::Variant GetPropertyValue(const std::string& Name) override;
    int32_t SetPropertyValue(const std::string& Name, const VARIANT& Value) override;

private:
    OwnerRef<TGFieldQZ> FOwner;
};

} // namespace qz
