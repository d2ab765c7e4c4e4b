#include "host/outside/OutsideApplication.h"

#include "host/common/ComOut.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/orvadaapi/OV_Callback_TLB.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "platform/registry/Registry.h"

#include <functional>
#include <initializer_list>
#include <mutex>

namespace qz::host {

namespace {

using namespace orvadaapi;

// One process-wide instance is shared by all objects. Objects created before a new install read
// the new script.
struct OutsideState {
    OutsideScript script;
    std::shared_ptr<HostJournal> journal;
    std::size_t callbackStep = 0; // the step of the current wait, counted from 1 (0: none begun)
};

OutsideState& State() {
    static OutsideState state;
    return state;
}

// Text arguments are wrapped in double quotes for the journal; embedded quotes are not escaped.
std::string Q(BSTR text) {
    return "\"" + ole::Utf8FromBstr(text) + "\"";
}
std::string B(VARIANT_BOOL b) {
    return b ? "True" : "False";
}
std::string N(LONG n) {
    return std::to_string(n);
}
std::string Object(IDispatch* p) {
    return p ? "<object>" : "nil";
}
// Password arguments never reach the journal; each one is replaced by this constant.
std::string Masked() {
    return kMaskedPassword;
}

// The value separator of the temporal product's settings.
char ValueSeparator() {
    // The registry is read on every call. A missing key or value, an empty string or any
    // std::exception falls back to a tab. Only the first character of the value is used.
    try {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        if (reg.OpenKeyReadOnly("\\SOFTWARE\\Brendholt\\Orvada\\Diverses") &&
            reg.ValueExists("cOV_VALUES_TRENNER")) {
            const std::string s = reg.ReadString("cOV_VALUES_TRENNER");
            if (!s.empty()) return s.front();
        }
    } catch (const std::exception&) {
    }
    return '\t';
}

// The framed form adds a separator before every item and one at the end. With a tab, {a, b} gives
// "\ta\tb\t" when framed and "a\tb" when not; an empty list gives "" either way.
std::string Joined(const std::vector<std::string>& items, bool framed) {
    const char sep = ValueSeparator();
    std::string s;
    for (std::size_t i = 0; i < items.size(); ++i) s += (i || framed ? std::string(1, sep) : "") + items[i];
    if (framed && !items.empty()) s += sep;
    return s;
}

// One call: written to the journal, then failed when the script says so.
HRESULT Record(const char* component, const char* method, std::initializer_list<std::string> args,
               const std::string& answer = {}) {
    // The journal line looks like: outside: Component.Method(arg1, arg2).
    OutsideState& s = State();
    std::string line = std::string("outside: ") + component + "." + method + "(";
    bool first = true;
    for (const std::string& a : args) {
        line += (first ? "" : ", ") + a;
        first = false;
    }
    line += ")";
    // Failures are keyed by "Component.Method", for example "HoleAuswahl.GetTables". While the
    // script is installed, a match fails every call of that method.
    auto failure = s.script.failures.find(std::string(component) + "." + method);
    if (failure != s.script.failures.end()) {
        // A failed call is still journalled, with its HRESULT. The error text is set with the
        // component in its source before the scripted HRESULT is returned.
        if (s.journal) s.journal->Add(line + " failed " + HResultHex(failure->second));
        ole::SetErrorText(std::string(component) + "." + method + " failed",
                          std::string("Orvada.") + component);
        return failure->second;
    }
    // The answer is added after " -> " only when it is not empty.
    if (s.journal) s.journal->Add(answer.empty() ? line : line + " -> " + answer);
    return S_OK;
}

// Each call takes the next scripted result for the method; an empty or absent queue gives true.
// operator[] adds an empty queue for a method the script does not name.
bool NextResult(const char* method) {
    auto& queue = State().script.results[method];
    if (queue.empty()) return true;
    const bool r = queue.front();
    queue.pop_front();
    return r;
}

// The value is written only after Record succeeded, so a scripted failure leaves *out untouched. A
// null out gives E_POINTER even though the call has already been journalled.
template <class T> HRESULT Out(HRESULT hr, T* out, T value) {
    if (FAILED(hr)) return hr;
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// A new BSTR is stored in *out, and the caller then owns it.
HRESULT OutText(HRESULT hr, BSTR* out, const std::string& text) {
    if (FAILED(hr)) return hr;
    if (!out) return E_POINTER;
    *out = ole::BstrFromUtf8(text);
    return S_OK;
}

class TCoCallback final : public ole::ComObject<TCoCallback, ICallback, ISupportErrorInfo> {
public:
    // Before the first SetState(0), step_ is 0 and the state is always 0. A step beyond the
    // script's length reuses its last entry. With callback = [{afterPolls 3, state 2}], polls 1
    // and 2 of step 1 report 0, and poll 3 reports 2.
    HRESULT GetState(LONG* value) override {
        const OutsideScript& script = State().script;
        ++polls_;
        LONG state = 0;
        if (step_ > 0 && !script.callback.empty()) {
            const auto& s = script.callback[std::min(step_, script.callback.size()) - 1];
            if (polls_ >= s.afterPolls) state = s.state;
        }
        // Only changes are journalled. A scripted failure of GetState leaves reported_ unchanged,
        // so the next poll tries to journal the change again.
        if (state != reported_) { // the unchanged polls of a wait are not written
            const HRESULT hr =
                Record("Callback", "GetState", {}, N(state) + " after " + N(polls_) + " polls");
            if (FAILED(hr)) return hr;
            reported_ = state;
        }
        return Out(S_OK, value, state);
    }
    // Every value resets the poll count and the reported state, so a later GetState returning that
    // same value is not journalled.
    HRESULT SetState(LONG value) override {
        const HRESULT hr = Record("Callback", "SetState", {N(value)});
        if (FAILED(hr)) return hr;
        // Only 0 begins a new wait. It takes the next process-wide step number, so steps count
        // across all callback objects and start again at 1 after each install.
        if (value == 0) step_ = ++State().callbackStep;
        polls_ = 0;
        reported_ = value;
        return S_OK;
    }

private:
    std::size_t step_ = 0;
    int polls_ = 0;
    LONG reported_ = 0;
};

#define QZ_RESERVED(n)                                                                                       \
    HRESULT Reserved##n() override {                                                                         \
        return E_NOTIMPL;                                                                                    \
    }

// The members the two key-value dialogs have in common, journalled alike under the dialog's
// name (Derived::C).
template <class Derived, class I>
class TOV_KeyValueDialog : public ole::ComObject<Derived, I, ISupportErrorInfo> {
    // Derived::C gives each dialog its own name in the journal while the members are shared.
    static constexpr const char* Name() { return Derived::C; }

public:
    HRESULT Reset() override { return Record(Name(), "Reset", {}); }
    HRESULT StartDialog(LONG* r) override { return Out(Record(Name(), "StartDialog", {}), r, LONG{0}); }
    HRESULT AddKeyValues(BSTR v) override { return Record(Name(), "AddKeyValues", {Q(v)}); }
    HRESULT SetTableName(BSTR v) override { return Record(Name(), "SetTableName", {Q(v)}); }
    HRESULT SetFeatureName(BSTR v) override { return Record(Name(), "SetFeatureName", {Q(v)}); }
    HRESULT SetPrimKeyName(BSTR v) override { return Record(Name(), "SetPrimKeyName", {Q(v)}); }
    HRESULT SetBindToken(BSTR v) override { return Record(Name(), "SetBindToken", {Q(v)}); }
    HRESULT SetReadOnly(VARIANT_BOOL v) override { return Record(Name(), "SetReadOnly", {B(v)}); }
    HRESULT put_UserName(BSTR v) override { return Record(Name(), "UserName", {Q(v)}); }
    // The password is not read at all; the journal shows only the mask.
    HRESULT put_Password(BSTR) override { return Record(Name(), "Password", {Masked()}); }
    HRESULT put_Host(BSTR v) override { return Record(Name(), "Host", {Q(v)}); }
    HRESULT put_Schema(BSTR v) override { return Record(Name(), "Schema", {Q(v)}); }
    HRESULT put_Database(BSTR v) override { return Record(Name(), "Database", {Q(v)}); }
};

class TOV_ZeigeAttribute final : public TOV_KeyValueDialog<TOV_ZeigeAttribute, IOV_ZeigeAttribute> {
public:
    static constexpr const char* C = "ZeigeAttribute";

