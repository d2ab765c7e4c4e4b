/*
 * Fakes a GDO database for tests, backed by a FakeStore looked up by the name given to
 * OpenDatabase, so every database object opened on the same name shares its tables, scripted
 * statements, flags and call log. OpenRecordset hands out a TFakeRecordset over a store table,
 * which edits change in place, or over a private copy of a scripted statement's result. The
 * recordset keeps the cursor and the edit buffer, and its Fields and each Field read and write
 * values only through it. TableDefs expose the same tables for names and counts, with fields that
 * have no recordset. Every member runs its work inside HostCall and reports failures by throwing
 * Exception.
 */
#include "tests/support/fakegdo/FakeDatabase.h"

#include "foundation/util/StringDatei.h"
#include "host/common/ComOut.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/EnumVariant.h"
#include "tests/support/InProcessClass.h"
#include "tests/support/fakegdo/FakeStore.h"
#include "typelibs/QZGDO_TLB.h"

namespace qz::test {

namespace {

using host::HandOut;
using host::HandOutText;
using host::HandOutValue;
using host::HostCall;

constexpr const char* kSource = "FakeGDO";
// Column position meaning "no such column"; TFakeFields::get_Item treats a name lookup that
// returns this value as a missing column.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Declared ahead because a field reads and writes its value through the recordset that made it;
// the two members doing so are defined after TFakeRecordset.
class TFakeRecordset;

// One column of a table seen as a GDO field: name, type and subtype come from the FakeColumn, the
// other properties are fixed answers, and every setter but Value is refused with E_NOTIMPL. Value
// goes to the recordset rs_, which is null for fields reached through a table definition.
class TFakeField final : public ole::ComObject<TFakeField, gdo::GField, ISupportErrorInfo> {
public:
    TFakeField(std::shared_ptr<FakeTable> owned, const FakeTable* table, std::size_t column,
               ole::ComPtr<TFakeRecordset> rs)
        : owned_(std::move(owned)), table_(table), column_(column), rs_(std::move(rs)) {}

    // Requires column_ to be a valid position in table_->columns, as TFakeFields derives it from a
    // name lookup or a position.
    const FakeColumn& Col() const { return table_->columns[column_]; }

