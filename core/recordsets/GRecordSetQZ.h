#pragma once
// TGRecordSetQZ: the base of every recordset the data server hands GeoMedia. It takes the
// recordset's identity from the name it is opened with (SQL text, source table, whether it
// reads the modification log), owns the field collection, the property set and the
// notification object, and does what does not depend on how rows are fetched: GetRows, Move,
// the geometry field's edit hook, GetExtension and the modification-log entry of the current
// row. Every cursor and edit operation fails with cAbstract here; each subclass overrides
// the ones it serves. The COM members run the virtual operations of the same name, so a
// subclass replaces what it needs and a COM caller sees the replacement.
//
// Cursor model the base relies on (that of the datasets): EOF is set by a MoveNext from the
// last row, and the rows of the recordset are those from the current row on until EOF.
#include "core/base/MemoryBound.h"
#include "core/base/OwnerRef.h"
#include "core/base/RecordSetOwner.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/DateTime.h"
#include "typelibs/QZGDO_TLB.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

class TDatabaseOwner;
class TEPSGRecordSetQZ;
class TGDatabaseQZ;
class TGFieldsQZ;
class TNotificationQZ;

inline constexpr const char* cFehlerErzeugenSafeArray = "Fehler beim Erzeugen SafeArray für Rows ";
inline constexpr const char* cFehlerBookmark = "Fehler beim Empfang des GeoMedia-Bookmarks!";
inline constexpr const char* cDatenbankReadOnly = "Datenbank ist Read-Only geöffnet!";
// LogModification on a row it cannot name in the log (the key column is not selected, or the
// row has no key value): the change would reach the store but never GeoMedia's other views.
inline constexpr const char* cPrimaerschluesselNichtImRecordSet =
    "Primärschlüssel im RecordSet nicht vorhanden: ";
inline constexpr const char* cPrimaerschluesselOhneWert = "Primärschlüssel ohne Wert: ";

// The entry types of the modification log.
inline constexpr int32_t cModLogInsert = 1;
inline constexpr int32_t cModLogUpdate = 2;
inline constexpr int32_t cModLogDelete = 3;

