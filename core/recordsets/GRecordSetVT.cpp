#include "core/recordsets/GRecordSetVT.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldsQZ.h"
#include "core/recordsets/GFieldVT.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qz {

namespace {

// The condition of the statement's WHERE clause; empty without one. Only the keyword at the
// statement's top level counts, never the word inside a literal, a quoted name or a sub-query.
std::string FilterOf(const std::string& sql) {
    const dac::SqlTokens tokens(sql);
    std::size_t end = 0;
    if (dac::FindSqlKeyword(tokens, {"WHERE"}, true, 0, &end) == std::string::npos) return {};
    return std::string(rtl::TrimLeft(std::string_view(sql).substr(end)));
}

} // namespace

// The table's position is kept as far as its bookmark carries it.
int64_t NextAutoIncrement(dac::MemoryTable& table, std::size_t column) {
    const std::string at = table.GetBookmark();
    int64_t highest = 0;
    dac::Field& field = table.Fields(column);
    for (table.First(); !table.Eof(); table.Next())
        if (!field.IsNull()) highest = std::max(highest, field.AsLargeInt());
    if (!at.empty()) table.GotoBookmark(at);
    return highest + 1;
}

TGRecordSetVT::TGRecordSetVT(TDatabaseOwner* Database, dac::MemoryTable& Table, const std::string& Name)
    : TGRecordSetQZ(Database, Name), FVBaseTable(&Table), FVTable(&Table) {}

TGRecordSetVT::~TGRecordSetVT() {
    // A change of a filtered recordset left pending would be posted by whoever moves the
    // database's table next.
    if (FDatabase.Alive() && EditingBase()) FVBaseTable->Cancel();
}

HRESULT TGRecordSetVT::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

template <class F> decltype(auto) TGRecordSetVT::Reporting(F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
}

dac::MemoryTable& TGRecordSetVT::BaseTable() const {
    FDatabase.Get(); // the table goes with its database
    return *FVBaseTable;
}

dac::MemoryTable& TGRecordSetVT::CurrentTable() {
    return FVTable == FVBaseTable ? BaseTable() : *FVTable;
}

dac::MemoryTable& TGRecordSetVT::Shown() {
    return FCopy ? *FCopy : BaseTable();
}

void TGRecordSetVT::SettleBase() {
    if (!EditingBase()) return;
    dac::MemoryTable& base = BaseTable();
    if (base.Modified()) {
        base.Post();
        FollowBase(base.GetBookmark());
    } else {
        base.Cancel();
        FVTable = FCopy.get();
    }
}

void TGRecordSetVT::FollowBase(const std::string& Bookmark) {
    dac::MemoryTable& copy = *FCopy;
    const int64_t place = copy.RecNo();
    copy.CopyFrom(BaseTable()); // keeps the copy's filter, and every row its bookmark
    FVTable = FCopy.get();
    if (!Bookmark.empty() && copy.BookmarkValid(Bookmark)) {
        copy.GotoBookmark(Bookmark);
        return;
    }
    // The row left the filter: the cursor stays where it stood, as in a filtered dataset.
    copy.First();
    for (int64_t i = 1; i < place && copy.RecNo() < copy.RecordCount(); ++i) copy.Next();
}

// ---- Navigation and state.

bool TGRecordSetVT::Get_BOF() {
    return Reporting([&] { return FBeforeFirst || Shown().IsEmpty(); });
}

bool TGRecordSetVT::Get_EOF() {
    return Reporting([&] { return FAfterLast || Shown().IsEmpty(); });
}

int32_t TGRecordSetVT::Get_RecordCount() {
    return Reporting([&] { return static_cast<int32_t>(Shown().RecordCount()); });
}

int32_t TGRecordSetVT::Get_EditMode() {
    return Reporting([&] {
        switch (CurrentTable().State()) {
        case dac::DataSetState::Edit: return gdo::gdbEditInProgress;
        case dac::DataSetState::Insert: return gdo::gdbEditAdd;
        default: return gdo::gdbEditNone;
        }
    });
}

void TGRecordSetVT::MoveFirst() {
    Reporting([&] {
        SettleBase();
        FBeforeFirst = FAfterLast = false;
        Shown().First();
    });
}

void TGRecordSetVT::MoveLast() {
    Reporting([&] {
        SettleBase();
        FBeforeFirst = FAfterLast = false;
        Shown().Last();
    });
}

void TGRecordSetVT::MoveNext() {
    Reporting([&] {
        SettleBase();
        dac::MemoryTable& shown = Shown();
        // From before the first row the next row is the first, where the table still stands.
        if (std::exchange(FBeforeFirst, false)) return;
        if (shown.IsEmpty() || shown.RecNo() >= shown.RecordCount())
            FAfterLast = true;
        else
            shown.Next();
    });
}

void TGRecordSetVT::MovePrevious() {
    Reporting([&] {
        SettleBase();
        dac::MemoryTable& shown = Shown();
        // From behind the last row the previous row is the last, where the table still stands.
        if (std::exchange(FAfterLast, false)) return;
        // On the first row there is nowhere to go: the recordset is before its first row
        // now, so a loop stepping back until BOF ends.
        if (shown.IsEmpty() || shown.RecNo() <= 1)
            FBeforeFirst = true;
        else
            shown.Prior();
    });
}

int64_t TGRecordSetVT::RowsAhead() {
    const dac::DataSet& rows = Shown();
    if (FAfterLast || rows.IsEmpty()) return 0;
    return FBeforeFirst ? rows.RecordCount() : rows.RecordCount() - rows.RecNo() + 1;
}

ole::Variant TGRecordSetVT::Get_Bookmark() {
    return Reporting([&] {
        const std::string bookmark = Shown().GetBookmark();
        return bookmark.empty() ? ole::Variant() : BookmarkVariant(bookmark);
    });
}

