/*
 * Implements the GDO database object of the Access server, plus the class factory and the
 * registration that let a library create it by ProgID. RegisterAccessDataServer registers one
 * factory per CLSID; each factory makes a fresh TAccessGDatabase carrying its read-only flag.
 * raw_OpenDatabase opens an ADO connection to the file, and raw_OpenRecordset and get_GTableDefs
 * wrap that connection in recordset and table-definition objects that share it through a
 * shared_ptr. Members that need an open file reach the connection through Connection(), which
 * throws, and they run inside ole::ComBoundary with this server's error source.
 */
#include "host/access/AccessDataServer.h"

#include "host/access/AccessRecordset.h"
#include "host/access/AccessTableDefs.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Exception.h"

#include <mutex>

namespace qz::host {

namespace {

// The error source that every failure of this file reports, for both the read-write and the
// read-only ProgID.
constexpr const char* kSource = "Access.GDatabase";
constexpr LONG kDynaset = 2; // GDO's gdbOpenDynaset, what a recordset is unless asked otherwise

// An optional COM argument the caller left out: either no value at all, or the
// DISP_E_PARAMNOTFOUND error that Automation passes for a skipped optional parameter.
bool IsMissing(const VARIANT& v) {
    return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}

// Unwraps one level of by-reference Variant, so arguments passed ByRef from script read like
// values; a null pvarVal leaves the outer Variant as it is.
const VARIANT& Deref(const VARIANT& v) {
    return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v;
}

// An omitted argument means false; anything else goes through VariantChangeType to VT_BOOL, so the
// number 0 is false and 5 is true, and a value that cannot convert fails through OleCheck.
bool BoolArgument(const VARIANT& v) {
    const VARIANT& value = Deref(v);
    if (IsMissing(value)) return false;
    ole::Variant b;
    ole::OleCheck(VariantChangeType(&b, &value, 0, VT_BOOL));
    return b.boolVal != VARIANT_FALSE;
}

// A connection-string value in double quotes, so a path with ";" or "=" stays whole.
std::string Quoted(const std::string& value) {
    // Embedded quotes are doubled: the value a"b;c becomes "a""b;c".
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Shared reply for members this server does not offer: clears the optional BSTR out-parameter,
// sets the error text under kSource and returns E_NOTIMPL.
HRESULT NotHere(BSTR* value = nullptr) {
    if (value) *value = nullptr;
    ole::SetErrorText("Nicht unterstützt", kSource);
    return E_NOTIMPL;
}

// Each CreateInstance makes a new database object that carries the flag of the CLSID it was
// registered for.
class AccessFactory final : public ole::ComObject<AccessFactory, IClassFactory> {
public:
    explicit AccessFactory(bool readOnlyServer) : readOnlyServer_(readOnlyServer) {}
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        return ole::ComBoundary(kSource, [&] {
            return ole::MakeComObject<TAccessGDatabase>(readOnlyServer_)->QueryInterface(riid, ppvObject);
        });
    }
    // Does nothing: the lock count does not affect this server's lifetime.
    HRESULT LockServer(int) { return S_OK; }

private:
    bool readOnlyServer_;
};

// Registers the factory for in-process, multiple-use creation; a failed registration throws.
void RegisterFactory(REFCLSID clsid, bool readOnlyServer) {
    ole::ComPtr<AccessFactory> factory = ole::MakeComObject<AccessFactory>(readOnlyServer);
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(clsid, factory->GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie)))
        throw Exception("cannot register the Access data server");
}

// Whether the default value of Key already is Value.
bool Holds(const std::string& Key, const std::string& Value) {
    // Only reads; a missing key or a missing default value counts as not holding.
    registry::TRegistry reg(registry::HKey::ClassesRoot);
    return reg.OpenKeyReadOnly(Key) && reg.ValueExists("") && reg.ReadString("") == Value;
}