class TGRecordSetQZ : public ole::ComObject<TGRecordSetQZ, QZGDO_TLB::IGRecordSetQZ, ISupportErrorInfo>,
                      public comserver::ModuleObject,
                      public TRecordSetOwner {
public:
    static constexpr const char* kProgID = "QZGDO.GRecordSetQZ";
    // The most characters of the name the recordset keeps as its Name.
    static constexpr std::size_t kNameLength = 255;

    // Database must be alive; the recordset holds it weakly and fails with an error once it
    // is gone. Name: a table name or SQL text.
    TGRecordSetQZ(TDatabaseOwner* Database, const std::string& Name);
    ~TGRecordSetQZ() override;
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    // ---- GRecordset and IGRecordSetQZ: each runs the virtual operation of the same name.
    HRESULT get_BOF(VARIANT_BOOL* value) final;
    HRESULT get_Bookmark(VARIANT* value) final;
    HRESULT put_Bookmark(VARIANT value) final;
    HRESULT get_Bookmarkable(VARIANT_BOOL* value) final;
    HRESULT get_EditMode(LONG* value) final;
    HRESULT get_EOF(VARIANT_BOOL* value) final;
    HRESULT get_GFields(gdo::GFields** fields) final;
    HRESULT get_LastModified(VARIANT* value) final;
    HRESULT get_Name(BSTR* value) final;
    HRESULT get_RecordCount(LONG* value) final;
    HRESULT get_Type(LONG* value) final;
    HRESULT get_Updatable(VARIANT_BOOL* value) final;
    HRESULT raw_AddNew() final;
    HRESULT raw_CancelUpdate() final;
    HRESULT raw_Close() final;
    HRESULT raw_Delete() final;
    HRESULT raw_Edit() final;
    // "ExtendedPropertySet" and "Errors", names compared exactly; E_NOTIMPL for any other
    // ("Notification" too: the notification object is never handed out), E_FAIL for a failure.
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) final;
    HRESULT raw_GetRows(VARIANT rows, VARIANT* result) final;
    HRESULT raw_Move(LONG rows, VARIANT* start) final;
    HRESULT raw_MoveFirst() final;
    HRESULT raw_MoveLast() final;
    HRESULT raw_MoveNext() final;
    HRESULT raw_MovePrevious() final;
    HRESULT raw_Update() final;
    HRESULT raw_Open(VARIANT Type_, VARIANT Options, VARIANT SpatialOp, VARIANT SpatialGeometryFilter,
                     VARIANT GeometryFieldName) final;
    HRESULT raw_Open_NSQ(BSTR TableName, VARIANT Filter, VARIANT GeometryFieldName,
                         VARIANT SpatialQueryOperator, VARIANT Distance, BSTR CriteriaTableName,
                         VARIANT CriteriaFilter, VARIANT CriteriaGeometryFieldName,
                         VARIANT SpatialFilterOperator, VARIANT SpatialFilterGeometry, VARIANT Type_,
                         VARIANT Options) final;

    // ---- Virtual operations, in their order. "Abstract" ones fail with cAbstract here.
    // Writes the modification-log entry of the current row: Type cModLogInsert after an
    // insert, cModLogUpdate after an update, cModLogDelete before a delete (the row still
    // current). Nothing when logging is off or the table is not logged; an error when the
    // table is logged but the row cannot be named (key column not selected, or no key value).
    virtual void LogModification(int32_t Type);
    virtual bool Get_BOF();
    virtual ole::Variant Get_Bookmark();
    virtual bool Get_Bookmarkable();
    virtual int32_t Get_EditMode();
    virtual bool Get_EOF();
    virtual ole::ComPtr<gdo::GFields> Get_GFields();
    virtual ole::Variant Get_LastModified();
    virtual std::string Get_Name();
    virtual int32_t Get_RecordCount();
    virtual int32_t Get_type_(); // always 2
    virtual bool Get_Updatable();
    // The rows from the current one on, at most Rows of them, as a two-dimensional array of
    // Variants (fields by rows, both from 0); the cursor ends behind the last row returned.
    // At EOF or for Rows <= 0 there is no row to give: it fails with
    // "Fehler beim Erzeugen SafeArray für Rows 0", from which a client reading in blocks
    // learns that it read past the end.
    virtual ole::Variant GetRows(const VARIANT& Rows);
    virtual void AddNew();
    virtual void CancelUpdate();
    virtual void Close();
    virtual void Delete();
    // The geometry field's BeforeEdit, when the recordset has one.
    virtual void Edit();
    // Set_Bookmark(Start), then |Rows| steps back or forward; the first failing step ends it.
    virtual void Move(int32_t Rows, const VARIANT& Start);
    virtual void MoveFirst();
    virtual void MoveLast();
    virtual void MoveNext();
    virtual void MovePrevious();
    // Positions on the bookmark; a missing, empty or null Bookmark leaves the position.
    virtual void Set_Bookmark(const VARIANT& Bookmark);
    virtual void Update();
    // Nothing here: subclasses open their rows.
    virtual void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
                      const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName);
    virtual void Open_NSQ(const std::string& TableName, const VARIANT& Filter,
                          const VARIANT& GeometryFieldName, const VARIANT& SpatialQueryOperator,
                          const VARIANT& Distance, const std::string& CriteriaTableName,
                          const VARIANT& CriteriaFilter, const VARIANT& CriteriaGeometryFieldName,
                          const VARIANT& SpatialFilterOperator, const VARIANT& SpatialFilterGeometry,
                          const VARIANT& Type_, const VARIANT& Options);
    void Reopen() override; // a plain method, no COM entry point
    // How many rows GetRows would find from the current one (included) to the end, when the
    // recordset knows it without moving (0 at EOF); -1 (the base) when it does not. Only a
    // hint, asked when more rows are asked for than GetRows makes room for at once: it then
    // makes its array once at that size instead of growing it while it reads, and a wrong
    // answer costs time, never rows.
    virtual int64_t RowsAhead();

    // ---- What the recordset's companions ask (TRecordSetOwner); each fails on a closed recordset.
    void CheckNotClosed() override;
    std::string SourceTable() override;
    int32_t GeometryType() override; // the geometry field's SubType, -1 without one
    std::string GeomFieldName() override;
    int32_t Cache() const override { return FCache; }
    void SetCache(int32_t Value) override { FCache = Value; }

    // ---- Properties.
    std::string KeyFieldName();
    int32_t KeyFieldIndex();
    const std::string& Name() const { return FName; }
    // The SQL text: the database's FormatSQL of the name, with the source table qualified.
    const std::string& SQL() const { return FSQL; }
    bool IsModLogSelect() const { return FIsModLogSelect; }
    rtl::TDateTime LastRefresh() const { return FLastRefresh; }
    const ole::ComPtr<TGFieldsQZ>& Fields() const { return FFields; }
    // The source of the errors the recordset reports.
    virtual const char* ClassName() const { return "TGRecordSetQZ"; }

