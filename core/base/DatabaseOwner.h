#pragma once
// TDatabaseOwner: what the database's children (recordsets, fields, table definitions,
// indexes, the extended property sets, the native spatial query object, the temporal editor)
// need of the database that owns them: the owner's lifetime, error raising, the data
// server's own transaction, the modification log, the operations of the store they call, and
// the state and configured names they read. The database base (TGDatabaseQZ) implements it;
// the children hold it weakly (OwnerRef) and include this header only, so a change to the
// database's own members, caches or metadata tables does not reach them.
//
// The state the children read is held here rather than asked for, so that reading it (as a
// recordset does on every move) costs no call; what the database works out is a virtual
// operation, as it already is on the database.
#include "core/base/OwnerRef.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz {

namespace dac {
class Query;
class SqlCommand;
} // namespace dac

namespace gdo {
struct GErrors;
struct GRecordset;
} // namespace gdo

inline constexpr const char* cSchemaaenderungNichtMoeglich = "Schemaänderungen sind nicht möglich!";
// An operation a database class leaves to the back ends, called on one that does not have it.
inline constexpr const char* cAbstract = "Abstract";

class TGErrorsQZ;
class TGFieldQZ;
class TGTableDefQZ;
class TGTableDefsQZ;

class TDatabaseOwner : public Lifetime {
public:
    // ---- Errors and the data server's own transaction.
    // Clears the error collection, appends the error, raises Description; never returns.
    // With Rollback, the data server's own transaction is rolled back first.
    [[noreturn]] void RaiseError(int32_t Number, const std::string& Description, const std::string& Source,
                                 bool Rollback) {
        RecordError(Number, Description, Source, Rollback);
        throw Exception(Description);
    }
    // RaiseError's work before it raises: the rollback, and the error as the collection's one.
    virtual void RecordError(int32_t Number, const std::string& Description, const std::string& Source,
                             bool Rollback) = 0;
    virtual TGErrorsQZ& Errors() const = 0;
    virtual ole::ComPtr<gdo::GErrors> GErrors() = 0;
    virtual void InternalBeginTrans() = 0;
    virtual void InternalCommitTrans() = 0;
    virtual void InternalRollback() = 0;

    // ---- The database as its children describe it.
    virtual std::string Name() = 0;
    virtual std::string Connect() = 0;
    virtual bool SchemaUpdatable() = 0;
    // The token binding another session to this one's transaction.
    virtual std::string BindToken() = 0;

