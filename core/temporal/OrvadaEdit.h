#pragma once
// TOrvadaEdit: the edit object of a temporal view. The recordset over a data-access dataset
// hands it every edit of such a view; it keeps the temporal tables' rows itself, through
// queries and statements of its own: an edit closes the version valid until then into a
// history row, an insert writes a new object with version-stamped rows, a delete closes
// (or, on its creation day, removes) the object. The database work it needs (queries,
// dialect, keys, the temporal product's procedures) goes through its virtual operations,
// which TOrvadaEditGDO forwards to the database object and TOrvadaEditClient to a master.
//
// Every value reaches the server as a bound parameter. Names (tables, columns) come from
// the identifier record, the configuration table and the store's own columns; a name that
// is not a plain (dotted) identifier is refused, so no name can change a statement's shape.
#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace qz {

namespace dac {
class DataSet;
class Field;
class Query;
class SqlCommand;
} // namespace dac

class TDatabaseOwner;
class TGRecordSetDAC;
class TOrvadaEditClient;

inline constexpr const char* cOVKeinGDO_GID =
    "Primärschlüssel Geometrietabelle(GDO_GID) im View nicht vorhanden!";
inline constexpr const char* cOVKeinID = "Primärschlüssel Attributtabelle(ID) im View nicht vorhanden!";
inline constexpr const char* cOVKeinInsertZusatz = "Bei Sekundärgeometrie ist kein Insert zulässig!";
inline constexpr const char* cOVKeinDeleteZusatz = "Bei Sekundärgeometrie ist kein Delete zulässig!";
inline constexpr const char* cOVJuengeresVon =
    "Fehlerhafter Zeitbezug, bestehende Daten haben jüngeres von_Datum!";
inline constexpr const char* cOVJuengeresBis =
    "Fehlerhafter Zeitbezug, bestehende Daten haben jüngeres bis_Datum!";

// "Projekt: " + project + " ist nicht editierbar!"
std::string OVProjektNichtEditierbar(const std::string& Projekt);
// "Keine Konfiguration für " + table + " in " + config table + "!": without it the edits of
// a temporal view would lose their history.
std::string OVKeineKonfiguration(const std::string& Name, const std::string& ConfigTable);

// A date as "dd.mm.yyyy", whatever the process's format settings: the text the dialects'
// date conversions (style 104, 'dd.MM.yyyy') read. Refuses dates outside 01.01.0001 to
// 31.12.9999, which no server date holds, with a message naming the date.
std::string OVDateText(rtl::TDateTime Date);
// Throws unless Name is one or more dotted plain identifiers (letters, digits, "_", "$",
// "#"; not starting with a digit).
void OVCheckSQLName(std::string_view Name);

class TOrvadaEdit {
public:
    // Stores the arguments, splits the identifier record. The creating class finishes the
    // construction with InitMerge (its virtual operations exist only then).
    TOrvadaEdit(TDatabaseOwner* Database, TGRecordSetDAC* RecordSet, std::string aFeatureName,
                dac::DataSet* SourceQuery, std::string KeyFieldName, std::string Kennung, std::string Schema);
    virtual ~TOrvadaEdit();
    TOrvadaEdit(const TOrvadaEdit&) = delete;
    TOrvadaEdit& operator=(const TOrvadaEdit&) = delete;

    // ---- What the recordset calls, in its usual order.
    void SetInactive();
    void Browse(int32_t GeomID, int32_t AttID);
    void SetSourceQuery(dac::DataSet* SourceQuery) { FSourceView = SourceQuery; }
    void Edit();
    void Append();
    void Delete();
    void Post();
    void Cancel();
    void Close() {}
    // The field to read (or nullptr): view query, else attribute and main query (never for
    // GDO_GID), then geometry query.
    dac::Field* FieldByName(std::string_view Name);
    // The field to write an attribute into (or nullptr for the managed columns).
    dac::Field* FieldByNameForAttEdit(std::string_view Name);

