#include "core/recordsets/GRecordSetQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "core/base/ExtendedPropertySetQZ.h"
#include "core/base/GdoArguments.h"
#include "core/base/SQLNames.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/MetadataRecords.h"
#include "core/recordsets/NotificationQZ.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/DataSet.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/AnsiStrings.h"

#include <algorithm>
#include <new>
#include <vector>

namespace qz {

namespace {

template <class T> void PutValue(T* out, T value) {
    if (!out) throw Exception("Ungültiger Zeiger!");
    *out = value;
}

VARIANT_BOOL Bool(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

struct ArrayNotCreated {
    std::size_t rows;
};

// GetRows makes room for as many rows as it is asked for at once while their cells take at
// most this many bytes: the cells of a large array get pages only where they are written, so
// room left unfilled costs address space, not memory. Beyond it, the recordset is asked how
// many rows are left.
constexpr std::size_t kRoomAtOnceBytes = 256 * 1024 * 1024;

// A two-dimensional array of Variants, fields by rows, that grows by rows while it is
// filled; destroyed unless handed over.
class RowArray {
public:
    explicit RowArray(std::size_t fields) : FFieldCount(fields) {}
    ~RowArray() { SafeArrayDestroy(FArray); }
    RowArray(const RowArray&) = delete;
    RowArray& operator=(const RowArray&) = delete;

    // The cells of row r, which is made room for first.
    VARIANT* Row(std::size_t r, std::size_t wanted) {
        if (r >= FCapacity) Reserve(std::min(wanted, std::max<std::size_t>(2 * FCapacity, 1024)));
        return static_cast<VARIANT*>(FArray->pvData) + r * FFieldCount;
    }
    ole::Variant Finish(std::size_t rows) {
        Reserve(rows);
        const SAFEARRAYBOUND exact{static_cast<ULONG>(rows), 0};
        if (rows != FCapacity && FAILED(SafeArrayRedim(FArray, &exact))) Fail(rows);
        ole::Variant result;
        result.vt = VT_ARRAY | VT_VARIANT;
        result.parray = std::exchange(FArray, nullptr);
        return result;
    }

    // Room for this many rows at once (made zeroed, so the memory is touched only when filled).
    void Reserve(std::size_t rows) {
        if (FArray && rows <= FCapacity) return;
        if (rows > 0x7FFFFFFF || (FFieldCount && rows > SIZE_MAX / sizeof(VARIANT) / FFieldCount)) Fail(rows);
        const SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(FFieldCount), 0},
                                          {static_cast<ULONG>(rows), 0}};
        if (!FArray) {
            FArray = SafeArrayCreate(VT_VARIANT, 2, bounds);
            if (!FArray) Fail(rows);
        } else if (FAILED(SafeArrayRedim(FArray, &bounds[1]))) {
            Fail(rows);
        }
        FCapacity = rows;
    }

private:
    [[noreturn]] static void Fail(std::size_t rows) { throw ArrayNotCreated{rows}; }

    std::size_t FFieldCount;
    std::size_t FCapacity = 0;
    SAFEARRAY* FArray = nullptr;
};

} // namespace

std::string ReplaceTableName(std::string_view SQL, std::string_view Table, std::string_view Qualified) {
    if (Table.empty()) return std::string(SQL);
    const dac::SqlTokens tokens(SQL);
    std::vector<std::pair<std::size_t, std::size_t>> whole;
    for (const auto& range : dac::FindSqlName(tokens, Table, dac::SqlNameMatch::Text)) {
        // Not the end of a further qualified name ("x.T"); a column qualified by it may follow.
        const std::size_t first = tokens.IndexAt(range.first);
        if (first == 0 || !tokens.IsOperator(first - 1, ".")) whole.push_back(range);
    }
    return dac::ReplaceSqlRanges(SQL, whole, Qualified);
}

TRecordSetSQL SplitRecordSetSQL(std::string_view SQL) {
    const dac::SelectClauses c = dac::FindSelectClauses(SQL);
    if (!c.select.Present() || !c.from.Present()) throw Exception("Ungültige Abfrage: " + std::string(SQL));
    TRecordSetSQL r;
    r.Head = SQL.substr(0, c.select.keyword);
    r.FieldSQL = dac::TrimSql(c.select.Of(SQL));
    const std::size_t tableEnd = c.where.Present() ? c.where.keyword : c.from.end;
    r.TableSQL = SQL.substr(c.from.begin, tableEnd - c.from.begin);
    r.Where = dac::TrimSql(c.where.Of(SQL));
    r.Tail = dac::TrimSql(SQL.substr(c.AfterWhere(), c.end - c.AfterWhere()));
    return r;
}