// Written only where it differs: a host whose registry it may only read (another user's
// settings, a read-only folder) still finds the entries an earlier run made.
void WriteProgId(const char* progId, REFCLSID clsid) {
    const std::string id = ole::GuidToString(clsid);
    // Both mappings already match, so the registry is not touched.
    if (Holds(std::string("\\") + progId + "\\CLSID", id) && Holds("\\CLSID\\" + id + "\\ProgID", progId))
        return;
    registry::TRegistry reg(registry::HKey::ClassesRoot);
    // A key that cannot be opened for writing throws, and nothing further is written.
    if (!reg.OpenKey(std::string("\\") + progId + "\\CLSID", true))
        throw Exception(std::string("cannot register ") + progId);
    reg.WriteString("", ole::GuidToString(clsid));
    reg.CloseKey();
    if (!reg.OpenKey("\\CLSID\\" + ole::GuidToString(clsid) + "\\ProgID", true))
        throw Exception(std::string("cannot register ") + progId);
    reg.WriteString("", progId);
}

} // namespace

// Guard for members that need an open file; before raw_OpenDatabase or after raw_Close it throws.
ado::Connection& TAccessGDatabase::Connection() const {
    if (!connection_) throw Exception("Die Datenbank ist nicht geöffnet");
    return *connection_;
}

