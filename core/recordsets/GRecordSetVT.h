#pragma once
// TGRecordSetVT: one of the metadata tables the database holds in memory (GAliasTable,
// GCoordSystem, GFeatures, FieldLookup, GeometryProperties, AttributeProperties) served to
// GeoMedia as a GDO recordset, its fields TGFieldVT. Bookmarks are the memory table's own
// 12 bytes. A request with a WHERE part shows a filtered copy of the table, filtered by
// the memory table's own filter engine (the text goes to it unchanged, never into SQL).
//
// Changes always go to the database's table, so every later recordset sees them. On a
// filtered recordset an edit or insert runs on the database's table while it is pending and
// the copy follows when it is posted, so the recordset keeps showing only the rows that
// match; a row that no longer matches leaves it, as in a filtered dataset.
//
// BOF and EOF as GDO clients loop on them: MoveNext from the last row sets EOF, MovePrevious
// from the first sets BOF (the table itself stays on that row); the opposite step from there
// comes back to that row, and every other move or edit clears both. MoveFirst and MoveLast
// on rows set neither (the table's own Eof is set by Last, which GDO's EOF must not be).
#include "core/recordsets/GRecordSetQZ.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz {

namespace dac {
class MemoryTable;
} // namespace dac

// The number a new row's auto-increment column gets: one above every number the table
// holds, so no two rows share one whatever was deleted before.
int64_t NextAutoIncrement(dac::MemoryTable& table, std::size_t column);

class TGRecordSetVT final : public TGRecordSetQZ {
public:
    static constexpr std::size_t kBookmarkSize = 12;

    // Table: the database's in-memory table; not owned, it lives as long as the database.
    TGRecordSetVT(TDatabaseOwner* Database, dac::MemoryTable& Table, const std::string& Name);
    ~TGRecordSetVT() override;
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    bool Get_BOF() override;
    ole::Variant Get_Bookmark() override; // no array when there is no current row
    int32_t Get_EditMode() override;
    bool Get_EOF() override;
    ole::Variant Get_LastModified() override; // no array before a row was edited or added
    int32_t Get_RecordCount() override;
    void AddNew() override;
    void CancelUpdate() override;
    void Close() override; // nothing: the recordset stays usable
    void Delete() override;
    void Edit() override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrevious() override;
    // A bookmark that is no 12-byte array, or names no row the recordset shows, fails with
    // cFehlerBookmark.
    void Set_Bookmark(const VARIANT& Bookmark) override;
    void Update() override;
    // GeometryFieldName (a text, else ignored) names a column left out of the fields; the
    // other arguments are ignored.
    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;
    void Reopen() override;
    int64_t RowsAhead() override;
    const char* ClassName() const override { return "TGRecordSetVT"; }

    // The table whose current row the fields read and write: the database's table while an
    // edit or insert of a filtered recordset is pending, else the one the rows are shown from.
    dac::MemoryTable& CurrentTable();
    // The filter the rows are shown through (the text after WHERE); empty for all rows.
    const std::string& Filter() const { return FFilter; }

private:
    dac::MemoryTable& BaseTable() const;
    // The table the rows are shown from: the filtered copy, or the database's table.
    dac::MemoryTable& Shown();
    bool EditingBase() const { return FCopy && FVTable != FCopy.get(); }
    // Ends an edit or insert pending on the database's table for a filtered recordset, as a
    // dataset's move does (posted when changed, else cancelled); the copy shows again.
    void SettleBase();
    // The copy taken again from the database's table after a change was posted there,
    // standing on the row of Bookmark when it still shows it, else at the same place.
    void FollowBase(const std::string& Bookmark);
    // Runs body; a failure comes back through the database's error routine.
    template <class F> decltype(auto) Reporting(F&& body);

    dac::MemoryTable* FVBaseTable;
    std::unique_ptr<dac::MemoryTable> FCopy; // the filtered copy, when there is a filter
    dac::MemoryTable* FVTable;               // the current table: the copy or FVBaseTable
    std::string FFilter;
    bool FBeforeFirst = false; // a MovePrevious went before the first row
    bool FAfterLast = false;   // a MoveNext went behind the last row
};

} // namespace qz