std::string TRecordSetSQL::Statement(const std::string& Fields, const std::string& Table,
                                     const std::string& Condition) const {
    return WithTail(Head + "SELECT " + Fields + " FROM " + Table +
                    (Condition.empty() ? "" : " WHERE " + Condition));
}

std::string TRecordSetSQL::WithTail(std::string Text) const {
    if (Tail.empty()) return Text;
    if (!Text.empty() && Text.back() != ' ' && Text.back() != '\n' && Text.back() != '\t') Text += ' ';
    return Text + Tail;
}

std::string WithoutDateKeyword(std::string_view SQL) {
    const dac::SqlTokens tokens(SQL);
    std::vector<std::pair<std::size_t, std::size_t>> keywords;
    for (std::size_t i = 0; i + 2 < tokens.Count(); ++i)
        if (tokens[i].kind == dac::SqlTokenKind::Word && tokens.Text(i) == "DATE" &&
            tokens[i + 1].kind == dac::SqlTokenKind::Blank && tokens[i + 2].kind == dac::SqlTokenKind::String)
            keywords.emplace_back(tokens[i].begin, tokens[i].end);
    return dac::ReplaceSqlRanges(SQL, keywords, "");
}

// ---- Construction and destruction.

TGRecordSetQZ::TGRecordSetQZ(TDatabaseOwner* Database, const std::string& Name)
    : FDatabase(Database), FLastRefresh(rtl::Now()) {
    FFields = ole::MakeComObject<TGFieldsQZ>(Database, TGFieldsOwner::RecordSet);
    FEPS = ole::MakeComObject<TEPSGRecordSetQZ>(this);
    FNotification = ole::MakeComObject<TNotificationQZ>(this);
    FName = CutText(Name, kNameLength);
    TDatabaseOwner& db = *FDatabase;
    FUpdateable = !db.ReadOnly();
    FSQL = db.FormatSQL(Name, true);
    // The table as the statement writes it, and as the store names it: a name written whole
    // in quotes is the name inside them, unless that holds a dot, which a back end with
    // schemas would read as one.
    const std::string written = HoleTabelleAusSQL(FSQL);
    const std::string inside = dac::UnquoteName(written);
    FSourceTable = inside.find('.') == std::string::npos ? inside : written;
    FIsModLogSelect = db.CheckModLogSelect(FSourceTable);
    // The definition is prepared now, as later field lookups expect; a source the store has
    // no definition for (a view, a join) is no error. The collection is searched directly:
    // its Item would report the miss through the error routine and roll back.
    try {
        if (ole::ComPtr<TGTableDefQZ> tableDef = db.TableDefs().Find(FSourceTable)) tableDef->Fields();
    } catch (const std::exception&) {
    }
    // A derived table ("FROM (SELECT ...) x") is no name to qualify: its own text names its tables.
    if (!written.empty() && written.front() != '(') {
        const std::string qualified = db.CheckTableName(written);
        if (qualified != written) FSQL = ReplaceTableName(FSQL, written, qualified);
    }
}

TGRecordSetQZ::~TGRecordSetQZ() {
    // Companions a client still holds fail from here on.
    EndLifetime();
    FFields.Reset();
    FEPS.Reset();
    FNotification.Reset();
}

HRESULT TGRecordSetQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

// ---- COM members.