void TGRecordSetVT::Set_Bookmark(const VARIANT& Bookmark) {
    Reporting([&] {
        const std::optional<std::string> bytes = BookmarkBytes(Bookmark);
        if (!bytes) return;
        if (bytes->size() != kBookmarkSize) RaiseError(cFehlerBookmark);
        SettleBase();
        dac::MemoryTable& shown = Shown();
        // A bookmark names one row: one deleted, filtered out or of another table is none.
        if (!shown.BookmarkValid(*bytes)) RaiseError(cFehlerBookmark);
        shown.GotoBookmark(*bytes);
        FBeforeFirst = FAfterLast = false;
    });
}

ole::Variant TGRecordSetVT::Get_LastModified() {
    return Reporting([&] { return FLastModified.empty() ? ole::Variant() : BookmarkVariant(FLastModified); });
}

void TGRecordSetVT::Reopen() {
    Reporting([&] { CurrentTable().Open(); });
}

void TGRecordSetVT::Close() {}

// ---- Editing.

void TGRecordSetVT::Edit() {
    Reporting([&] {
        if (FCopy && !EditingBase()) {
            dac::MemoryTable& base = BaseTable();
            // The copy's rows carry the bookmarks of the table's rows.
            if (FCopy->IsEmpty())
                base.Append(); // as a dataset's Edit without a current row
            else
                base.GotoBookmark(FCopy->GetBookmark());
            FVTable = &base;
        }
        dac::MemoryTable& table = CurrentTable();
        table.Edit();
        if (table.State() == dac::DataSetState::Edit) FLastModified = table.GetBookmark();
        FBeforeFirst = FAfterLast = false;
    });
}

void TGRecordSetVT::AddNew() {
    Reporting([&] {
        dac::MemoryTable& base = BaseTable();
        if (FCopy && !EditingBase()) FVTable = &base;
        std::vector<std::pair<std::size_t, int64_t>> numbers;
        for (std::size_t c = 0; c < base.FieldCount(); ++c)
            if (base.Fields(c).DataType() == dac::FieldKind::AutoInc)
                numbers.emplace_back(c, NextAutoIncrement(base, c));
        base.Append();
        for (const auto& [column, number] : numbers) base.Fields(column).SetAsLargeInt(number);
        FBeforeFirst = FAfterLast = false;
    });
}

void TGRecordSetVT::Delete() {
    Reporting([&] {
        if (FDatabase->ReadOnly()) RaiseError(cDatenbankReadOnly);
        FBeforeFirst = FAfterLast = false;
        if (!FCopy) {
            BaseTable().Delete();
            return;
        }
        if (EditingBase()) {
            // As a dataset's Delete: a pending insert is dropped, a pending edit is dropped
            // before its row goes.
            dac::MemoryTable& base = BaseTable();
            const bool inserting = base.State() == dac::DataSetState::Insert;
            base.Cancel();
            FVTable = FCopy.get();
            if (inserting) return;
        }
        dac::MemoryTable& copy = *FCopy;
        if (copy.IsEmpty()) copy.Delete(); // fails as the dataset does for an empty one
        dac::MemoryTable& base = BaseTable();
        base.GotoBookmark(copy.GetBookmark());
        base.Delete();
        copy.Delete();
    });
}

void TGRecordSetVT::Update() {
    Reporting([&] {
        if (FDatabase->ReadOnly()) RaiseError(cDatenbankReadOnly);
        dac::MemoryTable& table = CurrentTable();
        const dac::DataSetState state = table.State();
        if (state == dac::DataSetState::Insert || state == dac::DataSetState::Edit) {
            try {
                table.Post();
            } catch (const std::exception& e) {
                table.Cancel();
                if (EditingBase()) FVTable = FCopy.get();
                RaiseError(e.what());
            }
            if (state == dac::DataSetState::Edit && FGeomField >= 0)
                FFields->At(static_cast<std::size_t>(FGeomField))->AfterUpdate();
        }
        FLastModified = table.GetBookmark();
        if (EditingBase()) FollowBase(FLastModified);
        FBeforeFirst = FAfterLast = false;
    });
}

void TGRecordSetVT::CancelUpdate() {
    Reporting([&] {
        CurrentTable().Cancel();
        if (EditingBase()) FVTable = FCopy.get(); // the copy never saw the change
    });
}

// ---- Opening.

void TGRecordSetVT::Open(const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                         const VARIANT& GeometryFieldName) {
    Reporting([&] {
        TDatabaseOwner& db = *FDatabase;
        const VARIANT& geometry = HoleVarDaten(GeometryFieldName);
        const std::string geometryField = geometry.vt == VT_BSTR ? ole::Utf8FromBstr(geometry.bstrVal) : "";
        dac::MemoryTable& base = BaseTable();
        if (std::string filter = FilterOf(FSQL); !filter.empty()) {
            auto copy = std::make_unique<dac::MemoryTable>();
            copy->CopyFrom(base);
            copy->SetFilter(filter);
            copy->SetFiltered(true);
            copy->Open();
            FCopy = std::move(copy);
            FVTable = FCopy.get();
            FFilter = std::move(filter);
        }
        dac::MemoryTable& table = *FVTable;
        table.First();
        for (std::size_t i = 0; i < table.FieldCount(); ++i) {
            const dac::Field& column = table.Fields(i);
            if (!geometryField.empty() && column.FieldName() == geometryField) continue;
            const TFieldBasicAtt att =
                FieldBasicAtt(column.FieldName(), db.Name(), FSourceTable, GetGDOFieldTypeMS(column));
            FFields->Append(ole::MakeComObject<TGFieldVT>(&db, static_cast<int32_t>(i), att, nullptr, this));
        }
    });
}

} // namespace qz