HRESULT TAccessGDatabase::get_CollatingOrder(LONG* value) {
    if (!value) return E_POINTER;
    *value = 1033;
    return S_OK;
}
HRESULT TAccessGDatabase::get_Connect(BSTR* value) {
    if (!value) return E_POINTER;
    *value = ole::BstrFromUtf8(connection_ ? connection_->ConnectionString() : std::string());
    return S_OK;
}
HRESULT TAccessGDatabase::get_GAliasTable(BSTR* value) {
    if (!value) return E_POINTER;
    *value = ole::BstrFromUtf8("GAliasTable");
    return S_OK;
}
HRESULT TAccessGDatabase::get_GErrors(gdo::GErrors** errors) {
    if (errors) *errors = nullptr;
    return NotHere();
}
HRESULT TAccessGDatabase::get_GRecordsets(gdo::GRecordsets** recordsets) {
    if (recordsets) *recordsets = nullptr;
    return NotHere();
}
HRESULT TAccessGDatabase::get_GTableDefs(gdo::GTableDefs** tableDefs) {
    if (!tableDefs) return E_POINTER;
    *tableDefs = nullptr;
    return ole::ComBoundary(kSource, [&] {
        // Called only for its check, so that no open file throws before a table-defs object
        // exists; that object shares the connection and is writable unless the file was opened
        // read-only.
        Connection();
        *tableDefs =
            ole::ComPtr<gdo::GTableDefs>(ole::MakeComObject<TAccessGTableDefs>(connection_, !readOnly_))
                .Detach();
    });
}
HRESULT TAccessGDatabase::get_Name(BSTR* value) {
    if (!value) return E_POINTER;
    *value = ole::BstrFromUtf8(name_);
    return S_OK;
}
HRESULT TAccessGDatabase::get_SchemaUpdatable(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = VARIANT_FALSE;
    return S_OK;
}
HRESULT TAccessGDatabase::get_SQLConformance(LONG* value) {
    if (!value) return E_POINTER;
    *value = 3;
    return S_OK;
}
HRESULT TAccessGDatabase::get_Transactions(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = VARIANT_TRUE;
    return S_OK;
}
HRESULT TAccessGDatabase::get_Updatable(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = connection_ && !readOnly_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT TAccessGDatabase::get_Version(BSTR* value) {
    if (!value) return E_POINTER;
    *value = ole::BstrFromUtf8("4.0");
    return S_OK;
}
HRESULT TAccessGDatabase::raw_BeginTrans() {
    return ole::ComBoundary(kSource, [&] { Connection().BeginTrans(); });
}
HRESULT TAccessGDatabase::raw_ClearModificationLog(VARIANT) {
    return NotHere();
}
HRESULT TAccessGDatabase::raw_Close() {
    return ole::ComBoundary(kSource, [&] {
        // The connection closes when the last recordset holding it goes.
        connection_.reset();
        name_.clear();
    });
}
HRESULT TAccessGDatabase::raw_CommitTrans(VARIANT) {
    return ole::ComBoundary(kSource, [&] { Connection().CommitTrans(); });
}
HRESULT TAccessGDatabase::raw_CreateDatabase(BSTR, BSTR, VARIANT) {
    return NotHere();
}
HRESULT TAccessGDatabase::raw_CreateTableDef(VARIANT, gdo::GTableDef** tableDef) {
    if (tableDef) *tableDef = nullptr;
    return NotHere();
}
HRESULT TAccessGDatabase::raw_GetExtension(BSTR, IDispatch** value) {
    if (value) *value = nullptr;
    return NotHere();
}
HRESULT TAccessGDatabase::raw_OpenDatabase(BSTR name, VARIANT, VARIANT readOnly, VARIANT, VARIANT) {
    return ole::ComBoundary(kSource, [&] {
        // The read-only server forces read-only whatever the argument says; the argument is parsed
        // before the old file is dropped, so a bad value leaves the previous file open.
        const bool wantReadOnly = readOnlyServer_ || BoolArgument(readOnly);
        // The old file is released before the new one opens; if Open throws, the object is left
        // with no file and an empty name.
        connection_.reset();
        name_.clear();
        std::shared_ptr<ado::Connection> c = ado::Connection::Create();
        const std::string file = ole::Utf8FromBstr(name);
        c->Open("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=" + Quoted(file));
        connection_ = std::move(c);
        name_ = file;
        // readOnly_ changes only after the open has succeeded.
        readOnly_ = wantReadOnly;
    });
}
HRESULT TAccessGDatabase::raw_OpenRecordset(BSTR name, VARIANT type, VARIANT, VARIANT, VARIANT, VARIANT,
                                            gdo::GRecordset** recordset) {
    if (!recordset) return E_POINTER;
    *recordset = nullptr;
    return ole::ComBoundary(kSource, [&] {
        const std::string source = ole::Utf8FromBstr(name);
        // An explicit type is converted to VT_I4 and passed on to the recordset unchecked.
        LONG kind = kDynaset;
        if (const VARIANT& t = Deref(type); !IsMissing(t)) {
            ole::Variant number;
            ole::OleCheck(VariantChangeType(&number, &t, 0, VT_I4));
            kind = number.lVal;
        }
        std::shared_ptr<ado::Recordset> rs = ado::Recordset::Create();
        // Text holding whitespace is sent as SQL: "Parcels" opens the table, while "SELECT * FROM
        // Parcels" runs as command text.
        const bool query = source.find_first_of(" \t\r\n") != std::string::npos;
        // A static cursor, with read-only or optimistic locking following readOnly_; the recordset
        // holds its own shared_ptr to the connection, which is why raw_Close leaves it usable.
        rs->Open(source, Connection().shared_from_this(), ado::adOpenStatic,
                 readOnly_ ? ado::adLockReadOnly : ado::adLockOptimistic,
                 query ? ado::adCmdText : ado::adCmdTable);
        *recordset = ole::ComPtr<gdo::GRecordset>(
                         ole::MakeComObject<TAccessGRecordset>(std::move(rs), source, kind, !readOnly_))
                         .Detach();
    });
}
HRESULT TAccessGDatabase::raw_Rollback() {
    return ole::ComBoundary(kSource, [&] { Connection().RollbackTrans(); });
}

void RegisterAccessDataServer() {
    static std::once_flag once;
    // call_once limits factory registration to one per process, while the ProgIDs below are
    // rechecked on every call.
    std::call_once(once, [] {
        RegisterFactory(CLSID_AccessGDatabase, false);
        RegisterFactory(CLSID_AccessROGDatabase, true);
    });
    WriteProgId(kAccessProgId, CLSID_AccessGDatabase);
    WriteProgId(kAccessROProgId, CLSID_AccessROGDatabase);
}

} // namespace qz::host