HRESULT TGRecordSetQZ::get_BOF(VARIANT_BOOL* value) {
    return Boundary([&] { PutValue(value, Bool(Get_BOF())); });
}
HRESULT TGRecordSetQZ::get_Bookmark(VARIANT* value) {
    return Boundary([&] {
        if (!value) throw Exception("Ungültiger Zeiger!");
        ole::Variant bookmark = Get_Bookmark();
        *value = bookmark.Detach();
    });
}
HRESULT TGRecordSetQZ::put_Bookmark(VARIANT value) {
    return Boundary([&] { Set_Bookmark(value); });
}
HRESULT TGRecordSetQZ::get_Bookmarkable(VARIANT_BOOL* value) {
    return Boundary([&] { PutValue(value, Bool(Get_Bookmarkable())); });
}
HRESULT TGRecordSetQZ::get_EditMode(LONG* value) {
    return Boundary([&] { PutValue<LONG>(value, Get_EditMode()); });
}
HRESULT TGRecordSetQZ::get_EOF(VARIANT_BOOL* value) {
    return Boundary([&] { PutValue(value, Bool(Get_EOF())); });
}
HRESULT TGRecordSetQZ::get_GFields(gdo::GFields** fields) {
    return Boundary([&] {
        if (!fields) throw Exception("Ungültiger Zeiger!");
        *fields = Get_GFields().Detach();
    });
}
HRESULT TGRecordSetQZ::get_LastModified(VARIANT* value) {
    return Boundary([&] {
        if (!value) throw Exception("Ungültiger Zeiger!");
        ole::Variant bookmark = Get_LastModified();
        *value = bookmark.Detach();
    });
}
HRESULT TGRecordSetQZ::get_Name(BSTR* value) {
    return Boundary([&] {
        if (!value) throw Exception("Ungültiger Zeiger!");
        *value = ole::BstrFromUtf8(Get_Name());
    });
}
HRESULT TGRecordSetQZ::get_RecordCount(LONG* value) {
    return Boundary([&] { PutValue<LONG>(value, Get_RecordCount()); });
}
HRESULT TGRecordSetQZ::get_Type(LONG* value) {
    return Boundary([&] { PutValue<LONG>(value, Get_type_()); });
}
HRESULT TGRecordSetQZ::get_Updatable(VARIANT_BOOL* value) {
    return Boundary([&] { PutValue(value, Bool(Get_Updatable())); });
}
HRESULT TGRecordSetQZ::raw_AddNew() {
    return Boundary([&] { AddNew(); });
}
HRESULT TGRecordSetQZ::raw_CancelUpdate() {
    return Boundary([&] { CancelUpdate(); });
}
HRESULT TGRecordSetQZ::raw_Close() {
    return Boundary([&] { Close(); });
}
HRESULT TGRecordSetQZ::raw_Delete() {
    return Boundary([&] { Delete(); });
}
HRESULT TGRecordSetQZ::raw_Edit() {
    return Boundary([&] { Edit(); });
}

HRESULT TGRecordSetQZ::raw_GetExtension(BSTR name, IDispatch** value) {
    return ole::ComBoundary(
        kProgID,
        [&]() -> HRESULT {
            if (!value) return E_POINTER;
            *value = nullptr;
            const std::string extension = ole::Utf8FromBstr(name);
            if (extension == "ExtendedPropertySet") {
                *value = ole::ComPtr<IDispatch>(FEPS).Detach();
            } else if (extension == "Errors") {
                *value = FDatabase->GErrors().Detach();
            } else {
                return E_NOTIMPL;
            }
            return S_OK;
        },
        E_FAIL);
}

HRESULT TGRecordSetQZ::raw_GetRows(VARIANT rows, VARIANT* result) {
    return Boundary([&] {
        if (!result) throw Exception("Ungültiger Zeiger!");
        VariantInit(result);
        ole::Variant array = GetRows(rows);
        *result = array.Detach();
    });
}
HRESULT TGRecordSetQZ::raw_Move(LONG rows, VARIANT* start) {
    return Boundary([&] {
        const ole::Variant none = ole::Variant::Missing();
        Move(rows, start ? *start : static_cast<const VARIANT&>(none));
    });
}
HRESULT TGRecordSetQZ::raw_MoveFirst() {
    return Boundary([&] { MoveFirst(); });
}
HRESULT TGRecordSetQZ::raw_MoveLast() {
    return Boundary([&] { MoveLast(); });
}
HRESULT TGRecordSetQZ::raw_MoveNext() {
    return Boundary([&] { MoveNext(); });
}
HRESULT TGRecordSetQZ::raw_MovePrevious() {
    return Boundary([&] { MovePrevious(); });
}
HRESULT TGRecordSetQZ::raw_Update() {
    return Boundary([&] { Update(); });
}
HRESULT TGRecordSetQZ::raw_Open(VARIANT Type_, VARIANT Options, VARIANT SpatialOp,
                                VARIANT SpatialGeometryFilter, VARIANT GeometryFieldName) {
    return Boundary([&] { Open(Type_, Options, SpatialOp, SpatialGeometryFilter, GeometryFieldName); });
}
HRESULT TGRecordSetQZ::raw_Open_NSQ(BSTR TableName, VARIANT Filter, VARIANT GeometryFieldName,
                                    VARIANT SpatialQueryOperator, VARIANT Distance, BSTR CriteriaTableName,
                                    VARIANT CriteriaFilter, VARIANT CriteriaGeometryFieldName,
                                    VARIANT SpatialFilterOperator, VARIANT SpatialFilterGeometry,
                                    VARIANT Type_, VARIANT Options) {
    return Boundary([&] {
        Open_NSQ(ole::Utf8FromBstr(TableName), Filter, GeometryFieldName, SpatialQueryOperator, Distance,
                 ole::Utf8FromBstr(CriteriaTableName), CriteriaFilter, CriteriaGeometryFieldName,
                 SpatialFilterOperator, SpatialFilterGeometry, Type_, Options);
    });
}