    // These reserved slots fill the interface's unused entries and answer E_NOTIMPL.
    QZ_RESERVED(3)
    HRESULT Shutdown() override { return Record(C, "Shutdown", {}); }
    QZ_RESERVED(5)
    QZ_RESERVED(6)
    QZ_RESERVED(7)
    HRESULT SetSingleForm(VARIANT_BOOL v) override { return Record(C, "SetSingleForm", {B(v)}); }
    QZ_RESERVED(10)
    HRESULT SetCallback(IDispatch* c) override { return Record(C, "SetCallback", {Object(c)}); }
    HRESULT Finish() override { return Record(C, "Finish", {}); }
    QZ_RESERVED(16)
    QZ_RESERVED(17)
    QZ_RESERVED(18)
};

class TOV_UebertrageAuswahl final : public TOV_KeyValueDialog<TOV_UebertrageAuswahl, IOV_UebertrageAuswahl> {
public:
    static constexpr const char* C = "UebertrageAuswahl";

    QZ_RESERVED(3)
    QZ_RESERVED(4)
    QZ_RESERVED(5)
    HRESULT SetFormFlag(VARIANT_BOOL v) override { return Record(C, "SetFormFlag", {B(v)}); }
    HRESULT AddObjectValues(BSTR v) override { return Record(C, "AddObjectValues", {Q(v)}); }
    HRESULT AddNummerValues(BSTR v) override { return Record(C, "AddNummerValues", {Q(v)}); }
    QZ_RESERVED(13)
    QZ_RESERVED(14)
    QZ_RESERVED(15)
    QZ_RESERVED(16)
    QZ_RESERVED(17)
    QZ_RESERVED(18)
    QZ_RESERVED(19)
};

class TOV_ViewVerwaltung final
    : public ole::ComObject<TOV_ViewVerwaltung, IOV_ViewVerwaltung, ISupportErrorInfo> {
    static constexpr const char* C = "ViewVerwaltung";

public:
    HRESULT Init() override { return Record(C, "Init", {}); }
    HRESULT ResetConnections() override { return Record(C, "ResetConnections", {}); }
    QZ_RESERVED(3)
    HRESULT StartDialog(LONG* r) override { return Out(Record(C, "StartDialog", {}), r, LONG{0}); }
    QZ_RESERVED(5)
    HRESULT GetChangedView(LONG index, VARIANT* value, VARIANT_BOOL* result) override {
        const auto& views = State().script.changedViews;
        const bool has = index >= 0 && static_cast<std::size_t>(index) < views.size();
        const std::string text = has ? views[static_cast<std::size_t>(index)] : std::string();
        const HRESULT hr = Record(C, "GetChangedView", {N(index)}, has ? "\"" + text + "\"" : "False");
        if (FAILED(hr)) return hr;
        if (!value || !result) return E_POINTER;
        VariantClear(value);
        *value = ole::Variant::FromString(text).Detach();
        *result = AsVariantBool(has);
        return S_OK;
    }
    QZ_RESERVED(7)
    HRESULT Finish() override { return Record(C, "Finish", {}); }
    HRESULT SetCallback(IDispatch* c) override { return Record(C, "SetCallback", {Object(c)}); }
    HRESULT AddConnection(BSTR name, BSTR user, BSTR, BSTR host, BSTR schema) override {
        return Record(C, "AddConnection", {Q(name), Q(user), Masked(), Q(host), Q(schema)});
    }
    HRESULT AddConnectionDB(BSTR name, BSTR user, BSTR, BSTR host, BSTR schema, BSTR database) override {
        return Record(C, "AddConnectionDB", {Q(name), Q(user), Masked(), Q(host), Q(schema), Q(database)});
    }
};

class TOV_Zeitbezug final : public ole::ComObject<TOV_Zeitbezug, IOV_Zeitbezug, ISupportErrorInfo> {
    static constexpr const char* C = "Zeitbezug";

public:
    QZ_RESERVED(1)
    QZ_RESERVED(2)
    QZ_RESERVED(3)
    QZ_RESERVED(4)
    HRESULT SetConnection(BSTR user, BSTR, BSTR host, BSTR schema, BSTR database, BSTR token) override {
        return Record(C, "SetConnection", {Q(user), Masked(), Q(host), Q(schema), Q(database), Q(token)});
    }
    HRESULT StartDialog() override { return Record(C, "StartDialog", {}); }
    HRESULT SetCallback(IDispatch* c) override { return Record(C, "SetCallback", {Object(c)}); }
};

class TOV_HoleAuswahl final : public ole::ComObject<TOV_HoleAuswahl, IOV_HoleAuswahl, ISupportErrorInfo> {
    static constexpr const char* C = "HoleAuswahl";

public:
    HRESULT GetValues(BSTR table, BSTR field, BSTR* values) override {
        const auto& all = State().script.values;
        auto it = all.find({ole::Utf8FromBstr(table), ole::Utf8FromBstr(field)});
        // An unknown table and field pair gives an empty text and "0 values"; known values are
        // joined in the framed form.
        const std::string list = it == all.end() ? std::string() : Joined(it->second, true);
        return OutText(Record(C, "GetValues", {Q(table), Q(field)},
                              std::to_string(it == all.end() ? 0 : it->second.size()) + " values"),
                       values, list);
    }
    QZ_RESERVED(2)
    HRESULT GetTables(BSTR* tables) override {
        const auto& list = State().script.tables;
        // Tables and fields are joined without the outer separators, unlike GetValues.
        return OutText(Record(C, "GetTables", {}, std::to_string(list.size()) + " tables"), tables,
                       Joined(list, false));
    }
    HRESULT GetFields(BSTR table, BSTR* fields) override {
        const auto& all = State().script.fields;
        auto it = all.find(ole::Utf8FromBstr(table));
        const std::vector<std::string> none;
        const auto& list = it == all.end() ? none : it->second;
        return OutText(Record(C, "GetFields", {Q(table)}, std::to_string(list.size()) + " fields"), fields,
                       Joined(list, false));
    }
};

class TOV_ObjektAnalyse final
    : public ole::ComObject<TOV_ObjektAnalyse, IOV_ObjektAnalyse, ISupportErrorInfo> {
    static constexpr const char* C = "ObjektAnalyse";

public:
    QZ_RESERVED(1)
    HRESULT NewProtocol(LONG id, BSTR name, VARIANT_BOOL* result) override {
        const bool r = NextResult("NewProtocol");
        return Out(Record(C, "NewProtocol", {N(id), Q(name)}, B(AsVariantBool(r))), result, AsVariantBool(r));
    }
    HRESULT AnalyseFeatureClass(BSTR feature, BSTR field, BSTR stichtag, LONG pool, LONG prot,
                                VARIANT_BOOL fehlende, VARIANT_BOOL doppelt, BSTR poolTyp) override {
        // The busy counter is armed before Record, so it is set even when the call is scripted to
        // fail. The next busyPasses IsBusy calls report True, then False.
        busyLeft_ = State().script.busyPasses;
        return Record(
            C, "AnalyseFeatureClass",
            {Q(feature), Q(field), Q(stichtag), N(pool), N(prot), B(fehlende), B(doppelt), Q(poolTyp)});
    }
    HRESULT DeleteProtocol(LONG prot, VARIANT_BOOL* result) override {
        const bool r = NextResult("DeleteProtocol");
        return Out(Record(C, "DeleteProtocol", {N(prot)}, B(AsVariantBool(r))), result, AsVariantBool(r));
    }
    HRESULT BeginAnalysis(BSTR feature, BSTR stichtag, LONG pool, LONG prot, VARIANT_BOOL fehlende,
                          VARIANT_BOOL doppelt, BSTR poolTyp, VARIANT_BOOL* result) override {
        const bool r = NextResult("BeginAnalysis");
        return Out(Record(C, "BeginAnalysis",
                          {Q(feature), Q(stichtag), N(pool), N(prot), B(fehlende), B(doppelt), Q(poolTyp)},
                          B(AsVariantBool(r))),
                   result, AsVariantBool(r));
    }
    HRESULT AnalyseObject(LONG id, LONG* count) override {
        const LONG n = State().script.objectCount;
        return Out(Record(C, "AnalyseObject", {N(id)}, N(n)), count, n);
    }
    HRESULT EndAnalysis() override { return Record(C, "EndAnalysis", {}); }
    HRESULT IsBusy(VARIANT_BOOL* value) override {
        // With busyPasses 2, IsBusy gives True, True, then False on every later call until
        // AnalyseFeatureClass arms the counter again.
        const bool busy = busyLeft_ > 0;
        if (busy) --busyLeft_;
        return Out(Record(C, "IsBusy", {}, B(AsVariantBool(busy))), value, AsVariantBool(busy));
    }
    HRESULT GetEntryCount(LONG* count) override {
        const LONG n = State().script.entryCount;
        return Out(Record(C, "GetEntryCount", {}, N(n)), count, n);
    }
    QZ_RESERVED(10)
    HRESULT SetConnection(BSTR user, BSTR, BSTR host, BSTR schema, BSTR database) override {
        return Record(C, "SetConnection", {Q(user), Masked(), Q(host), Q(schema), Q(database)});
    }

private:
    int busyLeft_ = 0;
};

#undef QZ_RESERVED

class OutsideFactory final : public ole::ComObject<OutsideFactory, IClassFactory> {
public:
    // create_ makes a new object for each CreateInstance call.
    explicit OutsideFactory(std::function<ole::ComPtr<IUnknown>()> create) : create_(std::move(create)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // Aggregation is refused before the script is consulted.
        if (outer) return CLASS_E_NOAGGREGATION;
        // The script is checked at creation time, so missing makes every creation fail as if the
        // class were not registered, according to the script now installed.
        if (State().script.missing) return REGDB_E_CLASSNOTREG;
        return create_()->QueryInterface(riid, ppv);
    }
    // Locking has no effect; it always answers S_OK.
    HRESULT LockServer(int) { return S_OK; }

private:
    std::function<ole::ComPtr<IUnknown>()> create_;
};

template <class T> void RegisterOutside(REFCLSID clsid) {
    auto factory = ole::MakeComObject<OutsideFactory>(
        [] { return ole::ComPtr<IUnknown>(ole::MakeComObject<T>()->GetUnknown()); });
    DWORD cookie = 0;
    // The factory is registered for in-process, multiple-use activation, so every creation of that
    // class in this process goes through it.
    CoRegisterClassObject(clsid, factory->GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
}

} // namespace

void InstallOutsideApplication(OutsideScript script, std::shared_ptr<HostJournal> journal) {
    static std::once_flag once;
    // Registration happens only on the first install; later installs change only the shared state.
    std::call_once(once, [] {
        RegisterOutside<TOV_ZeigeAttribute>(CLSID_OV_ZeigeAttribute);
        RegisterOutside<TOV_UebertrageAuswahl>(CLSID_OV_UebertrageAuswahl);
        RegisterOutside<TOV_ViewVerwaltung>(CLSID_OV_ViewVerwaltung);
        RegisterOutside<TOV_Zeitbezug>(CLSID_OV_Zeitbezug);
        RegisterOutside<TOV_HoleAuswahl>(CLSID_OV_HoleAuswahl);
        RegisterOutside<TOV_ObjektAnalyse>(CLSID_OV_ObjektAnalyse);
        RegisterOutside<TCoCallback>(CLSID_CoCallback);
    });
    OutsideState& s = State();
    s.script = std::move(script);
    s.journal = std::move(journal);
    // The step count restarts so that the new script's callback entries are matched from step 1.
    s.callbackStep = 0;
}

} // namespace qz::host
