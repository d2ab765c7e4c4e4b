#pragma once
// TGRecordSetADO: a GDO recordset over an ADO recordset of the warehouse. GeoMedia's bookmark
// carries ADO's bookmark cut to 32 bits. A change to a row and its modification-log entry are
// written together: both land, or neither does.
#include "core/recordsets/GRecordSetQZ.h"

#include <memory>
#include <string>

namespace qz {

namespace ado {
class Recordset;
}

class TGDatabaseADO;

// Update's own text for a closed recordset.
inline constexpr const char* cRecordSetClosed = "RecordSet closed!";

class TGRecordSetADO : public TGRecordSetQZ {
public:
    // Database must be a TGDatabaseADO.
    TGRecordSetADO(TGDatabaseADO* Database, const std::string& Name);
    ~TGRecordSetADO() override;
    const char* ClassName() const override { return "TGRecordSetADO"; }

    bool Get_BOF() override;
    ole::Variant Get_Bookmark() override;
    int32_t Get_EditMode() override;
    bool Get_EOF() override;
    ole::Variant Get_LastModified() override;
    int32_t Get_RecordCount() override;
    void AddNew() override;
    void CancelUpdate() override;
    void Close() override;
    void Delete() override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrevious() override;
    void Set_Bookmark(const VARIANT& Bookmark) override;
    void Update() override;
    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;
    void Reopen() override;
    // GetRows is the base's, field by field, not ADO's own: ADO's array has a column for every
    // column of the cursor, the binary ones that get no GDO field among them, so a client
    // reading column f as GFields(f) would take another column's values.

    // The ADO recordset; null before Open and after a failed one.
    ado::Recordset* RecordSet() const { return FRecordSet.get(); }

private:
    TGDatabaseADO& AdoDb() const;
    ado::Recordset& RS() const;
    void CheckOpen(const char* Message) const;
    void CheckWritable(const char* Message) const;
    void RememberLastModified();

    std::shared_ptr<ado::Recordset> FRecordSet;
};

} // namespace qz