    // ---- Statements and names of the store.
    virtual std::unique_ptr<dac::Query> CreateQuery(bool FetchAll) = 0;
    virtual std::unique_ptr<dac::SqlCommand> CreateSQL() = 0;
    virtual void ExecSQL(const std::string& SQL) = 0;
    virtual std::string FormatSQL(const std::string& SQL, bool AddSelect) = 0;
    virtual std::string CheckTableName(const std::string& TableName) = 0;
    virtual std::string DateToSQLStr(rtl::TDateTime Date) = 0;
    virtual std::string ModGeomFieldName(const std::string& Name) = 0;
    virtual std::string GetPrimKeyFieldName(const std::string& TableName) = 0;
    virtual std::string GetOrvada_Kennung(const std::string& TableName) = 0;
    virtual int32_t GetTableRecordCount(const std::string& TableName) = 0;
    virtual bool NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                              int32_t& NextNumber) = 0;
    virtual std::string SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) = 0;
    virtual void GetMetadata(rtl::TDateTime& Von_Datum, rtl::TDateTime& GeomVon_Datum,
                             rtl::TDateTime& Bis_Datum, std::string& Von_AZ, std::string& Bis_AZ,
                             int32_t& Projekt) = 0;
    virtual ole::ComPtr<gdo::GRecordset>
    NSQ_OpenRecordset(const std::string& TableName, const VARIANT& Filter, const VARIANT& GeometryFieldName,
                      const VARIANT& SpatialQueryOperator, const VARIANT& Distance,
                      const std::string& CriteriaTableName, const VARIANT& CriteriaFilter,
                      const VARIANT& CriteriaGeometryFieldName, const VARIANT& SpatialFilterOperator,
                      const VARIANT& SpatialFilterGeometry, const VARIANT& Type_, const VARIANT& Options) = 0;

    // ---- The schema: table definitions and their fields.
    virtual TGTableDefsQZ& TableDefs() const = 0;
    // The table definition CreateTableDef made and that is not appended yet.
    virtual const ole::ComPtr<TGTableDefQZ>& NewTableDef() const = 0;
    virtual void PrepareTableDef(TGTableDefQZ& TableDef) = 0;
    // PrepareTableDef with the metadata rows it writes committed together.
    virtual void PrepareTableDefInOneFill(TGTableDefQZ& TableDef) = 0;
    virtual void CreateTable() = 0;
    virtual void DropTable(TGTableDefQZ& TableDef) = 0;
    virtual void CreateField(TGTableDefQZ& TableDef, TGFieldQZ& Field) = 0;
    virtual void DropField(TGFieldQZ& Field) = 0;

    // ---- The modification log.
    // Whether Name selects from the modification log (its recordset then counts the selects).
    virtual bool CheckModLogSelect(const std::string& TableName) = 0;
    virtual int32_t GetModifiedTableID(const std::string& TableName) = 0;
    virtual void InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) = 0;
    virtual void InsertModificationLogOV(const std::string& TableName, const std::string& FieldName,
                                         const std::string& Typ, const std::string& Key) = 0;
    // The entries of the modification-log cache for one table, in key order.
    virtual std::vector<std::string> GetTableModLogCache(int32_t ModifiedTableID) const = 0;
    // Replaces the modification-log cache: entries as ModLogEntry makes them.
    virtual void SetModLogCache(std::vector<std::string> Entries) = 0;

    // ---- State the children read.
    bool ReadOnly() const { return FReadOnly; }
    // Why a database opened for editing only reads (the file cannot be written, it holds
    // what an edit must not run); empty where the client asked to read only.
    const std::string& ReadOnlyCause() const { return FReadOnlyCause; }
    bool InTrans() const { return FInTrans; }
    // Counts the selects of the modification log. Recordsets compare it rather than the time
    // of the last one: two selects within one millisecond have the same time.
    uint64_t ModLogSelects() const { return FModLogSelects; }
    bool DisableModificationLogging() const { return FDisableModLog || FModLogT.empty(); }
    void SetDisableModificationLogging(bool Value) { FDisableModLog = Value; }
    const std::string& OrvadaKennungT() const { return FOrvadaKennungT; }
    int32_t SessionID() const { return FSessionID; }
    void SetSessionID(int32_t Value) { FSessionID = Value; }
    bool TransactionEdit() const { return FTransactionEdit; }
    void SetTransactionEdit(bool Value) { FTransactionEdit = Value; }
    const std::string& DefaultCSS() const { return FDefaultCSS; }
    void SetDefaultCSS(const std::string& Value) { FDefaultCSS = Value; }
    bool PropUncommited() const { return FUncommited; }
    void SetPropUncommited(bool Value) { FUncommited = Value; }

protected:
    TDatabaseOwner() = default;
    ~TDatabaseOwner() = default;

    bool FReadOnly = false;
    std::string FReadOnlyCause;
    bool FInTrans = false;
    uint64_t FModLogSelects = 0;
    bool FDisableModLog = false;
    int32_t FSessionID = 0;
    bool FTransactionEdit = false;
    std::string FDefaultCSS;
    bool FUncommited = false;
    // The configured names of the metadata tables the children read: the modification log's
    // (without one nothing is logged) and the temporal product's identifier table.
    std::string FModLogT, FOrvadaKennungT;
};

} // namespace qz
