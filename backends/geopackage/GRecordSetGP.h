#pragma once
// TGRecordSetGP: the recordset of a GeoPackage over a query of the SQLite connection. It
// builds its query from GeoMedia's request (side columns of a named geometry column, the
// spatial filter as an R-tree prefilter and our exact test of each value), names rows by their
// integer key instead of a bookmark cache, re-reads the row it wrote by its key and
// never demands a client transaction. A view, and a table whose rows have no integer key of
// their own (named by their row id instead), are read only. Moving and editing are the base's.
#include "backends/geopackage/GPTransactionEdits.h"
#include "core/recordsets/GRecordSetDAC.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qz {

// A bookmark holds 32 bits; a key beyond them cannot be named and is refused, never cut.
inline constexpr const char* cGPKeyZuGross =
    "Der Schlüssel des Datensatzes passt nicht in ein GeoMedia-Bookmark!";
inline constexpr const char* cGPBookmarkFehlt = "Fehler beim Empfang des GeoMedia-Bookmarks!";
inline constexpr const char* cGPUnbekannterOperator = "Unknown spatial operator: ";
// A row given a key that another row of the table holds.
std::string GPSchluesselVorhanden(const std::string& Table, const std::string& KeyField, int64_t Key);

class TGRecordSetGP : public TGRecordSetDAC {
public:
    TGRecordSetGP(TGDatabaseQZ* Database, const std::string& Name);
    const char* ClassName() const override { return "TGRecordSetGP"; }

    ole::Variant Get_Bookmark() override;
    ole::Variant Get_LastModified() override;
    void Set_Bookmark(const VARIANT& Bookmark) override;
    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;
    void Open_NSQ(const std::string& TableName, const VARIANT& Filter, const VARIANT& GeometryFieldName,
                  const VARIANT& SpatialQueryOperator, const VARIANT& Distance,
                  const std::string& CriteriaTableName, const VARIANT& CriteriaFilter,
                  const VARIANT& CriteriaGeometryFieldName, const VARIANT& SpatialFilterOperator,
                  const VARIANT& SpatialFilterGeometry, const VARIANT& Type_,
                  const VARIANT& Options) override;
    void RefreshAfterPost() override;
    void SetLastModRecNo() override;
    void CheckTransactionEdit() override;
    void Reopen() override;

    // A row being added takes the key a client writes into the table's integer key (its row
    // id), as SQLite and GDAL let a row be given its key: a free key is kept, a taken one is
    // refused as the row is written, and one left empty is numbered by the store. A row that
    // exists keeps its key.
    bool TakesKeyOnInsert(int32_t FieldIndex) const;

    // The SQL condition keeping the rows of Table whose geometry Column relates to the
    // rectangle (in the column's coordinates) as Operator says (1 within, 3 intersects, any
    // other the envelope of its vertices overlaps): the R-tree narrows the rows when the table
    // has one, and each row left is decided on its value by cGPWindowFunction (GPSQLFunctions.h).
    // Alias, when given, qualifies the table's columns (a query over more than one table).
    // OnceKey, when given, names a key column: of the rows with one key only the first is kept
    // (a join the R-tree leads gives a row as often as the index names it).
    static std::string SpatialCondition(bool HasRTree, const std::string& Table, const std::string& Column,
                                        const std::string& KeyField, int32_t Operator, double XMin,
                                        double YMin, double XMax, double YMax,
                                        const std::string& Alias = std::string(),
                                        const std::string& OnceKey = std::string());
    // The condition relating geometry column Column of alias A to CriteriaColumn of alias B
    // as Operator names it ("relation|comparison", for example "STIntersects|=1"); only
    // the relations and comparisons known here are accepted. The relation functions are the
    // connection's own (GPSQLFunctions.h): a value the checked decoder refuses relates to nothing.
    static std::string SpatialRelation(const std::string& Operator, const std::string& Column,
                                       const std::string& CriteriaColumn);

protected:
    void BeforeStep(TEditStep Step) override;
    void StepWritten(TEditStep Step) override;
    void StepKept(TEditStep Step) noexcept override;
    // A logged row is read again as a written one is; the key column as the open found it.
    int32_t KeyColumnIndex() override;
    void ReadLoggedRowAgain() override;

private:
    void AddSideColumns();
    // Before an insert: a key written into the row is refused, naming it, when the table
    // holds it already.
    void RefuseTakenKey();
    // The current row as the table holds it now, by its key.
    void ReadCurrentRowAgain();
    // Open's work once; CheckFacts: the statement is refused (StaleSchemaFacts) when the
    // schema facts it was built from no longer held as it read.
    void OpenStatement(const VARIANT& SpatialOp, const VARIANT& SpatialGeometryFilter,
                       const VARIANT& GeometryFieldName, bool CheckFacts);
    void OpenQuery(bool Sel, const std::string& Where);
    // The key as a bookmark; refused when it does not fit.
    ole::Variant KeyBookmark(int64_t Key);
    const TGPTransactionEdits::TTable& EditTable();
    // Before SQL runs: what a transaction's series of inserts keeps aside is written or settled.
    void SettleEditsFor(const std::string& SQL);
    // A class whose rows cannot be written (Reason not empty) is read only, edits refused
    // with the reason.
    void KeepReadOnly(const std::string& Reason);

    int64_t FLastModKey = 0;
    bool FCheckFactsAfterRead = false;
    std::string FReadOnlyReason;
    // The table as the edits of a transaction report it; taken at the first edit.
    std::optional<TGPTransactionEdits::TTable> FEditTable;
};

} // namespace qz
