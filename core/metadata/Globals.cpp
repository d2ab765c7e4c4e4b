#include "core/metadata/Globals.h"

#include "core/settings/ServerSettings.h"
#include "foundation/util/StringDatei.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/dac/DataSet.h"
#include "platform/gmapi/ICoordSystem.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qz {

namespace {

constexpr LONG kValueCount = 119;
// How many numbers a new temporary file may try before giving up: far more than there are
// database objects, few enough to end when the folder is full of leftovers.
constexpr int kMaxFileNumber = 100000;

// Writes all of `bytes` to fd; false on an error, with errno telling which.
bool WriteAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC; // nothing taken, though asked: the device is full
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EInOutError("Datei \"" + path + "\" kann nicht gelesen werden");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EInOutError("Datei \"" + path + "\" kann nicht gelesen werden");
    return bytes;
}

// Why the temporary metadata database cannot be made in Folder, and what the user can do:
// the folder is TMPDIR's, which they choose, so the text leads with the variable, the folder
// and what it must be; the file is this object's business. Every database's open needs the
// file, so the open fails once with this text rather than each later step with a consequence
// of it.
std::string TempFolderFailure(const std::string& folder, int error) {
    const char* named = std::getenv("TMPDIR");
    const std::string variable =
        named && *named ? "TMPDIR \"" + folder + "\"" : "TMPDIR (nicht gesetzt, also \"" + folder + "\")";
    return variable + " muss ein beschreibbarer Ordner mit freiem Platz sein: " + std::strerror(error) +
           "; dort legt der Datenserver seine temporäre Metadaten-Datenbank an";
}

// A file made exclusively and kept open: the descriptor holds the lock that tells a later
// process the file's maker is alive (RemoveStaleTemporaryFiles).
struct NumberedFile {
    std::string path;
    int fd = -1;
};

// The first free name folder + prefix + n + suffix, n from 1 up, created exclusively (a
// name taken meanwhile by another process is passed over, never opened), locked and filled
// with `bytes`. A file that cannot be written whole is removed again.
NumberedFile CreateNumberedFile(const std::string& folder, const std::string& prefix,
                                const std::string& suffix, const std::string& bytes) {
    for (int n = 1; n <= kMaxFileNumber; ++n) {
        const std::string path = folder + prefix + std::to_string(n) + suffix;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw EInOutError(TempFolderFailure(folder, errno));
        }
        // Not a lock SQLite takes: flock and the byte-range locks of SQLite stand apart.
        ::flock(fd, LOCK_SH);
        const bool written = WriteAll(fd, bytes);
        const int error = errno;
        if (!written) {
            ::unlink(path.c_str());
            ::close(fd);
            throw EInOutError(TempFolderFailure(folder, error));
        }
        return {path, fd};
    }
    throw EInOutError("TMPDIR \"" + folder + "\": kein Name " + prefix + "n" + suffix +
                      " mehr frei; alte Dateien " + prefix + "*" + suffix +
                      " dort löschen oder mit TMPDIR einen anderen Ordner nennen");
}

// The temporary files of the data server in TMPDIR, each with the pid of the process that made
// it: the temporary metadata databases and the projection files the host's coordinate-system
// object reads (rtl::CreateTempFile adds six characters to the prefix).
constexpr const char* kDatabasePrefix = "QZGDO_DummyCS_";
constexpr const char* kDatabaseSuffix = ".mdb";
constexpr const char* kProjectionPrefix = "Dummy_";
constexpr const char* kProjectionSuffix = ".prj";
constexpr std::size_t kProjectionRandom = 6;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool StartsWith(const char* text, const char* prefix, std::size_t& at) {
    for (at = 0; prefix[at]; ++at)
        if (text[at] != prefix[at]) return false;
    return true;
}