    // ---- Properties.
    const std::string& FeatureName() const { return FFeatureName; }
    dac::Query* QueryAtt() const;
    dac::Query* QueryGeom() const;
    uint8_t State() const { return FState; }
    dac::DataSet* SourceQuery() const { return FSourceView; }
    TGRecordSetDAC* RecordSet() const { return FRecordSet; }
    TDatabaseOwner* Database() const { return FDatabase; }
    int32_t LastGeomID() const { return FLastGeomID; }
    int32_t LastAttID() const { return FLastAttID; }
    bool AttUpdate() const { return FAttUpdate; }
    void SetAttUpdate(bool Value) { FAttUpdate = Value; }
    bool GeomUpdate() const { return FGeomUpdate; }
    void SetGeomUpdate(bool Value) { FGeomUpdate = Value; }
    uint8_t PefOptimized() const { return FPerfOptimized; }
    bool GMModificationLog() const { return FGMModificationLog; }
    void SetGMModificationLog(bool Value) { FGMModificationLog = Value; }
    rtl::TDateTime Von_Datum() const { return FVon_Datum; }
    rtl::TDateTime GeomVon_Datum() const { return FGeomVon_Datum; }
    rtl::TDateTime Bis_Datum() const { return FBis_Datum; }
    int32_t Projekt() const { return FProjekt; }
    const std::string& Von_AZ() const { return FVon_AZ; }
    const std::string& Bis_AZ() const { return FBis_AZ; }

    // What the configuration and the identifier record gave (for the recordset and tests).
    const std::string& ViewTyp() const { return FViewTyp; }
    const std::string& Name() const { return FName; }
    const std::string& Name_HauptID() const { return FName_HauptID; }
    const std::string& Name_Att() const { return FName_Att; }
    const std::string& Name_Geom() const { return FName_Geom; }
    const std::string& Name_GeomZusatz() const { return FName_GeomZusatz; }
    const std::string& Name_Eig() const { return FName_Eig; }
    const std::string& Name_Adr() const { return FName_Adr; }
    bool IsZusatzGeom() const { return FIsZusatzGeom; }
    int32_t ProjektView() const { return FProjektView; }
    bool Prepared() const { return FPrepared; }
    TOrvadaEditClient* Merge() const { return FMerge.get(); }

    // ---- The database work each server's edit class does its own way.
    virtual std::unique_ptr<dac::Query> CreateQuery(bool FetchAll) = 0;
    virtual std::unique_ptr<dac::SqlCommand> CreateSQL() = 0;
    virtual std::string DateToSQLStr(rtl::TDateTime Date) = 0;
    virtual void ExecSQL(const std::string& SQL) = 0;
    virtual void InsertModificationLogOV(const std::string& Typ) = 0;
    virtual void GetMetadata() = 0;
    virtual bool NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                              int32_t& NextNumber) = 0;
    virtual std::string SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) = 0;
    virtual std::string GetOrvada_Kennung(const std::string& TableName) = 0;
    virtual std::string GetPrimKeyFieldName(const std::string& TableName) = 0;

protected:
    // Creates the secondary edit object for identifier item 11; called by the concrete class.
    void InitMerge();
    // The edit object this one serves (a client's master); none for a recordset's own.
    virtual const TOrvadaEdit* MasterEdit() const { return nullptr; }
    // The key value InsertModificationLogOV logs: FKeyFieldName of the view, else the
    // geometry, else the attribute query; empty when none has it.
    std::string CurrentKeyValue() const;
    // The edit context as the database (or the master) gave it.
    void SetContext(rtl::TDateTime Von_Datum, rtl::TDateTime GeomVon_Datum, rtl::TDateTime Bis_Datum,
                    std::string Von_AZ, std::string Bis_AZ, int32_t Projekt);

    TDatabaseOwner* FDatabase;
    TGRecordSetDAC* FRecordSet;
    dac::DataSet* FSourceView;
    std::string FOVSchema, FOVKennung;
    std::string FKeyFieldName;

