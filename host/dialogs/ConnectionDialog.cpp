/*
 * Reads data-server entries from the registry and drives a data server's connection page over
 * IDispatch by fixed dispatch ids. ReadDataServerEntry gathers an entry's class, file flag and
 * page ProgIDs. ConnectionDialog::Run either takes a file location directly or creates the page,
 * advises a recording sink on it for the length of the run, puts the starting values, shows it,
 * lets the PageUser act on its window and asks it to validate; only a valid page is read back and
 * asked to store its defaults. ConnectionFromDialog turns a valid result into read-write
 * connection settings.
 */
#include "host/dialogs/ConnectionDialog.h"

#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ConnectionPoint.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/DispatchSink.h"
#include "platform/registry/Registry.h"

namespace qz::host {

namespace {

constexpr const char* kGdoKey = "\\SOFTWARE\\GDO\\";
// The connection pages' own members.
constexpr DISPID kConnectionType = 15;
constexpr DISPID kAuxiliaryPath = 16;
constexpr DISPID kConnectInfo = 17;
constexpr DISPID kLocation = 18;
constexpr DISPID kRestoreDefaults = 19;
constexpr DISPID kStoreDefaults = 20;
constexpr DISPID kHWnd = 21;
constexpr DISPID kValidateUserData = 22;

// Reads the unnamed default value of the key at path; an absent key or absent default value gives
// an empty string rather than throwing.
std::string DefaultValue(registry::TRegistry& reg, const std::string& path) {
    if (!reg.OpenKeyReadOnly(path) || !reg.ValueExists("")) return {};
    return reg.ReadString("");
}

// The host's event sink: it records which events arrive and lets a key pass unchanged.
class TPageEventSink final : public ole::DispatchSink {
public:
    TPageEventSink(IID events, std::vector<DISPID>& record) : DispatchSink(events), record_(record) {}
    // Names are refused, so the page can only reach this sink by dispatch id.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    // Every call is recorded by its id and answered S_OK without touching the arguments, so any
    // by-reference argument the page passes keeps the value it had.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        record_.push_back(id);
        return S_OK;
    }

private:
    std::vector<DISPID>& record_;
};

// The page's event connection, advised for the life of the dialog.
class Advised {
public:
    // Each missing piece (no container, no enumerator, no first point) quietly leaves the page
    // without a sink; only the first connection point the page lists is advised.
    Advised(IDispatch* page, std::vector<DISPID>& record) {
        auto container = ole::ComPtr<IDispatch>(page).As<IConnectionPointContainer>();
        if (!container) return;
        ole::ComPtr<IEnumConnectionPoints> points;
        if (FAILED(container->EnumConnectionPoints(points.out())) || !points) return;
        IConnectionPoint* raw = nullptr;
        if (points->Next(1, &raw, nullptr) != S_OK || !raw) return;
        point_ = ole::ComPtr<IConnectionPoint>::Attach(raw);
        IID events{};
        ole::OleCheck(point_->GetConnectionInterface(&events));
        ole::ComPtr<IDispatch> sink(new TPageEventSink(events, record));
        ole::OleCheck(point_->Advise(sink.get(), &cookie_));
    }
    Advised(const Advised&) = delete;
    Advised& operator=(const Advised&) = delete;
    ~Advised() {
        // A zero cookie means Advise never completed, so there is nothing to unadvise.
        if (point_ && cookie_) point_->Unadvise(cookie_);
    }

private:
    ole::ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

ole::Variant Invoke(IDispatch* page, DISPID id, WORD flags, std::initializer_list<ole::Variant> args = {}) {
    std::vector<VARIANT> list(args.begin(), args.end());
    return ole::DispatchInvoke(page, id, flags, list);
}

// Anything that is not a BSTR, such as an empty property, reads as an empty string.
std::string Text(const VARIANT& v) {
    return v.vt == VT_BSTR ? ole::Utf8FromBstr(v.bstrVal) : std::string();
}

} // namespace

DataServerEntry ReadDataServerEntry(const std::string& key) {
    registry::TRegistry reg(registry::HKey::LocalMachine);
    // Example: key "QZ SQLServer" gives \SOFTWARE\GDO\QZ SQLServer\1.0 under HKEY_LOCAL_MACHINE;
    // DatabaseClass and NameIsFile are subkeys whose default values are read.
    const std::string base = kGdoKey + key + "\\1.0";
    if (!reg.KeyExists(base)) throw Exception("no data-server entry \"" + key + "\" in the registry");
    DataServerEntry entry;
    entry.key = key;
    entry.databaseClass = DefaultValue(reg, base + "\\DatabaseClass");
    // Only the exact text "1" makes the entry name a file; "0", "true" or an absent value do not.
    entry.nameIsFile = DefaultValue(reg, base + "\\NameIsFile") == "1";
    // The NativeControls subkey is optional; without it, or without either value, the matching
    // page ProgID stays empty.
    if (reg.OpenKeyReadOnly(base + "\\NativeControls")) {
        if (reg.ValueExists("ConnectionPropertiesControlProgID"))
            entry.connectionControl = reg.ReadString("ConnectionPropertiesControlProgID");
        if (reg.ValueExists("QueryPropertiesControl"))
            entry.queryControl = reg.ReadString("QueryPropertiesControl");
    }
    // An entry that exists but has an empty or absent DatabaseClass is rejected, since the
    // result's type would be empty.
    if (entry.databaseClass.empty()) throw Exception("the data-server entry \"" + key + "\" names no class");
    return entry;
}

ConnectionDialogResult ConnectionDialog::Run(const PageUser& user, const ConnectionSettings* edited,
                                             const std::string& file) {
    ConnectionDialogResult result;
    result.type = entry_.databaseClass;
    // Without a connection page the entry must name a file: the edited connection's location wins
    // over file, and the result is valid only when that location is non-empty.
    if (entry_.connectionControl.empty()) {
        if (!entry_.nameIsFile) throw Exception("the data-server entry \"" + entry_.key + "\" has no page");
        result.location = edited ? edited->location : file;
        result.valid = !result.location.empty();
        return result;
    }
    ole::ComPtr<IDispatch> page;
    HRESULT hr = ole::CreateObject(entry_.connectionControl, page);
    // A creation that reports success but yields no object is turned into E_NOINTERFACE so
    // OleCheck still throws.
    if (FAILED(hr) || !page) ole::OleCheck(FAILED(hr) ? hr : E_NOINTERFACE);
    {
        // The sink is advised before any property is put, so events fired while the page is set up
        // are recorded too; it is unadvised when this block ends, before the result is returned.
        const Advised advised(page.get(), events_);
        Invoke(page.get(), kConnectionType, DISPATCH_PROPERTYPUT,
               {ole::Variant::FromString(entry_.databaseClass)});
        Invoke(page.get(), kAuxiliaryPath, DISPATCH_PROPERTYPUT, {ole::Variant::FromString("")});
        // An edited connection puts its own connect string and location; a new one instead asks
        // the page to restore its defaults with an empty name and a null object.
        if (edited) {
            Invoke(page.get(), kConnectInfo, DISPATCH_PROPERTYPUT,
                   {ole::Variant::FromString(edited->connectInfo)});
            Invoke(page.get(), kLocation, DISPATCH_PROPERTYPUT, {ole::Variant::FromString(edited->location)});
        } else {
            Invoke(page.get(), kRestoreDefaults, DISPATCH_METHOD,
                   {ole::Variant::FromString(""), ole::Variant::FromDispatch(nullptr)});
        }
        // The page is made visible before its window handle is read, and the PageUser, when set,
        // acts on that window before validation.
        ole::PutProperty(page.get(), "Visible", ole::Variant::FromBool(true));
        const ole::Variant handle = Invoke(page.get(), kHWnd, DISPATCH_PROPERTYGET);
        if (user) user(static_cast<vcl::HWND>(handle.lVal));
        // ValidateUserData writes its answer through a by-reference VARIANT_BOOL pointing at
        // valid; it starts false, so a page that never writes it leaves the result invalid.
        VARIANT_BOOL valid = VARIANT_FALSE;
        VARIANT byRef;
        byRef.vt = VT_BOOL | VT_BYREF;
        byRef.pboolVal = &valid;
        ole::DispatchInvoke(page.get(), kValidateUserData, DISPATCH_METHOD,
                            std::span<const VARIANT>(&byRef, 1));
        result.valid = valid != VARIANT_FALSE;
        // Only a valid page is read back and asked to store its defaults; an invalid one leaves
        // connectInfo and location empty.
        if (result.valid) {
            result.connectInfo = Text(Invoke(page.get(), kConnectInfo, DISPATCH_PROPERTYGET));
            result.location = Text(Invoke(page.get(), kLocation, DISPATCH_PROPERTYGET));
            Invoke(page.get(), kStoreDefaults, DISPATCH_METHOD,
                   {ole::Variant::FromString(""), ole::Variant::FromDispatch(nullptr)});
        }
        ole::PutProperty(page.get(), "Visible", ole::Variant::FromBool(false));
    }
    return result;
}

ConnectionSettings ConnectionFromDialog(const ConnectionDialogResult& result, std::string name) {
    // Only a valid result converts; the mode is always read-write whatever the entry or page said.
    if (!result.valid) throw Exception("the connection dialog gave no valid connection");
    ConnectionSettings settings;
    settings.name = std::move(name);
    settings.type = result.type;
    settings.location = result.location;
    settings.connectInfo = result.connectInfo;
    settings.mode = gmapi::kConnectionReadWrite;
    return settings;
}

} // namespace qz::host
