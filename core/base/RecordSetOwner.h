#pragma once
// TRecordSetOwner: what the recordset's companions (its extended property set, its
// notification object and its fields) need of the recordset that owns them. The recordset
// base implements it; the companions hold it weakly (OwnerRef), since the recordset holds
// them counted. The recordset ends its lifetime (EndLifetime) first thing in its destructor.
#include "core/base/OwnerRef.h"

#include <cstdint>
#include <string>

namespace qz {

inline constexpr const char* cRecordSetGeschlossen = "RecordSet geschlossen!";

class TRecordSetOwner : public Lifetime {
public:
    // Fails with cRecordSetGeschlossen (through the database's error routine) once the
    // recordset was closed.
    virtual void CheckNotClosed() = 0;
    // The table the recordset reads (the first table of its FROM part).
    virtual std::string SourceTable() = 0;
    // The geometry type of the recordset's geometry field, -1 without one.
    virtual int32_t GeometryType() = 0;
    // The name of the geometry field, empty without one.
    virtual std::string GeomFieldName() = 0;
    // Opens the recordset's query again.
    virtual void Reopen() = 0;
    // 0: rows named in the modification log are refreshed when reached by bookmark.
    virtual int32_t Cache() const = 0;
    virtual void SetCache(int32_t Value) = 0;

protected:
    ~TRecordSetOwner() = default;
};

} // namespace qz
