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
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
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
// the folder is TMPDIR's, which they choose. Every database's open needs the file, so the
// open fails once with this text rather than each later step with a consequence of it.
std::string TempFolderFailure(const std::string& folder, int error) {
    return "Die temporäre Metadaten-Datenbank kann im Ordner \"" + folder +
           "\" nicht angelegt werden: " + std::strerror(error) +
           "; TMPDIR muss einen beschreibbaren Ordner mit freiem Platz nennen";
}

// The first free name folder + prefix + n + suffix, n from 1 up, created exclusively (a
// name taken meanwhile by another process is passed over, never opened) and filled with
// `bytes`. A file that cannot be written whole is removed again.
std::string CreateNumberedFile(const std::string& folder, const std::string& prefix,
                               const std::string& suffix, const std::string& bytes) {
    for (int n = 1; n <= kMaxFileNumber; ++n) {
        const std::string path = folder + prefix + std::to_string(n) + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw EInOutError(TempFolderFailure(folder, errno));
        }
        const bool written = WriteAll(fd, bytes);
        int error = errno;
        const bool closed = ::close(fd) == 0;
        if (written) error = errno;
        if (!written || !closed) {
            ::unlink(path.c_str());
            throw EInOutError(TempFolderFailure(folder, error));
        }
        return path;
    }
    throw EInOutError("Im Ordner \"" + folder + "\" ist kein Name " + prefix + "n" + suffix +
                      " mehr frei: alte Dateien " + prefix + "*" + suffix +
                      " dort löschen oder mit TMPDIR einen anderen Ordner nennen");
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

} // namespace

std::string DummyCSTemplatePath() {
    return rtl::LibraryFolder(reinterpret_cast<const void*>(&DummyCSTemplatePath)) + cDummyCSTemplateName;
}

// ---- TDummyCS

TDummyCS::TDummyCS(const std::string& TemplatePath) {
    CreateDummyFile(TemplatePath);
    CreateAccessDatabase();
}

TDummyCS::~TDummyCS() {
    CloseConAccess();
    FAccess.Reset();
    if (!FDBName.empty()) rtl::DeleteFile(FDBName);
}

void TDummyCS::CreateDummyFile(const std::string& TemplatePath) {
    if (!rtl::FileExists(TemplatePath)) throw EInOutError("Vorlage \"" + TemplatePath + "\" nicht gefunden");
    FDBName = CreateNumberedFile(rtl::TempFolder(), "QZGDO_DummyCS_", ".mdb", ReadWholeFile(TemplatePath));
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
