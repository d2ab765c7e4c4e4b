#include "backends/access/GRecordSetADO.h"

#include "backends/access/GDatabaseADO.h"
#include "core/base/ExtendedPropertySetQZ.h"
#include "core/base/RecordSetOwner.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/recordsets/BookmarkCacheDAC.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

#include <cstring>
#include <optional>

namespace qz {

namespace {

constexpr std::size_t kSQLWhereLength = 4000;

// The condition of the statement's WHERE clause as the SQL gives it, found at the statement's
// top level; none without one. A statement that cannot be cut (an open quote) has none.
std::optional<std::string> WhereCondition(const std::string& SQL) {
    try {
        const dac::SelectClauses clauses = dac::FindSelectClauses(SQL);
        if (!clauses.where.Present()) return std::nullopt;
        return std::string(dac::TrimSql(clauses.where.Of(SQL)));
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// The select list may take the column: it has a "*" ("*", "t.*") or the column's name as a
// name of its own.
bool SelectsColumn(const std::string& SQL, const std::string& Column) {
    try {
        const dac::SelectClauses clauses = dac::FindSelectClauses(SQL);
        const dac::SqlTokens list(clauses.select.Of(SQL));
        for (std::size_t i = 0; i < list.Count(); ++i)
            if (list.IsOperator(i, "*")) return true;
        return !dac::FindSqlName(list, dac::QuoteIdentifier(Column), dac::SqlNameMatch::NameIgnoringCase)
                    .empty();
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

TGRecordSetADO::TGRecordSetADO(TGDatabaseADO* Database, const std::string& Name)
    : TGRecordSetQZ(Database, Name) {}

TGRecordSetADO::~TGRecordSetADO() {
    try {
        if (FRecordSet && FRecordSet->State() == ado::adStateOpen) {
            if (FRecordSet->EditMode() != ado::adEditNone) FRecordSet->CancelUpdate();
            FRecordSet->Close();
        }
    } catch (...) {
        // The rows held in memory go with the recordset either way.
    }
}

TGDatabaseADO& TGRecordSetADO::AdoDb() const {
    return static_cast<TGDatabaseADO&>(Db());
}

ado::Recordset& TGRecordSetADO::RS() const {
    if (!FRecordSet) RaiseError(cRecordSetGeschlossen);
    return *FRecordSet;
}

void TGRecordSetADO::CheckOpen(const char* Message) const {
    if (FClosed) RaiseError(Message);
}

void TGRecordSetADO::CheckWritable(const char* Message) const {
    CheckOpen(Message);
    if (Db().ReadOnly()) RaiseError(cDatenbankReadOnly);
}

void TGRecordSetADO::RememberLastModified() {
    const ole::Variant bookmark = RS().Bookmark();
    ole::Variant d;
    ole::OleCheck(VariantChangeType(&d, &bookmark, 0, VT_R8));
    FLastModified.assign(reinterpret_cast<const char*>(&d.dblVal), sizeof d.dblVal);
}

// ---- Opening.

void TGRecordSetADO::Open(const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                          const VARIANT& GeometryFieldName) {
    TGDatabaseADO& db = AdoDb();
    try {
        FRecordSet = ado::Recordset::Create();
        FRecordSet->SetCursorLocation(db.Connection()->CursorLocation());
        FRecordSet->SetCacheSize(500);
        // A read-only database gets a read-only cursor, so no path below can write.
        FRecordSet->Open(FSQL, db.Connection(), ado::adOpenStatic,
                         db.ReadOnly() ? ado::adLockReadOnly : ado::adLockOptimistic, ado::adCmdText);
    } catch (const std::exception& e) {
        FRecordSet.reset();
        const std::vector<ado::AdoErrorRecord>& errors = db.Connection()->Errors();
        if (errors.empty()) db.RaiseError(-1, std::string(e.what()) + "\r" + FSQL, ClassName(), false);
        db.RaiseError(errors.front().Number, errors.front().Description + "\r" + FSQL, errors.front().Source,
                      false);
    }
    const VARIANT& given = HoleVarDaten(GeometryFieldName);
    std::string geometryField;
    if (given.vt == VT_BSTR) geometryField = ole::Utf8FromBstr(given.bstrVal);
    if (geometryField.empty()) geometryField = db.GetPrimGeomFieldName(FSourceTable);
    db.FillGFields(this, FSourceTable, FRecordSet->Fields(), *FFields);
    if (!geometryField.empty() && SelectsColumn(FSQL, geometryField)) {
        FGeomField = FFields->IndexOfName(geometryField);
        if (FGeomField >= 0) {
            TGFieldQZ& geom = *FFields->At(static_cast<std::size_t>(FGeomField));
            if (const std::optional<std::string> where = WhereCondition(FSQL)) {
                geom.SetSQLWhere(CutText(*where, kSQLWhereLength));
                geom.SetCanCache(false);
            } else {
                geom.SetCanCache(true);
            }
        }
    }
}

void TGRecordSetADO::Reopen() {
    RS().Requery();
    MoveFirst();
}

// ---- Cursor.

bool TGRecordSetADO::Get_BOF() {
    CheckOpen(cRecordSetGeschlossen);
    return RS().Bof();
}

bool TGRecordSetADO::Get_EOF() {
    CheckOpen(cRecordSetGeschlossen);
    return RS().Eof();
}

int32_t TGRecordSetADO::Get_EditMode() {
    CheckOpen(cRecordSetGeschlossen);
    return RS().EditMode();
}

int32_t TGRecordSetADO::Get_RecordCount() {
    CheckOpen(cRecordSetGeschlossen);
    return RS().RecordCount();
}

void TGRecordSetADO::MoveFirst() {
    CheckOpen(cRecordSetGeschlossen);
    if (RS().Eof() && RS().Bof()) return;
    RS().MoveFirst();
}

void TGRecordSetADO::MoveLast() {
    CheckOpen(cRecordSetGeschlossen);
    if (RS().Eof() && RS().Bof()) return;
    RS().MoveLast();
}

void TGRecordSetADO::MoveNext() {
    CheckOpen(cRecordSetGeschlossen);
    if (!RS().Eof()) RS().MoveNext();
}

void TGRecordSetADO::MovePrevious() {
    CheckOpen(cRecordSetGeschlossen);
    if (!RS().Bof()) RS().MovePrevious();
}

ole::Variant TGRecordSetADO::Get_Bookmark() {
    const ole::Variant bookmark = RS().Bookmark();
    ole::Variant d;
    ole::OleCheck(VariantChangeType(&d, &bookmark, 0, VT_R8));
    return BookmarkVariant(TBookmarkCacheADO::Get_GeoMediaBookmark(d.dblVal));
}

void TGRecordSetADO::Set_Bookmark(const VARIANT& Bookmark) {
    const std::optional<std::string> bytes = BookmarkBytes(Bookmark);
    if (!bytes) return;
    RS().SetBookmark(ole::Variant::FromR8(TBookmarkCacheADO::Set_GeoMediaBookmark(*bytes)));
}

ole::Variant TGRecordSetADO::Get_LastModified() {
    if (FLastModified.size() != sizeof(double)) return ole::Variant();
    double bookmark = 0;
    std::memcpy(&bookmark, FLastModified.data(), sizeof bookmark);
    return BookmarkVariant(TBookmarkCacheADO::Get_GeoMediaBookmark(bookmark));
}

void TGRecordSetADO::Close() {
    CheckOpen(cRecordSetGeschlossen);
    if (FRecordSet && FRecordSet->State() == ado::adStateOpen) {
        if (FRecordSet->EditMode() != ado::adEditNone) FRecordSet->CancelUpdate();
        FRecordSet->Close();
    }
    FClosed = true;
}

// ---- Editing.

void TGRecordSetADO::AddNew() {
    CheckOpen(cRecordSetGeschlossen);
    // A read-only database reads through a read-only cursor, whose AddNew fails: it is refused
    // here with the message Delete and Update give, not the cursor's.
    if (Db().ReadOnly()) RaiseError(cDatenbankReadOnly);
    RS().AddNew();
    for (std::size_t i = 0; i < FFields->Count(); ++i) {
        TGFieldQZ& field = *FFields->At(i);
        LONG attributes = 0;
        field.get_Attributes(&attributes);
        if ((attributes & 0x10) == 0) continue;
        BSTR table = nullptr, column = nullptr;
        field.get_SourceTable(&table);
        field.get_SourceField(&column);
        const std::string tableName = ole::Utf8FromBstr(table), columnName = ole::Utf8FromBstr(column);
        SysFreeString(table);
        SysFreeString(column);
        int32_t next = 0;
        if (Db().NextAutoIncr(tableName, columnName, next)) field.SetValue(ole::Variant::FromI4(next));
    }
    if (FGeomField >= 0) FFields->At(static_cast<std::size_t>(FGeomField))->BeforeEdit();
    RememberLastModified();
}

void TGRecordSetADO::CancelUpdate() {
    CheckOpen(cRecordSetGeschlossen);
    RS().CancelUpdate();
}

void TGRecordSetADO::Update() {
    CheckWritable(cRecordSetClosed);
    ado::Recordset& rs = RS();
    const ado::EditModeEnum mode = rs.EditMode();
    // Nothing pending: nothing is written, and no log entry says the row changed. The log is
    // what other sessions read to learn which rows to read again; an entry for a row no one
    // changed is a false record in the warehouse.
    if (mode == ado::adEditNone) return;
    ado::Connection& con = *AdoDb().Connection();
    TGFieldQZ* geom = FGeomField >= 0 ? FFields->At(static_cast<std::size_t>(FGeomField)).get() : nullptr;
    // The row and its log entry go into one transaction level of their own, nested in the
    // client's when it has one: a failing log entry takes the row back with it.
    bool written = false;
    std::string message;
    con.BeginTrans();
    try {
        if (mode == ado::adEditAdd) {
            rs.Update();
            written = true;
            if (geom) geom->AfterUpdate();
            LogModification(cModLogInsert);
        } else {
            if (geom) geom->AfterUpdate();
            rs.Update();
            written = true;
            LogModification(cModLogUpdate);
        }
        con.CommitTrans();
        RememberLastModified();
        return;
    } catch (const std::exception& e) {
        message = e.what();
    }
    try {
        con.RollbackTrans();
    } catch (...) {
        // The failure being reported is the one the caller must hear.
    }
    try {
        if (written)
            // The rows in memory still show the change the file no longer has.
            rs.Requery();
        else
            rs.CancelUpdate();
    } catch (...) {
    }
    RaiseError(message);
}

void TGRecordSetADO::Delete() {
    CheckWritable(cRecordSetGeschlossen);
    ado::Recordset& rs = RS();
    ado::Connection& con = *AdoDb().Connection();
    std::string message;
    con.BeginTrans();
    try {
        // Logged while the row is still there to name.
        LogModification(cModLogDelete);
        rs.Delete();
        con.CommitTrans();
        return;
    } catch (const std::exception& e) {
        message = e.what();
    }
    try {
        con.RollbackTrans();
    } catch (...) {
    }
    RaiseError(message);
}

} // namespace qz