// ---- Virtual operations.

void TGRecordSetQZ::LogModification(int32_t Type) {
    CheckNotClosed();
    TDatabaseOwner& db = *FDatabase;
    if (db.DisableModificationLogging()) return;
    if (FKeyField < 0 && !FSourceTable.empty()) {
        // The caches keep key names upper-cased, so the name is compared as they compare it.
        const std::string key = rtl::AnsiUpperCase(db.GetPrimKeyFieldName(FSourceTable));
        for (std::size_t i = 0; i < FFields->Count(); ++i)
            if (rtl::AnsiUpperCase(FFields->At(i)->Name()) == key) {
                FKeyField = static_cast<int32_t>(i);
                break;
            }
    }
    if (FModTableID < 0) FModTableID = db.GetModifiedTableID(FSourceTable);
    if (FModTableID < 0) return; // the table is not logged
    if (FKeyField < 0) RaiseError(cPrimaerschluesselNichtImRecordSet + FSourceTable);
    const ole::Variant key = FFields->At(static_cast<std::size_t>(FKeyField))->GetValue();
    if (VarIstLeer(HoleVarDaten(key))) RaiseError(cPrimaerschluesselOhneWert + FSourceTable);
    db.InsertModificationLog(Type, FModTableID, VarAlsText(key));
}

bool TGRecordSetQZ::Get_BOF() {
    Abstract();
}
ole::Variant TGRecordSetQZ::Get_Bookmark() {
    Abstract();
}
bool TGRecordSetQZ::Get_Bookmarkable() {
    CheckNotClosed();
    return FBookmarkable;
}
int32_t TGRecordSetQZ::Get_EditMode() {
    Abstract();
}
bool TGRecordSetQZ::Get_EOF() {
    Abstract();
}
ole::ComPtr<gdo::GFields> TGRecordSetQZ::Get_GFields() {
    CheckNotClosed();
    return ole::ComPtr<gdo::GFields>(FFields.get());
}
ole::Variant TGRecordSetQZ::Get_LastModified() {
    Abstract();
}
std::string TGRecordSetQZ::Get_Name() {
    CheckNotClosed();
    return FName;
}
int32_t TGRecordSetQZ::Get_RecordCount() {
    Abstract();
}
int32_t TGRecordSetQZ::Get_type_() {
    CheckNotClosed();
    return 2;
}
bool TGRecordSetQZ::Get_Updatable() {
    CheckNotClosed();
    return FUpdateable;
}

ole::Variant TGRecordSetQZ::GetRows(const VARIANT& Rows) {
    CheckNotClosed();
    const int32_t asked = VarAlsInteger(HoleVarDaten(Rows));
    // No rows to give (at the end, or none asked for) is an error, not an empty array: a
    // client reading in blocks learns from it that it read past the end, as it does from its
    // other recordsets, and an array without rows is nothing a client can index.
    if (asked <= 0 || Get_EOF()) RaiseError(cFehlerErzeugenSafeArray + std::string("0"));
    const std::size_t wanted = static_cast<std::size_t>(asked);
    const std::size_t fieldCount = FFields->Count();
    std::vector<TGFieldQZ*> fields(fieldCount);
    std::vector<TCellReader> readers(fieldCount);
    for (std::size_t f = 0; f < fieldCount; ++f) {
        fields[f] = FFields->At(f).get();
        readers[f] = fields[f]->CellReader();
    }
    // One pass: each row is read where the cursor stands and the cursor then steps on, so
    // the rows need not be counted first and the cursor never has to come back (which would
    // need a bookmark, and not every recordset has them).
    try {
        RowArray array(fieldCount);
        if (fieldCount == 0 || wanted <= kRoomAtOnceBytes / sizeof(VARIANT) / fieldCount)
            array.Reserve(wanted);
        else if (const int64_t ahead = RowsAhead(); ahead > 0)
            array.Reserve(std::min(wanted, static_cast<std::size_t>(ahead)));
        std::size_t n = 0;
        for (; n < wanted && !Get_EOF(); ++n) {
            VARIANT* cells = array.Row(n, wanted);
            // Each value is made where the array keeps it (a Variant is a VARIANT and no more):
            // no copy on the way, and the array owns it from here. A cell its column holds as
            // the field answers it is written by the column; any other the field reads.
            for (std::size_t f = 0; f < fieldCount; ++f) {
                const TCellReader& reader = readers[f];
                if (!reader.Rows || !reader.Rows->CurrentPlain(reader.Column, reader.Plain, cells[f]))
                    new (&cells[f]) ole::Variant(fields[f]->GetValue());
            }
            MoveNext();
        }
        return array.Finish(n);
    } catch (const ArrayNotCreated& failure) {
        // Storing a cell cannot fail apart from reading it, as each value is made in its
        // cell: a value that cannot be read fails with its field's own error, and room that
        // cannot be made is the array not made for the rows it was to hold.
        RaiseError(cFehlerErzeugenSafeArray + std::to_string(failure.rows));
    }
}