private:
    using Binder = std::function<void(dac::SqlCommand&)>;

    void PrepareEdit();
    void ReadTableConfig();
    void CheckProject();
    std::unique_ptr<dac::Query> NewQuery(const std::string& SQL, const std::string& KeyFields, bool Link);
    void PrepareQueryGeom();
    void PrepareQueryGeoms();
    void PrepareQueryAtt();
    void PrepareQueryHaupt();
    void PrepareQueryView();
    void OpenQueries(int32_t GeomID, int32_t AttID);
    void ReadContext();
    void CheckContextDate(rtl::TDateTime Date) const;
    std::string SQLDate(rtl::TDateTime Date);

    void CheckPendingDates() const;
    void InsertHaupt();
    void SetVersionColumns(dac::DataSet& Dataset, rtl::TDateTime Date);
    void CloseVersion(dac::Query& Dataset, const std::string& Table, rtl::TDateTime Date);
    void CheckZeitbezug(rtl::TDateTime VonDatum, rtl::TDateTime Date, rtl::TDateTime BisDatum) const;
    void InsertHistory(dac::Query& Dataset, const std::string& Table, rtl::TDateTime Date);
    void ExecHistSQL(std::unique_ptr<dac::SqlCommand>& Command, const std::string& SQL,
                     const std::string& Key, int32_t N, int64_t KeyValue);
    void CloseHaupt();
    void PostAppend();
    std::string BuildCopySQL(const std::string& Table);
    void RunCopy(const std::string& SQL);
    void CopyAtt();
    void CopyAdr();
    void CopyEig();
    bool HasOlderVersion();
    std::string BuildVorgaengerSQL();
    void InsertGeomZusatz();
    // "Update T set BIS_DATUM = D[, SYSBIS_DATUM = D], BIS_AZ = :BisAZ where M = :HauptID
    // and BIS_DATUM > D": SYSBIS_DATUM goes with BIS_DATUM wherever the table has it.
    void CloseOpenRows(const std::string& Table, const std::string& D);
    bool TableHasColumn(const std::string& Table, const std::string& Column);
    void Exec(const std::string& SQL, const Binder& Bind);
    int32_t HauptIDNumber(const std::string& Text) const;

    std::unique_ptr<dac::Query> FQueryAtt, FQueryGeom, FQueryGeoms, FQueryGeomZusatz;
    bool FIsZusatzGeom = false;
    std::unique_ptr<dac::Query> FQueryView, FQueryHaupt, FQueryVorg;
    std::unique_ptr<dac::SqlCommand> FInsertHistAttSQL, FInsertHistGeomSQL, FInsertVorSQL;
    uint8_t FState = 0;
    bool FPrepared = false;
    uint8_t FPerfOptimized = 0;
    std::string FFeatureName;
    std::string FViewTyp, FName;
    std::string FName_Att, FName_Eig, FName_Eig_Typ, FName_Geom, FName_GeomZusatz, FName_Adr, FName_Adr_Typ,
        FName_Str_Typ;
    std::string FName_HauptID;
    int32_t FLastGeomID = -1, FLastAttID = -1;
    std::string FGeomFieldName;
    bool FAttUpdate = false, FGeomUpdate = false;
    bool FGMModificationLog = true;
    rtl::TDateTime FVon_Datum = 0, FGeomVon_Datum = 0, FBis_Datum = 0;
    int32_t FProjekt = 0;
    int32_t FProjektView = -1;
    std::string FVon_AZ, FBis_AZ;
    std::string FHauptID, FHauptIDAlt;
    std::string FSQLCopyEig, FSQLCopyAdr, FSQLCopyAtt, FSQLInsertVor;
    std::unique_ptr<TOrvadaEditClient> FMerge;
    // The main row Append wrote and nothing else refers to yet: Cancel removes it, so no
    // orphan stays behind inside a client's transaction.
    bool FHauptPending = false;
    std::map<std::string, std::set<std::string>> FColumns; // upper-cased columns by table
};

// The column a field of a recordset over Query reads: while Edit edits (any state but
// browsing), the edit's column of Name; else Query's column at Index. Null when there is none.
dac::Field* ReadColumn(TOrvadaEdit* Edit, dac::Query* Query, std::string_view Name, int32_t Index);
// The column such a field writes: with an edit object (in any state), the edit's column of
// Name for an attribute; else Query's column at Index. Null when there is none.
dac::Field* WriteColumn(TOrvadaEdit* Edit, dac::Query* Query, std::string_view Name, int32_t Index);
// Query's column at Index; null without a query or for a position outside its columns.
dac::Field* QueryColumnAt(dac::Query* Query, int32_t Index);

} // namespace qz