// The pid a temporary file's name carries; 0 when Name is none of the data server's
// temporary files. No allocation: a signal handler calls it.
long TemporaryFileOwner(const char* name) {
    std::size_t at = 0;
    const bool database = StartsWith(name, kDatabasePrefix, at);
    if (!database && !StartsWith(name, kProjectionPrefix, at)) return 0;
    long pid = 0;
    const std::size_t pidAt = at;
    for (; IsDigit(name[at]); ++at) {
        if (pid > 99999999) return 0;
        pid = pid * 10 + (name[at] - '0');
    }
    if (at == pidAt || name[at] != '_' || pid <= 0) return 0;
    ++at;
    const char* suffix = kProjectionSuffix;
    if (database) {
        const std::size_t numberAt = at;
        while (IsDigit(name[at])) ++at;
        if (at == numberAt) return 0;
        suffix = kDatabaseSuffix;
    } else {
        for (std::size_t k = 0; k < kProjectionRandom; ++k, ++at)
            if (!name[at] || name[at] == '/') return 0;
    }
    std::size_t suffixLength = 0;
    if (!StartsWith(name + at, suffix, suffixLength) || name[at + suffixLength] != '\0') return 0;
    return pid;
}

// A connection-string value in double quotes, so a path with ";" or "=" stays whole.
std::string QuotedValue(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The host's coordinate-system object and the array its 119 values are fetched into.
class CoordSystemValues {
public:
    CoordSystemValues() {
        ole::OleCheck(CoCreateInstance(gmapi::CLSID_CoCoordSystem, nullptr, CLSCTX_INPROC_SERVER,
                                       ole::IidOf<gmapi::ICoordSystem>(), FObject.outVoid()));
        FValues.parray = SafeArrayCreateVector(VT_VARIANT, 0, kValueCount);
        if (!FValues.parray) throw Exception("Zu wenig Arbeitsspeicher");
        FValues.vt = VT_ARRAY | VT_VARIANT;
    }
    void Load(const std::string& file) {
        ole::OleCheck(FObject->LoadFromFile(ole::Bstr(file).get()));
        ole::OleCheck(FObject->GetStoredValues(&FValues));
    }
    void LoadText(std::string_view wkt) {
        LadeProjektion(*FObject, wkt);
        ole::OleCheck(FObject->GetStoredValues(&FValues));
    }
    ole::Variant Value(LONG i) const {
        ole::Variant v;
        ole::OleCheck(SafeArrayGetElement(FValues.parray, &i, &v));
        return v;
    }
    std::string Text(LONG i) const {
        const ole::Variant v = Value(i);
        if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
        ole::Variant text;
        ole::OleCheck(VariantChangeType(&text, &v, 0, VT_BSTR));
        return ole::Utf8FromBstr(text.bstrVal);
    }

private:
    ole::ComPtr<gmapi::ICoordSystem> FObject;
    ole::Variant FValues;
};

// Columns `from` to the last take the values of their positions; a value a column does
// not take leaves the column unset.
void SetValuesFrom(ado::Recordset& rs, const CoordSystemValues& cs, int32_t from) {
    for (int32_t i = from; i < rs.Fields().Count() && i < kValueCount; ++i) {
        try {
            rs.Fields().Item(i).SetValue(cs.Value(i));
        } catch (const Exception&) {
        }
    }
}

// Update; a row that cannot be written is dropped, as the fills pass over such rows.
void UpdateOrDrop(ado::Recordset& rs) {
    try {
        rs.Update();
    } catch (const Exception&) {
        rs.CancelUpdate();
    }
}

// The temporary metadata databases this process has open, removed at its end if their
// database objects are not released by then (a client that never lets go of its database), or
// when the library is unloaded: the object goes with the library's other static objects, and a
// database object released after it (in another static object's end) finds it gone.
class LiveDatabaseFiles {
public:
    // Nothing once the files were swept.
    static LiveDatabaseFiles* Instance() {
        static LiveDatabaseFiles files;
        return gSwept.load() ? nullptr : &files;
    }
    ~LiveDatabaseFiles() {
        std::lock_guard<std::mutex> lock(FMutex);
        for (const std::string& path : FPaths) ::unlink(path.c_str());
        FPaths.clear();
        gSwept.store(true);
    }
    void Add(const std::string& path) {
        std::lock_guard<std::mutex> lock(FMutex);
        FPaths.insert(path);
    }
    void Remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(FMutex);
        FPaths.erase(path);
    }

private:
    // Trivially destroyed: it still answers after the static objects' end.
    static inline std::atomic<bool> gSwept{false};
    std::mutex FMutex;
    std::set<std::string> FPaths;
};

