#pragma once
// TGDatabaseOra: the base of the Oracle database classes. It owns the Oracle session (the
// server stand-in in its Oracle role), makes the queries and commands of every Oracle class,
// reads the metadata-table names from the GAliasTable, writes the modification log, finds
// primary keys in the Oracle catalogue and drives the transactions.
//
// Values reach statements only as bound parameters; a name that is not a plain Oracle
// identifier is double-quoted (OraName). The password reaches the login check only.
#include "core/database/GDatabaseQZ.h"
#include "core/metadata/MetadataRecords.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/dac/sqltext/SqlText.h"
#include "platform/dac/values/FieldKind.h"
#include "platform/server/OracleConnection.h"

#include <memory>
#include <string>
#include <string_view>

namespace qz {

class TGFieldsQZ;
class TGRecordSetDAC;

inline constexpr const char* cOraVerbindungUnvollstaendig =
    "Die Oracle-Verbindungszeichenfolge braucht Benutzer und Server!";
inline constexpr const char* cOraVerbindungZuLang = "Die Oracle-Verbindungszeichenfolge ist zu lang!";

// The connect string user/password@host@schema (the relational form ignores the schema).
struct TOraConnectInfo {
    std::string User;
    std::string Password;
    std::string Host;
    std::string Schema; // upper-cased; empty: the user's own
};
// The text after the first "/" may hold 2,000 characters; a longer one, or one without user
// or host, is refused (cOraVerbindungZuLang, cOraVerbindungUnvollstaendig) rather than cut.
// A "/" in the password is kept; the password cannot hold "@".
TOraConnectInfo ReadOraConnectString(const std::string& Connect);

class TGDatabaseOra : public TGDatabaseQZ {
public:
    TGDatabaseOra();
    ~TGDatabaseOra() override;
    const char* ClassName() const override { return "TGDatabaseOra"; }

    void ReadMDTableNames() override;
    void InitModificationLog() override;
    std::string GetNativePrimKeyFieldName(const std::string& TableName) override;
    void BeginTrans() override;
    void Close() override;
    void CommitTrans() override;
    void Rollback() override;
    std::unique_ptr<dac::Query> CreateQuery(bool FetchAll) override;
    std::unique_ptr<dac::SqlCommand> CreateSQL() override;
    int32_t GetTableRecordCount(const std::string& TableName) override;
    int32_t GetModifiedTableID(const std::string& TableName) override;
    void InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) override;
    // The temporal product's procedures: its log entry for the current row, and the edit
    // context read from the output parameters by position.
    void InsertModificationLogOV(const std::string& TableName, const std::string& FieldName,
                                 const std::string& Typ, const std::string& Key) override;
    void GetMetadata(rtl::TDateTime& Von_Datum, rtl::TDateTime& GeomVon_Datum, rtl::TDateTime& Bis_Datum,
                     std::string& Von_AZ, std::string& Bis_AZ, int32_t& Projekt) override;
    // TO_DATE('2024-09-19','YYYY-MM-DD'), whatever the process's date format.
    std::string DateToSQLStr(rtl::TDateTime Date) override;
    void ExecSQL(const std::string& SQL) override;
    // A table name as Oracle SQL: each part through OraName; a bare name of another working
    // schema than the user's is qualified with it.
    std::string CheckTableName(const std::string& TableName) override;
    // The fields of a definition: its plain columns, the primary geometry column and the
    // key's index, read from a select that returns no row.
    void PrepareTableDef(TGTableDefQZ& TableDef) override;

    // The geometry field object of SourceField (a column of NativeFields) appended to
    // GFields; the subclasses fill it. RecordSet is null for a table definition's field.
    virtual void AddGeomField(TGRecordSetDAC* RecordSet, const std::string& SourceTable,
                              const std::string& SourceField, const std::string& FieldName,
                              const std::string& KeyFieldName, dac::DataSet& NativeFields,
                              TGFieldsQZ& GFields, TGTableDefQZ* TableDef);
    // Attributes of a plain column; a positive attribute record of the cache replaces the
    // type's attributes.
    TFieldBasicAtt FieldBasicAttFromNativeField(const std::string& SourceTable, const dac::Field& NativeField,
                                                dac::FieldKind NativeDataType);
    // The plain field objects of DataSet's columns (GeometryFieldName's left out): texts,
    // numbers, Booleans and dates; other kinds are not shown. Oracle's wide integers
    // (NUMBER(p) with p over 9) are shown as floats, as every other number.
    void FillGFields(TGRecordSetDAC* RecordSet, const std::string& SourceTable,
                     const std::string& GeometryFieldName, dac::DataSet& DataSet, TGFieldsQZ& GFields,
                     TGTableDefQZ* TableDef = nullptr);

    // ---- What the Oracle classes, recordsets and fields use.
    server::OracleConnection& Session() const;
    std::unique_ptr<dac::Query> NewQuery();
    std::unique_ptr<dac::SqlCommand> NewSQL();
    // Splits lines over 2,000 characters at the first comma from position 1,000 on that
    // stands outside literals and quoted names; a line without one stays whole.
    static void CheckSQL(dac::SqlLines& SQL);
    // The position of a column in DataSet, its name compared without regard to letter case
    // (Oracle's plain names are); -1 when there is none.
    static int32_t ColumnIndex(dac::DataSet& DataSet, const std::string& Name);
    // A plain identifier (a letter, then letters, digits, "_", "$", "#") as it is; any other
    // name double-quoted with inner quotes doubled, its case kept.
    static std::string OraName(std::string_view Name);
    // A new row of the modified-tables table for TableName (the base's InsertModifiedTable()
    // stays callable beside it).
    using TGDatabaseQZ::InsertModifiedTable;
    int32_t InsertModifiedTable(const std::string& TableName);
    const std::string& ModLogSequence() const { return FModLogSequece; }
    void SetModLogSequence(std::string Value) { FModLogSequece = std::move(Value); }

protected:
    // Splits the connect string into FUser, FPassword, FHost, FSchema and connects the session.
    void ConnectSession(const std::string& Connect);
    // A message without the password.
    std::string Clean(const std::string& Message) const;
    // The primary-key lookups of the catalogue: a primary-key constraint, then a unique index.
    std::string CatalogKey(const std::string& Owner, const std::string& Table);
    std::pair<std::string, std::string> OwnerAndTable(const std::string& TableName) const;
    // The description of a geometry field named FieldName over SourceTable.SourceField of this
    // database: type 1, variable, updatable, not required; the names cut to the records' length.
    TFieldBasicAtt GeomFieldAtt(const std::string& FieldName, const std::string& SourceTable,
                                const std::string& SourceField) const;

    std::unique_ptr<server::OracleConnection> FSession;
    std::unique_ptr<dac::Query> FInsertMod;
    std::unique_ptr<dac::Query> FSEQMod;
    std::unique_ptr<dac::StoredProc> FInsertModLogOV;
    std::unique_ptr<dac::StoredProc> FGetMetadataOV;
    std::string FHost;
    std::string FModLogSequece;
};

} // namespace qz