    HRESULT get_AllowZeroLength(VARIANT_BOOL* v) override { return Value(v, VARIANT_TRUE); }
    HRESULT put_AllowZeroLength(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_Attributes(LONG* v) override { return Value(v, LONG{32}); }
    HRESULT put_Attributes(LONG) override { return E_NOTIMPL; }
    HRESULT get_CollatingOrder(LONG* v) override { return Value(v, LONG{0}); }
    HRESULT get_DataUpdatable(VARIANT_BOOL* v) override { return Value(v, VARIANT_TRUE); }
    HRESULT get_DefaultValue(BSTR* v) override { return Text(v, ""); }
    HRESULT put_DefaultValue(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR* v) override { return Text(v, Col().name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Required(VARIANT_BOOL* v) override { return Value(v, VARIANT_FALSE); }
    HRESULT put_Required(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_Size(LONG* v) override { return Value(v, LONG{255}); }
    HRESULT put_Size(LONG) override { return E_NOTIMPL; }
    HRESULT get_SourceDatabase(BSTR* v) override { return Text(v, "fake"); }
    HRESULT get_SourceField(BSTR* v) override { return Text(v, Col().name); }
    HRESULT get_SourceTable(BSTR* v) override { return Text(v, table_->name); }
    HRESULT get_Type(SHORT* v) override { return Value(v, Col().type); }
    HRESULT put_Type(SHORT) override { return E_NOTIMPL; }
    HRESULT get_Value(VARIANT* v) override;
    HRESULT put_Value(VARIANT v) override;
    HRESULT raw_AppendChunk(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_FieldSize(LONG* v) override { return Value(v, LONG{0}); }
    HRESULT raw_GetChunk(LONG, LONG, VARIANT*) override { return E_NOTIMPL; }
    // Answers a VT_NULL Variant, detached into the caller's VARIANT so the caller owns it.
    HRESULT get_CoordSystemGUID(VARIANT* v) override {
        return HostCall(kSource, [&] { *v = ole::Variant::Null().Detach(); });
    }
    HRESULT put_CoordSystemGUID(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_SubType(LONG* v) override { return Value(v, Col().subType); }
    HRESULT put_SubType(LONG) override { return E_NOTIMPL; }
    HRESULT raw_GetExtension(BSTR, IDispatch**) override { return E_NOTIMPL; }

private:
    template <class T> HRESULT Value(T* out, T value) {
        return HostCall(kSource, [&] { HandOutValue(value, out); });
    }
    HRESULT Text(BSTR* out, const std::string& value) {
        return HostCall(kSource, [&] { HandOutText(value, out); });
    }
    // Keeps a statement result's private table alive while table_ points into it; null when table_
    // belongs to the store.
    std::shared_ptr<FakeTable> owned_;
    const FakeTable* table_;
    std::size_t column_;
    ole::ComPtr<TFakeRecordset> rs_;
};

// The fields of one table, in column order; each Item call builds a new TFakeField sharing this
// collection's table, owned copy and recordset.
class TFakeFields final : public ole::ComObject<TFakeFields, gdo::GFields, ISupportErrorInfo> {
public:
    TFakeFields(std::shared_ptr<FakeTable> owned, const FakeTable* table, ole::ComPtr<TFakeRecordset> rs)
        : owned_(std::move(owned)), table_(table), rs_(std::move(rs)) {}
    HRESULT get_Count(LONG* count) override {
        return HostCall(kSource, [&] { HandOutValue(static_cast<LONG>(table_->columns.size()), count); });
    }
    HRESULT get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    HRESULT raw_Append(gdo::GField*) override { return E_NOTIMPL; }
    HRESULT raw_Delete(BSTR) override { return E_NOTIMPL; }
    // A BSTR index is a column name, looked up in table_ and refused with an Exception when
    // absent; any other Variant is taken as a position and turned into a zero-based column by
    // host::ZeroBasedPosition against the column count.
    HRESULT get_Item(VARIANT index, gdo::GField** item) override {
        return HostCall(kSource, [&] {
            std::size_t column = kNone;
            if (index.vt == VT_BSTR) {
                column = table_->Column(ole::Utf8FromBstr(index.bstrVal));
                if (column == kNone)
                    throw Exception("Feld nicht gefunden: " + ole::Utf8FromBstr(index.bstrVal));
            } else {
                column = host::ZeroBasedPosition(index, table_->columns.size());
            }
            HandOut(ole::MakeComObject<TFakeField>(owned_, table_, column, rs_), item);
        });
    }

private:
    std::shared_ptr<FakeTable> owned_;
    const FakeTable* table_;
    ole::ComPtr<TFakeRecordset> rs_;
};

// A cursor over one table: current_ is the row index, with current_ == rows.size() meaning EOF,
// and bof_ records a MovePrevious from the first row. AddNew and Edit fill buffer_ and set mode_,
// field values then go to buffer_ through Write, and Update stores the buffer back into the table.
class TFakeRecordset final : public ole::ComObject<TFakeRecordset, gdo::GRecordset, ISupportErrorInfo> {
public:
    // table_ points into owned_ when a statement result was copied for this recordset, otherwise
    // at a store table; store_ keeps the store, and so its tables, alive.
    TFakeRecordset(std::shared_ptr<FakeStore> store, FakeTable* table, std::shared_ptr<FakeTable> owned)
        : store_(std::move(store)), owned_(std::move(owned)), table_(owned_ ? owned_.get() : table) {}

    // While an edit is open every column reads from the buffer, so a value written by put_Value
    // reads back before Update; otherwise it reads the current row, which must exist.
    ole::Variant Read(std::size_t column) const {
        if (mode_ != gdo::gdbEditNone) return buffer_[column];
        if (current_ >= table_->rows.size()) throw Exception("Kein aktueller Datensatz");
        return table_->rows[current_][column];
    }
    // Only an open AddNew or Edit may take a value; column is not checked against buffer_, whose
    // size equals the column count after AddNew or Edit.
    void Write(std::size_t column, const VARIANT& v) {
        if (mode_ == gdo::gdbEditNone) throw Exception("Editieren nicht begonnen");
        buffer_[column] = ole::Variant(v);
    }

    // BOF is true for an empty table or after MovePrevious from row 0; only MoveFirst and
    // put_Bookmark clear the flag.
    HRESULT get_BOF(VARIANT_BOOL* v) override {
        return HostCall(kSource, [&] { HandOutValue(host::AsVariantBool(table_->rows.empty() || bof_), v); });
    }
    // A bookmark is the row index plus one as four little-endian bytes (see BookmarkOf), available
    // only on a current row.
    HRESULT get_Bookmark(VARIANT* v) override {
        return HostCall(kSource, [&] {
            if (current_ >= table_->rows.size()) throw Exception("Kein aktueller Datensatz");
            *v = BookmarkOf(current_).Detach();
        });
    }
    // Reverses BookmarkOf: byte 3 is shifted in first, so bytes {3,0,0,0} give n = 3 and move the
    // cursor to row 2. Anything but four bytes, or n outside 1..rows.size(), is refused, so 0
    // never names a row.
    HRESULT put_Bookmark(VARIANT v) override {
        return HostCall(kSource, [&] {
            std::string bytes;
            if (!ole::VariantToBytes(v, bytes) || bytes.size() != 4)
                throw Exception("Ungültiges Lesezeichen");
            uint32_t n = 0;
            for (int k = 3; k >= 0; --k)
                n = (n << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)]);
            if (n < 1 || n > table_->rows.size()) throw Exception("Ungültiges Lesezeichen");
            current_ = n - 1;
            bof_ = false;
        });
    }
    HRESULT get_Bookmarkable(VARIANT_BOOL* v) override {
        return HostCall(kSource, [&] { HandOutValue(VARIANT_TRUE, v); });
    }
    // Reports mode_, which is gdbEditNone, gdbEditAdd or gdbEditInProgress as set by AddNew, Edit,
    // Update and CancelUpdate.
    HRESULT get_EditMode(LONG* v) override {
        return HostCall(kSource, [&] { HandOutValue(mode_, v); });
    }
    HRESULT get_EOF(VARIANT_BOOL* v) override {
        return HostCall(kSource,
                        [&] { HandOutValue(host::AsVariantBool(current_ >= table_->rows.size()), v); });
    }
    // Fields built here carry this recordset, so their Value reads and writes this cursor's row or
    // edit buffer.
    HRESULT get_GFields(gdo::GFields** fields) override {
        return HostCall(kSource, [&] {
            HandOut(ole::MakeComObject<TFakeFields>(owned_, table_, ole::ComPtr<TFakeRecordset>(this)),
                    fields);
        });
    }
    // The row last written by Update, or row 0 before any Update.
    HRESULT get_LastModified(VARIANT* v) override {
        return HostCall(kSource, [&] { *v = BookmarkOf(lastModified_).Detach(); });
    }
    HRESULT get_Name(BSTR* v) override {
        return HostCall(kSource, [&] { HandOutText(table_->name, v); });
    }
    HRESULT get_RecordCount(LONG* v) override {
        return HostCall(kSource, [&] { HandOutValue(static_cast<LONG>(table_->rows.size()), v); });
    }
    HRESULT get_Type(LONG* v) override {
        return HostCall(kSource, [&] { HandOutValue(LONG{2}, v); });
    }
    // Only a recordset over a store table counts as updatable; a statement result is a private
    // copy.
    HRESULT get_Updatable(VARIANT_BOOL* v) override {
        return HostCall(kSource, [&] { HandOutValue(host::AsVariantBool(!owned_), v); });
    }
    // The new row starts with every column VT_NULL and is appended only by Update; the cursor does
    // not move.
    HRESULT raw_AddNew() override {
        return HostCall(kSource, [&] {
            buffer_.assign(table_->columns.size(), ole::Variant::Null());
            mode_ = gdo::gdbEditAdd;
        });
    }
    // Leaves buffer_ as it is; it is not read while mode_ is gdbEditNone and is refilled by the
    // next AddNew or Edit.
    HRESULT raw_CancelUpdate() override {
        return HostCall(kSource, [&] { mode_ = gdo::gdbEditNone; });
    }
    // Closing changes nothing: the cursor and table stay usable.
    HRESULT raw_Close() override {
        return HostCall(kSource, [&] {});
    }
    // Removes the current row from the table itself; current_ stays, so it now names the following
    // row, or EOF if the last row was deleted. The store's uncommited flag is not set.
    HRESULT raw_Delete() override {
        return HostCall(kSource, [&] {
            if (current_ >= table_->rows.size()) throw Exception("Kein aktueller Datensatz");
            table_->rows.erase(table_->rows.begin() + static_cast<std::ptrdiff_t>(current_));
        });
    }
    // Copies the current row into the buffer so columns left unwritten keep their values when
    // Update writes the buffer back.
    HRESULT raw_Edit() override {
        return HostCall(kSource, [&] {
            if (current_ >= table_->rows.size()) throw Exception("Kein aktueller Datensatz");
            buffer_ = table_->rows[current_];
            mode_ = gdo::gdbEditInProgress;
        });
    }
    HRESULT raw_GetExtension(BSTR, IDispatch**) override { return E_NOTIMPL; }
    HRESULT raw_GetRows(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    // Moves by rows relative to current_; a target before the first row stops at 0 (current 1,
    // rows -3 gives 0) without setting bof_, while a target past the end is kept and reads as EOF.
    // The bookmark argument is ignored.
    HRESULT raw_Move(LONG rows, VARIANT*) override {
        return HostCall(kSource, [&] {
            const long to = static_cast<long>(current_) + rows;
            current_ = to < 0 ? 0 : static_cast<std::size_t>(to);
        });
    }
    HRESULT raw_MoveFirst() override {
        return HostCall(kSource, [&] {
            current_ = 0;
            bof_ = false;
        });
    }
    // An empty table leaves the cursor at 0, which then equals rows.size() and reads as EOF; bof_
    // is left as it was.
    HRESULT raw_MoveLast() override {
        return HostCall(kSource, [&] { current_ = table_->rows.empty() ? 0 : table_->rows.size() - 1; });
    }
    // Stops at rows.size(), the EOF position, so repeated MoveNext calls go no further and leave
    // bof_ unchanged.
    HRESULT raw_MoveNext() override {
        return HostCall(kSource, [&] {
            if (current_ < table_->rows.size()) ++current_;
        });
    }
    // From row 0 the cursor stays and only bof_ is set.
    HRESULT raw_MovePrevious() override {
        return HostCall(kSource, [&] {
            if (current_ == 0)
                bof_ = true;
            else
                --current_;
        });
    }
    // After AddNew the buffer is appended and LastModified names the new last row; after Edit it
    // replaces the current row and marks the store as holding uncommitted changes, the flag
    // Uncommited reports. Without an open edit it throws and mode_ is left unchanged.
    HRESULT raw_Update() override {
        return HostCall(kSource, [&] {
            if (mode_ == gdo::gdbEditAdd) {
                table_->rows.push_back(buffer_);
                lastModified_ = table_->rows.size() - 1;
            } else if (mode_ == gdo::gdbEditInProgress) {
                table_->rows[current_] = buffer_;
                lastModified_ = current_;
                store_->uncommited = true;
            } else {
                throw Exception("Editieren nicht begonnen");
            }
            mode_ = gdo::gdbEditNone;
        });
    }

private:
    // Row 2 gives n = 3 and bytes {3,0,0,0}: the low byte first, the order put_Bookmark reads
    // back.
    static ole::Variant BookmarkOf(std::size_t row) {
        const uint32_t n = static_cast<uint32_t>(row + 1);
        const unsigned char b[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                    static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
        return ole::Variant::FromBytes(b, 4);
    }

    std::shared_ptr<FakeStore> store_;
    std::shared_ptr<FakeTable> owned_;
    FakeTable* table_;
    std::size_t current_ = 0;
    bool bof_ = false;
    LONG mode_ = gdo::gdbEditNone;
    std::vector<ole::Variant> buffer_;
    std::size_t lastModified_ = 0;
};

// Values need a recordset; a field from a table definition has none and fails here.
HRESULT TFakeField::get_Value(VARIANT* v) {
    return HostCall(kSource, [&] {
        if (!rs_) throw Exception("Feld ohne Datensatz");
        *v = rs_->Read(column_).Detach();
    });
}

HRESULT TFakeField::put_Value(VARIANT v) {
    return HostCall(kSource, [&] {
        if (!rs_) throw Exception("Feld ohne Datensatz");
        rs_->Write(column_, v);
    });
}

// A store table's definition: name, row count and fields. Its fields carry no recordset, so their
// properties answer but their Value fails.
class TFakeTableDef final : public ole::ComObject<TFakeTableDef, gdo::GTableDef, ISupportErrorInfo> {
public:
    TFakeTableDef(std::shared_ptr<FakeStore> store, const FakeTable* table)
        : store_(std::move(store)), table_(table) {}
    HRESULT get_DateCreated(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_GFields(gdo::GFields** fields) override {
        return HostCall(kSource,
                        [&] { HandOut(ole::MakeComObject<TFakeFields>(nullptr, table_, nullptr), fields); });
    }
    HRESULT get_GIndexes(gdo::GIndexes**) override { return E_NOTIMPL; }
    HRESULT get_LastUpdated(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR* v) override {
        return HostCall(kSource, [&] { HandOutText(table_->name, v); });
    }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_RecordCount(LONG* v) override {
        return HostCall(kSource, [&] { HandOutValue(static_cast<LONG>(table_->rows.size()), v); });
    }
    HRESULT get_Updatable(VARIANT_BOOL* v) override {
        return HostCall(kSource, [&] { HandOutValue(VARIANT_TRUE, v); });
    }
    HRESULT raw_CreateField(VARIANT, VARIANT, VARIANT, gdo::GField**) override { return E_NOTIMPL; }
    HRESULT raw_CreateIndex(VARIANT, gdo::GIndex**) override { return E_NOTIMPL; }
    HRESULT raw_GetExtension(BSTR, IDispatch**) override { return E_NOTIMPL; }

private:
    std::shared_ptr<FakeStore> store_;
    const FakeTable* table_;
};

// The store's tables by name or position; each Item call builds a new TFakeTableDef sharing the
// store.
class TFakeTableDefs final : public ole::ComObject<TFakeTableDefs, gdo::GTableDefs, ISupportErrorInfo> {
public:
    explicit TFakeTableDefs(std::shared_ptr<FakeStore> store) : store_(std::move(store)) {}
    HRESULT get_Count(LONG* count) override {
        return HostCall(kSource, [&] { HandOutValue(static_cast<LONG>(store_->tables.size()), count); });
    }
    HRESULT get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    HRESULT raw_Append(gdo::GTableDef*) override { return E_NOTIMPL; }
    HRESULT raw_Delete(BSTR) override { return E_NOTIMPL; }
    // A BSTR index is looked up by name and an unknown name throws; any other Variant is a
    // position resolved by host::ZeroBasedPosition against the table count.
    HRESULT get_Item(VARIANT index, gdo::GTableDef** item) override {
        return HostCall(kSource, [&] {
            const FakeTable* table = nullptr;
            if (index.vt == VT_BSTR) {
                table = store_->Table(ole::Utf8FromBstr(index.bstrVal));
                if (!table) throw Exception("Tabelle nicht gefunden: " + ole::Utf8FromBstr(index.bstrVal));
            } else {
                table = &store_->tables[host::ZeroBasedPosition(index, store_->tables.size())];
            }
            HandOut(ole::MakeComObject<TFakeTableDef>(store_, table), item);
        });
    }

private:
    std::shared_ptr<FakeStore> store_;
};

// Text of an optional argument for the call log and the connect string: VT_ERROR, as COM passes an
// omitted optional argument, and VT_EMPTY both give an empty string.
std::string ArgText(const VARIANT& v) {
    if (v.vt == VT_ERROR || v.vt == VT_EMPTY) return {};
    return host::VariantText(v);
}

// One implementation for both database kinds, parametrised by the GDO interface it answers;
// TFakeAccess only picks the interface, and TFakeDataServer adds its late-bound members. Until
// OpenDatabase succeeds, and again after Close, store_ is null and every member that needs the
// store throws.
template <class Interface>
class TFakeDatabase : public ole::ComObject<TFakeDatabase<Interface>, Interface, ISupportErrorInfo>,
                      public comserver::ModuleObject {
public:
    HRESULT get_CollatingOrder(LONG* v) override { return Value(v, LONG{0}); }
    HRESULT get_Connect(BSTR* v) override { return Text(v, Store().lastConnect); }
    HRESULT get_GAliasTable(BSTR* v) override { return Text(v, Store().aliasTable); }
    HRESULT get_GErrors(gdo::GErrors**) override { return E_NOTIMPL; }
    HRESULT get_GRecordsets(gdo::GRecordsets**) override { return E_NOTIMPL; }
    HRESULT get_GTableDefs(gdo::GTableDefs** defs) override {
        return HostCall(kSource, [&] { HandOut(ole::MakeComObject<TFakeTableDefs>(Shared()), defs); });
    }
    HRESULT get_Name(BSTR* v) override { return Text(v, location_); }
    HRESULT get_SchemaUpdatable(VARIANT_BOOL* v) override { return Value(v, VARIANT_FALSE); }
    HRESULT get_SQLConformance(LONG* v) override { return Value(v, LONG{0}); }
    HRESULT get_Transactions(VARIANT_BOOL* v) override { return Value(v, VARIANT_TRUE); }
    HRESULT get_Updatable(VARIANT_BOOL* v) override { return Value(v, VARIANT_TRUE); }
    HRESULT get_Version(BSTR* v) override { return Text(v, "1.0"); }
    // Transactions are accepted and do nothing; CommitTrans and Rollback leave the store's tables
    // and uncommited flag unchanged.
    HRESULT raw_BeginTrans() override { return S_OK; }
    HRESULT raw_ClearModificationLog(VARIANT) override { return E_NOTIMPL; }
    // Drops only this object's reference; recordsets and table definitions already handed out keep
    // their own.
    HRESULT raw_Close() override {
        return HostCall(kSource, [&] { store_.reset(); });
    }
    HRESULT raw_CommitTrans(VARIANT) override { return S_OK; }
    HRESULT raw_CreateDatabase(BSTR, BSTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT raw_CreateTableDef(VARIANT, gdo::GTableDef**) override { return E_NOTIMPL; }
    HRESULT raw_GetExtension(BSTR, IDispatch**) override { return E_NOTIMPL; }
    // Every attempt counts in opens before the scripted failures are checked, so with failReopen
    // the first open succeeds and the second fails (opens 2). location_ is set before the check,
    // so Name reports the attempted name even after a failure, while store_ and lastConnect keep
    // their earlier values.
    HRESULT raw_OpenDatabase(BSTR name, VARIANT, VARIANT, VARIANT, VARIANT connect) override {
        return HostCall(kSource, [&] {
            location_ = ole::Utf8FromBstr(name);
            std::shared_ptr<FakeStore> store = FakeStoreAt(location_);
            ++store->opens;
            if (store->failOpen || (store->failReopen && store->opens > 1))
                throw Exception("Verbindung zu " + location_ + " fehlgeschlagen");
            store->lastConnect = ArgText(connect);
            store_ = std::move(store);
        });
    }
    // Each call is logged with its text and the texts of type and options before the lookup, so
    // failing calls appear in the log too. A store table of that name wins over a scripted
    // statement of the same text; a statement's result is copied per call, so edits to it never
    // reach the store's script.
    HRESULT raw_OpenRecordset(BSTR name, VARIANT type, VARIANT options, VARIANT, VARIANT, VARIANT,
                              gdo::GRecordset** recordset) override {
        return HostCall(kSource, [&] {
            FakeStore& s = Store();
            const std::string text = ole::Utf8FromBstr(name);
            s.log.push_back({text, ArgText(type), ArgText(options)});
            if (FakeTable* table = s.Table(text)) {
                HandOut(ole::MakeComObject<TFakeRecordset>(Shared(), table, nullptr), recordset);
                return;
            }
            auto it = s.statements.find(text);
            if (it == s.statements.end()) throw Exception("Anweisung nicht vorgesehen: " + text);
            HandOut(ole::MakeComObject<TFakeRecordset>(Shared(), nullptr,
                                                       std::make_shared<FakeTable>(it->second)),
                    recordset);
        });
    }
    HRESULT raw_Rollback() override { return S_OK; }

protected:
    // Every member that reads the store goes through here, so an unopened or closed database fails
    // with one message.
    FakeStore& Store() const {
        if (!store_) throw Exception("Datenbank nicht geöffnet");
        return *store_;
    }
    // Checks like Store() before sharing, so child objects are never made with a null store.
    std::shared_ptr<FakeStore> Shared() const {
        Store();
        return store_;
    }
    template <class T> HRESULT Value(T* out, T value) {
        return HostCall(kSource, [&] { HandOutValue(value, out); });
    }
    HRESULT Text(BSTR* out, const std::string& value) {
        return HostCall(kSource, [&] { HandOutText(value, out); });
    }

    std::string location_;
    std::shared_ptr<FakeStore> store_;
};

// The Access-like database: plain GDatabase, without the data server's late-bound members.
class TFakeAccess final : public TFakeDatabase<gdo::GDatabase> {};

class TFakeDataServer final : public TFakeDatabase<QZGDO_TLB::IGDatabaseQZ> {
public:
    // A table with no entry in primKeys is refused, where GetOrvada_Kennung answers an empty
    // string.
    HRESULT raw_GetPrimKeyFieldName(BSTR table, BSTR* value) override {
        return HostCall(kSource, [&] {
            auto it = Store().primKeys.find(ole::Utf8FromBstr(table));
            if (it == Store().primKeys.end()) throw Exception("Kein Primärschlüssel!");
            HandOutText(it->second, value);
        });
    }
    HRESULT raw_GetOrvada_Kennung(BSTR table, BSTR* value) override {
        return HostCall(kSource, [&] {
            auto it = Store().kennung.find(ole::Utf8FromBstr(table));
            HandOutText(it == Store().kennung.end() ? std::string() : it->second, value);
        });
    }
    HRESULT raw_Zeitbezug() override { return E_NOTIMPL; }
    HRESULT raw_ZeigeAttribute(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL, VARIANT_BOOL) override {
        return E_NOTIMPL;
    }
    // failUncommited scripts a failure of this query; otherwise it reports the flag that Update
    // after Edit sets.
    HRESULT raw_Uncommited(VARIANT_BOOL* value) override {
        return HostCall(kSource, [&] {
            if (Store().failUncommited) throw Exception("Abfrage der Änderungen fehlgeschlagen");
            HandOutValue(host::AsVariantBool(Store().uncommited), value);
        });
    }
};

} // namespace

// Casting to the chosen interface first fixes which interface's IDispatch part the caller
// receives.
ole::ComPtr<IDispatch> MakeFakeDatabase(bool dataServer) {
    if (dataServer)
        return ole::ComPtr<IDispatch>(
            static_cast<QZGDO_TLB::IGDatabaseQZ*>(ole::MakeComObject<TFakeDataServer>().get()));
    return ole::ComPtr<IDispatch>(static_cast<gdo::GDatabase*>(ole::MakeComObject<TFakeAccess>().get()));
}

// All four data-server CLSIDs map to the same class and differ only in ProgID; instances share
// state only through stores opened under the same name.
void RegisterFakeDataServersInProcess() {
    RegisterInProcess<TFakeDataServer>(CLSID_FakeSQLServer, "QZGDO.SQLServer");
    RegisterInProcess<TFakeDataServer>(CLSID_FakeGeoPackage, "QZGDO.GeoPackage");
    RegisterInProcess<TFakeDataServer>(CLSID_FakeOracleO, "QZGDO.OracleO");
    RegisterInProcess<TFakeDataServer>(CLSID_FakeOracleR, "QZGDO.OracleR");
    RegisterInProcess<TFakeAccess>(CLSID_FakeAccess, "Access.GDatabase");
}

} // namespace qz::test