// Made as the library is loaded, so that it goes after every object made later.
struct SweepAtExit {
    SweepAtExit() { LiveDatabaseFiles::Instance(); }
};
const SweepAtExit gSweepAtExit;

// Whether the process Pid is gone: kill(pid, 0) finds no such process. A process of another
// user (EPERM) is alive.
bool ProcessGone(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

std::string DummyCSTemplatePath() {
    return rtl::LibraryFolder(reinterpret_cast<const void*>(&DummyCSTemplatePath)) + cDummyCSTemplateName;
}

void RemoveOwnTemporaryFiles(const char* Folder) noexcept {
    const int saved = errno;
    const int dir = ::open(Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        errno = saved;
        return;
    }
    const long self = static_cast<long>(::getpid());
    // The folder read with the system call itself: readdir may allocate, which a signal handler
    // must not.
    alignas(8) char entries[8192];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
        if (n <= 0) break;
        // Each record of struct linux_dirent64: inode (8 bytes), offset (8), record length (2),
        // type (1), the name ending in NUL.
        constexpr long kLengthAt = 16, kNameAt = 19;
        for (long at = 0; at + kNameAt < n;) {
            unsigned short length = 0;
            std::memcpy(&length, entries + at + kLengthAt, sizeof length);
            if (length == 0 || at + length > n) break;
            const char* name = entries + at + kNameAt;
            if (TemporaryFileOwner(name) == self) ::unlinkat(dir, name, 0);
            at += length;
        }
    }
    ::close(dir);
    errno = saved;
}

void RemoveOwnTemporaryFiles() noexcept {
    try {
        RemoveOwnTemporaryFiles(rtl::TempFolder().c_str());
    } catch (...) {
    }
}

