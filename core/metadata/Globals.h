#pragma once
// Unit Globals: the temporary metadata database of a database object (TDummyCS) and the
// process-wide list of open database objects.
//
// With the DoDummyCS setting on, a database object presents GeoMedia's metadata tables from
// a private temporary database: a copy of the template QZGDO_DummyCS.mdb beside the data
// server's library, filled with the store's coordinate systems and metadata rows through ADO
// and served back through the host's Access data server ("Access.GDatabase", created by
// ProgID as the host registers it). The file stands in for an Access file: it is SQLite and
// keeps the ".mdb" name (platform/ado/README.md).
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "platform/gdo/GDatabase.h"
#include "platform/ole/types/ComPtr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::ado {
class Connection;
class Recordset;
} // namespace qz::ado

namespace qz::dac {
class DataSet;
}

namespace qz {

class TGDatabaseQZ;

inline constexpr const char* cDummyCSTemplateName = "QZGDO_DummyCS.mdb";

// The template beside the library that holds this code.
std::string DummyCSTemplatePath();

class TDummyCS {
public:
    // Copies the template into a new temporary file of this object's own (made exclusively,
    // never a name that exists) in the folder TMPDIR names, QZGDO_DummyCS_<pid>_<n>.mdb with
    // the smallest free n of this process, and creates the host's Access data server; the file
    // is not opened yet. A file that cannot be made (no template, a folder that is missing,
    // not writable or full) raises EInOutError here, naming the template, or TMPDIR with its
    // folder and what it must be: every operation needs the file, and the open of the database
    // it serves fails once, with the cause. When neither Access data server can be created,
    // the fills do nothing and OpenRecordSet gives no recordset. The first object of a process
    // in a folder removes first what killed processes left there (RemoveStaleTemporaryFiles).
    explicit TDummyCS(const std::string& TemplatePath = DummyCSTemplatePath());
    // Releases the Access data server and the connection, then deletes the file.
    ~TDummyCS();
    TDummyCS(const TDummyCS&) = delete;
    TDummyCS& operator=(const TDummyCS&) = delete;

    const std::string& DBName() const { return FDBName; }
    // Only the read-only Access data server could be created.
    bool ReadOnly() const { return FReadOnly; }
    bool HasAccessServer() const { return static_cast<bool>(FAccess); }

    // The coordinate-system fills. Each writes its rows in one transaction and then opens
    // the file through the Access data server again; recordsets handed out before stay
    // usable. An error rolls the fill's rows back and reaches the caller, except where a
    // fill passes over a single row it cannot write (said below).
    //
    // Every row of Source from its current one on: each column goes to the column of the
    // same name; a column the template does not have, or a value it does not take, is
    // passed over. FillCoordSystemTable also passes over a row that cannot be written.
    void FillCoordSystemTableADO(ado::Recordset& Source);
    void FillCoordSystemTable(dac::DataSet& Source);
    // Every EPSG*.CSF file below the EPSGFolder setting whose code is not in Katalog yet
    // becomes a row and an entry of Katalog. A file whose name has no integer after "EPSG"
    // is passed over and reported in the result, as the catalogue's own load does; a row
    // that cannot be written (the system is there already) is passed over.
    std::vector<TUebersprungeneCSDatei> FillCoordSystemTableEPSG(TArrayWithString& Katalog);
    // One row from projection text: CSGUID the record's name, CSGIUDTYPE 1, Name the record's
    // description, Description as given, VerticalDatum 0, the rest from the host's object.
    void FillVTCoorSystemTableFromWKT(const TKoordinatensystemEintrag& Record, std::string_view WKT,
                                      std::string_view Description);

    // One metadata row each, in a transaction of its own that a failure rolls back. Empty
    // optional texts leave their column unset; TableType, TableName, FeatureName and
    // FieldName are always written.
    void Insert_GAliasTable(const std::string& TableType, const std::string& TableName);
    void Insert_GFeaturesTable(const std::string& FeatureName, int32_t GeometryType,
                               const std::string& PrimaryGeometryFieldName,
                               const std::string& FeatureDescription);
    // Returns the auto-number the new row got.
    int32_t Insert_FieldLookupTable(const std::string& FeatureName, const std::string& FieldName);
    void Insert_GeomPropTable(int32_t IndexID, bool PrimaryGeometryFlag, int32_t GeometryType,
                              const std::string& GCoordSystemGUID, const std::string& FieldDescription);
    void Insert_AttPropTable(int32_t IndexID, bool IsKeyField, const std::string& FieldDescription,
                             const std::string& FieldFormat, int32_t FieldType, bool IsFieldDisplayable,
                             int32_t FieldPrecision);

