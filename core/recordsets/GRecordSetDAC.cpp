#include "core/recordsets/GRecordSetDAC.h"

#include "core/base/DatabaseOwner.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/metadata/PropertyCaches.h"
#include "core/temporal/OrvadaEdit.h"
#include "core/temporal/OrvadaEditGDO.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/dac/Connection.h"
#include "platform/dac/Query.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace qz {

namespace {

// The view kinds of the identifier record that the recordset tells apart.
bool IsEditView(const std::string& kind) {
    return kind == "Orvada_EditView" || kind == "EditView";
}
bool IsDatabaseKeptView(const std::string& kind) {
    return kind == "Orvada_EditViewDB" || kind == "EditViewDB";
}

// One edit step's writes, all or nothing. The data server's own transaction is rolled back
// whole when a step fails; inside the client's transaction only this undoes the statements
// the failed step had already sent, which the client would otherwise commit with its own
// work (a main row without its object, live rows removed without their object closed).
// The dataset's post joins it rather than opening a savepoint of its own.
class StepSavepoint {
public:
    explicit StepSavepoint(dac::Connection& Connection) : FConnection(&Connection) {
        FConnection->Savepoint(kName);
    }
    ~StepSavepoint() {
        if (!FConnection) return;
        try {
            FConnection->RollbackToSavepoint(kName); // which also ends it
        } catch (...) {
            // The step's own failure is what the caller hears; a broken connection fails
            // the transaction anyway.
        }
    }
    StepSavepoint(const StepSavepoint&) = delete;
    StepSavepoint& operator=(const StepSavepoint&) = delete;
    void Release() {
        FConnection->ReleaseSavepoint(kName);
        FConnection = nullptr;
    }

private:
    static constexpr const char* kName = "qz_recordset_step";
    dac::Connection* FConnection;
};

int32_t PositionOf(const dac::DataSet& ds, const std::string& name) {
    const auto& defs = ds.FieldDefs().All();
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (rtl::SameText(defs[i].name, name)) return static_cast<int32_t>(i);
    return -1;
}

} // namespace

TGRecordSetDAC::TGRecordSetDAC(TDatabaseOwner* Database, const std::string& Name)
    : TGRecordSetQZ(Database, Name), FLastSelectMod(Database->ModLogSelects()) {}

TGRecordSetDAC::~TGRecordSetDAC() {
    try {
        if (FDatabase.Alive()) Close();
    } catch (...) {
        // Closing is best effort when the recordset goes; nothing can report it here.
    }
}

dac::Query& TGRecordSetDAC::Q() const {
    if (!FQuery) throw Exception(cRecordSetGeschlossen);
    return *FQuery;
}

int32_t TGRecordSetDAC::OpenedRows() {
    if (FMaxRecNo < 0 && FQuery && FQuery->Active())
        FMaxRecNo = static_cast<int32_t>(std::min<int64_t>(FQuery->RowsAsOpened(), INT32_MAX));
    return FMaxRecNo;
}

TGFieldQZ* TGRecordSetDAC::GeomField() const {
    return FGeomField >= 0 ? FFields->At(static_cast<std::size_t>(FGeomField)).get() : nullptr;
}

template <class F, class C> void TGRecordSetDAC::EditStep(F&& Body, C&& Cleanup) {
    std::string message;
    try {
        Body();
        return;
    } catch (const std::exception& e) {
        message = e.what();
    }
    Cleanup();
    FLastEditError = message;
    RaiseError(message);
}

dac::DataSetState TGRecordSetDAC::State() const {
    if (FOrvadaEdit) {
        switch (FOrvadaEdit->State()) {
        case 1: return dac::DataSetState::Browse;
        case 2: return dac::DataSetState::Edit;
        case 3: return dac::DataSetState::Insert;
        default: return dac::DataSetState::Inactive;
        }
    }
    return FQuery ? FQuery->State() : dac::DataSetState::Inactive;
}

void TGRecordSetDAC::CheckWritable() {
    if (FDatabase->ReadOnly()) {
        const std::string& cause = FDatabase->ReadOnlyCause();
        RaiseError(cause.empty() ? std::string(cDatenbankReadOnly)
                                 : std::string(cDatenbankReadOnly) + " (" + cause + ")");
    }
    CheckTransactionEdit();
}

void TGRecordSetDAC::CheckTransactionEdit() {
    if (OrvadaSettings().cOV_TRANSACTIONEDIT && !FDatabase->InTrans()) RaiseError(cEditNurInTransaction);
}

void TGRecordSetDAC::RefreshAfterPost() {
    // A deleted last row leaves nothing current to read again.
    if (!FDatabase->DisableModificationLogging() && !Q().IsEmpty()) Q().RefreshRecord();
}

void TGRecordSetDAC::SetLastModRecNo() {
    FLastModRecNo = FRecNo;
}