int RemoveStaleTemporaryFiles(const std::string& Folder) {
    DIR* dir = ::opendir(Folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const long pid = TemporaryFileOwner(entry->d_name);
        if (pid == 0 || pid == self || !ProcessGone(pid)) continue;
        // A process of another pid namespace that shares the folder is gone for kill() but
        // holds its file locked: only a file nobody holds is removed.
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

// ---- TDummyCS

TDummyCS::TDummyCS(const std::string& TemplatePath) {
    CreateDummyFile(TemplatePath);
    try {
        CreateAccessDatabase();
    } catch (...) {
        // No destructor runs for an object whose construction failed.
        rtl::DeleteFile(FDBName);
        if (LiveDatabaseFiles* live = LiveDatabaseFiles::Instance()) live->Remove(FDBName);
        ::close(FLockFd);
        throw;
    }
}

TDummyCS::~TDummyCS() {
    CloseConAccess();
    FAccess.Reset();
    if (!FDBName.empty()) {
        rtl::DeleteFile(FDBName);
        if (LiveDatabaseFiles* live = LiveDatabaseFiles::Instance()) live->Remove(FDBName);
    }
    if (FLockFd >= 0) ::close(FLockFd);
}

void TDummyCS::CreateDummyFile(const std::string& TemplatePath) {
    if (!rtl::FileExists(TemplatePath)) throw EInOutError("Vorlage \"" + TemplatePath + "\" nicht gefunden");
    const std::string folder = rtl::TempFolder();
    // What processes that were killed left there, once a process and folder: they could not
    // remove it themselves.
    {
        static std::mutex mutex;
        static std::set<std::string> swept;
        std::lock_guard<std::mutex> lock(mutex);
        if (swept.insert(folder).second) RemoveStaleTemporaryFiles(folder);
    }
    const NumberedFile file = CreateNumberedFile(folder, kDatabasePrefix + std::to_string(::getpid()) + "_",
                                                 kDatabaseSuffix, ReadWholeFile(TemplatePath));
    FDBName = file.path;
    FLockFd = file.fd;
    if (LiveDatabaseFiles* live = LiveDatabaseFiles::Instance()) live->Add(FDBName);
}

void TDummyCS::CreateAccessDatabase() {
    FReadOnly = false;
    if (SUCCEEDED(ole::CreateObject<gdo::GDatabase>("Access.GDatabase", FAccess)) && FAccess) return;
    FAccess.Reset();
    FReadOnly = true;
    if (SUCCEEDED(ole::CreateObject<gdo::GDatabase>("AccessRO.GDatabase", FAccess)) && FAccess) return;
    FAccess.Reset();
    FReadOnly = false;
    // Creation errors are not reported: without a server the fills do nothing.
    ole::ErrorText ignored;
    ole::TakeErrorText(ignored);
}

ado::Connection& TDummyCS::GetConAccess() {
    if (!FConAccess) {
        std::shared_ptr<ado::Connection> con = ado::Connection::Create();
        con->SetIsolationLevel(ado::adXactReadCommitted);
        con->SetCursorLocation(ado::adUseServer);
        con->Open("Provider=Microsoft.Jet.OLEDB.4.0; Persist Security Info=False; Data Source=" +
                      QuotedValue(FDBName),
                  "Admin", "", 0);
        // The file lives no longer than this object and no crash is to outlive it: a commit
        // need not wait for the disk, which opening a store of a hundred classes would
        // otherwise do a thousand times.
        con->Execute("PRAGMA synchronous = OFF", nullptr, ado::adExecuteNoRecords);
        // For the same reason its rollback journal stays in memory: a journal file made,
        // written and deleted at every commit cost more than the rows themselves.
        con->Execute("PRAGMA journal_mode = MEMORY", nullptr, ado::adExecuteNoRecords);
        FConAccess = std::move(con);
    }
    return *FConAccess;
}

std::shared_ptr<ado::Recordset> TDummyCS::AddingRecordset(ado::Connection& Con, const char* Table) {
    // Enough rows to make the opening cost nothing per row; few enough to hold in memory.
    constexpr int32_t kRowsPerAddingRecordset = 4096;
    const auto kept = FAddingRecordsets.find(std::string_view(Table));
    if (kept != FAddingRecordsets.end() && kept->second->RecordCount() < kRowsPerAddingRecordset)
        return kept->second;
    std::shared_ptr<ado::Recordset> rs = ado::Recordset::Create();
    rs->SetCursorLocation(Con.CursorLocation());
    // Every column and no row: the rows are only added to, and a recordset that read the
    // table whole at each insert would make filling it quadratic.
    rs->Open(std::string("SELECT * FROM ") + Table + " WHERE 1=0", Con.shared_from_this(), ado::adOpenStatic,
             ado::adLockOptimistic, ado::adCmdText);
    FAddingRecordsets[Table] = rs;
    return rs;
}

void TDummyCS::CloseConAccess() {
    // The recordsets hold the connection: it lets go of the file only when they are gone.
    for (auto& [table, rs] : FAddingRecordsets) {
        try {
            if (rs->State() == ado::adStateOpen) rs->Close();
        } catch (const Exception&) {
            // Only a pending edit keeps it open, and a failed write has cancelled that.
        }
    }
    FAddingRecordsets.clear();
    FConAccess.reset();
}

template <class Fill> void TDummyCS::WriteRows(const char* Table, Fill&& fill) {
    ado::Connection& con = GetConAccess();
    con.BeginTrans();
    std::shared_ptr<ado::Recordset> rs;
    try {
        rs = AddingRecordset(con, Table);
        fill(*rs);
        con.CommitTrans();
    } catch (...) {
        // Nothing of a failed write stays: neither the pending row nor the rows before it.
        try {
            if (rs && rs->State() == ado::adStateOpen && rs->EditMode() != ado::adEditNone)
                rs->CancelUpdate();
        } catch (const Exception&) {
        }
        // What the recordset holds of the rolled-back rows is no longer in the file.
        if (const auto kept = FAddingRecordsets.find(std::string_view(Table));
            kept != FAddingRecordsets.end())
            FAddingRecordsets.erase(kept);
        try {
            con.RollbackTrans();
        } catch (const Exception&) {
            // The write's own error is the one to report; a connection that cannot roll
            // back is dropped, and with it the transaction (and an open fill's).
            CloseConAccess();
            FFillOpen = false;
        }
        throw;
    }
}

void TDummyCS::OpenAccess() {
    FAccessOpen = false;
    ole::Variant readOnly = ole::Variant::FromBool(FReadOnly);
    ole::OleCheck(FAccess->raw_OpenDatabase(ole::Bstr(FDBName).get(), ole::Variant::FromBool(false), readOnly,
                                            ole::Variant::FromBool(false), ole::Variant::FromString("")));
    FAccessOpen = true;
}

template <class Fill> void TDummyCS::FillCoordSystems(bool CloseFirst, Fill&& fill) {
    if (!FAccess) return;
    if (CloseFirst) {
        FAccess->raw_Close();
        FAccessOpen = false;
    }
    try {
        WriteRows("GCoordSystem", std::forward<Fill>(fill));
    } catch (...) {
        // The database stays usable for what was there before; the fill's error counts.
        try {
            OpenAccess();
        } catch (const Exception&) {
        }
        throw;
    }
    OpenAccess();
}

void TDummyCS::FillCoordSystemTableADO(ado::Recordset& Source) {
    FillCoordSystems(false, [&](ado::Recordset& target) {
        while (!Source.Eof()) {
            target.AddNew();
            ado::Fields& from = Source.Fields();
            for (int32_t i = 0; i < from.Count(); ++i) {
                try {
                    const int32_t to = target.Fields().IndexOf(from.Item(i).Name());
                    if (to >= 0) target.Fields().Item(to).SetValue(from.Item(i).Value());
                } catch (const Exception&) {
                }
            }
            target.Update();
            Source.MoveNext();
        }
    });
}

void TDummyCS::FillCoordSystemTable(dac::DataSet& Source) {
    FillCoordSystems(true, [&](ado::Recordset& target) {
        while (!Source.Eof()) {
            target.AddNew();
            for (std::size_t i = 0; i < Source.FieldCount(); ++i) {
                try {
                    const int32_t to = target.Fields().IndexOf(Source.Fields(i).FieldName());
                    if (to >= 0) target.Fields().Item(to).SetValue(Source.Fields(i).Value());
                } catch (const Exception&) {
                }
            }
            UpdateOrDrop(target);
            Source.Next();
        }
    });
}

std::vector<TUebersprungeneCSDatei> TDummyCS::FillCoordSystemTableEPSG(TArrayWithString& Katalog) {
    std::vector<TUebersprungeneCSDatei> skipped;
    if (!FAccess) return skipped;
    CoordSystemValues cs;
    std::vector<std::string> files;
    SucheDateien(ServerSettings().EPSGFolder, "EPSG", "", files, ".CSF");
    FillCoordSystems(true, [&](ado::Recordset& target) {
        for (const std::string& file : files) {
            const std::string name = DateinameOhneEndung(file);
            TKoordinatensystemEintrag record;
            LeseCSGrenzen(rtl::ExtractFilePath(file) + name, record);
            // A copied or misnamed file ("EPSG31256 - Kopie.CSF") must not cost the others.
            try {
                record.Code =
                    rtl::StrToInt(std::string_view(name).substr(std::min<std::size_t>(4, name.size())));
            } catch (const EConvertError& e) {
                skipped.push_back({file, e.Message()});
                continue;
            }
            if (!SucheCSCode(Katalog, record.Code).empty()) continue;
            cs.Load(file);
            record.Name.Set(cs.Text(0));
            record.Beschreibung.Set(cs.Text(2));
            record.Text.Set({});
            target.AddNew();
            target.Fields().Item(0).SetValue(ole::Variant::FromString(record.Name.Get()));
            SetValuesFrom(target, cs, 1);
            UpdateOrDrop(target);
            Katalog.Insert(&record, std::string());
        }
    });
    return skipped;
}

void TDummyCS::FillVTCoorSystemTableFromWKT(const TKoordinatensystemEintrag& Record, std::string_view WKT,
                                            std::string_view Description) {
    if (!FAccess) return;
    // Read before anything is written: a text the host cannot read leaves the file as it is.
    CoordSystemValues cs;
    cs.LoadText(WKT);
    FillCoordSystems(true, [&](ado::Recordset& target) {
        target.AddNew();
        target.Fields().Item(0).SetValue(ole::Variant::FromString(Record.Name.Get()));
        target.Fields().Item(1).SetValue(ole::Variant::FromI4(1));
        target.Fields().Item(2).SetValue(ole::Variant::FromString(Record.Beschreibung.Get()));
        target.Fields().Item(3).SetValue(ole::Variant::FromString(Description));
        SetValuesFrom(target, cs, 4);
        try {
            target.Fields().Item("VerticalDatum").SetValue(ole::Variant::FromI4(0));
        } catch (const Exception&) {
        }
        UpdateOrDrop(target);
    });
}

namespace {

void SetText(ado::Recordset& rs, const char* column, const std::string& value, bool always) {
    if (always || !value.empty()) rs.Fields().Item(column).SetValue(ole::Variant::FromString(value));
}

} // namespace

void TDummyCS::Insert_GAliasTable(const std::string& TableType, const std::string& TableName) {
    WriteRows("GAliasTable", [&](ado::Recordset& rs) {
        rs.AddNew();
        SetText(rs, "TableType", TableType, true);
        SetText(rs, "TableName", TableName, true);
        rs.Update();
    });
}

void TDummyCS::Insert_GFeaturesTable(const std::string& FeatureName, int32_t GeometryType,
                                     const std::string& PrimaryGeometryFieldName,
                                     const std::string& FeatureDescription) {
    WriteRows("GFeatures", [&](ado::Recordset& rs) {
        rs.AddNew();
        SetText(rs, "FeatureName", FeatureName, true);
        rs.Fields().Item("GeometryType").SetValue(ole::Variant::FromI4(GeometryType));
        SetText(rs, "PrimaryGeometryFieldName", PrimaryGeometryFieldName, false);
        SetText(rs, "FeatureDescription", FeatureDescription, false);
        rs.Update();
    });
}

int32_t TDummyCS::Insert_FieldLookupTable(const std::string& FeatureName, const std::string& FieldName) {
    int32_t indexId = 0;
    WriteRows("FieldLookup", [&](ado::Recordset& rs) {
        rs.AddNew();
        SetText(rs, "FeatureName", FeatureName, true);
        SetText(rs, "FieldName", FieldName, true);
        rs.Update();
        const ole::Variant id = rs.Fields().Item("IndexID").Value();
        ole::Variant number;
        ole::OleCheck(VariantChangeType(&number, &id, 0, VT_I4));
        indexId = number.lVal;
    });
    return indexId;
}

void TDummyCS::Insert_GeomPropTable(int32_t IndexID, bool PrimaryGeometryFlag, int32_t GeometryType,
                                    const std::string& GCoordSystemGUID,
                                    const std::string& FieldDescription) {
    WriteRows("GeometryProperties", [&](ado::Recordset& rs) {
        rs.AddNew();
        rs.Fields().Item("IndexID").SetValue(ole::Variant::FromI4(IndexID));
        rs.Fields().Item("PrimaryGeometryFlag").SetValue(ole::Variant::FromBool(PrimaryGeometryFlag));
        rs.Fields().Item("GeometryType").SetValue(ole::Variant::FromI4(GeometryType));
        SetText(rs, "GCoordSystemGUID", GCoordSystemGUID, false);
        SetText(rs, "FieldDescription", FieldDescription, false);
        rs.Update();
    });
}

void TDummyCS::Insert_AttPropTable(int32_t IndexID, bool IsKeyField, const std::string& FieldDescription,
                                   const std::string& FieldFormat, int32_t FieldType, bool IsFieldDisplayable,
                                   int32_t FieldPrecision) {
    WriteRows("AttributeProperties", [&](ado::Recordset& rs) {
        rs.AddNew();
        rs.Fields().Item("IndexID").SetValue(ole::Variant::FromI4(IndexID));
        rs.Fields().Item("IsKeyField").SetValue(ole::Variant::FromBool(IsKeyField));
        SetText(rs, "FieldDescription", FieldDescription, false);
        SetText(rs, "FieldFormat", FieldFormat, false);
        rs.Fields().Item("FieldType").SetValue(ole::Variant::FromI4(FieldType));
        rs.Fields().Item("IsFieldDisplayable").SetValue(ole::Variant::FromBool(IsFieldDisplayable));
        rs.Fields().Item("FieldPrecision").SetValue(ole::Variant::FromI4(FieldPrecision));
        rs.Update();
    });
}

void TDummyCS::BeginFill() {
    if (FFillOpen) return;
    try {
        GetConAccess().BeginTrans();
        FFillOpen = true;
    } catch (const Exception&) {
        // Each row's own write reports what keeps the file from being written.
    }
}

void TDummyCS::EndFill(bool Keep) {
    if (!FFillOpen) return;
    FFillOpen = false;
    if (!FConAccess) return;
    if (Keep) {
        FConAccess->CommitTrans();
        return;
    }
    try {
        FConAccess->RollbackTrans();
    } catch (const Exception&) {
        CloseConAccess();
    }
}

ole::ComPtr<gdo::GRecordset> TDummyCS::OpenRecordSet(const std::string& Name, const VARIANT& Type_,
                                                     const VARIANT& Options, const VARIANT& SpatialOp,
                                                     const VARIANT& SpatialGeometryFilter,
                                                     const VARIANT& GeometryFieldName) {
    // What a fill wrote is the server's to read.
    EndFill(true);
    // The server reads the file itself; this object's own connection lets go of it first.
    CloseConAccess();
    ole::ComPtr<gdo::GRecordset> result;
    if (!FAccess) return result;
    // A store without coordinate systems has had no fill that opened the file; its
    // metadata rows are served all the same.
    if (!FAccessOpen) {
        try {
            OpenAccess();
        } catch (const Exception&) {
            ole::ErrorText ignored;
            ole::TakeErrorText(ignored);
            return result;
        }
    }
    if (FAILED(FAccess->raw_OpenRecordset(ole::Bstr(Name).get(), Type_, Options, SpatialOp,
                                          SpatialGeometryFilter, GeometryFieldName, result.out()))) {
        result.Reset();
        ole::ErrorText ignored;
        ole::TakeErrorText(ignored);
    }
    return result;
}

// ---- The open-database list

namespace {

struct OpenDatabases {
    int32_t count = 0;
    std::vector<TGDatabaseQZ*> list;
};

OpenDatabases& Databases() {
    static OpenDatabases d;
    return d;
}

} // namespace

void IncDatabaseCount() {
    ++Databases().count;
}

int32_t DatabaseCount() {
    return Databases().count;
}

void AddToDatabaseList(TGDatabaseQZ* Database) {
    std::vector<TGDatabaseQZ*>& list = Databases().list;
    if (Database && std::find(list.begin(), list.end(), Database) == list.end()) list.push_back(Database);
}

void RemoveFromDatabaseList(TGDatabaseQZ* Database) {
    std::vector<TGDatabaseQZ*>& list = Databases().list;
    list.erase(std::remove(list.begin(), list.end(), Database), list.end());
}

std::vector<TGDatabaseQZ*> DatabaseList() {
    return Databases().list;
}

} // namespace qz