void TGRecordSetQZ::AddNew() {
    Abstract();
}
void TGRecordSetQZ::CancelUpdate() {
    Abstract();
}
void TGRecordSetQZ::Close() {
    Abstract();
}
void TGRecordSetQZ::Delete() {
    Abstract();
}

void TGRecordSetQZ::Edit() {
    if (FGeomField >= 0) FFields->At(static_cast<std::size_t>(FGeomField))->BeforeEdit();
}

void TGRecordSetQZ::Move(int32_t Rows, const VARIANT& Start) {
    CheckNotClosed();
    Set_Bookmark(Start);
    for (int32_t i = 0; i > Rows; --i) MovePrevious();
    for (int32_t i = 0; i < Rows; ++i) MoveNext();
}

void TGRecordSetQZ::MoveFirst() {
    Abstract();
}
void TGRecordSetQZ::MoveLast() {
    Abstract();
}
void TGRecordSetQZ::MoveNext() {
    Abstract();
}
void TGRecordSetQZ::MovePrevious() {
    Abstract();
}
void TGRecordSetQZ::Set_Bookmark(const VARIANT&) {
    Abstract();
}
void TGRecordSetQZ::Update() {
    Abstract();
}
void TGRecordSetQZ::Open(const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&) {}
void TGRecordSetQZ::Open_NSQ(const std::string&, const VARIANT&, const VARIANT&, const VARIANT&,
                             const VARIANT&, const std::string&, const VARIANT&, const VARIANT&,
                             const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&) {}
void TGRecordSetQZ::Reopen() {
    Abstract();
}
int64_t TGRecordSetQZ::RowsAhead() {
    return -1;
}

// ---- Companions and properties.

void TGRecordSetQZ::CheckNotClosed() {
    if (FClosed) RaiseError(cRecordSetGeschlossen);
}

std::string TGRecordSetQZ::SourceTable() {
    CheckNotClosed();
    return FSourceTable;
}

int32_t TGRecordSetQZ::GeometryType() {
    CheckNotClosed();
    return FGeomField >= 0 ? FFields->At(static_cast<std::size_t>(FGeomField))->SubType() : -1;
}

std::string TGRecordSetQZ::GeomFieldName() {
    CheckNotClosed();
    return FGeomField >= 0 ? FFields->At(static_cast<std::size_t>(FGeomField))->Name() : std::string();
}

std::string TGRecordSetQZ::KeyFieldName() {
    CheckNotClosed();
    return FKeyField >= 0 ? FFields->At(static_cast<std::size_t>(FKeyField))->Name() : std::string();
}

int32_t TGRecordSetQZ::KeyFieldIndex() {
    CheckNotClosed();
    return FKeyField;
}

// ---- Bookmarks and errors.

std::optional<std::string> TGRecordSetQZ::BookmarkBytes(const VARIANT& Bookmark) const {
    if (VarIstLeer(HoleVarDaten(Bookmark))) return std::nullopt;
    std::string bytes;
    if (!ole::VariantToBytes(Bookmark, bytes)) RaiseError(cFehlerBookmark);
    return bytes;
}

ole::Variant TGRecordSetQZ::BookmarkVariant(std::string_view Bytes) const {
    ole::Variant v = ole::Variant::FromBytes(Bytes.data(), Bytes.size());
    if (v.vt == VT_EMPTY) RaiseError(cFehlerErzeugenSafeArray + std::to_string(Bytes.size()));
    return v;
}

void TGRecordSetQZ::RaiseError(const std::string& Description) const {
    FDatabase->RaiseError(-1, WithClassPastMemoryBound(FSourceTable, Description), ClassName(), true);
}

void TGRecordSetQZ::Abstract() const {
    RaiseError(cAbstract);
}

} // namespace qz