void TGRecordSetDAC::RememberCurrentRow() {
    if (!FBkmCache) return;
    const bool beyond = FOrvadaEdit && FRecNo > FMaxRecNo;
    const auto bookmark = FBkmCache->Get_GeoMediaBookmark(FRecNo, FOrvadaEdit ? FMaxRecNo : -1,
                                                          beyond ? FOrvadaEdit->LastGeomID() : -1,
                                                          beyond ? FOrvadaEdit->LastAttID() : -1);
    if (bookmark) FRecNo = GeoMediaBookmarkRecNo(*bookmark);
}

// ---- cursor ----

bool TGRecordSetDAC::Get_BOF() {
    return FBeforeFirst || (Q().Bof() && Q().Eof());
}

bool TGRecordSetDAC::Get_EOF() {
    return Q().Eof();
}

int32_t TGRecordSetDAC::Get_RecordCount() {
    return static_cast<int32_t>(std::min<int64_t>(Q().RecordCount(), INT32_MAX));
}

int32_t TGRecordSetDAC::Get_EditMode() {
    switch (State()) {
    case dac::DataSetState::Edit: return 1;
    case dac::DataSetState::Insert: return 2;
    default: return FLastEditError.empty() ? 0 : 1;
    }
}

ole::Variant TGRecordSetDAC::Get_LastModified() {
    if (FLastModRecNo < 0) return ole::Variant();
    return BookmarkVariant(GeoMediaBookmark(FLastModRecNo));
}

void TGRecordSetDAC::LeaveEditRow() {
    if (FOrvadaEdit && FOrvadaEdit->State() == 1) FOrvadaEdit->SetInactive();
}

void TGRecordSetDAC::MoveFirst() {
    LeaveEditRow();
    Q().First();
    FBeforeFirst = false;
    FRecNo = 1;
}

void TGRecordSetDAC::MoveLast() {
    LeaveEditRow();
    Q().Last();
    FBeforeFirst = false;
    FRecNo = OpenedRows() + FInsertZaehler;
}

void TGRecordSetDAC::MoveNext() {
    dac::Query& q = Q();
    if (q.Eof()) return;
    LeaveEditRow();
    if (FBeforeFirst) {
        // Back from before the first row: the query never left it.
        FBeforeFirst = false;
    } else {
        q.Next();
    }
    ++FRecNo;
}

void TGRecordSetDAC::MovePrevious() {
    dac::Query& q = Q();
    if (Get_BOF()) return;
    LeaveEditRow();
    if (q.Eof() && !q.IsEmpty()) {
        // From behind the last row back onto it: the query stayed there when it set EOF.
        q.GotoBookmark(q.GetBookmark());
    } else if (q.RecNo() <= 1) {
        // Before the first row, so that a loop stepping back ends.
        FBeforeFirst = true;
    } else {
        q.Prior();
    }
    --FRecNo;
}

void TGRecordSetDAC::Reopen() {
    LeaveEditRow();
    FRecNo = 0;
    FBeforeFirst = false;
    if (!Q().Active()) Q().Open();
    if (!Q().Eof()) FRecNo = 1;
}

void TGRecordSetDAC::Close() {
    if (FOrvadaEdit)
        FOrvadaEdit->Close();
    else if (FQuery)
        FQuery->Close();
}

// ---- bookmarks ----

