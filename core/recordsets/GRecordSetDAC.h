#pragma once
// TGRecordSetDAC: the recordset of every back end that reads through a data-access dataset
// (SQL Server, GeoPackage, Oracle). The back end's Open builds the query, opens it, fills the
// fields and sets FMaxRecNo; everything after that happens here: the running record
// numbers, GeoMedia bookmarks through the bookmark cache, editing inside a transaction the
// data server opens itself when the client has none, the modification-log entries, the
// re-read of rows the log names as changed, and the hand-over of edits to the temporal edit
// object of an edit view.
//
// Record numbers run from 1 over the rows as opened (1 .. FMaxRecNo); the n-th AddNew of
// this recordset makes row FMaxRecNo + n. A back end whose rows stream may leave FMaxRecNo
// at -1 after Open: the rows as opened are then counted when a number needs them. A failed edit step leaves
// its message in FLastEditError: EditMode then answers 1 and Update refuses until CancelUpdate (or a
// successful Edit, AddNew or Delete) clears it.
#include "core/recordsets/BookmarkCacheDAC.h"
#include "core/recordsets/GRecordSetQZ.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qz {

namespace dac {
class Query;
enum class DataSetState;
} // namespace dac

class TGFieldQZ;
class TOrvadaEdit;

inline constexpr const char* cEditNurInTransaction = "Editieren nur innerhalb einer Transaction zulässig!";
// Bookmark of a recordset that selects named columns: it keeps no bookmark cache.
inline constexpr const char* cKeineBookmarks = "Dieses RecordSet unterstützt keine Bookmarks!";

class TGRecordSetDAC : public TGRecordSetQZ {
public:
    TGRecordSetDAC(TDatabaseOwner* Database, const std::string& Name);
    ~TGRecordSetDAC() override;
    const char* ClassName() const override { return "TGRecordSetDAC"; }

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
    void Edit() override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrevious() override;
    void Set_Bookmark(const VARIANT& Bookmark) override;
    void Update() override;
    void Reopen() override;
    // Added after the base's operations, in this order.
    virtual void RefreshAfterPost();
    virtual void SetLastModRecNo();
    virtual void CheckTransactionEdit();

    // The body of Edit; the back ends' field writers call it before they change a value.
    void CheckEdit();
    // The select list and WHERE condition of the back end's query; after the bookmark cache
    // was made. Makes the temporal edit object of an edit view.
    void InitOrvadaEdit(const std::string& SQLField, const std::string& SQLWhere);
    // For a select of the modification-log table: its rows become the database's cache.
    void FillModLogCache();

    // ---- Properties.
    dac::Query* Query() const { return FQuery.get(); }
    // The key column's integer value of the current row; -1 without a key column.
    int64_t KeyValue();
    TOrvadaEdit* OrvadaEdit() const { return FOrvadaEdit.get(); }
    int32_t RecNo() const { return FRecNo; }
    int32_t MaxRecNo() const { return FMaxRecNo; }
    const std::string& LastEditError() const { return FLastEditError; }
    void SetLastEditError(std::string Value) { FLastEditError = std::move(Value); }
    bool IsOrvadaView() const { return FIsOrvadaView; }
    bool IsEditViewDB() const { return FIsEditViewDB; }
    bool DidEdits() const { return FDidEdits; }
    TBookmarkCacheDAC* BookmarkCache() const { return FBkmCache.get(); }

protected:
    enum class TEditStep { Insert, Update, Delete };
    // A back end's own part of an edit step, in three places. Before: in the transaction the
    // step writes in, before its savepoint. Written: inside the savepoint, once the store
    // wrote (the row written is current; after a delete, the row now current); a failure
    // undoes the step. Kept: after the savepoint was released, the write belongs to the
    // transaction; it must not fail.
    virtual void BeforeStep(TEditStep) {}
    virtual void StepWritten(TEditStep) {}
    virtual void StepKept(TEditStep) noexcept {}

    // Rows the modification log names as changed by others are read again once, when a
    // bookmark first lands on them (the recordset's Cache 0): the current row, when this
    // table's entries of the log's last select name its key.
    void RefreshLoggedRow();
    // For RefreshLoggedRow: the key column's position in the query (-1 when it has none),
    // and the current row read again.
    virtual int32_t KeyColumnIndex();
    virtual void ReadLoggedRowAgain();

    // The state edits go by: the edit object's when there is one, else the query's.
    dac::DataSetState State() const;
    // Read-only database, then CheckTransactionEdit.
    void CheckWritable();
    // Records the current row under FRecNo in the bookmark cache, as Get_Bookmark would.
    void RememberCurrentRow();
    // Any failure of Body: FLastEditError takes its message, then Cleanup, then it is
    // reported through the database's error routine.
    template <class F, class C> void EditStep(F&& Body, C&& Cleanup);

    std::unique_ptr<dac::Query> FQuery;
    std::unique_ptr<TOrvadaEdit> FOrvadaEdit;
    bool FIsOrvadaView = false;
    bool FIsEditViewDB = false;
    std::string FGeomFieldName;
    std::string FKeyFieldName;
    int32_t FQueryKeyFieldIndex = -1;
    std::string FFieldSQL;
    std::string FTableSQL;
    std::string FLastEditError;
    int32_t FRecNo = 1;
    int32_t FMaxRecNo = -1;
    int32_t FInsertZaehler = 0;
    // The record number current before the AddNew whose row is not written yet, -1 when
    // none is pending: CancelUpdate gives back the number it took, so no number is left
    // naming no row (or, handed out as a bookmark, another one).
    int32_t FInsertFromRecNo = -1;
    int32_t FLastModRecNo = 0;
    bool FDidEdits = false;
    std::set<std::string> FModLogCache; // upper-cased; this table's entries still to be re-read
    std::unique_ptr<TBookmarkCacheDAC> FBkmCache;
    uint64_t FLastSelectMod = 0; // the database's ModLogSelects when FModLogCache was taken
    // A step back from the first row went before it: BOF, so that a loop stepping back
    // ends; the query itself stays on that row.
    bool FBeforeFirst = false;

private:
    dac::Query& Q() const;
    TGFieldQZ* GeomField() const;
    // FMaxRecNo, counted now when the back end left it open.
    int32_t OpenedRows();
    // Before a move: the edit object stops browsing its row (one beyond the dataset, or the
    // one an insert just wrote), so the fields show the dataset's row again and an Edit
    // starts on that row, not on the one left.
    void LeaveEditRow();
};

} // namespace qz