    // Rows written between BeginFill and EndFill share one transaction, each row still in a
    // savepoint of its own that its failure rolls back: filling the metadata of thousands of
    // classes then costs one commit, not one per row. EndFill commits (Keep) or rolls back
    // what the fill wrote; a file that cannot be opened leaves every row to its own
    // transaction, whose first write reports why. OpenRecordSet ends an open fill, kept.
    void BeginFill();
    void EndFill(bool Keep);
    bool Filling() const { return FFillOpen; }

    // A recordset of the file through the Access data server, which opens the file first
    // when no fill has; none when there is no server or the server fails (a table the
    // template lacks), without an error.
    ole::ComPtr<gdo::GRecordset> OpenRecordSet(const std::string& Name, const VARIANT& Type_,
                                               const VARIANT& Options, const VARIANT& SpatialOp,
                                               const VARIANT& SpatialGeometryFilter,
                                               const VARIANT& GeometryFieldName);

private:
    void CreateDummyFile(const std::string& TemplatePath);
    void CreateAccessDatabase();
    ado::Connection& GetConAccess();
    // Runs Fill on a recordset of the table inside a transaction: committed when Fill
    // returns, rolled back (with a pending row dropped) when it raises.
    template <class Fill> void WriteRows(const char* Table, Fill&& fill);
    // The recordset WriteRows adds rows to the table through, kept for the next rows.
    std::shared_ptr<ado::Recordset> AddingRecordset(ado::Connection& Con, const char* Table);
    // Closes FConAccess and the recordsets kept on it.
    void CloseConAccess();
    // A coordinate-system fill: `CloseFirst` closes the Access server's database first;
    // the file is opened through it again afterwards, also when the fill fails.
    template <class Fill> void FillCoordSystems(bool CloseFirst, Fill&& fill);
    void OpenAccess();

    ole::ComPtr<gdo::GDatabase> FAccess;
    bool FAccessOpen = false; // FAccess has the file open
    bool FFillOpen = false;   // BeginFill opened the transaction FConAccess has open
    bool FReadOnly = false;
    std::string FDBName;
    // Open on the file while it lives, holding the lock that tells another process its maker
    // is alive (RemoveStaleTemporaryFiles).
    int FLockFd = -1;
    std::shared_ptr<ado::Connection> FConAccess;
    // Opening a recordset costs more than the row it adds: one per table stays open between
    // writes, reopened now and then since it holds every row it added.
    std::map<std::string, std::shared_ptr<ado::Recordset>, std::less<>> FAddingRecordsets;
};

// ---- The data server's temporary files: the temporary metadata databases
// (QZGDO_DummyCS_<pid>_<n>.mdb) and the projection files the host's coordinate-system object
// reads (Dummy_<pid>_<six characters>.prj), in TMPDIR, each named with the pid of the process
// that made it. A process removes its own as their owners go, and at its end those of database
// objects never released; a process ended at once (_exit, a signal's default action) leaves
// them to the two calls below.

// Removes this process's temporary files from Folder. Safe in a signal handler and after a
// fork: a host calls it before it ends the process without unwinding.
void RemoveOwnTemporaryFiles(const char* Folder) noexcept;
// The same for the folder TMPDIR names.
void RemoveOwnTemporaryFiles() noexcept;

// Removes from Folder the temporary files of processes that are gone (killed before they could
// remove them): a file of this user whose pid names no process (kill(pid, 0) fails with
// ESRCH) and that no process holds locked, since a process of another pid namespace sharing
// the folder is gone for kill() but holds the files it uses. Returns how many it removed.
int RemoveStaleTemporaryFiles(const std::string& Folder);

// ---- The open-database list: references to the database objects that are connected, in
// the order they connected; the list does not own them.

// Counts one more database object made (the database's construction).
void IncDatabaseCount();
// How many database objects were made in this process.
int32_t DatabaseCount();
// Adds the database once (the database's post-connect step); removes it (its destructor).
void AddToDatabaseList(TGDatabaseQZ* Database);
void RemoveFromDatabaseList(TGDatabaseQZ* Database);
std::vector<TGDatabaseQZ*> DatabaseList();

} // namespace qz