ole::Variant TGRecordSetDAC::Get_Bookmark() {
    if (!FBkmCache) RaiseError(cKeineBookmarks);
    std::optional<std::string> bookmark;
    try {
        if (FOrvadaEdit && FRecNo > FMaxRecNo)
            bookmark = FBkmCache->Get_GeoMediaBookmark(FRecNo, FMaxRecNo, FOrvadaEdit->LastGeomID(),
                                                       FOrvadaEdit->LastAttID());
        else
            bookmark = FBkmCache->Get_GeoMediaBookmark(FRecNo, -1, -1, -1);
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
    if (!bookmark) return ole::Variant();
    FRecNo = GeoMediaBookmarkRecNo(*bookmark);
    return BookmarkVariant(*bookmark);
}

void TGRecordSetDAC::Set_Bookmark(const VARIANT& Bookmark) {
    int32_t geomID = 0, attID = 0;
    if (const std::optional<std::string> bytes = BookmarkBytes(Bookmark)) {
        if (!FBkmCache) RaiseError(cKeineBookmarks);
        try {
            FRecNo = FBkmCache->Set_GeoMediaBookmark(*bytes, FOrvadaEdit ? FMaxRecNo : -1, geomID, attID);
        } catch (const std::exception& e) {
            RaiseError(e.what());
        }
        FBeforeFirst = false;
    }
    if (FOrvadaEdit && FOrvadaEdit->State() == 1) FOrvadaEdit->SetInactive();
    if (FOrvadaEdit && FRecNo > FMaxRecNo) FOrvadaEdit->Browse(geomID, attID);
    if (FCache != 0) return;
    RefreshLoggedRow();
}

int32_t TGRecordSetDAC::KeyColumnIndex() {
    return PositionOf(Q(), FKeyFieldName);
}

void TGRecordSetDAC::ReadLoggedRowAgain() {
    Q().RefreshRecord();
}

void TGRecordSetDAC::RefreshLoggedRow() {
    // Rows the modification log names as changed by others are read again once, when a
    // bookmark first lands on them.
    TDatabaseOwner& db = *FDatabase;
    dac::Query& q = Q();
    if (FQueryKeyFieldIndex < 0) FQueryKeyFieldIndex = KeyColumnIndex();
    if (FModTableID < 0) FModTableID = db.GetModifiedTableID(FSourceTable);
    if (FLastSelectMod < db.ModLogSelects()) {
        FLastSelectMod = db.ModLogSelects();
        FModLogCache.clear();
        for (std::string& entry : db.GetTableModLogCache(FModTableID))
            FModLogCache.insert(rtl::AnsiUpperCase(entry));
    }
    if (FModLogCache.empty() || FQueryKeyFieldIndex < 0 || q.IsEmpty()) return;
    const dac::Field& key = q.Fields(static_cast<std::size_t>(FQueryKeyFieldIndex));
    const auto it = FModLogCache.find(rtl::AnsiUpperCase(ModLogEntry(FModTableID, key.AsString())));
    if (it == FModLogCache.end()) return;
    FModLogCache.erase(it);
    ReadLoggedRowAgain();
    if (TGFieldQZ* geom = GeomField()) geom->ClearCache();
}

int64_t TGRecordSetDAC::KeyValue() {
    if (!FQuery || !FQuery->Active()) RaiseError(cRecordSetGeschlossen);
    if (FQueryKeyFieldIndex < 0) return -1;
    return FQuery->Fields(static_cast<std::size_t>(FQueryKeyFieldIndex)).AsLargeInt();
}

// ---- editing ----

void TGRecordSetDAC::Edit() {
    CheckEdit();
}

void TGRecordSetDAC::CheckEdit() {
    const dac::DataSetState state = State();
    if (state != dac::DataSetState::Inactive && state != dac::DataSetState::Browse) return;
    CheckWritable();
    EditStep(
        [&] {
            if (FOrvadaEdit) {
                FOrvadaEdit->SetSourceQuery(FQuery.get());
                FOrvadaEdit->Edit();
            } else {
                Q().Edit();
            }
            FLastEditError.clear();
        },
        [] {});
}

void TGRecordSetDAC::AddNew() {
    CheckWritable();
    EditStep(
        [&] {
            FDatabase->InternalBeginTrans();
            if (FOrvadaEdit) {
                // The edit object writes the new row's main entry already.
                StepSavepoint step(Q().GetConnection());
                FOrvadaEdit->SetSourceQuery(FQuery.get());
                FOrvadaEdit->Append();
                step.Release();
            } else {
                Q().Append(); // writes nothing yet
            }
        },
        [] {});
    FLastEditError.clear();
    FBeforeFirst = false;
    FInsertFromRecNo = FRecNo;
    ++FInsertZaehler;
    FRecNo = OpenedRows() + FInsertZaehler;
}

void TGRecordSetDAC::CancelUpdate() {
    if (FOrvadaEdit)
        FOrvadaEdit->Cancel();
    else if (FQuery)
        FQuery->Cancel();
    FDatabase->InternalRollback();
    FLastEditError.clear();
    if (FInsertFromRecNo >= 0) {
        --FInsertZaehler;
        FRecNo = FInsertFromRecNo;
        FInsertFromRecNo = -1;
    }
}

void TGRecordSetDAC::Update() {
    const dac::DataSetState state = State();
    CheckWritable();
    if (!FLastEditError.empty()) RaiseError(FLastEditError);
    if (state != dac::DataSetState::Insert && state != dac::DataSetState::Edit) return;
    TDatabaseOwner& db = *FDatabase;
    EditStep(
        [&] {
            db.InternalBeginTrans();
            const TEditStep kind = state == dac::DataSetState::Insert ? TEditStep::Insert : TEditStep::Update;
            BeforeStep(kind);
            StepSavepoint step(Q().GetConnection());
            TGFieldQZ* geom = GeomField();
            if (state == dac::DataSetState::Insert) {
                if (FOrvadaEdit) {
                    FOrvadaEdit->Post();
                    if (FMaxRecNo == 0) {
                        // The first row of an empty result: read again, it is record 1.
                        Q().Close();
                        Q().Open();
                        FMaxRecNo = 1;
                        FInsertZaehler = 0;
                    }
                    RememberCurrentRow();
                    FOrvadaEdit->Browse(FOrvadaEdit->LastGeomID(), FOrvadaEdit->LastAttID());
                } else {
                    Q().Post();
                    if (geom) geom->AfterUpdate();
                    RefreshAfterPost();
                    RememberCurrentRow();
                    if (!FIsEditViewDB) LogModification(cModLogInsert);
                    if (geom) geom->ClearCache();
                }
            } else if (FOrvadaEdit) {
                FOrvadaEdit->Post();
                if (FRecNo <= FMaxRecNo)
                    RefreshAfterPost();
                else
                    FOrvadaEdit->Browse(FOrvadaEdit->LastGeomID(), FOrvadaEdit->LastAttID());
            } else {
                Q().Post();
                if (geom) geom->AfterUpdate();
                RefreshAfterPost();
                if (!FIsEditViewDB) LogModification(cModLogUpdate);
            }
            StepWritten(kind);
            step.Release();
            StepKept(kind);
            if (state == dac::DataSetState::Insert) FInsertFromRecNo = -1;
            FDidEdits = true;
            db.SetPropUncommited(true);
            db.InternalCommitTrans();
            SetLastModRecNo();
        },
        [&] {
            try {
                if (FOrvadaEdit)
                    FOrvadaEdit->Cancel();
                else if (FQuery)
                    FQuery->Cancel();
                db.InternalRollback();
            } catch (...) {
                // The step's own failure is what the caller must hear.
            }
        });
}

void TGRecordSetDAC::Delete() {
    CheckWritable();
    TDatabaseOwner& db = *FDatabase;
    EditStep(
        [&] {
            db.InternalBeginTrans();
            BeforeStep(TEditStep::Delete);
            StepSavepoint step(Q().GetConnection());
            if (FOrvadaEdit) {
                FOrvadaEdit->SetSourceQuery(FQuery.get());
                FOrvadaEdit->Delete();
            } else {
                // Logged while the row is still there to name.
                if (!FIsEditViewDB) LogModification(cModLogDelete);
                Q().Delete();
                RefreshAfterPost();
            }
            StepWritten(TEditStep::Delete);
            step.Release();
            StepKept(TEditStep::Delete);
            FDidEdits = true;
            db.SetPropUncommited(true);
            FLastEditError.clear();
            FLastModRecNo = -1;
            db.InternalCommitTrans();
        },
        [&] {
            try {
                db.InternalRollback();
            } catch (...) {
                // The step's own failure is what the caller must hear.
            }
        });
}

// ---- set-up by the back ends ----

void TGRecordSetDAC::InitOrvadaEdit(const std::string& SQLField, const std::string&) {
    if (FOrvadaEdit || SQLField != "*") {
        FBkmCache.reset();
    } else if (const std::string kennung = FDatabase->GetOrvada_Kennung(FSourceTable); !kennung.empty()) {
        // The identifier record's items are always split at "/", as the edit object splits
        // them; the command libraries' separator setting is no part of the record's format.
        const std::string kind = kennung.substr(0, kennung.find('/'));
        if (IsEditView(kind)) {
            FIsOrvadaView = true;
            const std::string& kennungT = FDatabase->OrvadaKennungT();
            const std::string schema = kennungT.substr(0, kennungT.find('.'));
            FOrvadaEdit = std::make_unique<TOrvadaEditGDO>(FDatabase.Get(), this, FSourceTable, FQuery.get(),
                                                           FKeyFieldName, kennung, schema);
        } else if (kind == "Orvada_View") {
            FIsOrvadaView = true;
        } else if (IsDatabaseKeptView(kind)) {
            FIsOrvadaView = true;
            FIsEditViewDB = true;
        }
    }
    // Every write of an edit view goes through its edit object.
    if (FOrvadaEdit && FQuery) FQuery->SetReadOnly(true);
}

void TGRecordSetDAC::FillModLogCache() {
    TDatabaseOwner& db = *FDatabase;
    db.SetModLogCache({});
    dac::Query& q = Q();
    try {
        q.First();
        const int32_t table = PositionOf(q, "ModifiedTableID");
        const int32_t key = PositionOf(q, "KeyValue1");
        if (table >= 0 && key >= 0) {
            std::vector<std::string> entries;
            for (; !q.Eof(); q.Next()) {
                const dac::Field& t = q.Fields(static_cast<std::size_t>(table));
                const dac::Field& k = q.Fields(static_cast<std::size_t>(key));
                entries.push_back(ModLogEntry(static_cast<int32_t>(t.AsLargeInt()), k.AsString()));
            }
            db.SetModLogCache(std::move(entries));
        }
    } catch (const std::exception&) {
        // A log that cannot be read leaves the cache empty: rows are then not re-read, which
        // is what the recordset did before the log existed.
    }
    q.First();
}

} // namespace qz