protected:
    // The owning database; an error once it is gone. The core's recordsets reach it through
    // FDatabase, as TDatabaseOwner; a back end's recordset, which knows the database class
    // (TGDatabaseQZ or its own), as that class.
    template <class Database = TGDatabaseQZ> Database& Db() const {
        return static_cast<Database&>(*FDatabase);
    }
    // Reports through the database's error routine (number -1, this class as source, the
    // data server's own transaction rolled back); never returns.
    [[noreturn]] void RaiseError(const std::string& Description) const;
    [[noreturn]] void Abstract() const;
    // Bookmarks as they cross the COM boundary: a one-dimensional array of bytes from 0.
    // The bytes of a bookmark argument, by value or by reference; nothing when none is given
    // (missing, empty or null). Anything but an array of bytes fails with cFehlerBookmark;
    // the caller checks the length its bookmarks have before it reads them.
    std::optional<std::string> BookmarkBytes(const VARIANT& Bookmark) const;
    ole::Variant BookmarkVariant(std::string_view Bytes) const;

    std::string FName;
    std::string FSQL;
    std::string FSourceTable; // the table the recordset reads, by the name the store knows it by
    int32_t FGeomField = -1;  // index in FFields, -1 without a geometry field
    int32_t FKeyField = -1;   // index in FFields, -1 while not determined
    ole::ComPtr<TGFieldsQZ> FFields;
    OwnerRef<TDatabaseOwner> FDatabase;
    bool FUpdateable = false;
    bool FBookmarkable = true;
    ole::ComPtr<TEPSGRecordSetQZ> FEPS;
    ole::ComPtr<TNotificationQZ> FNotification; // owned, never handed out
    int32_t FModTableID = -1;                   // -1 while not looked up
    rtl::TDateTime FLastRefresh = 0;
    bool FClosed = false;
    int32_t FCache = 0;
    std::string FLastModified; // bytes of the last-modified bookmark; empty for none
    bool FIsModLogSelect = false;

private:
    template <class F> HRESULT Boundary(F&& body) {
        return ole::ComBoundary(kProgID, [&] { return NamingClassPastMemoryBound(FSourceTable, body); });
    }
};

// The SQL text with every stand-alone occurrence of the table name Table (as written in the
// FROM part: plain or quoted parts joined by dots) replaced by Qualified. An occurrence counts
// only where the name is whole: not inside a literal or a quoted name, not part of a longer
// or further qualified name ("x.T", "T_old"); a column qualified by it ("T.id") keeps its column.
std::string ReplaceTableName(std::string_view SQL, std::string_view Table, std::string_view Qualified);

// A recordset's SELECT cut at its top-level clauses, so that a back end's Open can join its
// own condition to the request's. A keyword inside a quoted name, a literal, a comment or a
// sub-query cuts nothing.
struct TRecordSetSQL {
    std::string Head;     // what comes before SELECT (a WITH clause), as written
    std::string FieldSQL; // the select list, trimmed
    std::string TableSQL; // the FROM part as written: after FROM up to WHERE or what follows it
    std::string Where;    // the WHERE clause's condition, trimmed; empty without one
    std::string Tail;     // GROUP BY, HAVING, ORDER BY, LIMIT or a compound, to the end; or empty

    // Head, "SELECT " + Fields + " FROM " + Table, " WHERE " + Condition when there is one,
    // then the tail.
    std::string Statement(const std::string& Fields, const std::string& Table,
                          const std::string& Condition) const;
    // The tail after Text, a blank between them.
    std::string WithTail(std::string Text) const;
};

// Throws (Exception) for a text that is no SELECT with a FROM part, or whose quotes, comments
// or parentheses do not close.
TRecordSetSQL SplitRecordSetSQL(std::string_view SQL);

// Date literals as plain literals: the keyword DATE before a string literal dropped, the
// blank before the literal kept. A literal or a name holding "DATE '" stays as it is.
std::string WithoutDateKeyword(std::string_view SQL);

} // namespace qz
